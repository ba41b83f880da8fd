/*
 * Plays the game by producing touches from what the scene shows. Once per poll the bot lifts its
 * last finger, finds the game's objects again after a scene load, and then deals with a shown ad,
 * a game over or the running play, in that order. Each of these first makes a plan with a time and
 * carries it out in a later poll, which gives the reaction delay. The single plan is shared, so a
 * change of situation drops a plan that belonged to the previous one.
 */
#include "app/tools/Bot.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>

#include "engine/base/NumberText.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/services/LocalAdService.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"

namespace hop::app {

namespace {

// GameOver compares these by address, not by text, so a plan has to hold one of these very
// constants.
constexpr const char* kRestart = "ButtonRestartGameOver";
constexpr const char* kContinueWithLife = "ButtonContinueWithLife";
constexpr const char* kContinueWithDiamond = "ButtonContinueWithDiamond";
constexpr const char* kRateLater = "ButtonRateLater";
// After a press, how long the bot lets the screen answer before it looks for a button again.
constexpr double kPressWait = 3.0;

}  // namespace

void BotOptions::AddTo(CLI::App& app) {
    app.add_flag("--bot", bot, "a bot plays, through touches only, as a player would");
    app.add_option("--bot-style", style, "short|long: hop long only over gaps, or whenever it lands (default short)");
    app.add_option("--bot-rate", rate, "R: the bot's taps per second (default 3)");
    app.add_option("--bot-delay", delay, "S: the bot's reaction delay in seconds (default 0.15)");
    app.add_option("--bot-miss", miss, "P: the chance that the bot taps the wrong side (default 0)");
    app.add_flag("--bot-continue", continueRuns, "after a game over the bot continues when a continue is offered");
    app.add_option("--bot-restarts", restarts, "N: the bot stops when it would restart for the (N+1)th time");
}

bool BotOptions::Resolve(std::optional<BotSettings>& out, std::string& error) const {
    if (!bot) {
        // A --bot-* option without --bot is an error rather than ignored, so a forgotten --bot
        // does not pass for a run with a bot.
        if (!style.empty() || !rate.empty() || !delay.empty() || !miss.empty() || !restarts.empty() || continueRuns) {
            error = "the --bot-* options need --bot";
            return false;
        }
        return true;
    }
    // Starts from the defaults and is copied to the result only at the end, so a bad value leaves
    // the result untouched.
    BotSettings s;
    if (style == "long") s.style = BotSettings::Style::Long;
    else if (!style.empty() && style != "short") {
        error = "--bot-style '" + style + "' must be short or long";
        return false;
    }
    // The lower bound also keeps zero out of the division in ScheduleNextTap; at 0.1 the longest
    // gap between taps is 1.2 / 0.1 = 12 seconds.
    if (!rate.empty() && !engine::ParseNumber(rate, 0.1, 30, s.rate)) {
        error = "--bot-rate '" + rate + "' must be taps per second from 0.1 to 30";
        return false;
    }
    if (!delay.empty() && !engine::ParseNumber(delay, 0, 5, s.delay)) {
        error = "--bot-delay '" + delay + "' must be seconds from 0 to 5";
        return false;
    }
    if (!miss.empty() && !engine::ParseNumber(miss, 0, 1, s.miss)) {
        error = "--bot-miss '" + miss + "' must be a chance from 0 to 1";
        return false;
    }
    if (!restarts.empty()) {
        int64_t v = 0;
        if (!engine::ParseWholeNumber(restarts, 0, 1000000, v)) {
            error = "--bot-restarts '" + restarts + "' must be a whole number from 0 to 1000000";
            return false;
        }
        s.restarts = static_cast<int>(v);
    }
    s.continueRuns = continueRuns;
    out = s;
    return true;
}

// With both slots filled, Short hops short and Long hops long. With only the next slot filled both
// hop short, and with only the one after it both hop long. With neither filled the answer is long
// as well.
bool ChooseLongHop(BotSettings::Style style, PathAhead path) {
    if (style == BotSettings::Style::Long && path.afterNext) return true;
    return !path.next;
}

Bot::Bot(engine::Scene& scene, const BotSettings& settings, uint64_t seed, engine::LocalAdService* ads, int firstFinger)
    : scene_(scene), settings_(settings), ads_(ads), rng_(seed ^ 0xB07B07B07B07B07Bull), finger_(firstFinger) {}

// The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1. A miss chance of
// 1 therefore turns the side round on every draw.
double Bot::Uniform() {
    // SplitMix64.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

void Bot::ScheduleNextTap(double from) {
    lastTap_ = from;
    nextTap_ = from + Jitter() / settings_.rate;
    delay_ = settings_.delay * Jitter();
}

// The load count tells when the cached pointers belong to a scene that is gone; they must be
// dropped before anything uses them. The tap, restart and continue counts stay, since they cover
// the whole play. A manager not found yet is looked for again at the next poll.
void Bot::Bind(double now) {
    if (scene_.loadCount() != load_) {
        // A new scene (a restart): everything seen before is gone.
        load_ = scene_.loadCount();
        gm_ = nullptr;
        pm_ = nullptr;
        plan_ = Plan::None;
        haveTakeoff_ = false;
        pressWait_ = 0;
        ScheduleNextTap(now);
    }
    if (!gm_) gm_ = scene_.FindFirstActive<GameManager>();
    if (!pm_) pm_ = scene_.FindFirstActive<PlayerManager>();
}

void Bot::Poll(double now, std::vector<engine::Touch>& out) {
    // Lifting comes before every early return, so a tap lasts from one poll to the next even if an
    // ad appears or the bot has just finished.
    if (down_) {
        out.push_back({finger_, downAt_, engine::TouchPhase::Ended});
        down_ = false;
    }
    if (finished_) return;
    Bind(now);
    if (!gm_ || !pm_) return;
    if (ads_ && ads_->Active()) {
        AdShown(now, out);
        return;
    }
    // The ad went away before the planned press; left in place, this plan would keep Playing from
    // ever making a new one.
    if (plan_ == Plan::CloseAd) plan_ = Plan::None;
    if (pm_->isGameOver) {
        GameOver(now, out);
        return;
    }
    if (plan_ == Plan::Press) plan_ = Plan::None;
    Playing(now, out);
}

void Bot::Tap(engine::Vec2 pixel, std::vector<engine::Touch>& out) {
    ++finger_;
    downAt_ = pixel;
    down_ = true;
    out.push_back({finger_, pixel, engine::TouchPhase::Began});
}

PathAhead Bot::Look() {
    PathAhead path;
    if (!gm_) gm_ = scene_.FindFirstActive<GameManager>();
    if (!pm_) pm_ = scene_.FindFirstActive<PlayerManager>();
    if (!gm_ || !pm_) return path;
    engine::Vec3 p = pm_->transform().position();
    // Mid-hop, the bot looks from where the hop lands.
    if (pm_->isMoving() && haveTakeoff_) p = takeoff_ + (takeoffRight_ ? engine::Vec3{6, 4, 0} : engine::Vec3{3, 2, 0});
    return LookFrom(*gm_, p);
}

// Inactive platforms in the list are skipped, as they are not part of the visible path. Slots are
// 3 apart in x, so a tolerance of half a unit cannot confuse neighbours.
PlatformLogic* PlatformInSlot(const GameManager& game, float x, float y) {
    for (PlatformLogic* platform : game.obstacleRectanglePrefabList) {
        if (!platform->gameObject().activeInHierarchy()) continue;
        const engine::Vec3 q = platform->transform().position();
        if (std::fabs(q.x - x) < 0.5f && std::fabs(q.y - y) < 0.5f) return platform;
    }
    return nullptr;
}

// The character stands one unit above its platform's pivot, so y grows by one less than the slots
// do. Standing at (0, 1) on a platform at (0, 0), it looks for pivots at (3, 2) and (6, 4).
PathAhead LookFrom(const GameManager& game, engine::Vec3 at) {
    PathAhead path;
    path.next = PlatformInSlot(game, at.x + 3, at.y + 1) != nullptr;
    path.afterNext = PlatformInSlot(game, at.x + 6, at.y + 3) != nullptr;
    return path;
}

void Bot::Playing(double now, std::vector<engine::Touch>& out) {
    if (plan_ == Plan::None) {
        // Looks one delay ahead of the next tap, but not before the last one. With a tap at 10.0,
        // the next due at 10.333 and a delay of 0.15, it looks at 10.183 and taps at 10.333. With
        // a delay of 0.5 it looks at 10.0 and taps at 10.5, so a long delay slows the rate. The
        // 1e-9 absorbs rounding in the times.
        const double lookAt = std::max(nextTap_ - delay_, lastTap_);
        if (now + 1e-9 < lookAt) return;
        bool right = ChooseLongHop(settings_.style, Look());
        // With a miss chance of 0 no number is drawn, so the jitter sequence is not shifted.
        if (settings_.miss > 0 && Uniform() < settings_.miss) right = !right;
        plan_ = Plan::Hop;
        planRight_ = right;
        planAt_ = now + delay_;
        return;
    }
    if (plan_ != Plan::Hop || now + 1e-9 < planAt_) return;
    engine::Vec2 pixel;
    if (!FreePoint(planRight_, pixel)) {
        // A button covers that half: look again a little later.
        plan_ = Plan::None;
        ScheduleNextTap(now);
        return;
    }
    // The bot's tap moves the character only when it stands; then it knows where the hop lands.
    if (!pm_->isMoving()) {
        haveTakeoff_ = true;
        takeoffRight_ = planRight_;
        takeoff_ = pm_->transform().position();
    }
    Tap(pixel, out);
    // Counts hop taps only; presses on buttons and ads go through Tap without being counted here.
    ++taps_;
    plan_ = Plan::None;
    ScheduleNextTap(now);
}

void Bot::GameOver(double now, std::vector<engine::Touch>& out) {
    haveTakeoff_ = false;
    if (plan_ == Plan::Hop) plan_ = Plan::None;
    if (plan_ == Plan::Press) {
        if (now + 1e-9 < planAt_) return;
        plan_ = Plan::None;
        // Looked up again because the button may have vanished or been covered during the delay.
        // ShownButton returns only objects with a RectTransform, so the next step can use it
        // unchecked.
        engine::GameObject* button = ShownButton(planButton_);
        if (!button) return;  // gone meanwhile: look again
        Tap(button->GetComponent<engine::RectTransform>()->ScreenCenter(), out);
        if (planButton_ == kRestart) ++restarts_;
        else if (planButton_ != kRateLater) ++continues_;
        // Keeps the bot from pressing the same button again while the screen reacts: after a press
        // at 20.0 it looks again from 23.0, or earlier if a new scene loads, since Bind clears the
        // wait.
        pressWait_ = now + kPressWait;
        return;
    }
    if (now + 1e-9 < pressWait_) return;
    // The rate prompt, when it is up, covers the screen's buttons: answered "later", as a player
    // who plays on would.
    const char* target = ShownButton(kRateLater) ? kRateLater : nullptr;
    if (!target && settings_.continueRuns) {
        for (const char* name : {kContinueWithLife, kContinueWithDiamond})
            if (!target && ShownButton(name)) target = name;
    }
    if (!target && ShownButton(kRestart)) target = kRestart;
    if (!target) return;
    // With a limit of 2 the first two restarts are pressed and the third sets finished_; a limit
    // of 0 ends the play at the first game over that offers the restart.
    if (target == kRestart && settings_.restarts >= 0 && restarts_ >= settings_.restarts) {
        finished_ = true;
        return;
    }
    plan_ = Plan::Press;
    planButton_ = target;
    planAt_ = now + settings_.delay * Jitter();
}

void Bot::AdShown(double now, std::vector<engine::Touch>& out) {
    if (plan_ == Plan::Hop || plan_ == Plan::Press) plan_ = Plan::None;
    // An automatic viewer closes its own ads.
    if (ads_->settings().viewer != engine::AdViewer::Person) return;
    const std::optional<engine::AdOverlayView> view = ads_->overlay();
    if (!view) return;
    const bool rewarded =
        view->kind == engine::FullScreenAdKind::Rewarded || view->kind == engine::FullScreenAdKind::RewardedInterstitial;
    const bool ready = view->closeEnabled && (!rewarded || view->secondsLeft == 0);
    if (plan_ != Plan::CloseAd) {
        if (!ready) return;
        plan_ = Plan::CloseAd;
        planAt_ = now + settings_.delay * Jitter();
        return;
    }
    // If the control is not usable at the planned time, the plan stays and the press follows in
    // the first poll where it is.
    if (now + 1e-9 < planAt_ || !ready) return;
    plan_ = Plan::None;
    const engine::PixelRect& r = view->closeButton;
    Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, out);
}

// Returns the object only if a tap on its centre would reach it. The alpha test holds the bot back
// until a fade-in is practically done, and the raycast must end at this very object, so a button
// under a prompt does not count.
engine::GameObject* Bot::ShownButton(const char* name) const {
    engine::GameObject* o = scene_.FindObject(name);
    if (!o || !o->activeInHierarchy()) return nullptr;
    auto* button = o->GetComponent<engine::Button>();
    auto* rect = o->GetComponent<engine::RectTransform>();
    if (!button || !rect || !button->IsInteractable() || engine::CanvasGroup::EffectiveAlpha(*o) < 0.99f) return nullptr;
    const engine::Vec2 c = rect->ScreenCenter();
    if (c.x < 0 || c.y < 0 || c.x >= static_cast<float>(engine::Screen::width()) ||
        c.y >= static_cast<float>(engine::Screen::height()))
        return nullptr;
    if (engine::UIEventSystem::HandlerObjectFor(engine::UIEventSystem::Raycast(scene_, c)) != o) return nullptr;
    return o;
}

bool Bot::FreePoint(bool right, engine::Vec2& out) const {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Tries up to 18 points, starting at mid-height. On a 1080x1920 screen the first is (270, 960)
    // for left and (810, 960) for right. A point counts as free when no UI object there would
    // handle the tap.
    for (float fy : {0.5f, 0.4f, 0.6f, 0.3f, 0.7f, 0.2f}) {
        for (float fx : {0.25f, 0.15f, 0.35f}) {
            const engine::Vec2 p{std::floor(w * (right ? 1.0f - fx : fx)), std::floor(h * fy)};
            if (!engine::UIEventSystem::HandlerObjectFor(engine::UIEventSystem::Raycast(scene_, p))) {
                out = p;
                return true;
            }
        }
    }
    return false;
}

}  // namespace hop::app
