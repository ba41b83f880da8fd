// Every screen of the desktop game at every supported window size, as a player goes through
// them in one sitting: the start, the pause screen, a climb with the camera zoomed out, the game
// over with each offer available, unavailable and gone, a rewarded ad, the mask shop with the
// worn, an affordable and a too dear mask, the leaderboard, the rate prompt and an interstitial.
// The real game runs on SDL's offscreen driver with the software renderer and a test driver
// taps, presses keys and clicks as a player would (SDL events into the window). Each frame kept
// is written as a PNG (build/desktop/tests/desktop/screenshots/<size>/) and checked for what a
// broken layout shows: the background colour at the edges, texts overlapping, wider than their
// boxes, at the sides or too faint against what is behind them (4.5:1), a spike wall that stops
// short of the top or bottom of the view.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/DesktopRunner.h"
#include "app/desktop/Png.h"
#include "backends/sdl/SdlVideo.h"
#include "backends/sdl/TextRenderer.h"
#include "engine/render/PlayArea.h"
#include "engine/render/Renderers.h"
#include "engine/render/TextLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/services/AdService.h"
#include "engine/services/DailyClimb.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/CountingText.h"
#include "game/ui/RateUsManager.h"
#include "game/world/ContinuousMove.h"

namespace {

namespace fs = std::filesystem;
using hop::desktop::DesktopOptions;
using hop::desktop::Screenshot;

struct Size {
    int w, h;
};

std::string Name(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
    return most;
}

uint32_t Pack(engine::Color c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// Texts keep this share of the play area's width from its sides.
constexpr float kMarginShare = 0.03f;
// The smallest text that reads: 2 mm in the window's pixels at 96 dpi.
constexpr float kLeastTextPixels = 2 / 25.4f * 96;

// WCAG's contrast ratio of two colours.
float Contrast(uint32_t a, uint32_t b) {
    auto lum = [](uint32_t c) {
        auto ch = [](uint32_t v) {
            const float x = static_cast<float>(v & 255) / 255.0f;
            return x <= 0.03928f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
        };
        return 0.2126f * ch(c >> 16) + 0.7152f * ch(c >> 8) + 0.0722f * ch(c);
    };
    const float la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// `over` blended onto `under` at `alpha`.
uint32_t Blend(uint32_t under, engine::Color over, float alpha) {
    auto mix = [&](int shift, float v) {
        const float u = static_cast<float>((under >> shift) & 255) / 255.0f;
        return static_cast<uint32_t>(std::lround(std::clamp(u * (1 - alpha) + v * alpha, 0.0f, 1.0f) * 255)) << shift;
    };
    return mix(16, over.r) | mix(8, over.g) | mix(0, over.b);
}

// The square of a text's box (x0..x1 × y0..y1, pixels from the top-left) where most pixels read
// under 4.5:1 against the ink: their share of it and their most common colour. Pixels that are
// the ink or within two pixels of it (its smoothed edges) are not what is behind it.
struct Faint {
    float share = 0;
    uint32_t colour = 0;
};
template <class At>
Faint FaintestCell(const At& at, uint32_t ink, int x0, int y0, int x1, int y1) {
    Faint worst;
    const int side = std::max(6, y1 - y0);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return worst;
    std::vector<uint8_t> inky(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) inky[static_cast<size_t>(y * w + x)] = Distance(at(x0 + x, y0 + y), ink) <= 40;
    auto nearInk = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < w && v < h && inky[static_cast<size_t>(v * w + u)]) return true;
            }
        return false;
    };
    for (int cx = 0; cx < w; cx += side) {
        std::map<uint32_t, int> faint;
        int n = 0, count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = cx; x < std::min(w, cx + side); ++x, ++n) {
                if (nearInk(x, y)) continue;
                const uint32_t c = at(x0 + x, y0 + y);
                if (Contrast(c, ink) >= 4.5f) continue;
                ++count;
                ++faint[c];
            }
        const float share = n > 0 ? static_cast<float>(count) / static_cast<float>(n) : 0;
        if (share > worst.share) {
            worst.share = share;
            worst.colour = std::max_element(faint.begin(), faint.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        }
    }
    return worst;
}

