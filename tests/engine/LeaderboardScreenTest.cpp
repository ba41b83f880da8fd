// The leaderboard screen as a backend receives it: laid out for its rows at every size the game
// runs at, and faded in and out on real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/RecordingRenderDevice.h"
#include "engine/base/FixedStepClock.h"
#include "engine/loop/GameLoop.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Scene.h"
#include "engine/services/LocalGamesService.h"
#include "engine/state/EngineState.h"
#include "engine/store/MemoryStorePersistence.h"

using namespace engine;

namespace {

bool Overlaps(const Rect& a, const Rect& b) {
    constexpr float e = 0.5f;  // boxes that only touch do not overlap
    return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height && b.y + e < a.y + a.height;
}

bool Inside(const Rect& inner, const Rect& outer) {
    constexpr float e = 0.5f;
    return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
           inner.y + inner.height <= outer.y + outer.height + e;
}

// A game loop on an empty scene with the service registered: what the screen draws, frame by frame.
class ShownBoard {
public:
    ShownBoard(int w, int h, LocalGamesSettings settings) : state_(1, w, h), games_(file_, std::move(settings)) {
        games_.SetDefaultLeaderboardForUI("best");
    }
    void Seconds(double s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) loop_.Frame();
    }
    // Signed in, with the player's score posted when there is one, the screen fully shown.
    void Open(std::optional<int64_t> score) {
        games_.SignIn({});
        Seconds(0.6);
        if (score) games_.ReportScore(*score, "best", {});
        Seconds(0.6);
        games_.ShowLeaderboardUI();
        Seconds(kLeaderboardFade + 0.1);
    }
    std::vector<DrawItem> Overlay() const {
        std::vector<DrawItem> out;
        for (const DrawItem& d : device_.last().items())
            if (d.layer == DrawLayer::Overlay) out.push_back(d);
        return out;
    }
    // The sheet's opacity (it is drawn first and opaque when fully shown); 0 when nothing is drawn.
    float Opacity() const {
        const std::vector<DrawItem> items = Overlay();
        return items.empty() ? 0.0f : items.front().color.a;
    }
    LocalGamesService& games() { return games_; }

private:
    EngineStateScope state_;
    MemoryStorePersistence file_;
    LocalGamesService games_;
    engine::Scene scene_;
    engine::FixedStepClock clock_;
    headless::RecordingRenderDevice device_;
    GameLoop loop_{scene_, clock_, nullptr, &device_};
};

struct Board {
    const char* name;
    std::vector<std::pair<std::string, int64_t>> rivals;
    std::optional<int64_t> score;  // the player's, if posted
    size_t rows;                   // rows shown
    bool own;                      // the player's row among them
};

std::vector<std::pair<std::string, int64_t>> Many(int n) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (int i = 0; i < n; ++i) out.emplace_back("Rival" + std::to_string(i), 1000000 - i * 1000);
    out.emplace_back("A player with a very long name indeed", 999999999);
    return out;
}

