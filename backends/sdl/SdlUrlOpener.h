#pragma once
// Opens links with the desktop's handler through SDL_OpenURL (no shell involved). Install with
// Application::SetUrlOpener; a link nothing could open returns false, which the engine logs.
#include <string_view>

namespace engine::sdl {

bool OpenUrl(std::string_view url);

}  // namespace engine::sdl