// Drives one sitting and checks each frame it keeps.
class Sitting {
public:
    Sitting(Size size, std::string dir) : size_(size), dir_(std::move(dir)), area_(engine::PlayAreaFor(size.w, size.h)) {
        // Texts are measured with the font the game draws them with.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
        measurer_ = SDL_CreateSoftwareRenderer(surface_);
        texts_ = std::make_unique<engine::sdl::TextRenderer>(measurer_, true);
        texts_->Open(engine::sdl::TextRenderer::FindFont());
    }
    ~Sitting() {
        texts_.reset();
        if (measurer_) SDL_DestroyRenderer(measurer_);
        if (surface_) SDL_FreeSurface(surface_);
    }

    // Called for every frame the run hands over (every tenth of a second).
    void Step(engine::Scene& scene, double t, const std::vector<uint32_t>& argb, int w, int h);

    bool done = false;
    std::vector<std::string> kept;

private:
    // `overlay`: an ad or the leaderboard covers the game.
    void Keep(engine::Scene& scene, const std::string& name, const std::vector<uint32_t>& argb, int w, int h, bool overlay = false);
    void Click(engine::Scene& scene, const char* object);
    void ClickAt(float x, float y);  // play-area pixels from the bottom-left
    void Key(bool right);
    void Next(double t, double wait = 0) {
        ++phase_;
        since_ = t;
        next_ = t + wait;
    }
    bool Active(engine::Scene& scene, const char* name) {
        engine::GameObject* o = scene.FindObject(name, true);
        return o && o->activeInHierarchy();
    }
    float Alpha(engine::Scene& scene, const char* name) {
        engine::GameObject* o = scene.FindObject(name, true);
        return o && o->activeInHierarchy() ? engine::CanvasGroup::EffectiveAlpha(*o) : 0.0f;
    }
    // Whether the hints are up, at rest, and a platform lies behind one of their texts.
    bool HintOverWorld(engine::Scene& scene, const engine::Camera& cam) {
        if (!Active(scene, "Tuto") || Alpha(scene, "Tuto") < 0.99f) return false;
        for (const char* name : {"TutoLeft", "TutoRight"}) {
            engine::GameObject* o = scene.FindObject(name, true);
            if (!o || std::fabs(o->transform().localPosition().x) != 215) return false;  // in place (a pulse is fine)
        }
        std::vector<hop::PlatformLogic*> platforms;
        scene.FindAll(platforms);
        for (const char* name : {"TutoLeftTitle", "TutoLeftTap", "TutoRightTitle", "TutoRightTap"}) {
            const engine::Rect text = engine::RectTransform::ScreenRectOf(*scene.FindObject(name, true));
            for (hop::PlatformLogic* platform : platforms) {
                auto* r = platform->gameObject().activeInHierarchy() ? platform->gameObject().GetComponent<engine::SpriteRenderer>() : nullptr;
                if (!r) continue;
                const engine::Vec2 lo = cam.WorldToScreenPoint(r->bounds().min()), hi = cam.WorldToScreenPoint(r->bounds().max());
                if (lo.x < text.x + text.width && hi.x > text.x && lo.y < text.y + text.height && hi.y > text.y) return true;
            }
        }
        return false;
    }
    bool Interactable(engine::Scene& scene, const char* name) {
        engine::GameObject* o = scene.FindObject(name, true);
        auto* b = o ? o->GetComponent<engine::Button>() : nullptr;
        return b && o->activeInHierarchy() && b->IsInteractable();
    }

    Size size_;
    std::string dir_;
    engine::PlayArea area_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* measurer_ = nullptr;
    std::unique_ptr<engine::sdl::TextRenderer> texts_;
    int phase_ = 0, hops_ = 0, diamondsBefore_ = 0;
    double since_ = 0, next_ = 0;
    float startZoom_ = 0;
    bool hintsKept_ = false;
};

void Sitting::ClickAt(float x, float y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Sint32>(std::lround(x)) + area_.x;
        e.button.y = size_.h - static_cast<Sint32>(std::lround(y));
        SDL_PushEvent(&e);
    }
}

void Sitting::Click(engine::Scene& scene, const char* object) {
    engine::GameObject* o = scene.FindObject(object);
    ASSERT_NE(o, nullptr) << Name(size_) << ": nothing to click named " << object;
    const engine::Vec2 c = engine::RectTransform::ScreenRectOf(*o).center();
    ClickAt(c.x, c.y);
}

