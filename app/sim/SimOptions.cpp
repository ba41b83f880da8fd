#include "app/sim/SimOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace hop::sim {

namespace {

bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

bool ParseTime(const std::string& text, double& t, std::string& error, const std::string& what) {
    if (!ParseNumber(text, t) || t < 0) {
        error = what + ": time '" + text + "' is not a number of seconds";
        return false;
    }
    return true;
}

// "T:rest" -> T and rest.
bool SplitTimed(const std::string& arg, double& t, std::string& rest, std::string& error, const std::string& what) {
    auto colon = arg.find(':');
    if (colon == std::string::npos) {
        error = what + " '" + arg + "' must look like T:VALUE";
        return false;
    }
    rest = arg.substr(colon + 1);
    return ParseTime(arg.substr(0, colon), t, error, what + " '" + arg + "'");
}

bool ParseSide(const std::string& side, bool& right) {
    if (side == "left") return right = false, true;
    if (side == "right") return right = true, true;
    return false;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<SimInput>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = "script line " + std::to_string(number);
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            error = where + " is not a JSON object";
            return false;
        }
        if (!j.contains("t") || !j["t"].is_number() || !std::isfinite(j["t"].get<double>()) || j["t"].get<double>() < 0) {
            error = where + ": \"t\" must be a number of seconds";
            return false;
        }
        SimInput input;
        input.t = j["t"].get<double>();
        if (j.contains("tap")) {
            if (!j["tap"].is_string() || !ParseSide(j["tap"].get<std::string>(), input.right)) {
                error = where + ": \"tap\" must be \"left\" or \"right\"";
                return false;
            }
            input.kind = SimInput::Kind::Tap;
        } else if (j.contains("touch")) {
            const auto& p = j["touch"];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                error = where + ": \"touch\" must be [x, y] in pixels";
                return false;
            }
            input.kind = SimInput::Kind::Touch;
            input.pixel = {p[0].get<float>(), p[1].get<float>()};
        } else if (j.contains("click")) {
            if (!j["click"].is_string() || j["click"].get<std::string>().empty()) {
                error = where + ": \"click\" must be the name of a UI object";
                return false;
            }
            input.kind = SimInput::Kind::Click;
            input.name = j["click"].get<std::string>();
        } else {
            error = where + " has none of \"tap\", \"touch\", \"click\"";
            return false;
        }
        out.push_back(std::move(input));
    }
    return true;
}

