#pragma once
// How the local services' screens look, as draw-list items (Overlay layer): a banner strip, the
// house ad over the whole screen, the leaderboard screen. Laid out for a 1080-wide portrait
// screen and scaled to the list's target; rectangles come in screen pixels from the bottom-left,
// as the services keep them (they are also where touches land).
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/services/AdService.h"

namespace engine {

struct LeaderboardScreenView;

namespace service_screens {

// A banner: a light strip with a gold top edge and its text.
void AppendBanner(DrawList& out, const PixelRect& rect, std::string_view text);

// The shown full-screen ad: `art` in the upper half, `title` and `line` below it, `status` (the
// countdown) near the bottom, the close control in its corner, dimmed while it cannot be used.
struct AdScreen {
    PixelRect screen;
    const Sprite* art = nullptr;
    std::string_view title, line, status;
    PixelRect closeButton;
    std::string_view closeLabel = "X";
    bool closeEnabled = false;
};
void AppendAdScreen(DrawList& out, const AdScreen& ad);

// The leaderboard at the view's opacity: a badge and its title, then a panel of rows (rank, with a
// medal for the first three; name; score) under column headings, the local player's row on a gold
// pill (after "..." when it is not among the top rows), the empty texts when there are no rows,
// the close control.
// A row with a run id on a watchable board shows a round play mark at its right end.
void AppendLeaderboardScreen(DrawList& out, const LeaderboardScreenView& board);

// Where each of the view's rows is drawn (its pill), in screen pixels from the bottom-left, as
// touches come: for a screen `screenHeight` pixels tall. Reuses `out`'s memory.
void LeaderboardRowRects(const LeaderboardScreenView& board, float screenHeight, std::vector<PixelRect>& out);

}  // namespace service_screens
}  // namespace engine
