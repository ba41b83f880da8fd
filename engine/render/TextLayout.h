#pragma once
// How a text item of the draw list (DrawList.h) is laid out in its box, the same on every
// backend. A backend measures; this decides:
//
//   - the size: with `shrinkToFit`, a line wider than its box is drawn smaller to fit (FitPixels);
//   - the lines: explicit breaks, then wrapping at spaces once a line is wider than 1.1 × the box
//     plus half a pixel (a line a little too wide stays whole: layouts are made with one font and
//     drawn with another) (BreakLines);
//   - where each line sits: the alignment's row places the block, its column each line (TextTop,
//     LineLeft);
//   - the shadow: light text (luminance above 0.6) gets a dark drop a third opaque, 6% of the em
//     below it (at least a pixel), so it reads on every background (ShadowFor).
//
//   engine::TextLine lines[...];  // or a vector: BreakLines appends
//   engine::BreakLines(item.text, item.rect.width, measure, lines);
//   float y = engine::TextTop(item.rect, item.alignment, lineHeight * lines.size());
//   for (line : lines) DrawLine(text.substr(line.from, line.to - line.from),
//                               engine::LineLeft(item.rect, item.alignment, line.width), y), y += lineHeight;
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/TextAlignment.h"

namespace engine {

// A backend's font at the size being laid out.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Width in pixels of `line` (no breaks in it).
    virtual float Width(std::string_view line) = 0;
};

// One line of a laid-out text: bytes [from, to) of the text and its width in pixels.
struct TextLine {
    size_t from = 0, to = 0;
    float width = 0;
};

// The widest a line may be before it wraps, for a box `boxWidth` pixels wide.
inline float WrapWidth(float boxWidth) { return boxWidth * 1.1f + 0.5f; }

// Replaces `lines` with the lines of `text` in a box `boxWidth` wide: explicit breaks ('\n'), and
// within a paragraph a break at the last space that keeps the line inside WrapWidth. A word with
// no such space stays whole on its line.
void BreakLines(std::string_view text, float boxWidth, TextMeasure& measure, std::vector<TextLine>& lines);

// The em to draw a shrink-to-fit text at when its one line measures `lineWidth` at `pixels`: a
// little smaller than the box needs (glyphs at another size may come out a little wider), or
// `pixels` when it fits.
inline float FitPixels(float pixels, float lineWidth, float boxWidth) {
    if (lineWidth > boxWidth && lineWidth > 0) return pixels * (boxWidth / lineWidth * 0.97f);
    return pixels;
}

// The top of the first line of a block `total` pixels tall in `box`, by the alignment's row.
inline float TextTop(const Rect& box, TextAlignment alignment, float total) {
    const int row = static_cast<int>(alignment) / 3;  // 0 upper, 1 middle, 2 lower
    if (row == 1) return box.y + (box.height - total) * 0.5f;
    if (row == 2) return box.y + box.height - total;
    return box.y;
}

// The left of a line `width` pixels wide in `box`, by the alignment's column.
inline float LineLeft(const Rect& box, TextAlignment alignment, float width) {
    const int column = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
    if (column == 1) return box.x + (box.width - width) * 0.5f;
    if (column == 2) return box.x + (box.width - width);
    return box.x;
}

// A text's drop shadow: black at `opacity` times the text's alpha, `drop` pixels below it.
struct TextShadow {
    bool on = false;
    float drop = 0;
    float opacity = 0;
};
// The shadow's opacity, a third (85 of 255).
inline constexpr float kTextShadowOpacity = 85.0f / 255.0f;

inline TextShadow ShadowFor(Color color, float pixels) {
    const float luminance = 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
    if (!(luminance > 0.6f)) return {};
    return {true, std::max(1.0f, pixels * 0.06f), kTextShadowOpacity};
}

}  // namespace engine
