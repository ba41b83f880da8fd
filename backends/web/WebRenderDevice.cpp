/*
 * Turns a frame's draw list into an array of 32-bit words that the page's script draws on
 * canvases, and paints the pictures those words refer to. Draw() writes a header, then fixed-size
 * records made by Record(), RecordPieces() and RecordText(). Pick() finds each picture by name and
 * size; while the exact one is missing, a smaller draft stands in and a single job paints the real
 * one in bands of rows through PaintSome(). Digests of the header and records then tell whether
 * the frame, or only its background, differs from what was drawn before.
 */
#include "backends/web/WebRenderDevice.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/PlayArea.h"

namespace engine::web {

namespace {

// Rows [y, y + rows) of picture `id` (w x h); the picture is drawn once its last rows are in.
EM_JS(void, hs_canvas_upload_rows, (int id, int w, int h, int y, int rows, const uint8_t* rgba),
      { Module.hsCanvas.uploadRows(id, w, h, y, rows, rgba); });
// The frame's records; the background canvas holds the header and the first `back` records, drawn
// again when `redraw`; an `unchanged` frame is the last one.
EM_JS(void, hs_canvas_draw, (const uint32_t* words, int count, int back, int redraw, int unchanged),
      { Module.hsCanvas.draw(words, count, back, redraw, unchanged); });
EM_JS(double, hs_canvas_measure, (const char* text, int length, float px), { return Module.hsCanvas.measure(text, length, px); });

// One item's record; web-backend.js reads the same offsets.
constexpr size_t kRecordWords = 24;
constexpr int kBackdropStops = 24;
// The frame's header: the clear colour (4), the backdrop's stop count and its top and bottom (3),
// the bars' keep and over (4); the stops follow it.
constexpr size_t kHeaderWords = 11;
// No side of a painted picture is longer than this; Level() and both painting paths clamp to it.
constexpr int kMostPixels = 2048;
// A record of a part of a picture (source pixels in words 18 to 21) copied onto its rectangle.
constexpr uint32_t kPieceRecord = 3;
constexpr uint32_t kTextRecord = static_cast<uint32_t>(DrawKind::Text);
// Until a first frame is shown, a frame paints drafts for this long at most; one that still lacks
// some is not shown (the page keeps its loading screen), so that no task paints them all.
constexpr double kFirstSliceMs = 6;
// The page's font: a line's height per pixel of em.
constexpr float kLineHeight = 1.17f;

// The bits of a float as a word, so that floats and integers share one array: 1.0f becomes
// 0x3F800000.
uint32_t F(float v) {
    uint32_t u;  // std::bit_cast is not in the web build's libc++
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// One step of an FNV-1a style hash, taking a whole word at a time instead of a byte.
uint64_t Mix(uint64_t k, uint32_t v) { return (k ^ v) * 1099511628211ULL; }

// Different pictures may still share a key, so Find() compares the name and sizes as well.
uint64_t Key(std::string_view name, int w, int h, int corner) {
    uint64_t k = 1469598103934665603ULL;
    for (char c : name) k = (k ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    for (int v : {w, h, corner}) k = (k ^ static_cast<uint32_t>(v)) * 1099511628211ULL;
    return k;
}

// Pixels come as 0xAARRGGBB and leave as bytes in the order R, G, B, A: 0x80FF4020 becomes FF 40
// 20 80.
void ToRgba(const uint32_t* pixels, size_t count, uint8_t* rgba) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        rgba[4 * i] = static_cast<uint8_t>(p >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(p);
        rgba[4 * i + 3] = static_cast<uint8_t>(p >> 24);
    }
}

// The page's font at one size, measured by the browser.
struct PageMeasure final : TextMeasure {
    explicit PageMeasure(float px) : pixels(px) {}
    float Width(std::string_view line) override {
        return static_cast<float>(hs_canvas_measure(line.data(), static_cast<int>(line.size()), pixels));
    }
    float pixels;
};

}  // namespace

// Rounds a size up to a step of a quarter of a doubling, so that a picture growing smoothly needs
// four sizes per doubling rather than one per pixel. For 100, log2 times 4 is about 26.6, which
// rounds up to 27, and 2^(27/4) gives 108. The small subtraction keeps an exact step such as 64
// from slipping to the next one through rounding. NaN and sizes up to 1 give 1.
int WebRenderDevice::Level(float pixels) {
    if (!(pixels > 1)) return 1;
    const float level = std::exp2(std::ceil(std::log2(pixels) * 4 - 1e-3f) / 4);
    return std::min(kMostPixels, static_cast<int>(std::ceil(level)));
}

const WebRenderDevice::Picture* WebRenderDevice::Find(const Pictures& in, uint64_t key, std::string_view name, int width, int height,
                                                      int corner) {
    auto [first, last] = in.equal_range(key);
    for (auto it = first; it != last; ++it) {
        const Picture& p = it->second;
        if (p.name == name && p.width == width && p.height == height && p.corner == corner) return &p;
    }
    return nullptr;
}

// Returns the exact picture once it is finished, and a draft until then, or nullptr when no draft
// can be had. Only one picture is painted in the background at a time. A job gives way to another
// picture only when nothing asked for it in this frame or the one before: in frame 10, a job last
// asked for in frame 8 is replaced and one from frame 9 stays.
const WebRenderDevice::Picture* WebRenderDevice::Pick(std::string_view name, int width, int height, int corner) {
    const uint64_t key = Key(name, width, height, corner);
    if (const Picture* found = Find(pictures_, key, name, width, height, corner)) return found;
    bool mine = job_.active && job_.key == key && job_.name == name && job_.width == width && job_.height == height && job_.corner == corner;
    if (!mine && (!job_.active || job_.askedIn < framesDrawn_ - 1)) {
        Start(key, name, width, height, corner);
        mine = true;
    }
    if (mine) job_.askedIn = framesDrawn_;
    ++drafts_;
    return Draft(name, width, height, corner);
}

// The result of Advance() is not needed here: a finished picture is in `pictures_`, where the next
// Pick() finds it.
void WebRenderDevice::PaintSome() {
    if (!job_.active) return;
    budget_.BeginSlice();
    Advance();
}

const WebRenderDevice::Picture* WebRenderDevice::Draft(std::string_view name, int width, int height, int corner) {
    const uint64_t asked = Key(name, width, height, corner);
    if (const Picture* kept = Find(shownDrafts_, asked, name, width, height, corner)) return kept;
    int w = DraftSide(width), h = DraftSide(height), c = DraftCorner(corner);
    // Before the first shown frame the drafts are halved again to get something on screen sooner.
    if (!shown_) {
        w = std::max(1, w / 2), h = std::max(1, h / 2), c = c > 0 ? std::max(2, c / 2) : 0;
    } else {
        int pw = w, ph = h;
        if (corner > 0) painter_.PieceSourceSize(name, c, pw, ph);
        // Shrinks until the area to paint is small enough or no side can go lower. For a piece
        // source that area follows from the corner, so it is worked out again after each step.
        while (static_cast<int64_t>(pw) * ph > kDraftAbovePixels && (w > 1 || h > 1 || c > 2)) {
            w = DraftSide(w), h = DraftSide(h), c = DraftCorner(c);
            pw = w, ph = h;
            if (corner > 0) painter_.PieceSourceSize(name, c, pw, ph);
        }
    }
    const Picture* drafted = Find(pictures_, Key(name, w, h, c), name, w, h, c);
    if (!drafted) {
        // The time is checked before painting, so each attempt at a first frame paints at least
        // one missing draft, however slow. Drafts already made are kept, and repeated attempts
        // therefore get further.
        if (!shown_ && firstSpent_ >= kFirstSliceMs) {
            incomplete_ = true;
            return nullptr;
        }
        const double t0 = emscripten_get_now();
        drafted = Upload(name, w, h, c);
        if (!shown_) firstSpent_ += emscripten_get_now() - t0;
    }
    // This second entry has the size asked for but the draft's id and upload size, so both entries
    // share one uploaded picture.
    if (drafted) shownDrafts_.emplace(asked, Picture{std::string(name), width, height, corner, drafted->id, drafted->uploadWidth, drafted->uploadHeight, drafted->insets});
    return drafted;
}

// Replaces whatever job was there, finished or not. The id stays -1 until the first rows are
// painted, and `msPerRow` at 0 means that no speed has been measured yet.
void WebRenderDevice::Start(uint64_t key, std::string_view name, int width, int height, int corner) {
    job_.active = true;
    job_.name.assign(name.data(), name.size());
    job_.key = key;
    job_.width = width, job_.height = height, job_.corner = corner;
    int w = width, h = height;
    if (corner > 0) painter_.PieceSourceSize(name, corner, w, h);
    job_.w = std::clamp(w, 1, kMostPixels);
    job_.h = std::clamp(h, 1, kMostPixels);
    job_.id = -1;
    job_.next = 0;
    job_.askedIn = framesDrawn_;
    job_.msPerRow = 0;
}

// Paints and uploads bands of rows while the budget lasts. The first band is four rows, to measure
// the speed; later ones are as large as the time left allows, so 3 ms left at 0.25 ms per row
// gives 12 rows. At least one row is painted per round, so the job always moves on. Returns
// nullptr while rows are still missing.
const WebRenderDevice::Picture* WebRenderDevice::Advance() {
    constexpr int kFirstRows = 4;
    while (job_.next < job_.h && budget_.CanPaint()) {
        int rows = kFirstRows;
        if (job_.msPerRow > 0) rows = static_cast<int>(budget_.Left() / job_.msPerRow);
        rows = std::clamp(rows, 1, job_.h - job_.next);
        const double t0 = emscripten_get_now();
        painter_.PaintRows(job_.name, job_.w, job_.h, job_.next, job_.next + rows, image_);
        if (job_.id < 0) job_.id = nextId_++;
        // PaintRows() puts the band at its own place in the full image, so the upload starts at
        // that row's offset.
        const size_t from = static_cast<size_t>(job_.next) * static_cast<size_t>(job_.w);
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(job_.w);
        rgba_.resize(count * 4);
        ToRgba(image_.pixels.data() + from, count, rgba_.data());
        hs_canvas_upload_rows(job_.id, job_.w, job_.h, job_.next, rows, rgba_.data());
        // The time covers painting, converting and uploading, since all three come out of the same
        // budget.
        const double spent = emscripten_get_now() - t0;
        budget_.Spend(spent);
        job_.msPerRow = spent / rows;
        job_.next += rows;
    }
    if (job_.next < job_.h) return nullptr;
    // The picture is entered in `pictures_` only now, so Pick() cannot return one with rows
    // missing.
    job_.active = false;
    PictureInsets insets;
    if (job_.corner > 0) insets = painter_.PieceInsets(job_.name, job_.w, job_.h);
    return &pictures_.emplace(job_.key, Picture{job_.name, job_.width, job_.height, job_.corner, job_.id, job_.w, job_.h, insets})->second;
}

// Paints a whole picture in one go, outside the job's budget. It uses `draft_` because `image_`
// belongs to the job, which may be halfway through.
const WebRenderDevice::Picture* WebRenderDevice::Upload(std::string_view name, int width, int height, int corner) {
    const uint64_t key = Key(name, width, height, corner);
    if (const Picture* found = Find(pictures_, key, name, width, height, corner)) return found;
    PictureInsets insets;
    int w = width, h = height;
    if (corner > 0) painter_.PieceSourceSize(name, corner, w, h);
    w = std::clamp(w, 1, kMostPixels);
    h = std::clamp(h, 1, kMostPixels);
    painter_.Paint(name, w, h, draft_);  // an unknown name paints its fallback
    // Nothing is stored here, so a later request tries again.
    if (draft_.width <= 0 || draft_.height <= 0) return nullptr;
    if (corner > 0) insets = painter_.PieceInsets(name, draft_.width, draft_.height);
    rgba_.resize(draft_.pixels.size() * 4);
    ToRgba(draft_.pixels.data(), draft_.pixels.size(), rgba_.data());
    const int id = nextId_++;
    hs_canvas_upload_rows(id, draft_.width, draft_.height, 0, draft_.height, rgba_.data());
    return &pictures_.emplace(key, Picture{std::string(name), width, height, corner, id, draft_.width, draft_.height, insets})->second;
}

// The backdrop's colours (engine/render/Backdrop.h) sampled down its height; the canvas spreads
// them as one gradient and carries the end colours on past its edges.
void WebRenderDevice::Backdrop(const DrawItem& item, Color background) {
    // A height of at least 1 keeps the gradient's two ends apart.
    const float top = item.rect.y, height = std::max(1.0f, item.rect.height);
    words_[4] = kBackdropStops;
    words_[5] = F(top);
    words_[6] = F(top + height);
    for (int i = 0; i < kBackdropStops; ++i) {
        // Dividing by one less than the count makes the first stop exactly 0 and the last exactly
        // 1.
        const float v = static_cast<float>(i) / (kBackdropStops - 1);
        const Color c = BackdropColour(item, painter_, background, v);
        // Stops are appended to the array, so this has to run before the first record is made.
        words_.insert(words_.end(), {F(v), F(c.r), F(c.g), F(c.b)});
    }
}

// A Panel or Pill goes as its pieces (engine/render/NineSlice.h), each a part of its piece source
// copied onto a rectangle; with corners under half a pixel, as a flat fill.
int WebRenderDevice::RecordPieces(const DrawItem& item, const PictureLook& look) {
    NineSlice slice = NineSliceFor(item.rect, look.layout, look.border * item.pixelsPerUnit);
    // The width and height are 0 because a piece source depends only on its corner; panels of
    // different sizes with the same corner level share one source.
    const Picture* source = slice.corner >= 0.5f ? Pick(item.picture.name, 0, 0, std::max(2, Level(slice.corner))) : nullptr;
    DrawItem piece = item;
    // Without a name, Record() does not look for a picture of the whole panel.
    piece.picture.name = {};
    if (!source) {
        Record(piece);
        return 1;
    }
    // Cuts by the size really uploaded, which is smaller than the one asked for when the source is
    // a draft.
    slice.CutFrom(source->uploadWidth, source->uploadHeight, source->insets);
    int count = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (!slice.Has(row, col)) continue;
            piece.rect = {slice.dx[col], slice.dy[row], slice.dx[col + 1] - slice.dx[col], slice.dy[row + 1] - slice.dy[row]};
            uint32_t* w = Record(piece);
            // Overwrites the kind, the picture and the words Record() filled with text fields,
            // which a piece has no use for.
            w[0] = kPieceRecord;
            w[1] = static_cast<uint32_t>(source->id);
            w[18] = F(slice.sx[col]), w[19] = F(slice.sy[row]);
            w[20] = F(slice.sx[col + 1] - slice.sx[col]), w[21] = F(slice.sy[row + 1] - slice.sy[row]);
            ++count;
        }
    }
    return count;
}

