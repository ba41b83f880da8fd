// The world's board at every window size of the desktop tests, with rows at their limits: the
// longest names the server allows (16 of its widest characters), scores of 99,999, ranks up to
// 1,000,002 and the player's own row at 1,000,000 below a gap. A small board of our own on
// 127.0.0.1 serves them (tests/online/TinyBoardServer.h); the game, played to a game over as a
// player plays it, opens the board from the game-over screen. The board is drawn into the frame's
// draw list (not the scene's canvas), so its texts are checked there, as ScreensAtEverySize checks
// the game's: none on another, none within 3 % of the sides, none shrunk past reading, each
// 4.5:1 against what is behind it. The frames are kept as PNGs beside the other screens
// (screenshots/<size>/world_board.png).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/DesktopRunner.h"
#include "app/desktop/Png.h"
#include "backends/sdl/TextRenderer.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/DrawList.h"
#include "engine/render/PlayArea.h"
#include "engine/scene/Scene.h"
#include "engine/services/OnlineGamesService.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/player/PlayerManager.h"
#include "tests/online/TinyBoardServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Size {
    int w, h;
};
std::string Name(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// The widest name the server takes: 16 characters, each of its widest letter.
const std::string kLongName(16, 'W');

// Top rows of 99,999 and down; the player's neighbourhood around rank 1,000,000.
json BoardAnswer(const std::string& path) {
    if (path.find("/rank/") != std::string::npos) return {{"rank", 1000000}, {"score", 3}, {"entries", 1000002}};
    json rows = json::array();
    const bool around = path.find("/around/") != std::string::npos;
    const char* names[] = {"MMMMMMMMMMMMMMMM", "Hopper_99999-WWW", "W W W W W W W WW", "mmmmmmmmmmmmmmmm", "0000000000000000"};
    for (int i = 0; i < (around ? 5 : 10); ++i) {
        const int rank = around ? 999998 + i : 1 + i;
        const bool me = rank == 1000000;
        rows.push_back({{"rank", rank},
                        {"player_id", me ? 7 : 100 + rank},
                        {"name", me ? kLongName : names[i % 5]},
                        {"score", around ? 5 - i : 99999 - i},
                        {"run_id", "run" + std::to_string(rank)}});
    }
    return {{"entries", 1000002}, {"rows", rows}};
}

int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
    return most;
}

uint32_t Pack(engine::Color c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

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

void Click(float x, float y, int areaX, int windowHeight) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Sint32>(std::lround(x)) + areaX;
        e.button.y = windowHeight - static_cast<Sint32>(std::lround(y));
        SDL_PushEvent(&e);
    }
}

class WorldBoardScreens : public ::testing::TestWithParam<Size> {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

// Checks the board's texts in one frame; `argb` is the whole window.
void CheckTexts(const engine::DrawList& list, const engine::PlayArea& area, const std::vector<uint32_t>& argb, int w, int h,
                engine::sdl::TextRenderer& texts, const std::string& where) {
    auto at = [&](int x, int y) { return argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF; };
    // The texts drawn after the board's sheet over the whole screen.
    size_t cover = 0;
    const auto& items = list.items();
    for (size_t i = 0; i < items.size(); ++i) {
        const engine::Rect& r = items[i].rect;
        if (items[i].layer == engine::DrawLayer::Overlay && items[i].kind == engine::DrawKind::Image && items[i].color.a >= 0.8f &&
            r.x <= 1 && r.y <= 1 && r.width >= static_cast<float>(area.width) - 2 && r.height >= static_cast<float>(h) - 2)
            cover = i;
    }
    ASSERT_GT(cover, 0u) << where << ": the board does not cover the screen";
    std::vector<const engine::DrawItem*> shown;
    for (size_t i = cover; i < items.size(); ++i)
        if (items[i].kind == engine::DrawKind::Text && !items[i].text.empty()) shown.push_back(&items[i]);
    ASSERT_GT(shown.size(), 40u) << where << ": the rows are not drawn";
    const float margin = static_cast<float>(area.width) * 0.03f;
    for (const engine::DrawItem* t : shown) {
        const engine::Rect& r = t->rect;
        const std::string what = where + ": \"" + std::string(t->text) + "\"";
        EXPECT_GE(r.x, margin - 1) << what << " is at the left edge";
        EXPECT_LE(r.x + r.width, static_cast<float>(area.width) - margin + 1) << what << " is at the right edge";
        // Drawn at its size, or shrunk to its box: still readable.
        const float width = texts.MeasureLine(t->text, t->fontPixels);
        const float shrink = width > r.width ? r.width / width : 1.0f;
        if (t->shrinkToFit) EXPECT_GE(shrink, 0.55f) << what << " is shrunk too far to fit";
        else EXPECT_LE(width, r.width + 1) << what << " is wider than its box";
        EXPECT_GE(t->fontPixels * shrink, 10.0f) << what << " is drawn " << t->fontPixels * shrink << " pixels tall";
        // Every colour covering a good share of its box that is not its ink keeps 4.5:1 with it.
        const uint32_t ink = Pack(t->color);
        std::map<uint32_t, int> bins;
        std::map<uint32_t, uint32_t> sample;
        int n = 0;
        const int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(area.width, static_cast<int>(r.x + r.width));
        const int y0 = std::max(0, static_cast<int>(r.y)), y1 = std::min(h, static_cast<int>(r.y + r.height));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const uint32_t c = at(area.x + x, y);
                ++bins[(c >> 3) & 0x1F1F1F];
                sample.emplace((c >> 3) & 0x1F1F1F, c);
            }
        for (const auto& [key, count] : bins) {
            const uint32_t c = sample[key];
            if (count < n * 0.06 || Distance(c, ink) <= 40) continue;
            EXPECT_GE(Contrast(c, ink), 4.5f) << what << " on " << std::hex << c << std::dec << " reads at " << Contrast(c, ink) << ":1";
        }
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const engine::Rect& a = shown[i]->rect;
            const engine::Rect& b = shown[j]->rect;
            const float ox = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
            const float oy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
            EXPECT_FALSE(ox > 1 && oy > 1) << where << ": \"" << shown[i]->text << "\" and \"" << shown[j]->text << "\" overlap";
        }
}

