#pragma once
// The day's best run beside the player's: a see-through copy of the character that follows a
// recorded path (GhostPath.h), one pose a frame, drawn under the player. It touches nothing of the
// game: no collider, no events, no tweens; it only places its own pictures.
//
// The player can switch it off and on. The choice is kept under "GHOST" (0 hidden, 1 or absent
// shown): in the session's store, or wherever `keep` puts it (a daily session's store starts empty
// for the server, so the host keeps the switch with the player's progress instead). At N × dt seconds into the session it shows the recorded run's frame N (at the
// run's step dt, frame for frame), so a run started in a fresh session meets the ghost in step;
// after the recorded run's last frame it is gone.
#include <functional>
#include <memory>

#include "engine/render/Renderers.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/player/GhostPath.h"

namespace hop {

class GhostCharacter : public engine::Component {
    HS_COMPONENT(GhostCharacter)
public:
    static constexpr const char* kShownKey = "GHOST";

    std::shared_ptr<const GhostPath> path;
    // The ghost's pictures: the body on this object, the face and the mask under it.
    engine::Ref<engine::SpriteRenderer> body;
    engine::Ref<engine::MeshRenderer> face;
    engine::Ref<engine::SpriteRenderer> mask;
    engine::Texture normalFace, sadFace, fallingFace;
    // Shown on the switch while the ghost is off.
    engine::Ref<engine::GameObject> switchOff;
    // Where a press is kept; empty: the session's store. With `keep` set, `startShown` is the
    // choice the scene starts with (otherwise the store's).
    std::function<void(bool shown)> keep;
    bool startShown = true;

    bool shown() const { return shown_; }
    // Shows or hides the ghost and keeps the choice.
    void SetShown(bool shown);
    void Switch() { SetShown(!shown_); }
    // Whether the ghost is in the picture this frame (shown, and its run still going).
    bool visible() const { return visible_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void SetVisible(bool visible);

    bool shown_ = true;
    bool visible_ = true;
    PlayerState face_ = PlayerState::Normal;
};

}  // namespace hop
