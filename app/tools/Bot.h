#pragma once
// A bot that plays the real scene as a player does: through touches only. It looks at the path
// ahead (which of the next two slots hold a platform), taps a half of the screen at a steady
// rate, and when the run is over presses the game-over screen's buttons once they are shown.
//
// Timing: taps come `1 / rate` seconds apart, each interval scaled by a jitter factor from 0.8 to
// 1.2; the bot decides `delay` seconds (also jittered by 0.8 to 1.2) before each tap, looking at
// where the character stands or, mid-hop, where the hop will land. The jitter and the wrong
// choices (`miss`) come from the bot's own generator, seeded from the run's seed, so the game's
// own random numbers are untouched and a seed gives the same play every time.
//
// Choices: the short style hops short onto a platform in the next slot and long over a gap; the
// long style hops long whenever the slot after next holds a platform. With `miss` the side is
// turned round with that chance.
//
// Buttons: after a game over it waits until the screen has faded in, then (a reaction delay
// later) answers the rate prompt "later" if it is up, then presses a continue that is offered
// when `continueRuns` is set, else the restart. A
// button is pressed only while it is active, interactable, fully shown, inside the screen and
// the top-most thing under its centre; a hop tap lands where no button is. A full-screen ad that
// waits for a person (viewer=person) is closed with its close control once that can be used (a
// rewarded one once its reward is earned). With `restarts` set, the bot stops when it would press
// the restart once more: the play then holds `restarts` restarts and ends on a game-over screen.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/Input.h"

namespace CLI {
class App;
}
namespace engine {
class GameObject;
class LocalAdService;
class Scene;
}  // namespace engine
namespace hop {
class GameManager;
class PlatformLogic;
class PlayerManager;
}  // namespace hop

namespace hop::app {

struct BotSettings {
    enum class Style { Short, Long };
    Style style = Style::Short;
    double rate = 3;      // taps per second
    double delay = 0.15;  // reaction, seconds
    double miss = 0;      // chance of the wrong side, 0 to 1
    bool continueRuns = false;
    int restarts = -1;  // stop at this many restarts; -1: never
};

// The bot's command-line options, shared by the simulator and the desktop game.
struct BotOptions {
    bool bot = false, continueRuns = false;
    std::string style, rate, delay, miss, restarts;

    // Adds --bot, --bot-style, --bot-rate, --bot-delay, --bot-miss, --bot-continue, --bot-restarts.
    void AddTo(CLI::App& app);
    // `out` is set when --bot was given; false with `error` on a bad value, or a --bot-* option
    // without --bot.
    bool Resolve(std::optional<BotSettings>& out, std::string& error) const;
};

// Which slots ahead of the character hold a platform.
struct PathAhead {
    bool next = false;       // one slot on: a short hop lands there
    bool afterNext = false;  // two slots on: a long hop lands there
};

// The side a player of that style taps for that path (true: right, the long hop).
bool ChooseLongHop(BotSettings::Style style, PathAhead path);

// How every bot sees the path (this one, and the tests' and benchmarks' playing bot): the active
// platform within half a unit of (x, y), or nullptr; and the two slots ahead of a character
// standing at `at` (one unit above its platform's pivot; slots are (3, 2) apart).
PlatformLogic* PlatformInSlot(const GameManager& game, float x, float y);
PathAhead LookFrom(const GameManager& game, engine::Vec3 at);

class Bot final : public engine::TouchSource {
public:
    // `ads`: the ad service whose shown ads the bot closes (none: it never closes one). Finger ids
    // count up from `firstFinger`.
    Bot(engine::Scene& scene, const BotSettings& settings, uint64_t seed, engine::LocalAdService* ads = nullptr,
        int firstFinger = 0);
    void Poll(double now, std::vector<engine::Touch>& out) override;

    // The bot has made its restarts and would press the restart again: the play is over.
    bool finished() const { return finished_; }
    int taps() const { return taps_; }
    int restarts() const { return restarts_; }
    int continues() const { return continues_; }
    // What the bot sees now from where the character stands (or is about to land).
    PathAhead Look();

private:
    enum class Plan { None, Hop, Press, CloseAd };
    void Bind(double now);
    void Playing(double now, std::vector<engine::Touch>& out);
    void GameOver(double now, std::vector<engine::Touch>& out);
    void AdShown(double now, std::vector<engine::Touch>& out);
    void Tap(engine::Vec2 pixel, std::vector<engine::Touch>& out);
    engine::GameObject* ShownButton(const char* name) const;
    bool FreePoint(bool right, engine::Vec2& out) const;
    double Uniform();  // 0 to 1
    double Jitter() { return 0.8 + 0.4 * Uniform(); }
    void ScheduleNextTap(double from);

    engine::Scene& scene_;
    BotSettings settings_;
    engine::LocalAdService* ads_;
    uint64_t rng_;
    int load_ = -1;
    GameManager* gm_ = nullptr;
    PlayerManager* pm_ = nullptr;

    Plan plan_ = Plan::None;
    double planAt_ = 0;
    bool planRight_ = false;
    const char* planButton_ = nullptr;
    double lastTap_ = 0, nextTap_ = 0, delay_ = 0;
    double pressWait_ = 0;  // after a press, the screen is given time to react
    bool haveTakeoff_ = false, takeoffRight_ = false;
    engine::Vec3 takeoff_{};

    bool down_ = false;
    engine::Vec2 downAt_{};
    int finger_;
    bool finished_ = false;
    int taps_ = 0, restarts_ = 0, continues_ = 0;
};

}  // namespace hop::app