TEST_P(WorldBoardScreens, LongNamesAndLargeRanksReadAndKeepApart) {
    const Size size = GetParam();
    const std::string dir = std::string(HS_SCREENSHOT_DIR) + "/" + Name(size);
    fs::create_directories(dir);
    std::string temp = (fs::temp_directory_path() / "hopscale-world-XXXXXX").string();
    ASSERT_NE(mkdtemp(temp.data()), nullptr);
    hop::test::TinyBoardServer server(hop::test::FreePort());
    server.playerName = kLongName;
    server.onBoard = BoardAnswer;

    hop::desktop::DesktopOptions o;
    o.width = size.w;
    o.height = size.h;
    o.dataDir = (fs::path(temp) / "data").string();
    o.server = server.url();
    o.seed = 11;
    for (int i = 20; i < 600; ++i) o.screenshots.push_back({i * 0.1, ""});
    o.quitAt = 60.1;
    const engine::PlayArea area = engine::PlayAreaFor(size.w, size.h);
    // Texts are measured with the font the game draws them with.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* measurer = SDL_CreateSoftwareRenderer(surface);
    auto texts = std::make_unique<engine::sdl::TextRenderer>(measurer, true);
    texts->Open(engine::sdl::TextRenderer::FindFont());
    int phase = 0;
    double since = 0;
    hop::desktop::RunHooks hooks;
    hooks.onScreenshot = [&](engine::Scene& scene, const hop::desktop::Screenshot& shot, const std::vector<uint32_t>& argb, int w,
                             int h) {
        auto quit = [] {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        };
        auto* pm = scene.FindFirstActive<hop::PlayerManager>();
        auto* board = dynamic_cast<engine::OnlineGamesService*>(engine::GamesService::Main());
        if (!pm || !board || phase >= 3) return;
        if (phase == 0 && shot.t > 2.5 && board->online()) {
            for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {  // the run starts; the spikes catch the character
                SDL_Event e{};
                e.type = type;
                e.key.keysym.sym = SDLK_LEFT;
                SDL_PushEvent(&e);
            }
            phase = 1;
        } else if (phase == 1 && pm->isGameOver) {
            engine::GameObject* button = scene.FindObject("ButtonLeaderboard");
            auto* b = button ? button->GetComponent<engine::Button>() : nullptr;
            if (!b || !b->IsInteractable()) return;
            if (since == 0) since = shot.t;
            if (shot.t - since < 0.8) return;  // slid in
            const engine::Vec2 c = engine::RectTransform::ScreenRectOf(*button).center();
            Click(c.x, c.y, area.x, h);
            phase = 2;
        } else if (phase == 2) {
            const auto view = board->worldScreen();
            if (!view || view->opacity < 1 || view->rows.size() < 10 || view->note.find("#1000000") == std::string::npos) return;
            std::string why;
            EXPECT_TRUE(hop::app::WritePng(dir + "/world_board.png", w, h, argb.data(), why)) << why;
            engine::DrawList list;
            engine::DrawListBuilder().Build(scene, area.width, h, list);
            CheckTexts(list, area, argb, w, h, *texts, Name(size) + " world board");
            phase = 3;
            quit();
        }
    };
    hop::desktop::RunReport report;
    std::string error;
    EXPECT_EQ(hop::desktop::RunGame(o, hooks, report, error), 0) << error;
    EXPECT_EQ(phase, 3) << Name(size) << ": stopped at step " << phase;
    texts.reset();
    SDL_DestroyRenderer(measurer);
    SDL_FreeSurface(surface);
    std::error_code ec;
    fs::remove_all(temp, ec);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WorldBoardScreens,
                         ::testing::Values(Size{540, 960}, Size{720, 1280}, Size{1080, 1920}, Size{1080, 2400}, Size{1280, 720},
                                           Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& info) { return Name(info.param); });

}  // namespace