TEST(LeaderboardScreenTest, IsLaidOutForItsRowsAtEverySize) {
    const std::pair<int, int> sizes[] = {{540, 960}, {720, 1280}, {1080, 1920}, {1080, 2400}, {608, 1080}, {1920, 1080}};
    const Board boards[] = {
        {"empty", {}, std::nullopt, 0, false},
        {"the rivals and the player", LocalGamesSettings{}.rivals, 30, 6, true},
        {"full, the player below the top ten", Many(14), 5, 11, true},
    };
    for (const auto& [w, h] : sizes) {
        for (const Board& b : boards) {
            const std::string where = std::to_string(w) + "x" + std::to_string(h) + " " + b.name;
            LocalGamesSettings settings;
            settings.rivals = b.rivals;
            ShownBoard screen(w, h, settings);
            screen.Open(b.score);
            ASSERT_FLOAT_EQ(screen.Opacity(), 1) << where;
            const std::vector<DrawItem> items = screen.Overlay();
            const Rect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};

            const DrawItem* panel = nullptr;
            std::vector<const DrawItem*> texts, inPanel;
            // The sheet first, the close control (its circle and label) last.
            ASSERT_GT(items.size(), 3u) << where;
            float top = static_cast<float>(h), bottom = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                const DrawItem& d = items[i];
                EXPECT_TRUE(Inside(d.rect, whole)) << where << ": an item leaves the screen";
                if (d.kind == DrawKind::Text) {
                    texts.push_back(&d);
                    if (panel && i + 1 < items.size()) inPanel.push_back(&d);
                    EXPECT_LE(d.fontPixels, d.rect.height + 0.5f) << where << ": '" << d.text << "' is taller than its box";
                }
                if (i == 0 || i + 2 >= items.size()) continue;
                if (d.picture.name == "panel") panel = &d;
                top = std::min(top, d.rect.y);
                bottom = std::max(bottom, d.rect.y + d.rect.height);
            }
            ASSERT_TRUE(panel) << where;
            EXPECT_TRUE(Inside(panel->rect, whole)) << where;
            // The rows' texts sit in the panel, and no text covers another.
            for (const DrawItem* t : inPanel) EXPECT_TRUE(Inside(t->rect, panel->rect)) << where << ": '" << t->text << "' leaves the panel";
            for (size_t i = 0; i < texts.size(); ++i)
                for (size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(Overlaps(texts[i]->rect, texts[j]->rect))
                        << where << ": '" << texts[i]->text << "' overlaps '" << texts[j]->text << "'";

            // One row per entry shown, the player's on a gold pill.
            size_t names = 0, own = 0;
            for (const DrawItem* t : inPanel) {
                // Names are the left-aligned texts under the heading.
                if (t->alignment != TextAlignment::MiddleLeft || t->text == "PLAYER") continue;
                ++names;
                if (t->text != "You") continue;
                for (const DrawItem& d : items)
                    if (d.picture.name == "pill" && Inside(t->rect, d.rect) && d.color.r > 0.9f && d.color.b < 0.4f) ++own;
            }
            EXPECT_EQ(names, b.rows) << where;
            EXPECT_EQ(own, b.own ? 1u : 0u) << where << ": the player's row is not highlighted";
            if (b.rows == 0) {
                bool said = false;
                for (const DrawItem* t : inPanel) said = said || t->text == "NO SCORES YET";
                EXPECT_TRUE(said) << where;
            }
            // The content is centred in the height and fills a good part of it.
            EXPECT_NEAR(top, static_cast<float>(h) - bottom, h * 0.02f) << where << ": not centred";
            EXPECT_GT(bottom - top, h * (b.rows == 0 ? 0.4f : 0.6f)) << where << ": too much of the screen left empty";
        }
    }
}

TEST(LeaderboardScreenTest, FadesInAndOutOnRealTimeAndTurnsRoundWithoutAJump) {
    ShownBoard screen(1080, 1920, {});
    screen.Open(12);
    screen.games().PressClose();
    // Every item fades together.
    auto allAtMost = [&](float opacity) {
        for (const DrawItem& d : screen.Overlay())
            if (d.color.a > opacity + 1e-4f) return false;
        return true;
    };

    auto run = [&](bool rising, int& frames) {
        float previous = screen.Opacity();
        for (frames = 0; frames < 60; ++frames) {
            screen.Seconds(1.0 / 60);
            const float now = screen.Opacity();
            EXPECT_TRUE(allAtMost(now));
            if (rising ? now >= 1 : now <= 0) return;
            EXPECT_TRUE(rising ? now > previous : now < previous) << "frame " << frames << ": " << now;
            previous = now;
        }
    };
    int frames = 0;
    run(false, frames);
    EXPECT_NEAR(frames, 18, 1);  // 0.3 s
    EXPECT_FALSE(screen.games().Active());
    EXPECT_TRUE(screen.Overlay().empty());

    screen.games().ShowLeaderboardUI();
    run(true, frames);
    EXPECT_NEAR(frames, 18, 1);
    EXPECT_TRUE(screen.games().Active());

    // Closed halfway in, it goes back out from where it was.
    screen.games().PressClose();
    screen.Seconds(0.2);
    screen.games().ShowLeaderboardUI();
    screen.Seconds(0.1);
    const float half = screen.Opacity();
    EXPECT_GT(half, 0.2f);
    EXPECT_LT(half, 0.8f);
    screen.games().PressClose();
    screen.Seconds(1.0 / 60);
    EXPECT_LT(screen.Opacity(), half);
    EXPECT_GT(screen.Opacity(), half - 0.2f);
}

}  // namespace
