#pragma once
// The simulator writes the trace shared with the desktop game (app/session/RunTrace.h).
#include "app/session/RunTrace.h"

namespace hop::sim {

using Trace = hop::app::Trace;

}  // namespace hop::sim
