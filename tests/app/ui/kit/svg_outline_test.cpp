#include "ui/kit/svg_outline.h"

#include "base/errors.h"

#include <QPainterPath>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

struct Element {
    QPainterPath::ElementType type;
    double x, y;
};

std::vector<Element> elements(const QPainterPath &path)
{
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

void expectElements(const QString &outline, const std::vector<Element> &expected)
{
    SCOPED_TRACE(outline.toStdString());
    const auto actual = elements(svgOutline({outline}));
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].type, expected[i].type) << "element " << i;
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "element " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "element " << i;
    }
}

constexpr auto M = QPainterPath::MoveToElement;
constexpr auto L = QPainterPath::LineToElement;

TEST(SvgOutline, readsLinesMovesAndRepeatedCommands)
{
    expectElements(u"M12 7v5"_s, {{M, 12, 7}, {L, 12, 12}});
    // The relative move starts from the point the first move set (a move
    // right after a move replaces it).
    expectElements(u"M12 12m-9 0"_s, {{M, 3, 12}});
    expectElements(u"M12 12m-9 0l1 1"_s, {{M, 3, 12}, {L, 4, 13}});
    // Numbers after a command's own repeat it; pairs after a move are lines.
    expectElements(u"M1 1 2 2l1 0 0 1"_s, {{M, 1, 1}, {L, 2, 2}, {L, 3, 2}, {L, 3, 3}});
    expectElements(u"M0 0H4V4h-2v1"_s, {{M, 0, 0}, {L, 4, 0}, {L, 4, 4}, {L, 2, 4}, {L, 2, 5}});
    // "1.5.5" is 1.5 and .5; commas and blanks only separate; minus starts a number.
    expectElements(u"M1.5.5L2,-3"_s, {{M, 1.5, 0.5}, {L, 2, -3}});
    // Z returns to the sub-path start, so the relative line starts there.
    expectElements(u"M2 2h3v3zl1 0"_s, {{M, 2, 2}, {L, 5, 2}, {L, 5, 5}, {L, 2, 2}, {M, 2, 2}, {L, 3, 2}});
}

TEST(SvgOutline, everyStringStartsAtTheOrigin)
{
    const auto actual = elements(svgOutline({u"M5 5h1"_s, u"m1 1l1 0"_s}));
    ASSERT_EQ(actual.size(), 4u);
    EXPECT_EQ(actual[2].type, M);
    EXPECT_EQ(actual[2].x, 1);
    EXPECT_EQ(actual[2].y, 1);
    EXPECT_EQ(actual[3].x, 2);
}

TEST(SvgOutline, drawsCurvesAndArcsThroughTheirPoints)
{
    // Sweep 0 goes the negative way round: from the left point under the centre.
    const QPainterPath lower = svgOutline({u"M3 12a9 9 0 0 0 18 0"_s});
    EXPECT_NEAR(lower.pointAtPercent(0.5).x(), 12, 0.05);
    EXPECT_NEAR(lower.pointAtPercent(0.5).y(), 21, 0.05);
    EXPECT_NEAR(lower.currentPosition().x(), 21, 1e-9);
    const QPainterPath upper = svgOutline({u"M3 12a9 9 0 0 1 18 0"_s});
    EXPECT_NEAR(upper.pointAtPercent(0.5).y(), 3, 0.05);

    // The clock face: two large arcs make a full circle of radius 9 about (12, 12).
    const QPainterPath circle = svgOutline({u"M12 12m-9 0a9 9 0 1 0 18 0a9 9 0 1 0 -18 0"_s});
    const QRectF box = circle.boundingRect();
    EXPECT_NEAR(box.left(), 3, 0.01);
    EXPECT_NEAR(box.top(), 3, 0.01);
    EXPECT_NEAR(box.right(), 21, 0.01);
    EXPECT_NEAR(box.bottom(), 21, 0.01);
    for (const qreal at : {0.1, 0.3, 0.6, 0.9}) {
        const QPointF p = circle.pointAtPercent(at);
        EXPECT_NEAR(std::hypot(p.x() - 12, p.y() - 12), 9, 0.01) << at;
    }

    const QPainterPath curve = svgOutline({u"M0 0c0 4 4 4 4 0"_s});
    EXPECT_EQ(curve.currentPosition(), QPointF(4, 0));
    EXPECT_NEAR(curve.pointAtPercent(0.5).y(), 3, 0.01);
}

TEST(SvgOutline, arcsWithoutACentreAreStraightLines)
{
    // Written without exponents, as the notation has none: 1e-163, 1e-200 and 1e200.
    const QString tiny = u"."_s + QString(162, u'0') + u"1"_s;
    const QString tinier = u"."_s + QString(199, u'0') + u"1"_s;
    const QString huge = u"1"_s + QString(200, u'0');
    const QString radii[][2] = {
        {u"0"_s, u"5"_s}, {tiny, tiny}, {tiny, u"5"_s}, {u"5"_s, tinier}, {huge, huge}, {huge, u"5"_s},
    };
    for (const auto &[rx, ry] : radii) {
        expectElements(u"M1 2A"_s + rx + u" "_s + ry + u" 0 0 1 5 3"_s, {{M, 1, 2}, {L, 5, 3}});
        expectElements(u"M1 2a"_s + rx + u" "_s + ry + u" 30 1 0 4 1"_s, {{M, 1, 2}, {L, 5, 3}});
    }
}

TEST(SvgOutline, refusesWhatItCannotRead)
{
    const struct {
        QString outline;
        QString message;
    } cases[] = {
        {u"M1 1Q2 2 3 3"_s, u"SVG command not supported: Q"_s},
        {u"M1 1s2 2 3 3"_s, u"SVG command not supported: s"_s},
        {u"M1 1 2 2X"_s, u"SVG command not supported: X"_s},
        // Broken data must not hang or read past the end.
        {u"M1"_s, u"SVG outline is missing a number: M1"_s},
        {u"5 5"_s, u"SVG outline starts without a command: 5 5"_s},
        {u"M1 1Z 2"_s, u"SVG outline has a number after Z: M1 1Z 2"_s},
    };
    for (const auto &c : cases) {
        try {
            (void)svgOutline({u"M0 0"_s, c.outline});
            ADD_FAILURE() << "accepted " << c.outline.toStdString();
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

} // namespace
} // namespace tirven
