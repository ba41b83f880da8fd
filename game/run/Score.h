#pragma once
// The run's points with the last and best scores as stored when the run controller was made.
#include "game/run/SaturatingAdd.h"

namespace hop {

class Score {
public:
    // point 0; last and best read from "SCORE" and "SCORE_BEST" (0 when absent).
    Score();

    int AddPoint(int p) { return point = SaturatingAdd(point, p); }
    int SetPoint(int p) { return point = p; }
    int GetPoint() const { return point; }
    int GetLast() const { return last; }
    int GetBest() const { return best; }
    // Writes the points under "SCORE" and, when they beat the best read at creation, under
    // "SCORE_BEST" too. No flush; last and best in memory stay as read. Returns whether it beat it.
    bool Save();

    int point = 0;
    int last = 0;
    int best = 0;
    bool lastIsBest = false;
};

}  // namespace hop
