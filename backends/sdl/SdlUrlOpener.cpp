#include "backends/sdl/SdlUrlOpener.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/base/Log.h"

extern char** environ;

namespace engine::sdl {

namespace {

// The desktop's default application for links of `scheme`, asked of xdg-mime (run directly, the
// scheme as one argument: no shell). Empty when there is none. `known` is false when the desktop
// could not be asked (no xdg-mime): SDL is then left to try.
std::string HandlerFor(const std::string& scheme, bool& known) {
    known = false;
#if defined(__linux__)
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    const std::string type = "x-scheme-handler/" + scheme;
    char* argv[] = {const_cast<char*>("xdg-mime"), const_cast<char*>("query"), const_cast<char*>("default"),
                    const_cast<char*>(type.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xdg-mime", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string answer;
    if (spawned == 0) {
        char buf[256];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Exit status 0 with an answer, or 0 with none: the desktop was asked. Anything else
        // (xdg-mime missing from the path exits 127) leaves it unknown.
        known = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ::close(out[0]);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
    return answer;
#else
    (void)scheme;
    return {};
#endif
}

}  // namespace

bool OpenUrl(std::string_view url) {
    const std::string link(url);
    // A web link always has a browser to fall back to; another scheme (the store's) opens only
    // where an application has claimed it, and SDL cannot tell: its opener starts in the
    // background and reports success either way.
    const std::string scheme = link.substr(0, link.find(':'));
    if (scheme != "http" && scheme != "https") {
        bool known = false;
        if (HandlerFor(scheme, known).empty() && known) {
            Log::Warning("No application on this desktop opens " + scheme + ": links");
            return false;
        }
    }
    if (SDL_OpenURL(link.c_str()) != 0) {
        // The engine logs the warning; this line says why.
        Log::Warning(std::string("SDL_OpenURL: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine::sdl
