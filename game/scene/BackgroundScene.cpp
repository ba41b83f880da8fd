#include <string>

#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "game/scene/Art.h"
#include "game/scene/SceneParts.h"
#include "game/world/ColorManager.h"
#include "game/world/ParallaxSprite.h"
#include "game/world/Parallaxing.h"
#include "game/world/ResizeBackgroundSize.h"
#include "game/world/UpdateSpriteColor.h"
#include "game/world/ZoomWithCamera.h"

namespace hop {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Scene;

constexpr const char* kParallaxTemplateName = "ParallaxSprite";

// Everything behind the path lies on the plane z = 0, in front of the camera (which sits at -10);
// drawing order comes from the sorting orders alone.
constexpr float kBackgroundDepth = 10;

engine::SpriteRenderer& AddSprite(GameObject& o, engine::SpriteRef sprite, int order, Color color) {
    auto& r = o.AddComponent<engine::SpriteRenderer>();
    r.sprite = std::move(sprite);
    r.sortingOrder = order;
    r.color = color;
    return r;
}

// A strip of `count` hills side by side, standing on the bottom edge of the view. The layer rides
// on the camera, so the strip climbs with it and only drifts left, slowly, as the camera advances.
void BuildHills(Scene& s, GameObject* camera, float halfHeight, const char* name, engine::SpriteRef sprite, int count,
                float smoothing, int order, Color tint) {
    GameObject& layer = s.CreateObject(name, camera);
    layer.transform().SetLocalPosition({0, 0, kBackgroundDepth});
    const float width = sprite->size.x;
    for (int i = 0; i < count; ++i) {
        GameObject& part = s.CreateObject(std::string(name) + "Part", &layer);
        part.transform().SetLocalPosition({-width + width * static_cast<float>(i), -halfHeight, 0});
        AddSprite(part, sprite, order, tint);
    }
    // Scaled first, so that the loop sees this frame's zoom when it checks the strip's ends.
    layer.AddComponent<ZoomWithCamera>().designSize = halfHeight;
    auto& loop = layer.AddComponent<Parallaxing>();
    loop.isLooping = true;
    loop.smoothing = smoothing;
}

}  // namespace

void BuildBackground(Scene& s) {
    // Muted tones that all carry the HUD's white text (contrast 5.5:1 or more); the first is also
    // the background of a first launch.
    auto& colors = s.CreateObject("ColorManager").AddComponent<ColorManager>();
    colors.colors = {Color::Hex(0x2E4057), Color::Hex(0x3B6E8F), Color::Hex(0x5C4D7D), Color::Hex(0x2F6F5E),
                     Color::Hex(0x8A4F5D), Color::Hex(0x3D5A80), Color::Hex(0x6B4E71), Color::Hex(0x2B5D7A)};

    engine::Camera* cam = engine::Camera::main(s);
    GameObject* camera = cam ? &cam->gameObject() : nullptr;
    const float halfHeight = cam ? cam->orthographicSize : 15.0f;

    // The backdrop rides on the camera and takes the background colour, so its rim never shows.
    GameObject& backdrop = s.CreateObject("Backdrop", camera);
    backdrop.transform().SetLocalPosition({0, 0, kBackgroundDepth});
    auto& backdropSprite = AddSprite(backdrop, art::SkyBackdrop(), -100, Color::White());
    backdrop.AddComponent<ResizeBackgroundSize>();
    backdrop.AddComponent<UpdateSpriteColor>().image = &backdropSprite;

    BuildHills(s, camera, halfHeight, "HillsFar", art::HillFar(), 4, 0.05f, -60, {1, 1, 1, 0.5f});
    BuildHills(s, camera, halfHeight, "HillsNear", art::HillNear(), 4, 0.15f, -50, {1, 1, 1, 0.9f});

    // The parallax sprites' template: inactive, so only its pooled copies are ever seen.
    GameObject& blob = s.CreateObject(kParallaxTemplateName);
    auto& blobSprite = AddSprite(blob, art::ParallaxBlob(), 0, Color::White());
    blob.AddComponent<ParallaxSprite>().rend = &blobSprite;
    blob.SetActive(false);
}

engine::Transform* ParallaxTemplate(Scene& s) {
    // The template is made before its copies, so the first object of that name is the template.
    GameObject* o = s.FindObject(kParallaxTemplateName, true);
    return o ? &o->transform() : nullptr;
}

}  // namespace hop