// A text goes as one record per line, each placed where the layout puts it, with its shadow.
int WebRenderDevice::RecordText(const DrawItem& item) {
    const Rect& box = item.rect;
    if (item.text.empty() || item.fontPixels <= 0 || box.width <= 0 || box.height <= 0) return 0;
    float px = item.fontPixels;
    if (item.shrinkToFit) {
        PageMeasure whole(px);
        // The size is fitted to the text's width as a single line, before any line breaking.
        px = FitPixels(px, whole.Width(item.text), box.width);
    }
    PageMeasure measure(px);
    BreakLines(item.text, box.width, measure, lines_);
    const float lineHeight = px * kLineHeight;
    float top = TextTop(box, item.alignment, lineHeight * static_cast<float>(lines_.size()));
    const TextShadow shadow = ShadowFor(item.color, px);
    DrawItem line = item;
    line.fontPixels = px;
    for (const TextLine& l : lines_) {
        line.rect = {LineLeft(box, item.alignment, l.width), top, l.width, lineHeight};
        // A view into the item's own text, not a copy: the record holds its address, so the
        // frame's texts must stay alive until the page has drawn them.
        line.text = std::string_view(item.text.data() + l.from, l.to - l.from);
        uint32_t* w = Record(line);
        // In a text record these two words carry the shadow in place of the angle and the pivot's
        // x.
        w[10] = F(shadow.on ? shadow.opacity : 0.0f);
        w[11] = F(shadow.drop);
        top += lineHeight;
    }
    return static_cast<int>(lines_.size());
}

