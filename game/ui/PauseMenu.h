#pragma once
// The pause screen's logic: opened by the HUD's pause button, or by the host when the player
// looks away (the app hidden, minimised or out of focus) while a run is under way, so that
// coming back finds the run paused, not live. Only its Resume goes back to play.
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "game/run/MonoBehaviorHelper.h"

namespace engine {
class Scene;
}

namespace hop {

class PauseMenu : public MonoBehaviorHelper {
    HS_COMPONENT(PauseMenu)
public:
    engine::Ref<engine::GameObject> screen;  // the pause screen, inactive while closed
    engine::Ref<engine::GameObject> button;  // the HUD's pause button, up only over play

    void Open();
    void Resume();
    bool IsOpen() const;
    // A run is under way (started, not over) with nothing in front of it but the HUD.
    bool RunUnderWay();

    // What the host calls when the player looks away: pauses a run under way; true when it did.
    static bool OnLookAway(engine::Scene& scene);

    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
