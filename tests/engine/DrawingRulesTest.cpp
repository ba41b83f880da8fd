// The drawing rules every backend shares: text layout, panels and pills, the backdrop, the play area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Backdrop.h"
#include "engine/render/NineSlice.h"
#include "engine/render/PlayArea.h"
#include "engine/render/TextLayout.h"

using namespace engine;

namespace {

// Every byte 10 pixels wide.
struct FixedMeasure final : TextMeasure {
    // Counts bytes, not letters, which makes every expected width a whole number that can be
    // compared exactly.
    float Width(std::string_view line) override { return 10.0f * static_cast<float>(line.size()); }
};

// Breaks the text, then cuts each line out by its byte range, whose end is not included. On the
// way it checks that the stored width is that of the range alone, so a space dropped at a break
// adds nothing.
std::vector<std::string> Lines(std::string_view text, float boxWidth) {
    FixedMeasure measure;
    std::vector<TextLine> lines;
    BreakLines(text, boxWidth, measure, lines);
    std::vector<std::string> out;
    for (const TextLine& l : lines) {
        EXPECT_EQ(l.width, 10.0f * static_cast<float>(l.to - l.from));
        out.emplace_back(text.substr(l.from, l.to - l.from));
    }
    return out;
}

TEST(TextLayoutTest, LinesBreakAtTheLastSpaceThatFitsAndKeepALittleOverflow) {
    using V = std::vector<std::string>;
    // The limit is 1.1 x box + 0.5. In a box of 80 that is 88.5: "one two" takes 70, while "three
    // four" would take 100 and is split. Text with no characters still gives one empty line, as
    // does the gap between two line ends.
    struct Case {
        const char* text;
        float box;
        V lines;
    } cases[] = {
        {"", 100, {""}},
        {"one two", 100, {"one two"}},
        // 1.1 x 60 + 0.5 = 66.5: seven bytes (70) wrap, six (60) do not.
        {"ab cdef", 60, {"ab", "cdef"}},
        {"abc de", 60, {"abc de"}},
        // A line a tenth too wide stays whole.
        {"abcdefg", 65, {"abcdefg"}},
        {"one two three four", 80, {"one two", "three", "four"}},
        // A word wider than the box has nowhere to break.
        {"unbreakable", 40, {"unbreakable"}},
        {"top\nbottom line", 200, {"top", "bottom line"}},
        {"a\n\nb", 200, {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.box), c.lines) << '"' << c.text << "\" in " << c.box;
}

// The arguments are the font size, the line's width at that size and the box's width. Text that
// already fits keeps its size.
TEST(TextLayoutTest, ShrinkToFitMakesTheLineFitItsBox) {
    EXPECT_EQ(FitPixels(40, 90, 100), 40);
    // A line of no width keeps its size too, so the ratio of box to line must not be taken
    // blindly.
    EXPECT_EQ(FitPixels(40, 0, 100), 40);
    const float px = FitPixels(40, 200, 100);
    EXPECT_LT(px, 20.0f);  // half the size and a little margin
    EXPECT_GT(px, 19.0f);
}

// The block is 30 high in a box of 50, so 20 is spare: none, half or all of it goes above. Across,
// a line of 40 in 100 leaves 60 to share out the same way, giving 10, 10 + 30 = 40 and 10 + 60 =
// 70.
TEST(TextLayoutTest, AlignmentPlacesTheBlockAndEachLine) {
    const Rect box{10, 20, 100, 50};
    EXPECT_EQ(TextTop(box, TextAlignment::UpperLeft, 30), 20);
    EXPECT_EQ(TextTop(box, TextAlignment::MiddleCenter, 30), 30);
    EXPECT_EQ(TextTop(box, TextAlignment::LowerRight, 30), 40);
    EXPECT_EQ(LineLeft(box, TextAlignment::UpperLeft, 40), 10);
    EXPECT_EQ(LineLeft(box, TextAlignment::MiddleCenter, 40), 40);
    EXPECT_EQ(LineLeft(box, TextAlignment::LowerRight, 40), 70);
}

TEST(TextLayoutTest, LightTextGetsADropShadowAndDarkTextNone) {
    const TextShadow white = ShadowFor(Color::White(), 100);
    EXPECT_TRUE(white.on);
    EXPECT_FLOAT_EQ(white.drop, 6);
    EXPECT_NEAR(white.opacity, 1.0f / 3, 1e-3);
    // The drop is 6 hundredths of the font size, which at 10 pixels would be 0.6 and is raised to
    // 1. Strong yellow still counts as light.
    EXPECT_FLOAT_EQ(ShadowFor(Color{1, 1, 0.4f}, 10).drop, 1);  // at least a pixel
    EXPECT_FALSE(ShadowFor(Color{0.2f, 0.3f, 0.8f}, 100).on);
    // Middle grey is not light enough for a shadow.
    EXPECT_FALSE(ShadowFor(Color{0.5f, 0.5f, 0.5f}, 100).on);
}

TEST(NineSliceTest, PanelCornersKeepTheirSizeUpToHalfTheShorterSide) {
    // Edges land on whole pixels, each rounded by itself: the right one is 210.4 to 210, the
    // bottom one 80.6 to 81.
    const NineSlice s = NineSliceFor({10.4f, 20.6f, 200, 60}, PictureLayout::Panel, 16);
    EXPECT_EQ(s.x0, 10);
    EXPECT_EQ(s.y0, 21);
    EXPECT_EQ(s.corner, 16);
    // The inner cuts lie one corner in from each side: 10 + 16 = 26 and 210 - 16 = 194. The extra
    // brackets keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<float>(s.dx, s.dx + 4)), (std::vector<float>{10, 26, 194, 210}));
    EXPECT_EQ((std::vector<float>(s.dy, s.dy + 4)), (std::vector<float>{21, 37, 65, 81}));
    // Only 20 high, so the corners shrink from 16 to 10 and meet in the middle.
    EXPECT_EQ(NineSliceFor({0, 0, 200, 20}, PictureLayout::Panel, 16).corner, 10);
    // A width of 0.4 rounds to no pixels, which leaves nothing to draw.
    EXPECT_TRUE(NineSliceFor({0, 0, 0.4f, 20}, PictureLayout::Panel, 16).empty());
}

TEST(NineSliceTest, PillEndsAreAsTallAsTheRectangleAndItHasNoTopOrBottomRow) {
    // The corner size passed is 0: a pill takes it from its height, 80 / 2 = 40.
    NineSlice s = NineSliceFor({0, 0, 300, 80}, PictureLayout::Pill, 0);
    EXPECT_EQ(s.corner, 40);
    // The source is cut by its own insets, not by the corner on screen: 16 from the left and 64 -
    // 16 = 48, so the ends are scaled from 16 pixels to 40.
    s.CutFrom(64, 32, PictureInsets{16, 16, 0, 0});
    EXPECT_EQ((std::vector<float>(s.sx, s.sx + 4)), (std::vector<float>{0, 16, 48, 64}));
    int pieces = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (s.Has(r, c)) {
                ++pieces;
                // Just the middle row has pieces: the left end, the stretch between and the right
                // end.
                EXPECT_EQ(r, 1);
            }
    EXPECT_EQ(pieces, 3);
}

class GradientPainter final : public PicturePainter {
public:
    PictureLook LookOf(std::string_view) const override { return {}; }
    bool Paint(std::string_view, int, int, PictureImage&) const override { return true; }
    void PieceSourceSize(std::string_view, int, int&, int&) const override {}
    PictureInsets PieceInsets(std::string_view, int, int) const override { return {}; }
    bool IsBackdrop(std::string_view name) const override { return name == "sky"; }
    // White at the top to red at the bottom, half opaque.
    void BackdropTint(std::string_view, float v, float rgba[4]) const override {
        // The height v runs from 0 at the top to 1 at the bottom; green and blue fade out while
        // red and alpha stay.
        rgba[0] = 1, rgba[1] = 1 - v, rgba[2] = 1 - v, rgba[3] = 0.5f;
    }
};

TEST(BackdropTest, OnlyAnUprightUnclippedQuadOfABackdropIsOne) {
    GradientPainter painter;
    DrawItem sky;
    sky.kind = DrawKind::Quad;
    sky.picture.name = "sky";
    EXPECT_TRUE(IsBackdropItem(sky, painter));
    DrawItem other = sky;
    other.picture.name = "hill";
    // Each copy differs from the accepted item in a single field, so each refusal has one cause.
    DrawItem turned = sky, clipped = sky, flipped = sky, image = sky;
    turned.angle = 5;
    clipped.clipped = true;
    flipped.flipY = true;
    image.kind = DrawKind::Image;
    for (const DrawItem& d : {other, turned, clipped, flipped, image}) EXPECT_FALSE(IsBackdropItem(d, painter));
}

TEST(BackdropTest, ItsColourIsLaidOverTheBackgroundByItsAlphaAndTint) {
    GradientPainter painter;
    DrawItem sky;
    sky.kind = DrawKind::Quad;
    sky.picture.name = "sky";
    const Color black{0, 0, 0, 1};
    // White at half alpha over black gives 0.5 in each channel. At the bottom just red is left,
    // and the result is opaque both times.
    EXPECT_EQ(BackdropColour(sky, painter, black, 0), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(BackdropColour(sky, painter, black, 1), (Color{0.5f, 0, 0, 1}));
    // The item's alpha multiplies the painter's: 0 x 0.5 = 0.
    sky.color = Color{1, 1, 1, 0};  // faded out: the background alone
    EXPECT_EQ(BackdropColour(sky, painter, Color{0.2f, 0.4f, 0.6f, 1}, 0.5f), (Color{0.2f, 0.4f, 0.6f, 1}));
}

}  // namespace

namespace {

// A portrait game on any screen: whole up to 3:4, a centred 9:16 column on anything wider.
TEST(PlayAreaTest, WideScreensShowAPortraitColumnInTheirMiddle) {
    struct Case {
        int w, h;
        engine::PlayArea area;
    };
    // At 750 x 1000 the screen is exactly 3:4 and stays whole. One pixel wider, the column is 1000
    // x 9 / 16 = 562.5, rounded to 563, and starts at (751 - 563) / 2 = 94. At 1280 x 720 the
    // offset of 437.5 is cut to 437. A screen of no size still gives an area of 1 x 1, never an
    // empty one.
    for (const Case& c : {Case{540, 960, {0, 0, 540, 960}}, Case{750, 1000, {0, 0, 750, 1000}}, Case{751, 1000, {94, 0, 563, 1000}},
                          Case{1080, 1080, {236, 0, 608, 1080}}, Case{1280, 720, {437, 0, 405, 720}},
                          Case{1920, 1080, {656, 0, 608, 1080}}, Case{0, 0, {0, 0, 1, 1}}}) {
        const engine::PlayArea a = engine::PlayAreaFor(c.w, c.h);
        EXPECT_EQ(a.x, c.area.x) << c.w << "x" << c.h;
        EXPECT_EQ(a.y, c.area.y) << c.w << "x" << c.h;
        EXPECT_EQ(a.width, c.area.width) << c.w << "x" << c.h;
        EXPECT_EQ(a.height, c.area.height) << c.w << "x" << c.h;
    }
}

}  // namespace
