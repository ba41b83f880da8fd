#pragma once
// Visibility of a renderer from a camera: its world-space box against the six planes of the
// camera's view volume (the camera's own rotation included, so a shaken camera is honoured).
#include "engine/render/Renderers.h"

namespace hop {

class RendererExtensions {
public:
    // The engine's camera has no clip planes of its own; this depth range holds every layer of the
    // 2D scene in front of a camera that sits a few units behind it.
    static constexpr float kNearClip = 0.3f;
    static constexpr float kFarClip = 1000.0f;

    // True when the box lies inside the view volume or crosses one of its planes (touching counts).
    static bool IsVisibleFrom(const engine::Bounds& bounds, const engine::Camera& camera);
    static bool IsVisibleFrom(const engine::SpriteRenderer& renderer, const engine::Camera& camera) {
        return IsVisibleFrom(renderer.bounds(), camera);
    }
    static bool IsVisibleFrom(const engine::MeshRenderer& renderer, const engine::Camera& camera) {
        return IsVisibleFrom(renderer.bounds(), camera);
    }
};

}  // namespace hop