bool ParseCommandLine(int argc, char** argv, SimOptions& o, std::string& error, bool& helpShown) {
    helpShown = false;
    CLI::App app{"Runs Hopscale's real scene headlessly and writes what happens as JSON Lines.", "hopscale-sim"};
    std::string dt = "", seconds = "", screen = "", script;
    std::vector<std::string> prefs, prefTexts, taps, touches, clicks;
    std::string trace;
    std::string seed;
    app.add_option("--seed", seed, "random seed (default 1)");
    app.add_option("--dt", dt, "fixed frame step in seconds (default 1/60)");
    app.add_option("--seconds", seconds, "how long to run, in unscaled seconds (default 10)");
    app.add_option("--screen", screen, "screen size in pixels, WxH (default 1080x1920)");
    app.add_option("--data-dir", o.dataDir, "where the store lives (default: a temporary folder, removed at exit)");
    app.add_option("--pref", prefs, "KEY=INT: store an integer before the scene loads")->take_all();
    app.add_option("--pref-text", prefTexts, "KEY=TXT: store a text before the scene loads")->take_all();
    app.add_option("--tap", taps, "T:left|right: a tap at time T on that half of the screen")->take_all();
    app.add_option("--touch", touches, "T:X,Y: a tap at time T at pixel (X,Y)")->take_all();
    app.add_option("--click", clicks, "T:NAME: a full click at time T on the active UI object NAME")->take_all();
    app.add_option("--script", script, "JSON Lines of timed taps, touches and clicks");
    app.add_option("--trace", trace, "write the trace as JSON Lines to FILE (\"-\" for standard output)");
    // The local ad and games services (app/sim/ServiceSpecs.h).
    std::string adsText, gamesText;
    app.add_option("--ads", adsText, "TEXT: the ad service, e.g. init=ok,fill=1,latency=0.5,rewarded=watch");
    app.add_option("--games", gamesText, "TEXT: the games service, e.g. signin=ok,latency=0.5");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app.help().c_str());
        helpShown = true;
        return true;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    if (!seed.empty()) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(seed.c_str(), &end, 10);
        if (seed[0] == '-' || !end || *end != '\0') {
            error = "--seed '" + seed + "' is not a whole number";
            return false;
        }
        o.seed = v;
    }
    if (!dt.empty() && (!ParseNumber(dt, o.dt) || o.dt <= 0 || o.dt > 1)) {
        error = "--dt '" + dt + "' must be a number of seconds above 0 and at most 1";
        return false;
    }
    if (!seconds.empty() && (!ParseNumber(seconds, o.seconds) || o.seconds < 0 || o.seconds > 24 * 3600)) {
        error = "--seconds '" + seconds + "' must be a number of seconds from 0 to 86400";
        return false;
    }
    if (!screen.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w <= 0 || h <= 0 ||
            w > 16384 || h > 16384) {
            error = "--screen '" + screen + "' must look like 1080x1920";
            return false;
        }
        o.width = w;
        o.height = h;
    }
    for (const std::string& p : prefs) {
        auto eq = p.find('=');
        char* end = nullptr;
        long v = eq == std::string::npos ? 0 : std::strtol(p.c_str() + eq + 1, &end, 10);
        if (eq == std::string::npos || eq == 0 || eq + 1 == p.size() || !end || *end != '\0' || v < INT32_MIN ||
            v > INT32_MAX) {
            error = "--pref '" + p + "' must look like KEY=INT";
            return false;
        }
        o.prefs.emplace_back(p.substr(0, eq), static_cast<int>(v));
    }
    for (const std::string& p : prefTexts) {
        auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "--pref-text '" + p + "' must look like KEY=TEXT";
            return false;
        }
        o.prefTexts.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    }
    for (const std::string& a : taps) {
        SimInput in;
        std::string side;
        if (!SplitTimed(a, in.t, side, error, "--tap")) return false;
        if (!ParseSide(side, in.right)) {
            error = "--tap '" + a + "': the side must be left or right";
            return false;
        }
        o.inputs.push_back(in);
    }
    for (const std::string& a : touches) {
        SimInput in;
        std::string xy;
        if (!SplitTimed(a, in.t, xy, error, "--touch")) return false;
        auto comma = xy.find(',');
        double x, y;
        if (comma == std::string::npos || !ParseNumber(xy.substr(0, comma), x) || !ParseNumber(xy.substr(comma + 1), y)) {
            error = "--touch '" + a + "': the position must look like X,Y";
            return false;
        }
        in.kind = SimInput::Kind::Touch;
        in.pixel = {static_cast<float>(x), static_cast<float>(y)};
        o.inputs.push_back(in);
    }
    for (const std::string& a : clicks) {
        SimInput in;
        if (!SplitTimed(a, in.t, in.name, error, "--click")) return false;
        if (in.name.empty()) {
            error = "--click '" + a + "': the UI object's name is missing";
            return false;
        }
        in.kind = SimInput::Kind::Click;
        o.inputs.push_back(in);
    }
    if (!script.empty()) {
        std::ifstream f(script);
        if (!f) {
            error = "--script '" + script + "' cannot be read";
            return false;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        if (!ParseScript(ss.str(), o.inputs, error)) {
            error = "--script '" + script + "': " + error;
            return false;
        }
    }
    if (!ParseServiceSettings(adsText, gamesText, o.services, error)) return false;
    if (!trace.empty()) o.traceFile = trace;
    return true;
}

}  // namespace hop::sim
