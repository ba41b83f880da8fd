#include "game/scene/GhostScene.h"

#include <algorithm>
#include <utility>

#include "engine/render/Renderers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "game/player/GhostCharacter.h"
#include "game/scene/Art.h"

namespace hop {

namespace {

using engine::Color;
using engine::GameObject;

// Under the character (69 to 72), over the path (60 to 62).
constexpr int kGhostOrder = 65;
// A pale blue see-through copy: told apart from the player at a glance, the path seen through it.
constexpr Color kGhostTint{0.85f, 0.95f, 1.0f, 0.5f};

GameObject& UiRect(engine::Scene& s, const char* name, GameObject& parent, engine::Vec2 pos, engine::Vec2 size,
                   engine::Vec2 anchor) {
    GameObject& o = s.CreateObject(name, &parent);
    auto& r = o.AddComponent<engine::RectTransform>();
    r.SetAnchors(anchor, anchor);
    r.sizeDelta = size;
    r.SetAnchoredPosition(pos);
    return o;
}

engine::UIImage& UiImage(GameObject& o, engine::SpriteRef sprite, Color color) {
    auto& image = o.AddComponent<engine::UIImage>();
    image.sprite = std::move(sprite);
    image.color = color;
    // Touches on the switch never reach the game (the host takes them first); the picture itself
    // takes none either, so it can never hide a button from a touch.
    image.raycastTarget = false;
    return image;
}

}  // namespace

void BuildGhost(engine::Scene& s, const GhostOptions& options) {
    const GhostPath* path = options.path.get();
    const int maskIndex = path ? std::clamp(path->mask, 0, art::kMaskCount - 1) : 0;

    GameObject& root = s.CreateObject("Ghost");
    auto& ghost = root.AddComponent<GhostCharacter>();
    auto& body = root.AddComponent<engine::SpriteRenderer>();
    body.sprite = art::Body();
    body.sortingOrder = kGhostOrder;
    body.color = kGhostTint;

    GameObject& faceObject = s.CreateObject("GhostFace", &root);
    auto& face = faceObject.AddComponent<engine::MeshRenderer>();
    face.size = {1, 1};
    face.sortingOrder = kGhostOrder + 1;
    face.material().mainTexture = art::FaceNormal();
    face.material().color = {1, 1, 1, kGhostTint.a};

    GameObject& maskObject = s.CreateObject("GhostMask", &root);
    maskObject.transform().SetLocalScale({1.2f, 1.2f, 0});
    auto& mask = maskObject.AddComponent<engine::SpriteRenderer>();
    mask.sprite = maskIndex > 0 ? art::Mask(maskIndex) : nullptr;
    mask.sortingOrder = kGhostOrder + 2;
    mask.color = {1, 1, 1, kGhostTint.a};

    ghost.path = options.path;
    ghost.keep = options.keep;
    ghost.startShown = options.shown;
    ghost.body = &body;
    ghost.face = &face;
    ghost.mask = &mask;
    ghost.normalFace = art::FaceNormal();
    ghost.sadFace = art::FaceSad();
    ghost.fallingFace = art::FaceFalling();

    // The switch: under the pause button, in the HUD's top-left corner.
    if (GameObject* hud = s.FindObject("HUD", true)) {
        GameObject& button = UiRect(s, kGhostSwitchName, *hud, {110, -280}, {150, 150}, {0, 1});
        UiImage(button, art::RoundButton(), Color::Hex(0x1D2A38));
        UiImage(UiRect(s, "GhostSwitchIcon", button, {0, 0}, {110, 110}, {0.5f, 0.5f}), art::Character(),
                {kGhostTint.r, kGhostTint.g, kGhostTint.b, 0.7f});
        GameObject& off = UiRect(s, "GhostSwitchOff", button, {0, 0}, {110, 110}, {0.5f, 0.5f});
        UiImage(off, art::IconOff(), Color::White());
        ghost.switchOff = &off;
    }
}

}  // namespace hop
