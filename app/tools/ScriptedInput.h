#pragma once
#include <cstddef>
// Timed taps, touches and clicks given on a command line or in a JSON Lines script, shared by the
// apps that take them (the simulator, the desktop game): their options, their parsing and the
// touch source that plays them.
//
// Script lines: {"t": 1.5, "tap": "left"|"right"}, {"t": 2, "touch": [x, y]} (pixels from the
// bottom-left) or {"t": 3, "click": "ObjectName"} (the centre of that active UI object then).
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/Input.h"

namespace CLI {
class App;
}
namespace engine {
class Scene;
}

namespace hop::app {

// The largest script file read (16 MiB: about 400,000 lines).
inline constexpr std::size_t kMaxScriptBytes = 16u * 1024u * 1024u;

struct ScriptedInput {
    enum class Kind { Tap, Touch, Click };
    double t = 0;
    Kind kind = Kind::Tap;
    bool right = false;       // Tap: which half
    engine::Vec2 pixel;       // Touch: where, pixels from the bottom-left
    std::string name;         // Click: the UI object
};

// The raw option texts, filled by CLI11 and turned into inputs by Resolve.
struct InputOptions {
    std::vector<std::string> taps, touches, clicks;
    std::string script;
    std::string trace;

    // Adds --tap, --touch, --click, --script and --trace to `app`.
    void AddTo(CLI::App& app);
    // Appends every input to `out` (command line first, then the script) and sets `traceFile`
    // when --trace was given. False with `error` naming the option on a problem.
    bool Resolve(std::vector<ScriptedInput>& out, std::optional<std::string>& traceFile, std::string& error) const;
};

// Parses one JSON Lines script; false with `error` naming the line on a problem.
bool ParseScript(const std::string& text, std::vector<ScriptedInput>& out, std::string& error);

// Plays the inputs: each begins in the first frame at or after its time (real seconds since start)
// and ends in the next frame; inputs due in the same frame begin in the order they were given. A
// tap lands in the middle of its half of the screen; a click lands on the centre of the active UI
// object of that name at that moment (a warning when there is none). A frame looks only at the
// inputs that end or become due in it, so a long script costs nothing while it waits.
class ScriptedTouchSource : public engine::TouchSource {
public:
    // Finger ids count up from `firstFinger` (an app with live touches too keeps them apart).
    ScriptedTouchSource(const std::vector<ScriptedInput>& inputs, engine::Scene& scene, int firstFinger = 0);
    void Poll(double now, std::vector<engine::Touch>& out) override;

private:
    struct Entry {
        ScriptedInput input;
        bool down = false, done = false;
        engine::Vec2 pixel{};
        int finger = 0;
    };
    bool Resolve(Entry& e);
    engine::Scene& scene_;
    std::vector<Entry> pending_;
    std::vector<size_t> byTime_;  // indices of pending_, by time (ties in the order given)
    size_t nextDue_ = 0;          // the first of byTime_ not begun yet
    std::vector<size_t> due_;     // scratch: the inputs becoming due in this frame
    std::vector<size_t> down_;    // began in the previous frame, in the order given
    int nextFinger_ = 0;
};

}  // namespace hop::app
