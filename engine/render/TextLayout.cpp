/*
 * Splits a text into lines by measuring: '\n' ends a paragraph, and each paragraph is cut greedily
 * at spaces into byte ranges of the caller's text, so no characters are copied.
 */
#include "engine/render/TextLayout.h"

namespace engine {

void BreakLines(std::string_view text, float boxWidth, TextMeasure& measure, std::vector<TextLine>& lines) {
    lines.clear();
    const float maxWidth = WrapWidth(boxWidth);
    auto width = [&](size_t from, size_t to) { return measure.Width(std::string_view(text.data() + from, to - from)); };
    size_t start = 0;
    // Equality lets the pass after a final '\n' run: "a\n" gives [0, 1) and the empty [2, 2), and
    // an empty text gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        size_t lineStart = start;
        while (true) {
            const float whole = width(lineStart, end);
            if (whole <= maxWidth) {
                lines.push_back({lineStart, end, whole});
                break;
            }
            // The last space that keeps the line inside the box.
            size_t cut = std::string_view::npos;
            for (size_t s = text.find(' ', lineStart); s != std::string_view::npos && s < end; s = text.find(' ', s + 1)) {
                if (width(lineStart, s) > maxWidth) break;
                cut = s;
            }
            if (cut == std::string_view::npos || cut == lineStart) {
                lines.push_back({lineStart, end, whole});
                break;
            }
            lines.push_back({lineStart, cut, width(lineStart, cut)});
            // The space at the cut belongs to neither line: "aa bb" cut at 2 gives [0, 2) and [3,
            // 5).
            lineStart = cut + 1;
        }
        if (end == text.size()) break;
        start = end + 1;
    }
}

}  // namespace engine
