#pragma once
// A sprite: a named picture with its size in world units and its pivot. Pixels are painted by the
// backend from the sprite's name and kind (art is procedural), so the engine only keeps geometry.
#include <memory>
#include <string>

#include "engine/base/Math.h"

namespace engine {

struct Sprite {
    std::string name;
    Vec2 size{1, 1};     // world units at scale 1
    Vec2 pivot{0.5f, 0.5f};  // fraction of the size, from the bottom-left
};

using SpriteRef = std::shared_ptr<const Sprite>;

inline SpriteRef MakeSprite(std::string name, Vec2 size = {1, 1}, Vec2 pivot = {0.5f, 0.5f}) {
    return std::make_shared<const Sprite>(Sprite{std::move(name), size, pivot});
}

// A texture as a mesh material shows it: only its name matters to the engine.
using Texture = SpriteRef;

}  // namespace engine
