#pragma once
// The backdrop: a picture whose colour depends on the row alone (PicturePainter::IsBackdrop),
// laid as a tint over the frame's clear colour. A backend fills it as a vertical gradient (bands,
// a canvas gradient) instead of copying a screen of pixels; its colours run on past its top and
// bottom, as a texture clamped at its borders would, so a camera zoomed out past it never shows
// its rim.
//
//   if (IsBackdropItem(frame.items().front(), painter))
//       for each row y: Fill(y, BackdropColour(item, painter, frame.clearColor, (y + 0.5 - top) / height));
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/PicturePainter.h"

namespace engine {

// Whether `item` is a backdrop that can be drawn as a gradient: an upright, unmirrored, unclipped
// world quad of a backdrop picture.
bool IsBackdropItem(const DrawItem& item, const PicturePainter& painter);

// The backdrop's opaque colour at height `v` of its rectangle (0 its top, 1 its bottom; beyond
// them its end colours), tinted by the item's colour and laid over `background`.
Color BackdropColour(const DrawItem& item, const PicturePainter& painter, Color background, float v);

}  // namespace engine
