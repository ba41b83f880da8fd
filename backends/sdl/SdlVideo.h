#pragma once
// The window and SDL's renderer: a resizable, high-DPI aware window and a hardware renderer with
// vsync where the machine has one, SDL's software renderer otherwise.
#include <SDL.h>

#include <string>

namespace engine::sdl {

struct VideoOptions {
    int width = 540, height = 960;  // points
    bool fullscreen = false;
    // Ignore width and height: take the largest portrait window the display has room for.
    bool fitDisplay = false;
    std::string title = "Hopscale";
};

// The largest 9:16 window (points) that fits a display's usable area of `usableW` x `usableH`
// with room for the window's frame, from 540 x 960 up to 1080 x 1920.
void PortraitWindowFor(int usableW, int usableH, int& width, int& height);


class SdlVideo {
public:
    SdlVideo() = default;
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // False with `error` when SDL has no display to open a window on (or the window fails).
    bool Open(const VideoOptions& options, std::string& error);

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    bool software() const { return software_; }
    bool vsync() const { return vsync_; }
    // The offscreen and dummy drivers show nothing: nobody waits for their frames.
    bool unseen() const { return unseen_; }
    const std::string& driver() const { return driver_; }
    const std::string& rendererName() const { return rendererName_; }

    void PixelSize(int& w, int& h) const;
    void PointSize(int& w, int& h) const;
    // The display's refresh rate in frames per second (60 when unknown).
    int RefreshRate() const;
    void ToggleFullscreen();
    // A small picture of the character for the window's title bar.
    void SetIcon(const uint32_t* argb, int w, int h);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false, vsync_ = false, unseen_ = false, started_ = false;
    std::string driver_, rendererName_;
};

// What the program prints when there is no display.
std::string NoDisplayMessage(const std::string& reason);

}  // namespace engine::sdl
