#pragma once
// The simulator writes the trace shared with the desktop game (app/common/RunTrace.h).
#include "app/common/RunTrace.h"

namespace hop::sim {

using Trace = hop::app::Trace;

}  // namespace hop::sim
