/*
 * Turns option texts and script lines into timed inputs and plays them as touches. Resolve reads
 * the options and hands a script's text to ParseScript; both append to one list, whose order later
 * settles which of several inputs due together begins first. ScriptedTouchSource copies that list
 * and walks it by time. An input's pixel is worked out only in the frame where it begins, so it
 * follows the screen size and the scene of that moment, and the same pixel is used again for its
 * end.
 */
#include "app/tools/ScriptedInput.h"

#include "app/tools/OptionFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <fstream>
#include <sstream>

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"

namespace hop::app {

namespace {

// Accepts the whole range of finite doubles; the bounds leave infinity out.
bool ParseNumber(std::string_view text, double& out) {
    constexpr double kMax = std::numeric_limits<double>::max();
    return engine::ParseNumber(text, -kMax, kMax, out);
}

// "T:rest" -> T and rest.
bool SplitTimed(const std::string& arg, double& t, std::string& rest, std::string& error, const std::string& what) {
    // The split is at the first colon, so the value may hold more of them: "2:Menu:Play" gives the
    // time 2 and the name "Menu:Play".
    auto colon = arg.find(':');
    if (colon == std::string::npos) {
        error = what + " '" + arg + "' must look like T:VALUE";
        return false;
    }
    rest = arg.substr(colon + 1);
    if (!ParseNumber(arg.substr(0, colon), t) || t < 0) {
        error = what + " '" + arg + "': time '" + arg.substr(0, colon) + "' is not a number of seconds";
        return false;
    }
    return true;
}

// The comma operator sets the side and then returns true, so the returned value says whether the
// word was known, not which side it was. On an unknown word `right` keeps its value.
bool ParseSide(const std::string& side, bool& right) {
    if (side == "left") return right = false, true;
    if (side == "right") return right = true, true;
    return false;
}

}  // namespace

void InputOptions::AddTo(CLI::App& app) {
    app.add_option("--tap", taps, "T:left|right: a tap at time T on that half of the screen")->take_all();
    app.add_option("--touch", touches, "T:X,Y: a tap at time T at pixel (X,Y), from the bottom-left")->take_all();
    app.add_option("--click", clicks, "T:NAME: a full click at time T on the active UI object NAME")->take_all();
    app.add_option("--script", script, "JSON Lines of timed taps, touches and clicks");
    app.add_option("--trace", trace, "write the trace as JSON Lines to FILE (\"-\" for standard output)");
}

// Inputs are grouped by option, taps then touches then clicks, whatever their order across options
// on the command line. On failure `out` keeps the inputs appended before the bad one, so a caller
// must not play it.
bool InputOptions::Resolve(std::vector<ScriptedInput>& out, std::optional<std::string>& traceFile, std::string& error) const {
    for (const std::string& a : taps) {
        ScriptedInput in;
        std::string side;
        if (!SplitTimed(a, in.t, side, error, "--tap")) return false;
        if (!ParseSide(side, in.right)) {
            error = "--tap '" + a + "': the side must be left or right";
            return false;
        }
        out.push_back(in);
    }
    for (const std::string& a : touches) {
        ScriptedInput in;
        std::string xy;
        if (!SplitTimed(a, in.t, xy, error, "--touch")) return false;
        auto comma = xy.find(',');
        double x, y;
        // The tests short-circuit: x and y are read below only when both have been parsed.
        // "270,960" gives x 270 and y 960.
        if (comma == std::string::npos || !ParseNumber(xy.substr(0, comma), x) || !ParseNumber(xy.substr(comma + 1), y)) {
            error = "--touch '" + a + "': the position must look like X,Y";
            return false;
        }
        in.kind = ScriptedInput::Kind::Touch;
        in.pixel = {static_cast<float>(x), static_cast<float>(y)};
        out.push_back(in);
    }
    for (const std::string& a : clicks) {
        ScriptedInput in;
        if (!SplitTimed(a, in.t, in.name, error, "--click")) return false;
        if (in.name.empty()) {
            error = "--click '" + a + "': the UI object's name is missing";
            return false;
        }
        in.kind = ScriptedInput::Kind::Click;
        out.push_back(in);
    }
    if (!script.empty()) {
        std::string text;
        if (!ReadInputFile("--script", script, kMaxScriptBytes, text, error)) return false;
        // ParseScript leaves its message, with the line number, in `error`; the option and file
        // name are put in front of it.
        if (!ParseScript(text, out, error)) {
            error = "--script '" + script + "': " + error;
            return false;
        }
    }
    if (!trace.empty()) traceFile = trace;
    return true;
}

bool ParseScript(const std::string& text, std::vector<ScriptedInput>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines are skipped after being counted, so the number in an error matches the line
        // in the file. The "\r" lets an empty line with a Windows line ending pass as blank.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = "script line " + std::to_string(number);
        engine::Json j = engine::Json::Parse(line);
        if (j.is_discarded() || !j.is_object()) {
            error = where + " is not a JSON object";
            return false;
        }
        // The key's presence and type are tested before its value is read, so a missing or
        // non-numeric time ends in an error message and not in a failed conversion.
        if (!j.contains("t") || !j["t"].is_number() || !std::isfinite(j["t"].get<double>()) || j["t"].get<double>() < 0) {
            error = where + ": \"t\" must be a number of seconds";
            return false;
        }
        ScriptedInput input;
        input.t = j["t"].get<double>();
        // One line gives one input: with several of these keys, "tap" wins over "touch" and
        // "touch" over "click", and the others are ignored.
        if (j.contains("tap")) {
            if (!j["tap"].is_string() || !ParseSide(j["tap"].get<std::string>(), input.right)) {
                error = where + ": \"tap\" must be \"left\" or \"right\"";
                return false;
            }
            input.kind = ScriptedInput::Kind::Tap;
        } else if (j.contains("touch")) {
            const auto& p = j["touch"];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                error = where + ": \"touch\" must be [x, y] in pixels";
                return false;
            }
            input.kind = ScriptedInput::Kind::Touch;
            input.pixel = {p[0].get<float>(), p[1].get<float>()};
        } else if (j.contains("click")) {
            if (!j["click"].is_string() || j["click"].get<std::string>().empty()) {
                error = where + ": \"click\" must be the name of a UI object";
                return false;
            }
            input.kind = ScriptedInput::Kind::Click;
            input.name = j["click"].get<std::string>();
        } else {
            error = where + " has none of \"tap\", \"touch\", \"click\"";
            return false;
        }
        out.push_back(std::move(input));
    }
    return true;
}

