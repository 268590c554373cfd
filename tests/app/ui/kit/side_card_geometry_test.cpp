// The folder outline and the dashed outline as geometry tables, and what a folder card paints.
#include "ui/kit/dashed_outline.h"
#include "ui/kit/folder_shape.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/tir_theme.h"

#include "support/render.h"

#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Every case fits min(0.8 w, max(240 s, 0.45 w)) for width w and tab scale s. For 600 at scale 1
// that is max(240, 270) = 270; for 500 at scale 2 the 480 is cut to 400; for 2000 at scale 3 the
// 45 % wins with 900 over 720.
TEST(TirFolderBorder, tabEndsAtFortyFivePercentTwoFortyOrEightyPercent)
{
    struct Case {
        qreal width;
        qreal tabScale;
        qreal tabEnd;
    };
    const Case cases[] = {
        {200, 1, 160}, // narrower than 300: 80 %
        {299, 1, 239.2},
        {300, 1, 240},
        {400, 1, 240},
        {533, 1, 240},
        {600, 1, 270}, // wider than 533.3:
                       // 45 %
        {1000, 1, 450},
        {600, 2, 480},
        {1000, 2, 480},
        {1067, 2, 480.15},
        {2000, 3, 900},
        {500, 2, 400},
    };
    for (const Case &c : cases) {
        // The rectangle starts at 10, so the result must be a position in its coordinates and not
        // just a length.
        EXPECT_NEAR(TirFolderBorder::tabEnd(QRectF(10, 0, c.width, 300), c.tabScale), 10 + c.tabEnd, 1e-9)
            << c.width << " × " << c.tabScale;
    }
}

TEST(TirFolderBorder, outlineRunsThroughTheTabAndTheBodyCorners)
{
    const TirFolderBorder border{.side = TirBorderSide{Qt::white, 1}, .cornerRadius = 16, .tabScale = 1};
    const QRectF rect(10, 20, 1000, 400);
    const QPainterPath path = border.outerPath(rect);
    // The tab ends at 45 % of 1000, counted from the left edge at 10.
    const qreal x = 10 + 450;
    // The points the outline must pass through, in order.
    const QList<QPointF> corners = {{10, 36},   {26, 20},    {x - 52.8, 20}, {x + 52.8, 64}, {1010 - 16, 64},
                                    {1010, 80}, {1010, 404}, {994, 420},     {26, 420},      {10, 404}};
    // Walks the path once and moves to the next point just when the current one is met. Other
    // elements, such as control points of curves, are passed over, while a missing or misplaced
    // point stops the count and its index is reported.
    qsizetype next = 0;
    for (int i = 0; i < path.elementCount() && next < corners.size(); ++i) {
        const QPointF p = path.elementAt(i);
        if (QLineF(p, corners[next]).length() < 1e-6)
            ++next;
    }
    EXPECT_EQ(next, corners.size()) << "missed point #" << next;
    // At y = 30 the shape is the tab alone, since the body starts at 64, that is 44 below the top.
    // The slope between the two spans 52.8 on either side of x, so 60 away is clear of it.
    EXPECT_TRUE(path.contains(QPointF(x - 60, 30))) << "inside the tab";
    EXPECT_FALSE(path.contains(QPointF(x + 60, 30))) << "above the body, right of the tab";
    EXPECT_TRUE(path.contains(QPointF(x + 60, 70)));
    EXPECT_NEAR(path.boundingRect().left(), 10, 1e-6);
    EXPECT_NEAR(path.boundingRect().bottom(), 420, 1e-6);
}

TEST(TirFolderBorder, radiusIsAtMostAQuarterOfTheShorterSide)
{
    const TirFolderBorder border{.cornerRadius = 32};
    // A quarter of the shorter side, 30 / 4 = 7.5, is less than the 32 asked for. For 400 × 300
    // the quarter would be 75, so the 32 stands.
    EXPECT_EQ(border.radiusFor(QRectF(0, 0, 40, 30)), 7.5);
    EXPECT_EQ(border.radiusFor(QRectF(0, 0, 400, 300)), 32);
    const QPainterPath small = border.outerPath(QRectF(0, 0, 40, 30));
    // The path starts on the left edge one radius below the top, so its first y shows the reduced
    // radius.
    EXPECT_NEAR(small.elementAt(0).y, 7.5, 1e-9);
}

