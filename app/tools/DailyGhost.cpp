/*
 * Turns a replay into a path and adds that path to a scene as a ghost. SetReplay checks and keeps
 * the replay, repeated calls to Prepare play it through a GhostPathBuilder in slices, and Attach
 * wraps the setup's scene builder to add the ghost after the scene is built. The switch lives in a
 * shared object, so presses and later loads see one state.
 */
#include "app/tools/DailyGhost.h"

#include "app/tools/ReplaySession.h"
#include "engine/store/KeyValueStore.h"
#include "game/player/GhostCharacter.h"
#include "game/scene/GhostScene.h"
#include "game/scene/MainScene.h"

namespace hop::app {

bool DailyGhost::SetReplay(std::string_view bytes, std::string& error) {
    Clear();
    Replay replay;
    if (!ParseOutsideReplay(bytes, "the ghost's replay", replay, error)) return false;
    return SetReplay(std::move(replay), error);
}

bool DailyGhost::SetReplay(Replay replay, std::string& error) {
    Clear();
    if (!CheckOutsideReplayLength(replay, "the ghost's replay", error)) return false;
    replay_ = std::make_shared<const Replay>(std::move(replay));
    return true;
}

void DailyGhost::Clear() {
    builder_.reset();
    replay_.reset();
    path_.reset();
}

bool DailyGhost::Prepare(std::chrono::microseconds budget) {
    // Without a replay this is true at once, so a host looping on Prepare() never hangs; ready()
    // tells whether there is a path.
    if (path_ || !replay_) return true;
    if (!builder_) builder_ = std::make_unique<GhostPathBuilder>(replay_);
    if (!builder_->Advance(budget)) return false;
    path_ = builder_->path();
    builder_.reset();
    return true;
}

void DailyGhost::KeepSwitchIn(engine::StorePersistence* progress) {
    switch_->progress = progress;
    if (!progress) return;
    engine::KeyValueStore store(*progress);
    // A store without the key counts as shown.
    switch_->shown = store.GetInt(GhostCharacter::kShownKey, 1) != 0;
}

void DailyGhost::Attach(SessionSetup& setup, std::function<bool()> when) const {
    if (!path_) return;
    GhostOptions options;
    options.path = path_;
    if (switch_->progress) {
        // Holds the shared switch and not `this`, so the callback does not depend on this
        // DailyGhost staying alive.
        options.keep = [state = switch_](bool shown) {
            state->shown = shown;
            engine::KeyValueStore store(*state->progress);
            // Progress that could not be read is not saved over.
            if (store.loadStatus() != engine::LoadStatus::Loaded && store.loadStatus() != engine::LoadStatus::NotFound)
                return;
            store.SetInt(GhostCharacter::kShownKey, shown ? 1 : 0);
            store.Flush();
        };
    }
    engine::Scene::Builder inner = setup.build ? setup.build : engine::Scene::Builder(BuildMainScene);
    setup.build = [inner = std::move(inner), options, state = switch_, when = std::move(when)](engine::Scene& s) {
        inner(s);
        // Asked at each load, after the scene itself is built.
        if (when && !when()) return;
        GhostOptions now = options;
        now.shown = state->shown;  // a reload keeps the switch as it was pressed
        BuildGhost(s, now);
    };
}

}  // namespace hop::app
