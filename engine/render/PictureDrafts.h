#pragma once
// Pictures drafted first, the same on every backend. Painting a picture at its size can cost more
// than a frame has (a phone's screen has millions of pixels), so a backend may show it from a
// draft a quarter of its size each way and paint it at its size later: on other threads (the
// desktop), or a few milliseconds' worth a frame (the page).
//
//   PaintBudget budget;
//   each frame:  budget.BeginFrame();
//   a picture:   if (budget.CanPaint()) { Paint at its size; budget.Spend(ms); }
//                else Paint at DraftSide(w) x DraftSide(h)
#include <algorithm>

namespace engine {

// The side of a picture's draft, and a panel's corner in its draft.
inline int DraftSide(int side) { return std::max(1, side / 4); }
inline int DraftCorner(int corner) { return corner > 0 ? std::max(2, corner / 4) : 0; }

// Pictures of more pixels than this are worth a draft; smaller ones are painted at once.
inline constexpr int kDraftAbovePixels = 256 * 256;

// The painting a frame may do at full size: none in the first frame (it shows drafts, so the game
// appears at once), then kMilliseconds a frame.
class PaintBudget {
public:
    static constexpr double kMilliseconds = 4;

    void BeginFrame() {
        ++frames_;
        spent_ = 0;
    }
    bool CanPaint() const { return frames_ > 1 && spent_ < kMilliseconds; }
    void Spend(double milliseconds) { spent_ += milliseconds; }
    double Left() const { return std::max(0.0, kMilliseconds - spent_); }

private:
    int frames_ = 0;
    double spent_ = 0;
};

}  // namespace engine