TEST(TirFolderBorder, equalityHashScaleAndInnerPath)
{
    const TirFolderBorder a{.side = TirBorderSide{Qt::white, 2}, .cornerRadius = 16, .tabScale = 1.5};
    TirFolderBorder b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.tabScale = 1;
    EXPECT_NE(a, b);
    // The same radius and tab scale without a side is a different border.
    EXPECT_NE(a, (TirFolderBorder{.cornerRadius = 16, .tabScale = 1.5}));
    const TirFolderBorder scaled = a.scaled(3);
    // Scaling multiplies the width of the side, 2 × 3 = 6, and leaves the corner radius and the
    // tab scale alone.
    EXPECT_EQ(scaled.dimension(), 6);
    EXPECT_EQ(scaled.cornerRadius, 16);
    EXPECT_EQ(scaled.tabScale, 1.5);
    // The inner path lies one side width inside on all four edges: 600 - 2 × 2 = 596.
    EXPECT_EQ(a.innerPath(QRectF(0, 0, 600, 300)).boundingRect(), QRectF(2, 2, 596, 296));
}

TEST(TirFolderBorder, noSideDrawsNothingWhileTheCardStillFillsTheFolder)
{
    // A side of width 0 must paint nothing at all, not a hairline, which is what a QPen of width 0
    // would draw.
    for (const qreal width : {0.0, 1.0}) {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const TirFolderBorder border{.side = TirBorderSide{Qt::white, width}, .cornerRadius = 16};
        border.paint(painter, QRectF(0, 0, 300, 200));
        painter.end();
        // On the left edge halfway down.
        EXPECT_EQ(qAlpha(image.pixel(0, 100)) > 0, width > 0) << width;
    }
    // A border with no side set is drawn the same way as one of width 0.
    TirFolderBorder none{.cornerRadius = 16};
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    none.paint(painter, QRectF(0, 0, 10, 10));
    painter.end();
    EXPECT_EQ(image.pixel(0, 5), 0u);

    StudySideCard card(new QLabel(u"Materiais"_s), {.folder = true});
    setTirTheme(&card, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    const QImage shown = test::renderWidget(card, {700, 300});
    // For 700 px the tab ends at max(240, 315) = 315, so the samples lie at 235 and 395. Row 10
    // runs through the tab, row 150 through the body.
    const qreal tab = TirFolderBorder::tabEnd(QRectF(0, 0, 700, 300), 1);
    EXPECT_GT(qAlpha(shown.pixel(int(tab) - 80, 10)), 200) << "the tab is filled";
    EXPECT_EQ(qAlpha(shown.pixel(int(tab) + 80, 10)), 0) << "right of the tab is open";
    EXPECT_GT(qAlpha(shown.pixel(int(tab) + 80, 150)), 200);
}

TEST(StudySideCard, folderTabWidensWithTextScaleClampedToOneToThree)
{
    struct Case {
        qreal textScale;
        qreal tabScale;
    };
    // The text scale is held to 1 to 3: 0.8 is raised to 1 and 4 is cut to 3.
    for (const Case c : {Case{0.8, 1}, Case{1.5, 1.5}, Case{2, 2}, Case{4, 3}}) {
        StudySideCard card(nullptr, {.folder = true, .textScale = c.textScale});
        EXPECT_EQ(card.folderBorder().tabScale, c.tabScale);
        EXPECT_EQ(card.folderBorder().cornerRadius, 16);
    }
    // The glass variant has twice the corner radius and no side, and gets a child widget for the
    // glass.
    StudySideCard glass(nullptr, {.glass = true, .folder = true});
    EXPECT_EQ(glass.folderBorder().cornerRadius, 32);
    EXPECT_FALSE(glass.folderBorder().side.has_value());
    EXPECT_NE(glass.findChild<QWidget *>(u"side-card-glass"_s), nullptr);
    // A folder differs in the top padding alone, 16 instead of 24.
    EXPECT_EQ(StudySideCard::padding(true), QMargins(24, 16, 24, 24));
    EXPECT_EQ(StudySideCard::padding(false), QMargins(24, 24, 24, 24));
}

TEST(DashedOutline, dashesOfFiveEveryTenFromTheStartOfTheContour)
{
    using Spans = QList<DashSpan>;
    struct Case {
        qreal length;
        Spans dashes;
    };
    const Case cases[] = {
        {0, {}},
        {3, {{0, 3}}},
        {25, {{0, 5}, {10, 15}, {20, 25}}},
        {23, {{0, 5}, {10, 15}, {20, 23}}},
        {30, {{0, 5}, {10, 15}, {20, 25}}},
        {30.5, {{0, 5}, {10, 15}, {20, 25}, {30, 30.5}}},
    };
    // A last dash that does not fit is cut at the end of the contour: 23 ends with 20 to 23. At
    // exactly 30 no empty dash is added, while 30.5 adds one of half a unit.
    for (const Case &c : cases)
        EXPECT_EQ(DashedOutline::dashes(c.length), c.dashes) << c.length;
}

TEST(DashedOutline, outlineIsTheAreaShrunkAndRounded)
{
    const QSizeF size(100, 60);
    const QPainterPath outline = DashedOutline::outline(size);
    EXPECT_NEAR(outline.boundingRect().left(), 0.6, 1e-9);
    EXPECT_NEAR(outline.boundingRect().right(), 99.4, 1e-9);
    // The outline is 98.8 × 58.8, 0.6 in from each edge. Its four straight sides lose two radii of
    // 14 each, and the four corners together make one full circle, about 291.2 in all.
    const qreal perimeter = 2 * (98.8 + 58.8) - 8 * 14 + 2 * M_PI * 14;
    EXPECT_NEAR(outline.length(), perimeter, 0.5);
    const QPainterPath dashes = DashedOutline::dashPath(size);
    int starts = 0;
    for (int i = 0; i < dashes.elementCount(); ++i)
        starts += dashes.elementAt(i).isMoveTo() ? 1 : 0;
    // Each dash starts with its own move, so the moves count the dashes: 291.2 / 10 rounded up is
    // 30.
    EXPECT_EQ(starts, int(std::ceil(outline.length() / 10)));
    // Taking 0.6 off each side of a 1 × 1 area leaves nothing, which must give an empty path.
    EXPECT_TRUE(DashedOutline::dashPath(QSizeF(1, 1)).isEmpty());
}

// Every point of the dashes lies where the outline's own measure along the whole contour puts it,
// on the straight sides and around the corners, also when the corners meet (a low outline).
TEST(DashedOutline, dashPointsLieAtTheirLengthAlongTheOutline)
{
    // The 300 × 20 outline is 18.8 high, less than two radii of 14, so this is the size where the
    // corners meet.
    for (const QSizeF size : {QSizeF(100, 60), QSizeF(376, 150), QSizeF(300, 20), QSizeF(1200, 900)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "×" + std::to_string(size.height()));
        const QPainterPath outline = DashedOutline::outline(size);
        QPainterPath expected;
        // The expected path is built from Qt's own length measure of the whole contour, point by
        // point, independently of how dashPath() gets there.
        for (const DashSpan &dash : DashedOutline::dashes(outline.length())) {
            expected.moveTo(outline.pointAtPercent(outline.percentAtLength(dash.from)));
            // Steps of at most 0.5, so a full dash of 5 has 10 lines after its move; a very short
            // last dash still gets one.
            const int steps = std::max(1, int(std::ceil((dash.to - dash.from) / 0.5)));
            for (int i = 1; i <= steps; ++i)
                expected.lineTo(outline.pointAtPercent(
                    outline.percentAtLength(dash.from + (dash.to - dash.from) * i / steps)));
        }
        const QPainterPath dashes = DashedOutline::dashPath(size);
        // Asserted, because the loop below reads both paths by the same index.
        ASSERT_EQ(dashes.elementCount(), expected.elementCount());
        for (int i = 0; i < dashes.elementCount(); ++i) {
            const QPainterPath::Element got = dashes.elementAt(i);
            const QPainterPath::Element want = expected.elementAt(i);
            EXPECT_EQ(got.type, want.type) << i;
            EXPECT_NEAR(got.x, want.x, 1e-6) << i;
            EXPECT_NEAR(got.y, want.y, 1e-6) << i;
        }
    }
}

// The dashes follow the widget through resizes, also ones never painted in between: each paint
// shows the outline of the size it paints at.
TEST(DashedOutline, paintsTheDashesOfItsSizeAfterEveryResize)
{
    const auto expected = [](const QSize &size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Flat caps keep each dash at its exact length; other caps would reach into the gaps.
        p.setPen(QPen(Qt::white, DashedOutline::kStroke, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(DashedOutline::dashPath(QSizeF(size)));
        return image;
    };
    const auto painted = [](DashedOutline &outline) {
        QImage image(outline.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        outline.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    DashedOutline outline(nullptr);
    outline.setColor(Qt::white);
    outline.resize(120, 80);
    EXPECT_EQ(painted(outline), expected(QSize(120, 80)));
    // This size is replaced before it is painted, so dashes kept from the last paint fit neither
    // this size nor the next.
    outline.resize(60, 200);
    outline.resize(300, 90);
    EXPECT_EQ(painted(outline), expected(QSize(300, 90)));
    // Back to a size painted earlier, which must give the same picture as the first time.
    outline.resize(120, 80);
    EXPECT_EQ(painted(outline), expected(QSize(120, 80)));
    // Taller only.
    outline.resize(120, 160);
    // The width is unchanged here, so a check on the width alone would miss that the dashes have
    // to be made anew.
    EXPECT_EQ(painted(outline), expected(QSize(120, 160)));
}

} // namespace
} // namespace tirven
