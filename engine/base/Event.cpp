/*
 * Stores the one raise hook that events of every type share.
 */
#include "engine/base/Event.h"

namespace engine {
namespace {
EventRaiseHook g_hook = nullptr;
}
void SetEventRaiseHook(EventRaiseHook hook) { g_hook = hook; }
EventRaiseHook GetEventRaiseHook() { return g_hook; }
}  // namespace engine