void Sitting::Key(bool right) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = right ? SDLK_RIGHT : SDLK_LEFT;
        SDL_PushEvent(&e);
    }
}

void Sitting::Step(engine::Scene& scene, double t, const std::vector<uint32_t>& argb, int w, int h) {
    auto* gm = scene.FindFirstActive<hop::GameManager>();
    auto* pm = scene.FindFirstActive<hop::PlayerManager>();
    auto* cm = scene.FindFirstActive<hop::CanvasManager>();
    auto* ads = dynamic_cast<engine::LocalAdService*>(engine::AdService::Main());
    auto* games = dynamic_cast<engine::LocalGamesService*>(engine::GamesService::Main());
    engine::Camera* cam = engine::Camera::main(scene);
    ASSERT_TRUE(gm && pm && cm && ads && games && cam);
    if (t < next_) return;
    // Too long in one phase: the sitting is stuck.
    ASSERT_LT(t - since_, 12.0) << Name(size_) << ": stuck in step " << phase_;
    switch (phase_) {
        case 0:  // the instruction screen, before the first tap
            if (t < 2.4) return;
            startZoom_ = cam->orthographicSize;
            Keep(scene, "start", argb, w, h);
            Click(scene, "ButtonPause");
            return Next(t, 0.4);
        case 1:
            if (Alpha(scene, "PauseScreen") < 0.99f) return;
            Keep(scene, "pause", argb, w, h);
            Click(scene, "ButtonResume");
            return Next(t, 0.4);
        case 2: {  // a quick climb, each hop the right one: the spikes fall behind, the camera zooms far out
            // While the hints are still up, the platforms left behind sink through them: kept once
            // one is behind a hint's text.
            if (!hintsKept_ && HintOverWorld(scene, *cam)) {
                hintsKept_ = true;
                Keep(scene, "hints_over_world", argb, w, h);
            }
            if (pm->isMoving() || pm->isGameOver) return;
            const engine::Vec3 p = pm->transform().position();
            bool shortHop = false;
            for (hop::PlatformLogic* platform : gm->obstacleRectanglePrefabList) {
                const engine::Vec3 q = platform->transform().position();
                shortHop = shortHop || (platform->gameObject().activeInHierarchy() && std::fabs(q.x - p.x - 3) < 0.01f &&
                                        std::fabs(q.y - p.y - 1) < 0.01f);
            }
            Key(!shortHop);
            if (++hops_ >= 16) Next(t, 0.3);
            return;
        }
        case 3:
            // On screens taller than 9:16 the hints sit below where the platforms sink.
            if (size_.w * 16 >= size_.h * 9) {
                EXPECT_TRUE(hintsKept_) << Name(size_) << ": no platform passed behind the hints";
            }
            EXPECT_GT(cam->orthographicSize, startZoom_ * 1.5f) << Name(size_) << ": the camera did not zoom out";
            Keep(scene, "climb", argb, w, h);
            Key(false);  // the spikes catch a character that stands still
            return Next(t, 2.0);
        case 4:  // a life, a few diamonds, an ad ready: continue with a life or watch for +300
            if (!pm->isGameOver || Alpha(scene, "GameOverScreen") < 0.99f || !Interactable(scene, "ButtonRestartGameOver")) return;
            // The round buttons slide in last.
            if (t - since_ < 0.6) return;
            EXPECT_TRUE(Interactable(scene, "ButtonGet300Diamonds")) << Name(size_) << ": no rewarded ad was ready";
            Keep(scene, "gameover_offers_life_and_ad", argb, w, h);
            diamondsBefore_ = gm->diamond();
            Click(scene, "ButtonGet300Diamonds");
            return Next(t, 1.5);
        case 5:
            if (!ads->overlay()) return;
            Keep(scene, "ad_rewarded", argb, w, h, true);
            return Next(t);
        case 6:
            // Watched to the end: the countdown has run out and the ad can be closed.
            if (!ads->overlay() || !ads->overlay()->closeEnabled || ads->overlay()->secondsLeft > 0) return;
            ClickAt(ads->overlay()->closeButton.x + ads->overlay()->closeButton.width / 2,
                    ads->overlay()->closeButton.y + ads->overlay()->closeButton.height / 2);
            return Next(t, 0.5);
        case 7:  // 300 diamonds more: both continues; the free diamonds are gone and the free lives centred
            if (ads->overlay() || !Interactable(scene, "ButtonRestartGameOver")) return;
            // The counter has counted the reward up to the balance.
            if (auto* count = scene.FindObject("DiamondText")->GetComponent<hop::CountingText>(); count->counting()) return;
            EXPECT_EQ(gm->diamond(), diamondsBefore_ + 300);
            EXPECT_EQ(scene.FindObject("DiamondText")->GetComponent<engine::UIText>()->text, "X " + std::to_string(gm->diamond()));
            EXPECT_FALSE(Active(scene, "ButtonGet300Diamonds"));
            EXPECT_NEAR(scene.FindObject("ButtonGet3Life")->transform().localPosition().x, 0, 1e-3f);
            Keep(scene, "gameover_reward_taken", argb, w, h);
            // The last life spent on a continue; one hop wakes the spikes, which end the run again.
            Click(scene, "ButtonContinueWithLife");
            hops_ = 0;
            return Next(t, 1.5);
        case 8:
            if (!pm->isGameOver && hops_ == 0 && !pm->isMoving()) {
                Key(false);
                hops_ = 1;
            }
            // No life left: the continue with a life is off, the free lives come on once an ad is ready.
            if (!pm->isGameOver || Alpha(scene, "GameOverScreen") < 0.99f || !Interactable(scene, "ButtonRestartGameOver")) return;
            if (!Interactable(scene, "ButtonGet3Life") || t - since_ < 2.5) return;
            EXPECT_EQ(gm->GetLife(), 0);
            Keep(scene, "gameover_no_life", argb, w, h);
            Click(scene, "ButtonMask");
            return Next(t, 0.5);
        case 9:  // the shop: "NONE" worn in the middle, a mask it can pay for and one it cannot beside it
            if (Alpha(scene, "MaskShopScreen") < 0.99f) return;
            Keep(scene, "shop", argb, w, h);
            Click(scene, "ButtonCloseMask");
            return Next(t, 0.3);
        case 10:
            if (Active(scene, "MaskShopScreen")) return;
            Click(scene, "ButtonLeaderboard");
            return Next(t, 0.5);
        case 11: {
            const auto board = games->leaderboardScreen();
            if (!board || board->opacity < 1) return;  // once faded in
            Keep(scene, "leaderboard", argb, w, h, true);
            ClickAt(board->closeButton.x + board->closeButton.width / 2, board->closeButton.y + board->closeButton.height / 2);
            return Next(t, 0.3);
        }
        case 12:
            if (games->leaderboardScreen()) return;
            scene.FindFirstActive<hop::RateUsManager>()->PromptPopup();
            return Next(t, 0.3);
        case 13:
            if (Alpha(scene, "RateUsPopup") < 0.99f) return;
            Keep(scene, "rate_prompt", argb, w, h);
            Click(scene, "ButtonRateLater");
            return Next(t, 0.3);
        case 14:
            if (Alpha(scene, "RateUsPopup") > 0.01f) return;
            if (!ads->Interstitial().IsLoaded()) return;
            ads->Interstitial().Show();
            return Next(t, 0.3);
        case 15:
            if (!ads->overlay()) return;
            Keep(scene, "ad_interstitial", argb, w, h, true);
            done = true;
            return Next(t);
        default: return;
    }
}

