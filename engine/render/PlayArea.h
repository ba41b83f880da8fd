#pragma once
// Where a portrait game is shown on a screen of any shape, the same on every backend: the whole
// screen up to 3:4 (as wide as three quarters of its height), and on anything wider a 9:16
// column in its middle, the full height, the sides showing the game's background. The game's
// screen is then that column: its touches are counted from the column's left edge.
namespace engine {

struct PlayArea {
    int x = 0, y = 0, width = 1, height = 1;  // pixels from the top-left of the screen
};

// The play area of a `width` × `height` screen (each at least 1).
PlayArea PlayAreaFor(int width, int height);

}  // namespace engine
