#pragma once
// Opens links with the desktop's handler through SDL_OpenURL (no shell involved). A link of a
// scheme other than http(s) that no application claims (xdg-mime has no default for it) is not
// handed on: SDL would report success while nothing opens. Install with
// Application::SetUrlOpener; a link nothing could open returns false with a warning saying why.
#include <string_view>

namespace engine::sdl {

bool OpenUrl(std::string_view url);

}  // namespace engine::sdl
