#pragma once
// Where a portrait game is shown on a screen of any shape, the same on every backend: the whole
// screen up to 3:4 (as wide as three quarters of its height), and on anything wider a 9:16
// column in its middle, the full height, the sides showing the game's background. The game's
// screen is then that column: its touches are counted from the column's left edge.
//
// What covers the whole column covers the sides too: a flat image over all of the play area (a
// screen's dim, the death flash, a service's sheet) is laid over the bars beside it as well, so a
// dimmed screen or a full-screen ad takes the whole window. Everything else stays in the column,
// where it is.
namespace engine {

struct DrawItem;
class PicturePainter;

struct PlayArea {
    int x = 0, y = 0, width = 1, height = 1;  // pixels from the top-left of the screen
};

// The play area of a `width` × `height` screen (each at least 1).
PlayArea PlayAreaFor(int width, int height);

// Whether `item` of a frame of `width` × `height` pixels covers the whole play area with one
// colour (an unclipped image with no picture or a flat one, over all of it to half a pixel, not
// fully transparent): what a letterboxing backend also lays over the bars.
bool CoversPlayArea(const DrawItem& item, int width, int height, const PicturePainter& painter);

}  // namespace engine
