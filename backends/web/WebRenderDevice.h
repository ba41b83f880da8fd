#pragma once
// The draw list on the page's canvas 2D. This side picks each item's picture at a size, paints it
// once through the painter and uploads it (each name and size once); then it writes the frame as
// one block of 32-bit words that backends/web/web-backend.js rasterises in a single call. The
// backdrop goes as one vertical gradient; texts are laid out here (engine/render/TextLayout.h),
// measured and drawn line by line by the browser.
//
// Painting is the costly part of a first frame, so pictures are drafted first and painted at
// their size later, as engine/render/PictureDrafts.h says: a band of rows at a time in tasks of
// their own between frames (PaintSome), so that no frame carries both its drawing and painting.
//
// The canvas rasterises in software on many phones (and in headless browsers), so a frame draws
// only what changed, and the soft background with fewer pixels: a frame whose records are those of
// the last one is not drawn again, and the scene's background (the backdrop, then the world quads
// of negative sorting order that come first: the hills) goes to a canvas of its own under the
// game's, at about one pixel per page pixel, drawn again only when it changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Backdrop.h"
#include "engine/render/DrawList.h"
#include "engine/render/NineSlice.h"
#include "engine/render/PictureDrafts.h"
#include "engine/render/PicturePainter.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextLayout.h"

namespace engine::web {

class WebRenderDevice final : public RenderDevice {
public:
    explicit WebRenderDevice(const PicturePainter& painter) : painter_(painter) {}

    void Draw(const DrawList& frame) override;

    // Pictures uploaded so far (each name at each size once).
    int picturesUploaded() const { return static_cast<int>(pictures_.size()); }
    int framesDrawn() const { return framesDrawn_; }
    // Whether a frame has been shown on the canvas: the first waits for the drafts of all it
    // shows, painted a few milliseconds a frame.
    bool shown() const { return shown_; }
    // Pictures still drawn from their drafts in the last frame.
    int draftsShown() const { return drafts_; }
    // Frames not drawn again (their records were the last frame's), and background redraws.
    int framesUnchanged() const { return unchanged_; }
    int backgroundRedraws() const { return backgroundRedraws_; }
    // Whether a picture is waiting to be painted at its size; PaintSome paints its next rows for
    // up to PaintBudget::kMilliseconds (the page calls it in a task of its own after a frame).
    bool painting() const { return job_.active; }
    void PaintSome();
    // The frame drawn last (for the page's test hook); valid until the next frame is built.
    const DrawList* lastFrame() const { return last_; }

    // The side of a picture painted for `pixels` on screen: a quarter octave at or above it, so
    // that a size that animates reuses a few uploads.
    static int Level(float pixels);

private:
    // An upload: what was asked for (a name at a size, or a piece source for corners of a size),
    // and what was painted.
    struct Picture {
        std::string name;
        int width, height, corner;
        int id;
        int uploadWidth, uploadHeight;
        PictureInsets insets;  // a piece source's
    };
    static int IdOf(const Picture* p) { return p ? p->id : -1; }
    // The upload of `name` at `width` x `height` (or, for a Panel or Pill, its piece source for
    // corners of `corner` pixels), painted at once; nullptr when it cannot be painted.
    const Picture* Upload(std::string_view name, int width, int height, int corner);
    // The picture at its size when it is painted, else its draft (and the picture's painting is
    // started, unless another picture that the last frame asked for is under way).
    const Picture* Pick(std::string_view name, int width, int height, int corner);
    using Pictures = std::unordered_multimap<uint64_t, Picture>;
    static const Picture* Find(const Pictures& in, uint64_t key, std::string_view name, int width, int height, int corner);
    // A draft of the picture, kept until the picture is painted at its size: for the first frame
    // shown an eighth of its size each way (it paints every picture it shows), after it a quarter,
    // or as many quarters as bring it under kDraftAbovePixels, so that a draft is quick to paint
    // at once. Null while a first frame is not shown and this frame's drafting time is spent.
    const Picture* Draft(std::string_view name, int width, int height, int corner);
    // The picture being painted a band of rows at a time, the budget's worth each frame; it is
    // uploaded whole once its last row is painted, and dropped when a frame went by without it.
    struct Job {
        bool active = false;
        std::string name;
        uint64_t key = 0;
        int width = 0, height = 0, corner = 0;  // as asked for
        int w = 0, h = 0, id = -1;              // as painted
        int next = 0, askedIn = 0;
        double msPerRow = 0;
    };
    void Start(uint64_t key, std::string_view name, int width, int height, int corner);
    // Paints the job's next rows while the budget lasts; the upload once it is done.
    const Picture* Advance();
    // Each record's digest (texts by their bytes), the header's first.
    void Digest(size_t headerWords, int count, int width, int height);
    // The background canvas holds the header and the first `back` records (the background's),
    // drawn again when they changed.
    struct Layers {
        bool unchanged = false;
        int back = 0;
        bool redrawBack = false;
    };
    Layers PickLayers(int back);
    void Backdrop(const DrawItem& item, Color background);
    // Appends the item's record (an image's look `layout`); returns its words (valid until the
    // next one).
    uint32_t* Record(const DrawItem& item, PictureLayout layout = PictureLayout::Picture);
    // Appends a Panel's or Pill's pieces as records; returns how many.
    int RecordPieces(const DrawItem& item, const PictureLook& look);
    // Appends a text's lines as records; returns how many.
    int RecordText(const DrawItem& item);

    const PicturePainter& painter_;
    Pictures pictures_;
    Pictures shownDrafts_;  // by the size asked for: the draft shown for it
    std::vector<uint32_t> words_;
    std::vector<TextLine> lines_;
    PictureImage image_, draft_;  // the job's picture; a draft's
    std::vector<uint8_t> rgba_;
    Job job_;
    int framesDrawn_ = 0, drafts_ = 0, nextId_ = 0;
    bool shown_ = false, incomplete_ = false;
    double firstSpent_ = 0;  // drafting before the first frame shown, this frame
    std::vector<uint64_t> digests_, lastDigests_, held_;  // held_: the background canvas's
    uint64_t bars_ = 0, lastBars_ = 0;
    int unchanged_ = 0, backgroundRedraws_ = 0;
    const DrawList* last_ = nullptr;
    PaintBudget budget_;
};

}  // namespace engine::web
