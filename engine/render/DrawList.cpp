/*
 * Stores a frame's draw items together with the characters their names and texts point to. Clear
 * starts a frame, the Add functions append to it, and Add copies strings through Keep into blocks
 * that the list owns. SameAs and CopyFrom compare and duplicate whole lists.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace engine {

namespace {

constexpr size_t kBlockSize = 4096;
constexpr size_t kItemsAtStart = 512;

}  // namespace

void DrawList::Clear(int w, int h) {
    width = std::max(1, w);
    height = std::max(1, h);
    clearColor = {0, 0, 0, 1};
    canvasScale = 1;
    worldScale = 0;
    culled = 0;
    items_.clear();
    // Room for a busy frame from the start, so a scene that grows slowly does not grow the list.
    if (items_.capacity() < kItemsAtStart) items_.reserve(kItemsAtStart);
    // Rewinds the blocks without freeing them, so later frames reuse the memory. Views handed out
    // before this point will be overwritten and must not be used after it.
    for (Block& b : store_) b.used = 0;
    block_ = 0;
    // Must go with the rewind: a stale view here would let Keep match bytes that are about to be
    // replaced.
    lastKept_ = {};
}

std::string_view DrawList::Keep(std::string_view s) {
    if (s.empty()) return {};
    // Items in a row often share a picture (the spikes, the platforms).
    if (s == lastKept_) return lastKept_;
    while (block_ < store_.size() && store_[block_].capacity - store_[block_].used < s.size()) ++block_;
    // block_ moves only forward until the next Clear. With 4000 of 4096 bytes used, a 200-byte
    // string moves on to the next block, and the 96 bytes left stay unused for this frame.
    if (block_ == store_.size()) {
        Block b;
        // A string longer than a block gets one of exactly its own size.
        b.capacity = std::max(kBlockSize, s.size());
        b.data = std::make_unique<char[]>(b.capacity);
        // Growing store_ moves the Block records but not the character arrays they own, so views
        // already handed out stay valid.
        store_.push_back(std::move(b));
    }
    Block& b = store_[block_];
    char* at = b.data.get() + b.used;
    std::memcpy(at, s.data(), s.size());
    b.used += s.size();
    lastKept_ = {at, s.size()};
    return lastKept_;
}

DrawItem& DrawList::Add(const DrawItem& item) {
    items_.push_back(item);
    DrawItem& added = items_.back();
    // Until this point the new item still points at the caller's characters, which may not outlive
    // the call.
    added.picture.name = Keep(item.picture.name);
    added.text = Keep(item.text);
    return added;
}

void DrawList::AddFill(DrawLayer layer, const Rect& rect, Color color) { AddImage(layer, {}, rect, color); }

void DrawList::AddImage(DrawLayer layer, DrawPicture picture, const Rect& rect, Color color) {
    DrawItem item;
    item.kind = DrawKind::Image;
    item.layer = layer;
    item.rect = rect;
    item.color = color;
    item.picture = picture;
    Add(item);
}

void DrawList::AddText(DrawLayer layer, std::string_view text, const Rect& box, float fontPixels, Color color, TextAlignment alignment) {
    DrawItem item;
    item.kind = DrawKind::Text;
    item.layer = layer;
    item.rect = box;
    item.color = color;
    item.text = text;
    item.fontPixels = fontPixels;
    item.alignment = alignment;
    Add(item);
}

void DrawList::CopyFrom(const DrawList& other) {
    // Clearing first would empty the very list being copied.
    if (&other == this) return;
    Clear(other.width, other.height);
    clearColor = other.clearColor;
    canvasScale = other.canvasScale;
    worldScale = other.worldScale;
    culled = other.culled;
    items_.reserve(other.items_.size());
    // Going through Add gives the copy its own characters, so it does not depend on the other
    // list's blocks.
    for (const DrawItem& item : other.items_) Add(item);
}

namespace {

// Exact comparison: a NaN equals nothing, so an item holding one counts as changed.
bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
bool Same(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// Field by field: the padding between them holds anything.
bool SameDrawing(const DrawItem& a, const DrawItem& b) {
    if (a.kind != b.kind || a.layer != b.layer || a.order != b.order || !Same(a.rect, b.rect) || !Same(a.color, b.color)) return false;
    // The clip rectangle counts only when clipping is on; leftover values in unclipped items make
    // no difference.
    if (a.clipped != b.clipped || (a.clipped && !Same(a.clip, b.clip))) return false;
    // Only the fields listed for the kind are compared, so two texts that differ in angle alone
    // count as the same.
    switch (a.kind) {
        case DrawKind::Quad:
            return a.angle == b.angle && Same(a.pivot, b.pivot) && a.flipX == b.flipX && a.flipY == b.flipY && Same(a.picture.size, b.picture.size) &&
                   a.picture.name == b.picture.name;
        case DrawKind::Image:
            return a.pixelsPerUnit == b.pixelsPerUnit && Same(a.picture.size, b.picture.size) && a.picture.name == b.picture.name;
        case DrawKind::Text:
            return a.fontPixels == b.fontPixels && a.alignment == b.alignment && a.steadySize == b.steadySize && a.shrinkToFit == b.shrinkToFit &&
                   a.text == b.text;
    }
    return false;
}

// culled is not compared: lists that differ only in that count are the same drawing. Items must
// match position by position, so a changed order is a difference.
bool DrawList::SameAs(const DrawList& other) const {
    if (width != other.width || height != other.height || !Same(clearColor, other.clearColor) || canvasScale != other.canvasScale ||
        worldScale != other.worldScale || items_.size() != other.items_.size())
        return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!SameDrawing(items_[i], other.items_[i])) return false;
    return true;
}

}  // namespace engine
