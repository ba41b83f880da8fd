#include "engine/services/ServiceScreens.h"

#include <algorithm>
#include <cstdio>

#include "engine/services/LocalGamesService.h"

namespace engine::service_screens {

namespace {

const Color kInk{1, 1, 1, 1}, kDim{0.72f, 0.77f, 0.85f, 1};
const Color kGold = Color::Hex(0xFFCC33), kSheet = Color::Hex(0x1B2433);
// The leaderboard's: the game's panel colour on a darker backdrop, its cream and muted texts.
const Color kBackdrop = Color::Hex(0x0F1721), kPanel = Color::Hex(0x1D2A38), kCream = Color::Hex(0xFFE9A8);
const Color kMuted = Color::Hex(0x3A4A5C), kMutedText = Color::Hex(0x8FA0B3), kGoldInk = Color::Hex(0x3A2A00);

// One unit of a 1080-wide portrait screen, in target pixels.
float Unit(const DrawList& out) {
    const float W = static_cast<float>(out.width), H = static_cast<float>(out.height);
    return std::min(W, H * 0.5625f) / 1080.0f;
}

// Screen pixels from the bottom-left to target pixels from the top-left.
Rect FromPixels(const DrawList& out, const PixelRect& r) { return {r.x, static_cast<float>(out.height) - r.y - r.height, r.width, r.height}; }

void Label(DrawList& out, std::string_view text, const Rect& box, float size, Color color, TextAlignment alignment) {
    if (!text.empty()) out.AddText(DrawLayer::Overlay, text, box, size, color, alignment);
}

void CloseControl(DrawList& out, const PixelRect& r, std::string_view label, bool enabled, float opacity = 1) {
    const Rect box = FromPixels(out, r);
    out.AddImage(DrawLayer::Overlay, {"circle", {1, 1}}, box, {1, 1, 1, (enabled ? 0.95f : 0.35f) * opacity});
    Label(out, label, box, box.height * 0.5f, {kSheet.r, kSheet.g, kSheet.b, opacity}, TextAlignment::MiddleCenter);
}

}  // namespace

void AppendBanner(DrawList& out, const PixelRect& rect, std::string_view text) {
    const float unit = Unit(out);
    const Rect box = FromPixels(out, rect);
    out.AddFill(DrawLayer::Overlay, box, Color::Hex(0xF4F6FA));
    out.AddFill(DrawLayer::Overlay, {box.x, box.y, box.width, std::max(1.0f, 3 * unit)}, kGold);
    Label(out, text, box, box.height * 0.38f, Color::Hex(0x2A3444), TextAlignment::MiddleCenter);
}

void AppendAdScreen(DrawList& out, const AdScreen& ad) {
    const float unit = Unit(out);
    const Rect s = FromPixels(out, ad.screen);
    out.AddFill(DrawLayer::Overlay, s, kSheet);
    if (ad.art) {
        const float side = std::min(s.width, s.height) * 0.42f;
        out.AddImage(DrawLayer::Overlay, {ad.art->name, ad.art->size}, {s.x + (s.width - side) * 0.5f, s.y + s.height * 0.18f, side, side},
                     Color::White());
    }
    Label(out, ad.title, {s.x, s.y + s.height * 0.52f, s.width, s.height * 0.08f}, 88 * unit, kInk, TextAlignment::MiddleCenter);
    Label(out, ad.line, {s.x + 60 * unit, s.y + s.height * 0.60f, s.width - 120 * unit, s.height * 0.08f}, 46 * unit, kDim,
          TextAlignment::MiddleCenter);
    Label(out, ad.status, {s.x, s.y + s.height * 0.84f, s.width, s.height * 0.06f}, 50 * unit, kGold, TextAlignment::MiddleCenter);
    CloseControl(out, ad.closeButton, ad.closeLabel, ad.closeEnabled);
}

namespace {

// Laid out in units of a 1080-wide column (the game's own canvas), centred on the screen: a
// header (the board's badge, its title), then a panel as tall as its rows, the two together
// centred in the height. Rows grow up to a comfortable height when there are few of them and
// shrink when the screen is short, so the panel always fits.
struct BoardGeometry {
    Rect s;            // the screen, in target pixels from the top-left
    float u = 0;       // target pixels per unit
    float op = 1;      // opacity
    float cx = 0;      // the column's centre
    float top = 0;     // the header's top
    float panelTop = 0, panelH = 0;
    float rowH = 0;    // units
    size_t lines = 0;  // rows and "..." gaps
    Rect At(float x, float y, float w, float h) const { return Rect{cx + x * u, y, w * u, h * u}; }
};

constexpr float kHeader = 400, kHeading = 90, kPadding = 36, kMargin = 70, kGap = 40;
constexpr float kRowWidth = 940;

bool GapBefore(const LeaderboardScreenView& board, size_t i) { return i > 0 && board.rows[i].rank > board.rows[i - 1].rank + 1; }

BoardGeometry Measure(const LeaderboardScreenView& board, float targetHeight) {
    BoardGeometry g;
    g.s = {board.screen.x, targetHeight - board.screen.y - board.screen.height, board.screen.width, board.screen.height};
    g.u = std::min(g.s.width, g.s.height * 0.5625f) / 1080.0f;
    if (g.u <= 0) return g;
    g.op = std::clamp(board.opacity, 0.0f, 1.0f);
    const float H = g.s.height / g.u;
    g.cx = g.s.x + g.s.width * 0.5f;
    // Room kept along the bottom for the buttons.
    const float buttons = board.buttons.empty() ? 0 : 190;
    size_t gaps = 0;
    for (size_t i = 0; i < board.rows.size(); ++i) gaps += GapBefore(board, i) ? 1 : 0;
    g.lines = board.rows.size() + gaps;
    const float roomForRows = H - 2 * kMargin - buttons - kHeader - kGap - kHeading - 2 * kPadding;
    float body = 520;
    if (g.lines > 0) {
        g.rowH = std::clamp(roomForRows / static_cast<float>(g.lines), 40.0f, 150.0f);
        body = kHeading + g.rowH * static_cast<float>(g.lines);
    }
    g.panelH = body + 2 * kPadding;
    const float block = kHeader + kGap + g.panelH;
    // Rises a little into place as it fades in.
    const float lift = (1 - g.op) * 50;
    g.top = g.s.y + std::max(kMargin, (H - buttons - block) * 0.5f + lift) * g.u;
    g.panelTop = g.top + (kHeader + kGap) * g.u;
    return g;
}

// Calls `f(index, gapY, box)` for each row: its pill's box (target pixels), and the top of the
// "..." line before it (negative when there is none).
template <class F>
void ForEachRow(const LeaderboardScreenView& board, const BoardGeometry& g, F f) {
    float y = g.panelTop + (kPadding + kHeading) * g.u;
    for (size_t index = 0; index < board.rows.size(); ++index) {
        float gapY = -1;
        if (GapBefore(board, index)) {
            gapY = y;
            y += g.rowH * g.u;
        }
        f(index, gapY, g.At(-kRowWidth / 2, y + g.rowH * 0.07f * g.u, kRowWidth, g.rowH * 0.86f));
        y += g.rowH * g.u;
    }
}

}  // namespace

void LeaderboardRowRects(const LeaderboardScreenView& board, float screenHeight, std::vector<PixelRect>& out) {
    out.clear();
    const BoardGeometry g = Measure(board, screenHeight);
    if (g.u <= 0 || g.lines == 0) return;
    ForEachRow(board, g, [&](size_t, float, const Rect& box) {
        out.push_back({box.x, screenHeight - box.y - box.height, box.width, box.height});
    });
}

void AppendLeaderboardScreen(DrawList& out, const LeaderboardScreenView& board) {
    const BoardGeometry g = Measure(board, static_cast<float>(out.height));
    const float u = g.u, op = g.op;
    if (u <= 0) return;
    auto faded = [op](Color c) {
        c.a *= op;
        return c;
    };
    auto label = [&](std::string_view text, const Rect& box, float size, Color color, TextAlignment alignment) {
        if (text.empty()) return;
        DrawItem item;
        item.kind = DrawKind::Text;
        item.layer = DrawLayer::Overlay;
        item.rect = box;
        item.color = faded(color);
        item.text = text;
        item.fontPixels = size;
        item.alignment = alignment;
        item.shrinkToFit = true;  // a long name or score keeps to its column
        out.Add(item);
    };
    auto panel = [&](const Rect& box, Color color) {
        DrawItem item;
        item.kind = DrawKind::Image;
        item.layer = DrawLayer::Overlay;
        item.rect = box;
        item.color = faded(color);
        item.picture = {"panel", {1, 1}};
        item.pixelsPerUnit = u;  // its corners scale with the layout
        out.Add(item);
    };
    auto at = [&g](float x, float y, float w, float h) { return g.At(x, y, w, h); };

    out.AddFill(DrawLayer::Overlay, g.s, faded(kBackdrop));

    // Header: a gold badge with the board's picture, the title under it.
    const float top = g.top, badge = 170;
    out.AddImage(DrawLayer::Overlay, {"circle", {1, 1}}, at(-badge / 2, top, badge, badge), faded(kGold));
    out.AddImage(DrawLayer::Overlay, {"board", {1, 1}}, at(-60, top + 35 * u, 120, 100), faded(kSheet));
    label(board.title, at(-400, top + 200 * u, 800, 130), 104 * u, kInk, TextAlignment::MiddleCenter);
    label(board.note, at(-480, top + 330 * u, 960, 64), 40 * u, kCream, TextAlignment::MiddleCenter);

    constexpr float panelW = 1000;
    panel(at(-panelW / 2, g.panelTop, panelW, g.panelH), kPanel);
    float y = g.panelTop + kPadding * u;
    if (g.lines == 0) {
        out.AddImage(DrawLayer::Overlay, {"board", {1, 1}}, at(-110, y + 70 * u, 220, 180), faded(kMuted));
        label(board.emptyText, at(-440, y + 290 * u, 880, 90), 68 * u, kInk, TextAlignment::MiddleCenter);
        label(board.emptyHint, at(-440, y + 390 * u, 880, 70), 42 * u, kCream, TextAlignment::MiddleCenter);
    } else {
        // Columns: rank, name, score. The world's board (watchable) keeps room at the right for the
        // play mark and gives the name more: its names are up to 16 characters of any width, its
        // ranks up to seven digits, read at 55 % of the row's size at least.
        const bool world = board.rowsWatchable;
        const float rowH = g.rowH;
        const float fontRow = std::min(world ? 48.0f : 54.0f, rowH * 0.42f) * u;
        const float fontHead = std::min(36.0f, rowH * 0.32f) * u;
        const float x0 = -kRowWidth / 2;
        const float nameX = world ? 180 : 190, nameW = world ? 480 : 420;
        const float scoreX = world ? 670 : 620, scoreW = world ? 180 : 290;
        label("RANK", at(x0 + 10, y, 150, kHeading), fontHead, kMutedText, TextAlignment::MiddleCenter);
        label("PLAYER", at(x0 + nameX, y, nameW, kHeading), fontHead, kMutedText, TextAlignment::MiddleLeft);
        label("SCORE", at(x0 + scoreX, y, scoreW, kHeading), fontHead, kMutedText, TextAlignment::MiddleRight);
        const Color medals[3] = {kGold, Color::Hex(0xC9D3DE), Color::Hex(0xD9925A)};
        ForEachRow(board, g, [&](size_t index, float gapY, const Rect& box) {
            const LeaderboardRow& row = board.rows[index];
            if (gapY >= 0) label("...", at(x0, gapY, kRowWidth, rowH), fontRow, kMutedText, TextAlignment::MiddleCenter);
            const float h = rowH * 0.86f;
            if (row.localPlayer) out.AddImage(DrawLayer::Overlay, {"pill", {1, 1}}, box, faded(kGold));
            else if (index % 2 == 0) out.AddImage(DrawLayer::Overlay, {"pill", {1, 1}}, box, faded({1, 1, 1, 0.05f}));
            const Color text = row.localPlayer ? kGoldInk : kInk;
            char rank[16];
            std::snprintf(rank, sizeof rank, "%d", row.rank);
            const Rect rankBox = at(x0 + 10, box.y, 150, h);
            if (row.rank >= 1 && row.rank <= 3) {
                // A medal for the first three.
                const float d = h * 0.8f;
                const Rect medal{rankBox.x + (rankBox.width - d * u) * 0.5f, box.y + (box.height - d * u) * 0.5f, d * u, d * u};
                out.AddImage(DrawLayer::Overlay, {"circle", {1, 1}}, medal, faded(row.localPlayer ? kInk : medals[row.rank - 1]));
                label(rank, medal, fontRow * 0.9f, kSheet, TextAlignment::MiddleCenter);
            } else {
                label(rank, rankBox, fontRow, row.localPlayer ? kGoldInk : kMutedText, TextAlignment::MiddleCenter);
            }
            label(row.name, at(x0 + nameX, box.y, nameW, h), fontRow, text, TextAlignment::MiddleLeft);
            char score[32];
            std::snprintf(score, sizeof score, "%lld", static_cast<long long>(row.score));
            label(score, at(x0 + scoreX, box.y, scoreW, h), fontRow, row.localPlayer ? kGoldInk : kGold, TextAlignment::MiddleRight);
            if (board.rowsWatchable && !row.runId.empty()) {
                // The row plays its run when pressed: a small round play mark says so.
                const float d = std::min(64.0f, h * 0.7f);
                const Rect mark{(g.cx + (x0 + 890) * u) - d * u * 0.5f, box.y + (box.height - d * u) * 0.5f, d * u, d * u};
                out.AddImage(DrawLayer::Overlay, {"circle", {1, 1}}, mark, faded(row.localPlayer ? kGoldInk : kMuted));
                const Rect arrow{mark.x + mark.width * 0.3f, mark.y + mark.height * 0.25f, mark.width * 0.5f, mark.height * 0.5f};
                out.AddImage(DrawLayer::Overlay, {"ui_icon_play", {1, 1}}, arrow, faded(row.localPlayer ? kGold : kInk));
            }
        });
    }
    for (const ScreenButton& b : board.buttons) {
        const Rect box = FromPixels(out, b.rect);
        out.AddImage(DrawLayer::Overlay, {"pill", {1, 1}}, box, faded(b.selected ? kGold : kMuted));
        // On the pill's straight part: its round ends are the backdrop's.
        const Rect inside{box.x + box.height * 0.5f, box.y, std::max(1.0f, box.width - box.height), box.height};
        label(b.label, inside, box.height * 0.42f, b.selected ? kGoldInk : kInk, TextAlignment::MiddleCenter);
    }
    CloseControl(out, board.closeButton, board.closeLabel, true, op);
}

}  // namespace engine::service_screens
