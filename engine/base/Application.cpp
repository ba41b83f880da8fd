/*
 * Keeps the identifier, the quit flag and the link opener as process-wide state behind static
 * functions. A link must pass the scheme check before the opener sees it.
 */
#include "engine/base/Application.h"

#include <string>

#include "engine/base/Log.h"

namespace engine {
namespace {
std::string& Id() {
    static std::string id = "org.hopscale.game";
    return id;
}
UrlOpener& Opener() {
    static UrlOpener o;
    return o;
}
bool g_quit = false;

bool AllowedScheme(std::string_view url) {
    for (std::string_view s : {"https://", "http://", "market://"})
        if (url.substr(0, s.size()) == s) return true;
    return false;
}
}  // namespace

const std::string& Application::identifier() { return Id(); }
void Application::SetIdentifier(std::string id) { Id() = std::move(id); }
void Application::Quit() { g_quit = true; }
bool Application::quitRequested() { return g_quit; }
void Application::ResetQuit() { g_quit = false; }

bool Application::OpenURL(std::string_view url) {
    if (!AllowedScheme(url)) {
        Log::Warning("Refusing to open a link with an unknown scheme: " + std::string(url));
        return false;
    }
    // The empty check comes first because calling an empty std::function throws.
    if (!Opener() || !Opener()(url)) {
        Log::Warning("Nothing could open the link " + std::string(url));
        return false;
    }
    return true;
}

UrlOpener Application::SetUrlOpener(UrlOpener opener) {
    // Moved out before the replacement, so the caller can reinstall the previous opener later.
    UrlOpener prev = std::move(Opener());
    Opener() = std::move(opener);
    return prev;
}

}  // namespace engine
