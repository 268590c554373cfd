/*
 * Checks the geometry of a caption the program lays out itself: the metrics a DPI gives, the
 * rectangles built from them, and the hit code a point gets. A CaptionLayout takes the window
 * size, the DPI, a maximised flag and a pin-style flag, and is then asked for rectangles or hit
 * codes, so no window is opened. The parameterised test ties metrics and rectangles together at 96
 * and 144 DPI, while the plain tests cover rounding, zone borders, the two flags and windows too
 * narrow for their title.
 */
#include "host/caption_geometry.h"

#include <gtest/gtest.h>

using namespace tirven;

// Expected sizes in device pixels at one DPI. The 144 row is the 96 row times 1.5 with halves
// rounded up: a corner of 11 gives 16.5 and so 17.
struct DpiCase {
    int dpi;
    int caption, button, topBand, corner, inset, wordmark;
};

class CaptionMetrics : public ::testing::TestWithParam<DpiCase> { };

TEST_P(CaptionMetrics, scaleWithTheDpi)
{
    const DpiCase c = GetParam();
    const FrameMetrics m = FrameMetrics::forDpi(c.dpi);
    EXPECT_EQ(m.captionHeight, c.caption);
    EXPECT_EQ(m.buttonWidth, c.button);
    EXPECT_EQ(m.topResizeBand, c.topBand);
    EXPECT_EQ(m.cornerWidth, c.corner);
    EXPECT_EQ(m.titleInset, c.inset);
    EXPECT_EQ(m.wordmarkHeight, c.wordmark);

    // Buttons from the right edge: close, maximise, minimise; each exactly one button wide.
    const int width = 1280 * c.dpi / 96;
    const CaptionLayout layout(QSize(width, 720 * c.dpi / 96), c.dpi, false, false);
    EXPECT_EQ(layout.buttonRect(HitCode::Close), QRect(width - c.button, 0, c.button, c.caption));
    EXPECT_EQ(layout.buttonRect(HitCode::MaxButton), QRect(width - 2 * c.button, 0, c.button, c.caption));
    EXPECT_EQ(layout.buttonRect(HitCode::MinButton), QRect(width - 3 * c.button, 0, c.button, c.caption));
    EXPECT_EQ(layout.titleArea(), QRect(c.inset, 0, width - 3 * c.button - c.inset, c.caption));
    EXPECT_EQ(layout.contentArea().top(), c.caption);
    // The wordmark is drawn at its height, vertically centred in the band.
    const QRect mark = layout.wordmarkRect(QSize(400, 76));
    EXPECT_EQ(mark.height(), c.wordmark);
    // Integer division drops the half pixel: (40 - 19) / 2 puts the mark at 10, and (60 - 29) / 2
    // at 15.
    EXPECT_EQ(mark.top(), (c.caption - c.wordmark) / 2);
    EXPECT_EQ(mark.left(), c.inset);
}

INSTANTIATE_TEST_SUITE_P(Dpi, CaptionMetrics,
                         ::testing::Values(DpiCase{96, 40, 46, 5, 11, 14, 19},
                                           DpiCase{144, 60, 69, 8, 17, 21, 29}));

TEST(CaptionLayout, scalingRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(scaledForDpi(5, 144), 8); // 7.5
    EXPECT_EQ(scaledForDpi(19, 144), 29); // 28.5
    EXPECT_EQ(scaledForDpi(46, 120), 58); // 57.5
    EXPECT_EQ(scaledForDpi(40, 96), 40);
}

TEST(CaptionLayout, hitTestAt144Dpi)
{
    const CaptionLayout layout(QSize(1920, 1080), 144, false, false);
    struct Case {
        QPoint point;
        HitCode hit;
    };
    // Corners are 17 wide here, the top band 8 high and a button 69 wide, so many points sit right
    // at a border: Close starts at x 1851, and 1850 already belongs to MaxButton. At (1919, 30)
    // the button wins over the right resize edge.
    const Case cases[] = {
        {{0, 0}, HitCode::TopLeft},
        {{16, 7}, HitCode::TopLeft},
        {{17, 7}, HitCode::Top},
        {{1903, 2}, HitCode::TopRight},
        {{500, 8}, HitCode::Caption},
        {{1919, 30}, HitCode::Close},
        {{1920 - 69, 59}, HitCode::Close},
        {{1920 - 70, 30}, HitCode::MaxButton},
        {{1920 - 139, 30}, HitCode::MinButton},
        {{1920 - 208, 30}, HitCode::Caption},
        {{500, 60}, HitCode::Client},
        {{0, 500}, HitCode::Left},
        {{1919, 500}, HitCode::Right},
        {{500, 1079}, HitCode::Bottom},
        {{0, 1079}, HitCode::BottomLeft},
        {{1919, 1079}, HitCode::BottomRight},
        {{1920, 10}, HitCode::Nowhere},
    };
    for (const Case &c : cases)
        EXPECT_EQ(layout.hitTest(c.point), c.hit) << c.point.x() << "," << c.point.y();
}

TEST(CaptionLayout, maximisedWindowHasNoResizeZones)
{
    const CaptionLayout layout(QSize(1280, 720), 96, true, false);
    EXPECT_EQ(layout.hitTest({0, 0}), HitCode::Caption);
    EXPECT_EQ(layout.hitTest({640, 2}), HitCode::Caption);
    EXPECT_EQ(layout.hitTest({0, 700}), HitCode::Client);
    EXPECT_EQ(layout.contentArea(), QRect(0, 40, 1280, 680));
}

TEST(CaptionLayout, pinStyleShowsPinInsteadOfMaximise)
{
    const CaptionLayout layout(QSize(800, 600), 96, false, true);
    EXPECT_EQ(layout.buttons(), (QList<HitCode>{HitCode::Pin, HitCode::MinButton, HitCode::Close}));
    EXPECT_TRUE(layout.buttonRect(HitCode::MaxButton).isEmpty());
    EXPECT_EQ(layout.hitTest({800 - 3 * 46 + 1, 20}), HitCode::Pin);
    // The number itself is pinned, so renumbering the enum fails here even if the names still
    // match.
    EXPECT_EQ(int(layout.hitTest({800 - 3 * 46 + 1, 20})), 21);
}

TEST(CaptionLayout, wordmarkNarrowsToTheTitleArea)
{
    // 200 px wide window: title area 200 - 138 - 14 = 48 px.
    const CaptionLayout layout(QSize(200, 300), 96, false, false);
    const QRect mark = layout.wordmarkRect(QSize(400, 76)); // 100 px wide at 19 high
    EXPECT_EQ(mark.width(), 48);
    // The height shrinks with the width to keep the proportions: 19 * 48 / 100 is 9.
    EXPECT_EQ(mark.height(), 19 * 48 / 100);
    const CaptionLayout tiny(QSize(100, 300), 96, false, false);
    // The title area would be 100 - 138 - 14 = -52, and the mark's width stops at zero instead of
    // going negative.
    EXPECT_EQ(tiny.wordmarkRect(QSize(400, 76)).width(), 0);
}
