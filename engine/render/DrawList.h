#pragma once
// A frame as a backend sees it: a flat list of items in drawing order, built by the engine from
// the scene (engine/loop/DrawListBuilder.h) once per drawn frame. A backend rasterises the list from the first
// item to the last, each over what is already there; it never walks the scene.
//
// Coordinates are pixels of the target (the screen, Screen::width() × Screen::height()), origin at
// the top-left, y down. Colours are straight RGBA; an item's alpha already includes the fades of
// its canvas groups.
//
// A frame:
//   1. clear to `clearColor` (the main camera's background; black without a camera)
//   2. World   quads: what the main camera sees of the sprite and mesh renderers, by sorting
//              order, ties in the scene's creation order (and component order). Quads that fall
//              outside the target or shrink below a quarter pixel are left out (`culled`).
//   3. Ui      images and texts of every canvas (Canvas.h has their order)
//   4. Overlay what the outside services show above the game: banners, a full-screen ad, the
//              leaderboard screen (each service lays out its own; see FullScreenOverlay)
//
// Item kinds:
//   Quad   a picture `rect` big, turned `angle` degrees clockwise about `pivot` (pixels from the
//          rect's top-left corner), mirrored by `flipX` / `flipY` within its rect, tinted by
//          `color` (each channel multiplied).
//   Image  a picture stretched over `rect` as its look says (PicturePainter: a Panel keeps
//          corners of `border × pixelsPerUnit` pixels); with no picture, `rect` filled with
//          `color`.
//   Text   `text` (UTF-8) laid out in the box `rect` with an em of `fontPixels`, aligned by
//          `alignment`, wrapped at spaces when a line is wider than the box, or with
//          `shrinkToFit` drawn smaller on one line instead. `steadySize`: the size is the text's
//          usual one (not mid-animation), worth caching glyphs for.
// Any item with `clipped` set draws only inside `clip`.
//
// Pictures are named (`picture.name`, the painter's key) with the size the sprite gives them
// (`picture.size`: world units for quads, the sprite's own units for images); a backend paints a
// picture at about that size times its usual scale (`worldScale` for quads, `canvasScale` for the UI).
//
// Names and texts are kept in the list's own store: they stay valid until the next Clear() or
// build, whatever happens to the scene meanwhile. Building reuses every buffer: once the frames
// have met their largest scene, building allocates nothing.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/TextAlignment.h"

namespace engine {

enum class DrawKind : uint8_t { Quad, Image, Text };
enum class DrawLayer : uint8_t { World, Ui, Overlay };

struct DrawPicture {
    std::string_view name;  // empty: none
    Vec2 size{1, 1};
};

struct DrawItem {
    DrawKind kind = DrawKind::Image;
    DrawLayer layer = DrawLayer::Ui;
    int order = 0;  // World: the renderer's sorting order; Ui: its canvas's sorting order
    Rect rect;      // pixels from the top-left of the target
    Color color = Color::White();
    DrawPicture picture;  // Quad and Image
    // Quad
    float angle = 0;  // degrees, clockwise on screen
    Vec2 pivot;       // turning point, pixels from the top-left of `rect`
    bool flipX = false, flipY = false;
    // Image
    float pixelsPerUnit = 1;
    // Text
    std::string_view text;
    float fontPixels = 0;
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool steadySize = true;
    bool shrinkToFit = false;
    // Any kind
    bool clipped = false;
    Rect clip;
};

class DrawList {
public:
    DrawList() = default;
    // Not copyable by value (the items point into the list's own store): use CopyFrom.
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    int width = 1, height = 1;  // target pixels
    Color clearColor{0, 0, 0, 1};
    // Pixels per canvas unit of the first root canvas (for the reference screen when there is no
    // canvas): the scale UI pictures are usually drawn at.
    float canvasScale = 1;
    // Pixels per world unit at the main camera's usual zoom (Camera::usualSize): the scale world
    // pictures are usually drawn at. 0: no camera this frame.
    float worldScale = 0;
    int culled = 0;  // world quads left out this frame

    const std::vector<DrawItem>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    const DrawItem& operator[](size_t i) const { return items_[i]; }

    // Empties the list for a new frame of `width` × `height` pixels (keeping every buffer).
    void Clear(int width, int height);
    // Appends an item; its picture name and text are copied into the list's store.
    DrawItem& Add(const DrawItem& item);
    // Shortcuts for the overlays' layouts (and tests). Rectangles are target pixels from the
    // top-left.
    void AddFill(DrawLayer layer, const Rect& rect, Color color);
    void AddImage(DrawLayer layer, DrawPicture picture, const Rect& rect, Color color);
    void AddText(DrawLayer layer, std::string_view text, const Rect& box, float fontPixels, Color color, TextAlignment alignment);
    // Makes this list a copy of `other` (reusing this list's buffers).
    void CopyFrom(const DrawList& other);

    // Whether `other` draws the same pixels as this list, given the same pictures: the same size,
    // clear colour and scales, and the same items in the same order, field by field (picture
    // names and texts by content). `culled` is left out: it changes nothing drawn.
    //
    // For skipping a frame that would draw again what is already shown: keep a copy of the list
    // drawn last (CopyFrom, which allocates nothing once it has met the largest frame) and, when
    // the next one is SameAs it, present the last frame again, or nothing where the platform keeps
    // it on screen. Exact, allocation-free, and a few dozen instructions an item (a digest would
    // still read every field, and could collide). A float that is NaN never matches, so such a
    // frame is drawn.
    bool SameAs(const DrawList& other) const;

private:
    std::string_view Keep(std::string_view s);

    std::vector<DrawItem> items_;
    // Blocks that never grow, so what they hold never moves.
    struct Block {
        std::unique_ptr<char[]> data;
        size_t capacity = 0, used = 0;
    };
    std::vector<Block> store_;
    size_t block_ = 0;
    std::string_view lastKept_;  // what Keep stored last: a run of one name is stored once
};

// Whether two items draw the same (DrawList::SameAs compares lists with it).
bool SameDrawing(const DrawItem& a, const DrawItem& b);

// A picture the scene refers to and where it is shown (World: sprites and meshes; Ui: images).
struct PictureUse {
    DrawPicture picture;  // points into the scene's sprites: use it before the scene changes
    DrawLayer layer = DrawLayer::World;
};

}  // namespace engine
