#include "app/tools/DailyGhost.h"

#include <cmath>

#include "game/scene/GhostScene.h"
#include "game/scene/MainScene.h"

namespace hop::app {

bool DailyGhost::SetReplay(std::string_view bytes, std::string& error) {
    Clear();
    if (bytes.size() > kMaxReplayBytes) {
        error = "the ghost's replay is " + std::to_string(bytes.size()) + " bytes, more than the " +
                std::to_string(kMaxReplayBytes) + " a run may take";
        return false;
    }
    ReplayParse parsed = ParseReplay(bytes);
    if (!parsed.replay) {
        error = "the ghost's replay is refused: " + parsed.error;
        return false;
    }
    return SetReplay(std::move(*parsed.replay), error);
}

bool DailyGhost::SetReplay(Replay replay, std::string& error) {
    Clear();
    const double seconds = static_cast<double>(replay.frames) * replay.header.dt;
    if (!(seconds <= kMaxMinutes * 60)) {
        error = "the ghost's replay runs " + std::to_string(static_cast<long long>(seconds)) + " s, longer than " +
                std::to_string(static_cast<int>(kMaxMinutes)) + " minutes";
        return false;
    }
    replay_ = std::make_shared<const Replay>(std::move(replay));
    return true;
}

void DailyGhost::Clear() {
    builder_.reset();
    replay_.reset();
    path_.reset();
}

bool DailyGhost::Prepare(std::chrono::microseconds budget) {
    if (path_ || !replay_) return true;
    if (!builder_) builder_ = std::make_unique<GhostPathBuilder>(replay_);
    if (!builder_->Advance(budget)) return false;
    path_ = builder_->path();
    builder_.reset();
    return true;
}

void DailyGhost::Attach(SessionSetup& setup) const {
    if (!path_) return;
    if (setup.build) {
        setup.build = [inner = setup.build, path = path_](engine::Scene& s) {
            inner(s);
            BuildGhost(s, path);
        };
    } else {
        setup.build = MainSceneWithGhost(path_);
    }
}

}  // namespace hop::app