// The entries stay in the order given and only their indices are sorted by time, so an index also
// tells which input was given first. Times 2, 1, 1 give the order 1, 2, 0. The scratch lists are
// reserved for every input at once, so Poll never has to grow them.
ScriptedTouchSource::ScriptedTouchSource(const std::vector<ScriptedInput>& inputs, engine::Scene& scene, int firstFinger)
    : scene_(scene), nextFinger_(firstFinger) {
    pending_.reserve(inputs.size());
    for (const ScriptedInput& in : inputs) pending_.push_back({in});
    byTime_.resize(pending_.size());
    for (size_t i = 0; i < byTime_.size(); ++i) byTime_[i] = i;
    std::stable_sort(byTime_.begin(), byTime_.end(),
                     [this](size_t a, size_t b) { return pending_[a].input.t < pending_[b].input.t; });
    due_.reserve(pending_.size());
    down_.reserve(pending_.size());
}

void ScriptedTouchSource::Poll(double now, std::vector<engine::Touch>& out) {
    // Ends come before new begins, so a touch begun in the last frame lasts exactly one poll. Its
    // stored pixel is used, even if the UI object has moved since.
    for (size_t i : down_) {
        Entry& e = pending_[i];
        out.push_back({e.finger, e.pixel, engine::TouchPhase::Ended});
        e.done = true;
    }
    down_.clear();
    // The small tolerance lets an input at 1.0 begin when summed frame steps reach only
    // 0.9999999999. The cursor moves past each input taken, so none begins twice, and a long frame
    // takes all that fell within it.
    due_.clear();
    while (nextDue_ < byTime_.size() && now + 1e-9 >= pending_[byTime_[nextDue_]].input.t) due_.push_back(byTime_[nextDue_++]);
    // Several due at once begin in the order they were given (the first touch is the one the game reads).
    std::sort(due_.begin(), due_.end());
    for (size_t i : due_) {
        Entry& e = pending_[i];
        e.down = true;
        e.finger = nextFinger_++;
        // A click without a target has used up a finger id but is not added to down_, so it sends
        // neither a begin nor an end.
        if (!Resolve(e)) {
            e.done = true;
            continue;
        }
        out.push_back({e.finger, e.pixel, engine::TouchPhase::Began});
        down_.push_back(i);
    }
}

bool ScriptedTouchSource::Resolve(Entry& e) {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    switch (e.input.kind) {
        // On a 1080x1920 screen a left tap lands at (270, 960) and a right one at (810, 960).
        case ScriptedInput::Kind::Tap: e.pixel = {w * (e.input.right ? 0.75f : 0.25f), h * 0.5f}; return true;
        case ScriptedInput::Kind::Touch: e.pixel = e.input.pixel; return true;
        case ScriptedInput::Kind::Click: {
            // A missing object and an object without a RectTransform both leave `rect` null and
            // get the same warning.
            engine::GameObject* o = scene_.FindObject(e.input.name);
            auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
            if (!rect) {
                engine::Log::Warning("click: no active UI object named " + e.input.name);
                return false;
            }
            e.pixel = rect->ScreenCenter();
            return true;
        }
    }
    return false;
}

}  // namespace hop::app
