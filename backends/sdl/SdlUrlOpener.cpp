#include "backends/sdl/SdlUrlOpener.h"

#include <SDL.h>

#include <string>

#include "platform/Log.h"

namespace engine::sdl {

bool OpenUrl(std::string_view url) {
    const std::string link(url);
    if (SDL_OpenURL(link.c_str()) != 0) {
        // The engine logs the warning; this line says why.
        Log::Info(std::string("SDL_OpenURL: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine::sdl
