#include "backends/sdl/SdlVideo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace engine::sdl {

namespace {

// Whether the machine has graphics hardware OpenGL could use: on Linux a DRM device or NVIDIA's
// own; elsewhere assumed.
bool HasGraphicsHardware() {
#if defined(__linux__)
    std::error_code ec;
    for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/nvidiactl"})
        if (std::filesystem::exists(device, ec)) return true;
    return false;
#else
    return true;
#endif
}

// Whether OpenGL on the renderer's context is drawn by the processor (Mesa's llvmpipe, softpipe,
// or its older software rasteriser).
bool DrawnByProcessor(const SDL_RendererInfo& info) {
    if (!info.name || std::string_view(info.name).substr(0, 6) != "opengl") return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const std::string_view gl(reinterpret_cast<const char*>(name));
    return gl.find("llvmpipe") != std::string_view::npos || gl.find("softpipe") != std::string_view::npos ||
           gl.find("Software Rasterizer") != std::string_view::npos;
}

}  // namespace

// The renderer goes before the window it draws on, and the subsystem last. The checks let this run
// after an Open that stopped halfway.
SdlVideo::~SdlVideo() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlVideo::Open(const VideoOptions& o, std::string& error) {
    SDL_SetHint(SDL_HINT_APP_NAME, o.title.c_str());
    // Touches come only as touches, and the mouse only as the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    started_ = true;
    driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    unseen_ = driver_ == "offscreen" || driver_ == "dummy";
    // With no display SDL falls back to a driver that shows nothing; the game would run unseen
    // and unpaced. Those drivers are for tests and screenshots, and only when asked for by name.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (unseen_ && (asked == nullptr || *asked == '\0')) {
        error = "SDL found no display and fell back to its " + driver_ + " driver";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        started_ = false;
        return false;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int width = o.width, height = o.height;
    if (o.fitDisplay) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
        PortraitWindowFor(usable.w, usable.h, width, height);
    }
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error = std::string("the window cannot be opened: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 180, 240);
    // OpenGL drawn by the processor (no graphics card, or a virtual display) is slower than SDL's
    // software renderer with the device's own copies, takes a large part of a second to start,
    // keeps a compiler in memory and many threads busy: without graphics hardware the game draws
    // with the software renderer. A renderer asked for by name (SDL_RENDER_DRIVER) is SDL's choice.
    const char* named = SDL_getenv("SDL_RENDER_DRIVER");
    const bool choose = named == nullptr || *named == '\0';
    if (!choose || HasGraphicsHardware()) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (renderer_ && choose && SDL_GetRendererInfo(renderer_, &info) == 0 && DrawnByProcessor(info)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (!renderer_) {
        // The window's own pixels (shared memory on X11): asked nothing, SDL first opens an OpenGL
        // context to see whether a texture would be faster, which alone takes a tenth of a second.
        if (choose) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        error = std::string("no renderer works on this display: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    rendererName_ = info.name ? info.name : "";
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || rendererName_ == "software";
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return true;
}

void PortraitWindowFor(int usableW, int usableH, int& width, int& height) {
    // A title bar and a border or two.
    const int roomH = usableH - 64, roomW = usableW - 16;
    int h = std::min(1920, roomH);
    // On a 1920 x 1080 display the room is 1904 x 1016 and the window 571 x 1016. On 600 x 2000
    // the width decides: a room of 584 gives a height of 1038 and a width of 583.
    if (h * 9 / 16 > roomW) h = roomW * 16 / 9;
    h = std::max(960, h);
    height = h;
    width = h * 9 / 16;
}

void SdlVideo::PixelSize(int& w, int& h) const {
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
}

void SdlVideo::PointSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

int SdlVideo::RefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    // SDL reports 0 for a rate it does not know; that and anything else under 30 count as 60.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30) return mode.refresh_rate;
    return 60;
}

void SdlVideo::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlVideo::SetIcon(const uint32_t* argb, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    // SDL has made its own copy for the window, and freeing this surface leaves the caller's
    // pixels alone.
    SDL_FreeSurface(s);
}

std::string NoDisplayMessage(const std::string& reason) {
    return "Hopscale needs a display to open its window, and none was found (" + reason +
           ").\n"
           "Run it from a desktop session (DISPLAY or WAYLAND_DISPLAY set), or play in a web browser instead:\n"
           "see \"Play in the browser\" in the README.\n";
}

}  // namespace engine::sdl