void Sitting::Keep(engine::Scene& scene, const std::string& name, const std::vector<uint32_t>& argb, int w, int h, bool overlay) {
    const std::string where = Name(size_) + " " + name;
    const std::string file = dir_ + "/" + name + ".png";
    std::string why;
    EXPECT_TRUE(hop::app::WritePng(file, w, h, argb.data(), why)) << why;
    kept.push_back(name);
    ASSERT_EQ(w, size_.w);
    ASSERT_EQ(h, size_.h);
    auto at = [&](int x, int y) { return argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF; };
    engine::Camera* cam = engine::Camera::main(scene);
    const uint32_t background = Pack(cam->backgroundColor);

    // The colour the play area's top edge shows: the background under the screens' dims.
    uint32_t edge = background;
    for (const char* dim : {"GameOverBackdrop", "MaskShopBackdrop", "PauseBackdrop", "RateUsBackdrop"}) {
        engine::GameObject* o = scene.FindObject(dim, true);
        if (!o || !o->activeInHierarchy()) continue;
        const engine::Color c = o->GetComponent<engine::UIImage>()->DrawnColor();
        if (c.a > 0.01f) edge = Blend(edge, c, c.a);
    }
    // The most common colour along a line of pixels.
    auto mode = [&](int x0, int y0, int dx, int dy, int n) {
        std::map<uint32_t, int> count;
        for (int i = 0; i < n; ++i) ++count[at(x0 + dx * i, y0 + dy * i)];
        return std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    };
    // Letterboxed, the bands beside the column are the background (its gradient included) under
    // the same dims as the column, or the sheet of a service's screen: a dim or an ad covers the
    // whole window.
    auto bands = [&](uint32_t expected, const char* what) {
        if (area_.x <= 0) return;
        EXPECT_LE(Distance(mode(0, 0, 0, 1, h / 4), expected), 2) << where << ": the left band is not " << what;
        EXPECT_LE(Distance(mode(w - 1, 0, 0, 1, h / 4), expected), 2) << where << ": the right band is not " << what;
    };
    if (!overlay) {
        bands(edge, "the column's background and dim");
        // The top edge and the right edge of the play area, the HUD and the path aside.
        EXPECT_LE(Distance(mode(area_.x, h / 40, 1, 0, area_.width), edge), 3) << where << ": the top edge";
        EXPECT_LE(Distance(mode(area_.x + area_.width - 1, h / 40, 0, 1, h / 2), edge), 3) << where << ": the right edge";
    } else {
        // A service's screen covers the whole play area in one colour, and the bands beside it.
        const uint32_t sheet = mode(area_.x, h / 40, 1, 0, area_.width);
        EXPECT_EQ(mode(area_.x + area_.width - 1, 0, 0, 1, h), sheet) << where << ": the service's screen leaves part of the view";
        bands(sheet, "the service's screen");
        return;
    }

    // The spike wall runs from the top of the view to its bottom: spikes in the top and the bottom
    // band one spike tall, a unit wide around the wall.
    if (auto* spikes = scene.FindFirstActive<hop::ContinuousMove>()) {
        const float ppu = static_cast<float>(h) / (2 * cam->orthographicSize);
        const float x = cam->WorldToScreenPoint(spikes->transform().position()).x;
        const int band = std::max(2, static_cast<int>(ppu));
        // Where the notice at the bottom hides the wall's foot, just above it.
        int bottom = h - band;
        if (engine::GameObject* notice = scene.FindObject("ProgressNoticeText", true); notice && notice->activeInHierarchy()) {
            const engine::Rect n = engine::RectTransform::ScreenRectOf(*notice);
            if (x > n.x - ppu && x < n.x + n.width + ppu) bottom = h - static_cast<int>(n.y + n.height) - band - 1;
        }
        // Only while the wall is in view (a character that fell far ahead of it leaves it behind).
        for (int top : {0, bottom}) {
            if (x < 0 || x > static_cast<float>(area_.width)) break;
            int ink = 0;
            for (int y = top; y < top + band; ++y)
                for (int dx = 0; dx < static_cast<int>(ppu * 1.3f) + 4; ++dx) {
                    const int px = area_.x + static_cast<int>(x - ppu * 0.65f) - 2 + dx;
                    if (px >= area_.x && px < area_.x + area_.width) ink += Distance(at(px, y), edge) > 40 ? 1 : 0;
                }
            EXPECT_GT(ink, band) << where << ": no spikes in the band of pixel rows from " << top;
        }
    }

    // Texts: none wider than its box, none on top of another.
    struct Shown {
        std::string name, text;
        engine::Rect rect;
        const engine::GameObject* object = nullptr;
    };
    std::vector<Shown> shown;
    // In drawing order; a text under a screen's full-screen dim drawn after it is out of sight.
    std::vector<engine::UIDrawItem> items;
    engine::Canvas::CollectDrawables(scene, items);
    const float areaW = static_cast<float>(area_.width), areaH = static_cast<float>(h);
    size_t lastCover = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const engine::Rect& r = items[i].rect;
        if (items[i].image && items[i].color.a >= 0.8f && r.x <= 1 && r.y <= 1 && r.width >= areaW - 2 && r.height >= areaH - 2)
            lastCover = i;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const engine::UIText* t = items[i].text;
        if (!t || i < lastCover || t->text.empty() || items[i].color.a < 0.05f) continue;
        const engine::Rect r = engine::RectTransform::ScreenRectOf(t->gameObject());
        if (r.width < 2 || r.height < 2) continue;
        if (r.x + r.width < 0 || r.x > static_cast<float>(area_.width) || r.y + r.height < 0 || r.y > static_cast<float>(h)) continue;
        // The text's pixels per canvas unit, from its box's height in both.
        const float units = t->gameObject().GetComponent<engine::RectTransform>()->sizeDelta.y;
        const float pixels = static_cast<float>(t->fontSize) * r.height / std::max(units, 1.0f);
        float width = 0;
        for (size_t from = 0; from <= t->text.size();) {
            size_t to = t->text.find('\n', from);
            if (to == std::string::npos) to = t->text.size();
            width = std::max(width, texts_->MeasureLine(std::string_view(t->text).substr(from, to - from), pixels));
            from = to + 1;
        }
        // Large enough to read: 2 mm on a 96 dpi screen, at the size it is drawn (shrunk to fit).
        const float drawn = t->shrinkToFit ? engine::FitPixels(pixels, width, r.width) : pixels;
        EXPECT_GE(drawn, kLeastTextPixels) << where << ": \"" << t->text << "\" (" << t->gameObject().name << ") is drawn at "
                                           << drawn << " px";
        if (t->shrinkToFit) {
            // Drawn smaller to fit: still readable.
            EXPECT_GE(r.width / std::max(width, 1.0f), 0.55f) << where << ": \"" << t->text << "\" (" << t->gameObject().name
                                                              << ") is shrunk too far to fit";
        } else {
            EXPECT_LE(width, r.width + 1) << where << ": \"" << t->text << "\" (" << t->gameObject().name << ") is wider than its box";
        }
        shown.push_back({t->gameObject().name, t->text, r, &t->gameObject()});
        if (items[i].color.a < 0.99f) continue;  // greyed on purpose (an offer not available)
        // Clear of the play area's sides.
        const float margin = areaW * kMarginShare;
        EXPECT_GE(r.x, margin - 1) << where << ": \"" << t->text << "\" (" << t->gameObject().name << ") is at the left edge";
        EXPECT_LE(r.x + r.width, areaW - margin + 1) << where << ": \"" << t->text << "\" (" << t->gameObject().name
                                                      << ") is at the right edge";
        // Readable against what is behind it, letter by letter: in every square of the box as tall
        // as it, the pixels that are not the ink nor next to it (its smoothed edges) keep 4.5:1 with
        // the ink, all but a few (a gradient or a platform behind one letter counts, wherever it is).
        const uint32_t ink = Pack(items[i].color);
        const int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(area_.width, static_cast<int>(r.x + r.width));
        const int y0 = std::max(0, h - static_cast<int>(r.y + r.height)), y1 = std::min(h, h - static_cast<int>(r.y));
        // What is drawn over the text (a flying diamond) is not behind it.
        std::vector<engine::Rect> above;
        for (size_t j = i + 1; j < items.size(); ++j)
            if (const engine::Rect& a = items[j].rect; items[j].image && items[j].color.a > 0.05f && a.x < r.x + r.width &&
                                                        a.x + a.width > r.x && a.y < r.y + r.height && a.y + a.height > r.y)
                above.push_back(a);
        auto behind = [&](int x, int y) {
            const float px = static_cast<float>(x - area_.x) + 0.5f, py = static_cast<float>(h - y) - 0.5f;
            for (const engine::Rect& a : above)
                if (px >= a.x && px < a.x + a.width && py >= a.y && py < a.y + a.height) return ink;  // reads as the ink: left out
            return at(x, y);
        };
        const Faint faint = FaintestCell(behind, ink, area_.x + x0, y0, area_.x + x1, y1);
        EXPECT_LT(faint.share, 0.06f) << where << ": \"" << t->text << "\" (" << t->gameObject().name << ") reads at "
                                      << Contrast(faint.colour, ink) << ":1 on " << std::hex << faint.colour << std::dec << " over "
                                      << static_cast<int>(faint.share * 100) << " % of a letter's square";
    }
    EXPECT_GT(shown.size(), 2u) << where << ": hardly any text in view";
    // From the first game over on, a save has failed.
    if (name.rfind("gameover", 0) == 0 || name == "shop" || name == "rate_prompt") {
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Shown& s) { return s.name == "ProgressNoticeText"; }))
            << where << ": the notice that progress cannot be saved is not in view";
    }
    // Nor on a button in view that is not its own.
    for (size_t j = lastCover; j < items.size(); ++j) {
        const engine::GameObject* o = items[j].object;
        if (!items[j].image || items[j].color.a < 0.05f || !o || !o->GetComponent<engine::Button>()) continue;
        const engine::Rect& b = items[j].rect;
        for (const Shown& t : shown) {
            if (t.object->transform().IsChildOf(o->transform())) continue;
            const engine::Rect& a = t.rect;
            const float ox = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
            const float oy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
            EXPECT_FALSE(ox > 1 && oy > 1) << where << ": \"" << t.text << "\" (" << t.name << ") lies on the button " << o->name;
        }
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const engine::Rect& a = shown[i].rect;
            const engine::Rect& b = shown[j].rect;
            const float ox = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
            const float oy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
            EXPECT_FALSE(ox > 1 && oy > 1) << where << ": the boxes of \"" << shown[i].text << "\" (" << shown[i].name << ") and \""
                                           << shown[j].text << "\" (" << shown[j].name << ") overlap";
        }
}

