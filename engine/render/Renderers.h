#pragma once
// What the world draws: sprite renderers and mesh renderers with their own material, seen
// through the main orthographic camera.
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

namespace engine {

struct Bounds {
    Vec3 center;
    Vec3 extents;  // half the size
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
};

class SpriteRenderer : public Component {
    HS_COMPONENT(SpriteRenderer)
public:
    SpriteRenderer() { MarkDrawn(); }
    SpriteRef sprite;
    Color color = Color::White();
    int sortingOrder = 0;
    bool flipX = false;
    // World-space bounds of the drawn sprite (rotation ignored, as for an axis-aligned box).
    Bounds bounds() const;
};

// A renderer whose material instance is its own: changing its texture affects no other renderer.
class MeshRenderer : public Component {
    HS_COMPONENT(MeshRenderer)
public:
    MeshRenderer() { MarkDrawn(); }
    struct Material {
        Texture mainTexture;
        Color color = Color::White();
    };
    Material& material() { return material_; }
    const Material& material() const { return material_; }
    Vec2 size{1, 1};
    int sortingOrder = 0;
    Bounds bounds() const;

private:
    Material material_;
};

class Camera : public Component {
    HS_COMPONENT(Camera)
public:
    bool orthographic = true;
    // Half the visible height in world units.
    float orthographicSize = 5.0f;
    // The half height the view usually has, between zooms (0: orthographicSize): backends paint
    // world pictures for it (DrawList::worldScale), so a zoom does not paint them again.
    float usualSize = 0;
    Color backgroundColor = Color::Hex(0x1E2A3A);
    bool isMain = true;

    // Width over height of the screen.
    float aspect() const;
    // The first active camera marked as main in the scene, or nullptr.
    static Camera* main(const Scene& scene);
    // Whether world-space bounds overlap the camera's view.
    bool Sees(const Bounds& b) const;
    Vec3 ScreenToWorldPoint(Vec2 pixel) const;
    Vec2 WorldToScreenPoint(Vec3 world) const;
};

}  // namespace engine
