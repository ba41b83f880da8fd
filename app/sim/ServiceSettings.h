#pragma once
// The simulator's ad and games services: the local implementations, set up from --ads and
// --games (read by app/tools/CommandLine.h, as in the desktop game), with an "ad" or "games"
// trace line for every call and every event they report.
//
//   --ads TEXT    init=ok|fail, fill=0..1, latency=S, retry=S, expiry=S, rewarded=watch|close|
//                 fail_open, viewer=auto|person (engine/services/LocalAdService.h). By default an
//                 automatic viewer closes interstitials as soon as they can be closed and watches
//                 rewarded ads to the end; viewer=person leaves closing to --touch on the close
//                 control.
//   --games TEXT  signin=ok|fail, latency=S (engine/services/LocalGamesService.h). Its state is kept in
//                 games.json in the data folder.
//
// The session traces both services' activity (app/session/ServicesTrace.h).
#include <string>

#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"

namespace hop::sim {

struct SimServiceOptions {
    engine::LocalAdSettings ads = [] {
        engine::LocalAdSettings s;
        s.viewer = engine::AdViewer::WatchToEnd;
        return s;
    }();
    engine::LocalGamesSettings games;
};

}  // namespace hop::sim
