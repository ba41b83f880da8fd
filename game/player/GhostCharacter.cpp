/*
 * Puts the recorded pose for the current session time on the character's pictures. Start settles
 * whether the ghost is wanted, SetShown changes and keeps that choice, and Update turns it and the
 * clock into a pose. When there is no pose (switched off, no path, or outside the run) the
 * pictures are hidden.
 */
#include "game/player/GhostCharacter.h"

#include "engine/base/Time.h"
#include "engine/scene/CloneMap.h"
#include "engine/store/KeyValueStore.h"

namespace hop {

void GhostCharacter::RemapRefs(const engine::CloneMap& map) {
    map.Remap(body);
    map.Remap(face);
    map.Remap(mask);
    map.Remap(switchOff);
}

// Placed as soon as it is made: a scene loaded again at the end of a frame shows it in place.
void GhostCharacter::Awake() { Update(); }

void GhostCharacter::Start() {
    engine::KeyValueStore* store = engine::KeyValueStore::Main();
    // With `keep` set the store is not consulted; a missing store counts as shown.
    shown_ = keep ? startShown : !store || store->GetInt(kShownKey, 1) != 0;
    if (engine::GameObject* off = switchOff.get()) off->SetActive(!shown_);
    Update();
}

void GhostCharacter::SetShown(bool shown) {
    shown_ = shown;
    if (keep) {
        keep(shown);
    } else if (engine::KeyValueStore* store = engine::KeyValueStore::Main()) {
        store->SetInt(kShownKey, shown ? 1 : 0);
        store->Flush();
    }
    if (engine::GameObject* off = switchOff.get()) off->SetActive(!shown_);
    Update();
}

void GhostCharacter::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (body) body->SetEnabled(visible);
    if (face) face->SetEnabled(visible);
    // Without a mask sprite this renderer stays off even while the ghost shows.
    if (mask) mask->SetEnabled(visible && mask->sprite);
}

void GhostCharacter::Update() {
    // With dt at 1/60, 0.5 s gives frame 30, which is poses[29].
    const GhostPose* pose = shown_ && path ? path->AtTime(engine::Time::Main().realtimeSinceStartup()) : nullptr;
    SetVisible(pose != nullptr);
    if (!pose) return;
    engine::Transform& t = transform();
    t.SetPosition({pose->x, pose->y, 0});
    t.SetEulerAngles({0, 0, pose->angle});
    t.SetLocalScale({pose->scaleX, pose->scaleY, 1});
    // The texture is assigned only when the face changes, not at every update.
    if (pose->face != face_ && face) {
        face_ = pose->face;
        face->material().mainTexture = face_ == PlayerState::Falling ? fallingFace
                                       : face_ == PlayerState::Sad   ? sadFace
                                                                     : normalFace;
    }
}

}  // namespace hop
