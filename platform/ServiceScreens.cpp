/*
 * Turns a banner, an advertisement screen and a leaderboard into drawing commands on the overlay
 * layer. Each function converts its rectangle from bottom-left to top-left coordinates, places its
 * parts as fractions of it, and scales text by Unit. Backgrounds are appended before what lies on
 * them, and both full screens end with the close control.
 */
#include "platform/ServiceScreens.h"

#include <algorithm>
#include <cstdio>

#include "platform/LocalGamesService.h"

namespace engine::service_screens {

namespace {

const Color kInk{1, 1, 1, 1}, kDim{0.72f, 0.77f, 0.85f, 1};
const Color kGold = Color::Hex(0xFFCC33), kSheet = Color::Hex(0x1B2433);

// One unit of a 1080-wide portrait screen, in target pixels.
float Unit(const DrawList& out) {
    // The narrower of the width and 9/16 of the height decides, so wide targets do not inflate the
    // text: 1080 x 1920 gives 1, while 1920 x 1080 gives 607.5 / 1080 = 0.5625.
    const float W = static_cast<float>(out.width), H = static_cast<float>(out.height);
    return std::min(W, H * 0.5625f) / 1080.0f;
}

// Screen pixels from the bottom-left to target pixels from the top-left.
Rect FromPixels(const DrawList& out, const PixelRect& r) { return {r.x, static_cast<float>(out.height) - r.y - r.height, r.width, r.height}; }

// Empty text adds no command, so callers can pass optional lines without checking them.
void Label(DrawList& out, std::string_view text, const Rect& box, float size, Color color, TextAlignment alignment) {
    if (!text.empty()) out.AddText(DrawLayer::Overlay, text, box, size, color, alignment);
}

void CloseControl(DrawList& out, const PixelRect& r, std::string_view label, bool enabled) {
    const Rect box = FromPixels(out, r);
    // Disabling fades only the circle; the label keeps its full colour, so a text shown while
    // waiting stays readable.
    out.AddImage(DrawLayer::Overlay, {"circle", {1, 1}}, box, enabled ? Color{1, 1, 1, 0.95f} : Color{1, 1, 1, 0.35f});
    Label(out, label, box, box.height * 0.5f, kSheet, TextAlignment::MiddleCenter);
}

}  // namespace

void AppendBanner(DrawList& out, const PixelRect& rect, std::string_view text) {
    const float unit = Unit(out);
    const Rect box = FromPixels(out, rect);
    out.AddFill(DrawLayer::Overlay, box, Color::Hex(0xF4F6FA));
    // A stripe along the top edge. At a unit of 0.25 it would be 0.75 pixels thick, so it is held
    // to at least one.
    out.AddFill(DrawLayer::Overlay, {box.x, box.y, box.width, std::max(1.0f, 3 * unit)}, kGold);
    Label(out, text, box, box.height * 0.38f, Color::Hex(0x2A3444), TextAlignment::MiddleCenter);
}

void AppendAdScreen(DrawList& out, const AdScreen& ad) {
    const float unit = Unit(out);
    const Rect s = FromPixels(out, ad.screen);
    out.AddFill(DrawLayer::Overlay, s, kSheet);
    // The picture is optional; the texts below have fixed positions and do not move up without it.
    if (ad.art) {
        // A square of 42% of the shorter side, centred across. On a 1080 x 1920 screen it is 453.6
        // pixels wide and spans 345.6 to 799.2, above the title box at 998.4.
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

void AppendLeaderboardScreen(DrawList& out, const LeaderboardScreenView& board) {
    const float unit = Unit(out);
    const Rect s = FromPixels(out, board.screen);
    out.AddFill(DrawLayer::Overlay, s, kSheet);
    Label(out, board.title, {s.x, s.y + s.height * 0.06f, s.width, s.height * 0.08f}, 80 * unit, kInk, TextAlignment::MiddleCenter);
    // Rows take 6.5% of the height but at most 120 units: at 1080 x 1920, 124.8 is cut to 120.
    const float rowH = std::min(s.height * 0.065f, 120 * unit), left = s.x + s.width * 0.1f, width = s.width * 0.8f;
    float y = s.y + s.height * 0.18f;
    if (board.rows.empty()) Label(out, board.emptyText, {left, y, width, rowH}, 46 * unit, kDim, TextAlignment::MiddleCenter);
    for (const LeaderboardRow& row : board.rows) {
        // Only 86% of the row height is used and the rest is the gap: 103.2 of 120 pixels.
        const Rect box{left, y, width, rowH * 0.86f};
        // The player's own row gets a gold pill, and therefore dark text instead of white.
        if (row.localPlayer) out.AddImage(DrawLayer::Overlay, {"pill", {1, 1}}, box, kGold);
        const Color c = row.localPlayer ? Color::Hex(0x3A2A00) : kInk;
        char rank[16];
        std::snprintf(rank, sizeof rank, "%d.", row.rank);
        Label(out, rank, {box.x + 40 * unit, box.y, 120 * unit, box.height}, 48 * unit, c, TextAlignment::MiddleLeft);
        // The name starts 170 units in, after the rank, and leaves 250 units free on the right for
        // the score. In a row of 864 units it runs from 170 to 614.
        Label(out, row.name, {box.x + 170 * unit, box.y, box.width - 420 * unit, box.height}, 48 * unit, c, TextAlignment::MiddleLeft);
        char score[32];
        std::snprintf(score, sizeof score, "%lld", static_cast<long long>(row.score));
        // This box covers the whole row less a 40 unit margin; right alignment keeps the scores'
        // ends in line.
        Label(out, score, {box.x, box.y, box.width - 40 * unit, box.height}, 48 * unit, c, TextAlignment::MiddleRight);
        y += rowH;
    }
    CloseControl(out, board.closeButton, board.closeLabel, true);
}

}  // namespace engine::service_screens
