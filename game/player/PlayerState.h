#pragma once

namespace hop {

// The character's face.
enum class PlayerState { Normal = 0, Sad = 1, Falling = 2 };

}  // namespace hop
