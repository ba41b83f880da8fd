#pragma once
// Pictures drafted first, the same on every backend. Painting a picture at its size can cost more
// than a frame has (a phone's screen has millions of pixels), so a backend may show it from a
// draft a quarter of its size each way and paint it at its size later: on other threads (the
// desktop), or a few milliseconds at a time between frames (the page).
//
//   a frame:      a picture not painted yet is drawn from its draft, DraftSide(w) x DraftSide(h)
//   between them: PaintBudget budget; budget.BeginSlice();
//                 while (budget.CanPaint()) { paint some rows at full size; budget.Spend(ms); }
#include <algorithm>

namespace engine {

// The side of a picture's draft, and a panel's corner in its draft.
inline int DraftSide(int side) { return std::max(1, side / 4); }
inline int DraftCorner(int corner) { return corner > 0 ? std::max(2, corner / 4) : 0; }

// Pictures of more pixels than this are worth a draft; smaller ones are painted at once.
inline constexpr int kDraftAbovePixels = 256 * 256;

// The painting at full size one slice of work may do: kMilliseconds (short enough that a slice
// on a slow phone's main thread stays far from a long task).
class PaintBudget {
public:
    static constexpr double kMilliseconds = 4;

    void BeginSlice() { spent_ = 0; }
    bool CanPaint() const { return spent_ < kMilliseconds; }
    void Spend(double milliseconds) { spent_ += milliseconds; }
    double Left() const { return std::max(0.0, kMilliseconds - spent_); }

private:
    double spent_ = 0;
};

}  // namespace engine