// Appends one record and returns it for the caller to adjust. The pointer holds only until the
// next record, because the array may move as it grows.
uint32_t* WebRenderDevice::Record(const DrawItem& item, PictureLayout layout) {
    const size_t at = words_.size();
    words_.resize(at + kRecordWords, 0);
    uint32_t* w = words_.data() + at;
    const Rect& r = item.rect;
    int id = -1;
    // Images with another layout get no picture here; the page is told the layout in word 22
    // instead.
    if (!item.picture.name.empty() && (item.kind == DrawKind::Quad || layout == PictureLayout::Picture))
        id = IdOf(Pick(item.picture.name, Level(r.width), Level(r.height), 0));
    w[0] = static_cast<uint32_t>(item.kind);
    w[1] = static_cast<uint32_t>(id);
    w[2] = F(r.x), w[3] = F(r.y), w[4] = F(r.width), w[5] = F(r.height);
    w[6] = F(item.color.r), w[7] = F(item.color.g), w[8] = F(item.color.b), w[9] = F(item.color.a);
    w[10] = F(item.angle), w[11] = F(item.pivot.x), w[12] = F(item.pivot.y);
    // Flags in one word: flipped in x and clipped gives 1 + 4 = 5.
    w[13] = (item.flipX ? 1u : 0u) | (item.flipY ? 2u : 0u) | (item.clipped ? 4u : 0u);
    w[14] = F(item.clip.x), w[15] = F(item.clip.y), w[16] = F(item.clip.width), w[17] = F(item.clip.height);
    w[18] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item.text.data()));
    w[19] = static_cast<uint32_t>(item.text.size());
    w[20] = F(item.fontPixels);
    w[21] = static_cast<uint32_t>(item.alignment);
    w[22] = static_cast<uint32_t>(layout);
    return w;
}

