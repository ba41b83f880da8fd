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

// Laid out in units of a 1080-wide column (the game's own canvas), centred on the screen: a
// header (the board's badge, its title), then a panel as tall as its rows, the two together
// centred in the height. Rows grow up to a comfortable height when there are few of them and
// shrink when the screen is short, so the panel always fits.
void AppendLeaderboardScreen(DrawList& out, const LeaderboardScreenView& board) {
    const Rect s = FromPixels(out, board.screen);
    const float u = std::min(s.width, s.height * 0.5625f) / 1080.0f;
    if (u <= 0) return;
    const float op = std::clamp(board.opacity, 0.0f, 1.0f);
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

    out.AddFill(DrawLayer::Overlay, s, faded(kBackdrop));

    // Vertical budget, in units.
    const float H = s.height / u, cx = s.x + s.width * 0.5f;
    constexpr float kHeader = 400, kHeading = 90, kPadding = 36, kMargin = 70, kGap = 40;
    // Room kept along the bottom for the buttons.
    const float kButtons = board.buttons.empty() ? 0 : 190;
    auto gapBefore = [&board](size_t i) { return i > 0 && board.rows[i].rank > board.rows[i - 1].rank + 1; };
    size_t gaps = 0;
    for (size_t i = 0; i < board.rows.size(); ++i) gaps += gapBefore(i) ? 1 : 0;
    const size_t lines = board.rows.size() + gaps;
    const float roomForRows = H - 2 * kMargin - kButtons - kHeader - kGap - kHeading - 2 * kPadding;
    float rowH = 0, body = 0;
    if (lines == 0) {
        body = 520;
    } else {
        rowH = std::clamp(roomForRows / static_cast<float>(lines), 40.0f, 150.0f);
        body = kHeading + rowH * static_cast<float>(lines);
    }
    const float panelH = body + 2 * kPadding;
    const float block = kHeader + kGap + panelH;
    // Rises a little into place as it fades in.
    const float lift = (1 - op) * 50;
    float top = s.y + std::max(kMargin, (H - kButtons - block) * 0.5f + lift) * u;
    auto at = [&](float x, float y, float w, float h) { return Rect{cx + x * u, y, w * u, h * u}; };

    // Header: a gold badge with the board's picture, the title under it.
    const float badge = 170;
    out.AddImage(DrawLayer::Overlay, {"circle", {1, 1}}, at(-badge / 2, top, badge, badge), faded(kGold));
    out.AddImage(DrawLayer::Overlay, {"board", {1, 1}}, at(-60, top + 35 * u, 120, 100), faded(kSheet));
    label(board.title, at(-400, top + 200 * u, 800, 130), 104 * u, kInk, TextAlignment::MiddleCenter);
    label(board.note, at(-480, top + 330 * u, 960, 64), 40 * u, kCream, TextAlignment::MiddleCenter);
    top += (kHeader + kGap) * u;

    const float panelW = 1000, rowW = 940;
    panel(at(-panelW / 2, top, panelW, panelH), kPanel);
    float y = top + kPadding * u;
    if (lines == 0) {
        out.AddImage(DrawLayer::Overlay, {"board", {1, 1}}, at(-110, y + 70 * u, 220, 180), faded(kMuted));
        label(board.emptyText, at(-440, y + 290 * u, 880, 90), 68 * u, kInk, TextAlignment::MiddleCenter);
        label(board.emptyHint, at(-440, y + 390 * u, 880, 70), 42 * u, kCream, TextAlignment::MiddleCenter);
    } else {
        // Column headings.
        const float fontRow = std::min(54.0f, rowH * 0.42f) * u;
        const float fontHead = std::min(36.0f, rowH * 0.32f) * u;
        const float x0 = -rowW / 2;
        label("RANK", at(x0 + 10, y, 150, kHeading), fontHead, kMutedText, TextAlignment::MiddleCenter);
        label("PLAYER", at(x0 + 190, y, 420, kHeading), fontHead, kMutedText, TextAlignment::MiddleLeft);
        label("SCORE", at(x0 + 620, y, 290, kHeading), fontHead, kMutedText, TextAlignment::MiddleRight);
        y += kHeading * u;
        const Color medals[3] = {kGold, Color::Hex(0xC9D3DE), Color::Hex(0xD9925A)};
        size_t index = 0;
        for (const LeaderboardRow& row : board.rows) {
            if (gapBefore(index)) {
                label("...", at(x0, y, rowW, rowH), fontRow, kMutedText, TextAlignment::MiddleCenter);
                y += rowH * u;
            }
            const Rect box = at(x0, y + rowH * 0.07f * u, rowW, rowH * 0.86f);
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
            label(row.name, at(x0 + 190, box.y, 420, h), fontRow, text, TextAlignment::MiddleLeft);
            char score[32];
            std::snprintf(score, sizeof score, "%lld", static_cast<long long>(row.score));
            label(score, at(x0 + 620, box.y, 290, h), fontRow, row.localPlayer ? kGoldInk : kGold, TextAlignment::MiddleRight);
            y += rowH * u;
            ++index;
        }
    }
    for (const ScreenButton& b : board.buttons) {
        const Rect box = FromPixels(out, b.rect);
        out.AddImage(DrawLayer::Overlay, {"pill", {1, 1}}, box, faded(b.selected ? kGold : kMuted));
        label(b.label, box, box.height * 0.42f, b.selected ? kGoldInk : kInk, TextAlignment::MiddleCenter);
    }
    CloseControl(out, board.closeButton, board.closeLabel, true, op);
}

}  // namespace engine::service_screens
