#pragma once
// The running application: its identifier, quitting, and opening links through a replaceable
// opener (never a shell).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Opens a link; returns false when nothing could open it. Backends provide one.
using UrlOpener = std::function<bool(std::string_view url)>;

class Application {
public:
    static const std::string& identifier();
    static void SetIdentifier(std::string id);

    // Asks the game loop to stop after the current frame; the quit steps run then.
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();

    // Opens `url` with the installed opener; logs a warning and returns false when there is none
    // or it fails. Only http, https and market links are opened.
    static bool OpenURL(std::string_view url);
    static UrlOpener SetUrlOpener(UrlOpener opener);

    // The game asks for a full memory collection at a few quiet moments; without a collecting
    // runtime this does nothing.
    static void RequestMemoryCollection() {}
};

}  // namespace engine