// Makes one digest for the header and one per record, keeping the previous frame's set for
// comparison. The words for the bars are hashed apart, so a change in them alone does not cause
// the background to be redrawn.
void WebRenderDevice::Digest(size_t headerWords, int count, int width, int height) {
    lastDigests_.swap(digests_);
    digests_.clear();
    // The target's size is the header's (a new size clears the canvases); the bars beside the
    // canvas are not the background's, but a frame with other bars is not the last one.
    uint64_t k = Mix(Mix(1469598103934665603ULL, static_cast<uint32_t>(width)), static_cast<uint32_t>(height));
    uint64_t bars = 1469598103934665603ULL;
    for (size_t i = 0; i < headerWords; ++i) {
        if (i >= 7 && i < kHeaderWords) bars = Mix(bars, words_[i]);
        else k = Mix(k, words_[i]);
    }
    lastBars_ = bars_;
    bars_ = bars;
    digests_.push_back(k);
    for (int n = 0; n < count; ++n) {
        const uint32_t* w = words_.data() + headerWords + static_cast<size_t>(n) * kRecordWords;
        k = 1469598103934665603ULL;
        // A text's address is left out and its characters are hashed below, so equal text at a new
        // address counts as unchanged, and new text at an old address as changed.
        for (size_t i = 0; i < kRecordWords; ++i) k = Mix(k, i == 18 && w[0] == kTextRecord ? 0 : w[i]);
        if (w[0] == kTextRecord) {
            const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(w[18]));
            for (uint32_t i = 0; i < w[19]; ++i) k = Mix(k, static_cast<unsigned char>(text[i]));
        }
        digests_.push_back(k);
    }
}