class ScreensAtEverySize : public ::testing::TestWithParam<Size> {
protected:
    static void SetUpTestSuite() {
        bool offscreen = false;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) offscreen = offscreen || std::string(SDL_GetVideoDriver(i)) == "offscreen";
        setenv("SDL_VIDEODRIVER", offscreen ? "offscreen" : "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_P(ScreensAtEverySize, EveryScreenIsClean) {
    const Size size = GetParam();
    const std::string dir = std::string(HS_SCREENSHOT_DIR) + "/" + Name(size);
    fs::create_directories(dir);
    std::string temp = (fs::temp_directory_path() / "hopscale-sizes-XXXXXX").string();
    ASSERT_NE(mkdtemp(temp.data()), nullptr);

    DesktopOptions o;
    o.width = size.w;
    o.height = size.h;
    o.dataDir = (fs::path(temp) / "data").string();
    // Saves fail (a folder with something in it where the save is written first), so every screen
    // shows the notice that progress cannot be saved, and is checked with it.
    fs::create_directories(fs::path(*o.dataDir) / "prefs.json.tmp" / "kept");
    o.seed = 11;
    o.prefs.push_back({"LIFE", 1});  // one continue, then the game over without a life
    // The driver sees a frame every tenth of a second (the run keeps none itself).
    for (int i = 20; i < 750; ++i) o.screenshots.push_back({i * 0.1, ""});
    o.quitAt = 75.1;
    Sitting sitting(size, dir);
    // The start and game-over screens as an online player sees them, with the daily climb's
    // button and its tries (no server here: the offer is handed in).
    struct Offered : engine::DailyClimb {
        engine::DailyClimbStatus Status() const override { return {true, false, false, 5, 3}; }
        void Start() override {}
    } daily;
    hop::desktop::RunHooks hooks;
    hooks.onScreenshot = [&](engine::Scene& scene, const Screenshot& shot, const std::vector<uint32_t>& argb, int w, int h) {
        engine::DailyClimb::SetMain(&daily);
        if (sitting.done || ::testing::Test::HasFatalFailure()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return;
        }
        sitting.Step(scene, shot.t, argb, w, h);
    };
    hop::desktop::RunReport report;
    std::string error;
    EXPECT_EQ(hop::desktop::RunGame(o, hooks, report, error), 0) << error;
    EXPECT_EQ(report.renderer, "software");
    EXPECT_TRUE(sitting.done) << Name(size) << ": the sitting ended after " << sitting.kept.size() << " screens";
    std::error_code ec;
    fs::remove_all(temp, ec);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensAtEverySize,
                         ::testing::Values(Size{540, 960}, Size{720, 1280}, Size{1080, 1920}, Size{1080, 2400}, Size{1280, 720},
                                           Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& info) { return Name(info.param); });

}  // namespace