// Compares the header and the first `back` records with those the background canvas was last drawn
// from; with `back` at 3, that is the first four digests. The split is checked by its length too,
// because an item's layer and order are not in its record: `back` can change while every digest
// stays the same, and then the frame is not unchanged.
WebRenderDevice::Layers WebRenderDevice::PickLayers(int back) {
    Layers l;
    l.unchanged = digests_ == lastDigests_ && bars_ == lastBars_;
    l.back = back;
    const size_t held = static_cast<size_t>(back) + 1;
    if (held_.size() != held || !std::equal(held_.begin(), held_.end(), digests_.begin())) {
        held_.assign(digests_.begin(), digests_.begin() + static_cast<std::ptrdiff_t>(held));
        l.redrawBack = true;
        l.unchanged = false;
        ++backgroundRedraws_;
    }
    return l;
}

void WebRenderDevice::Draw(const DrawList& frame) {
    ++framesDrawn_;
    last_ = &frame;
    drafts_ = 0;
    firstSpent_ = 0;
    incomplete_ = false;
    // The zeros matter: without a backdrop the stop count in word 4 stays 0 and the records follow
    // the header directly.
    words_.assign(kHeaderWords, 0);
    words_[0] = F(frame.clearColor.r), words_[1] = F(frame.clearColor.g), words_[2] = F(frame.clearColor.b), words_[3] = F(1);
    const std::vector<DrawItem>& items = frame.items();
    size_t first = 0;
    if (!items.empty() && IsBackdropItem(items.front(), painter_)) {
        Backdrop(items.front(), frame.clearColor);
        first = 1;
    }
    // The scene's background: the world quads of negative sorting order that come first.
    int count = 0, back = 0;
    // What covers the whole play area covers the page's bars beside it too (engine/render/PlayArea.h):
    // the bars' colour is theirs times `keep`, plus `over`.
    float keep = 1;
    Color over{0, 0, 0, 0};
    for (size_t i = first; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (CoversPlayArea(item, frame.width, frame.height, painter_)) {
            // Covers add up in drawing order. White at alpha 0.5 gives `keep` 0.5 and `over` 0.5;
            // black at 0.5 after it halves both to 0.25.
            const float a = std::min(1.0f, item.color.a);
            keep *= 1 - a;
            over = {over.r * (1 - a) + item.color.r * a, over.g * (1 - a) + item.color.g * a, over.b * (1 - a) + item.color.b * a, 0};
        }
        // `back == count` holds only while every record so far is background, so the first other
        // record ends the run, even if more negative orders follow.
        if (back == count && item.kind == DrawKind::Quad && item.layer == DrawLayer::World && item.order < 0) {
            Record(item);
            back = ++count;
            continue;
        }
        if (item.kind == DrawKind::Text) {
            count += RecordText(item);
            continue;
        }
        PictureLayout layout = PictureLayout::Picture;
        if (item.kind == DrawKind::Image && !item.picture.name.empty()) {
            const PictureLook look = painter_.LookOf(item.picture.name);
            if (look.layout == PictureLayout::Panel || look.layout == PictureLayout::Pill) {
                count += RecordPieces(item, look);
                continue;
            }
            layout = look.layout;
        }
        Record(item, layout);
        ++count;
    }
    // Known only after all items have been seen, so these header words are filled in last.
    words_[7] = F(keep), words_[8] = F(over.r), words_[9] = F(over.g), words_[10] = F(over.b);
    // An incomplete frame is neither digested nor sent, so the next comparison is still with the
    // last frame that was.
    if (incomplete_) return;
    shown_ = true;
    // The header ends after its stops, four words each: 11 + 24 * 4 = 107 words with a backdrop,
    // 11 without.
    Digest(kHeaderWords + static_cast<size_t>(words_[4]) * 4, count, frame.width, frame.height);
    const Layers layers = PickLayers(back);
    if (layers.unchanged) ++unchanged_;
    hs_canvas_draw(words_.data(), count, layers.back, layers.redrawBack ? 1 : 0, layers.unchanged ? 1 : 0);
}

}  // namespace engine::web
