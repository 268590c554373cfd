// The session look as values: progress, wash stops, decorations, the finished tint, the density
// rule and the view names.
#include "ui/pages/sessions/session_style.h"
#include "ui/pages/sessions/session_view.h"

#include "support/failures.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Compares what the session style functions return with literal numbers. Plain functions go
// through tables of cases; decorations are inspected stop by stop, with small tolerances wherever
// a colour's alpha is read back. Blending is checked against the two looks it starts from, so
// those tests build both looks first and then compare positions, borders and shadows. Two tests
// need more than values: one paints the rehearsal looks into an image in memory and counts its
// pixels, the other builds a small widget tree to see which density a control finds. No state is
// shared between tests.
TEST(SessionStyle, progressIsTheDoneFractionInHundredths)
{
    struct Case {
        qint64 remaining;
        qint64 planned;
        double progress;
    };
    // Progress is 1 − remaining / planned, rounded to hundredths: 2 of 3 left gives 0.333, so
    // 0.33. A planned time of zero or less gives 0 even with nothing remaining, more left than
    // planned gives 0, and a negative remainder gives 1.
    const Case cases[] = {
        {0, 0, 0},    {100, 50, 0}, {0, 50, 1},   {25 * 60'000, 50 * 60'000, 0.5}, {50, -10, 0}, {-5, 50, 1},
        {2, 3, 0.33}, {1, 3, 0.67}, {7, 8, 0.13}, // 0.125 rounds away from zero
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(sessionProgress(c.remaining, c.planned), c.progress)
            << c.remaining << "/" << c.planned;
}

TEST(SessionStyle, washStopsMoveRightWithProgressAndClamp)
{
    using Stops = QList<double>;
    struct Case {
        bool active;
        double progress;
        Stops stops;
    };
    // The first stop runs from 0 to 0.7 and the last from 0.8 to 1 as progress goes from 0 to 1;
    // those between keep their share of that span. Active at 0.5: the ends are 0.35 and 0.9, the
    // middle 0.625. A waiting block's second stop sits at 0.32 of the span: 0.256 at progress 0,
    // 0.7 + 0.32 × 0.3 = 0.796 at 1.
    const Case cases[] = {
        {true, 0, {0, 0.4, 0.8}},
        {true, 0.5, {0.35, 0.625, 0.9}},
        {true, 1, {0.7, 0.85, 1.0}},
        {true, 1.7, {0.7, 0.85, 1.0}},
        {true, -0.3, {0, 0.4, 0.8}},
        {false, 0, {0, 0.256, 0.496, 0.68, 0.8}},
        {false, 1, {0.7, 0.796, 0.886, 0.955, 1.0}},
    };
    for (const Case &c : cases) {
        const Stops stops = sessionWashStops(c.active, c.progress);
        // Has to stop the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(stops.size(), c.stops.size());
        for (qsizetype i = 0; i < stops.size(); ++i)
            EXPECT_NEAR(stops[i], c.stops[i], 1e-9) << c.active << " " << c.progress << " #" << i;
    }
}

// Colours keep 8 bits of alpha: each alpha within one step of 1/255.
::testing::AssertionResult alphasAre(const SessionDecoration &d, const QList<double> &expected)
{
    // The count is compared before the loop, which indexes the gradient by the expected list's
    // positions.
    if (d.gradient.size() != expected.size())
        return ::testing::AssertionFailure() << d.gradient.size() << " stops";
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (std::abs(d.gradient[i].second.alphaF() - expected[i]) > 1.0 / 255)
            return ::testing::AssertionFailure()
                << "stop #" << i << " alpha " << d.gradient[i].second.alphaF();
    }
    return ::testing::AssertionSuccess();
}

TEST(SessionStyle, decorationOfEachKindOfBlock)
{
    const QColor color(0xFF73D2EA);
    const QColor hairline = QColor::fromRgbF(1, 1, 1, 0.08);

    // The empty braces leave the progress and the finished and burning flags at their defaults: a
    // block that merely waits, whose border is the hairline passed in.
    const SessionDecoration waiting = sessionDecoration(color, false, {}, hairline);
    EXPECT_TRUE(alphasAre(waiting, {0.34, 0.34 * 0.66, 0.34 * 0.3, 0.34 * 0.08, 0}));
    EXPECT_EQ(waiting.border, hairline);
    EXPECT_TRUE(waiting.shadows.isEmpty());
    EXPECT_EQ(waiting.radius, 12);

    const SessionDecoration active = sessionDecoration(color, true, {.progress = 0.5}, hairline);
    EXPECT_TRUE(alphasAre(active, {0.62, 0.3, 0.14}));
    // The wash moves with progress here too: half of the 0.7 that the first stop travels.
    EXPECT_DOUBLE_EQ(active.gradient.first().first, 0.35);
    // rgb() always reports an opaque colour, so this compares the hue alone and the next line
    // checks the alpha.
    EXPECT_EQ(active.border.rgb(), color.rgb());
    EXPECT_NEAR(active.border.alphaF(), 0.9, 0.005);
    ASSERT_EQ(active.shadows.size(), 2);
    EXPECT_EQ(active.shadows[0].blurRadius, 24);
    EXPECT_NEAR(active.shadows[0].color.alphaF(), 0.26, 0.005);
    EXPECT_EQ(active.shadows[1].dy, 12);
    EXPECT_EQ(active.shadows[1].color.rgb(), QColor(Qt::black).rgb());

    // A finished wash ignores progress: at 1 a waiting block's first stop would stand at 0.7,
    // while this one stays at 0 and fades over two stops only.
    const SessionDecoration finished =
        sessionDecoration(color, false, {.finished = true, .progress = 1}, hairline);
    ASSERT_EQ(finished.gradient.size(), 2);
    EXPECT_EQ(finished.gradient[0].first, 0.0);
    EXPECT_EQ(finished.gradient[1].first, 0.8);
    EXPECT_NEAR(finished.gradient[1].second.alphaF(), 0.28, 0.005);
    // The tint over the film is a little more opaque than the film alone.
    EXPECT_GT(finished.gradient[0].second.alphaF(), finished.gradient[1].second.alphaF());

    // The running block keeps its active look even when it has no time left.
    EXPECT_TRUE(alphasAre(sessionDecoration(color, true, {.finished = true}, hairline), {0.62, 0.3, 0.14}));

    const SessionDecoration burning =
        sessionDecoration(color, true, {.progress = 0.5, .burning = true}, hairline);
    // Burning keeps the active look's three stops and clears each of them, so the list of zeros
    // checks the count as well.
    EXPECT_TRUE(alphasAre(burning, {0, 0, 0}));
    EXPECT_EQ(burning.border.alpha(), 0);
    EXPECT_TRUE(burning.shadows.isEmpty());
}

TEST(SessionStyle, blendMovesFromOneLookToTheOtherAndFadedKeepsTheShape)
{
    const QColor color(0xFF9FC6FF);
    const QColor hairline = QColor::fromRgbF(1, 1, 1, 0.08);
    // At progress 0.3 the idle stops are 0.21, 0.418, 0.613, 0.7625 and 0.86, the running ones
    // 0.21, 0.535 and 0.86. They share both ends and differ between them, which makes the blend
    // merge two sets of positions.
    const SessionDecoration idle = sessionDecoration(color, false, {.progress = 0.3}, hairline);
    const SessionDecoration running = sessionDecoration(color, true, {.progress = 0.3}, hairline);

    // The ends are the looks themselves, the wash sampled wherever either look has a stop.
    const SessionDecoration start = SessionDecoration::blend(idle, running, 0);
    const SessionDecoration end = SessionDecoration::blend(idle, running, 1);
    // Finds a stop by position, since a blended gradient holds more stops than either look and
    // indexes no longer match. Gives nullopt where no stop stands within 1e-9.
    const auto alphaAt = [](const SessionDecoration &d, double at) -> std::optional<double> {
        for (const QGradientStop &stop : d.gradient) {
            if (std::abs(stop.first - at) < 1e-9)
                return stop.second.alphaF();
        }
        return std::nullopt;
    };
    for (const auto &[blended, look] : {std::pair{&start, &idle}, std::pair{&end, &running}}) {
        for (const QGradientStop &stop : look->gradient) {
            const std::optional<double> alpha = alphaAt(*blended, stop.first);
            ASSERT_TRUE(alpha) << "a stop at " << stop.first;
            EXPECT_NEAR(*alpha, stop.second.alphaF(), 1.0 / 255) << "at " << stop.first;
        }
    }
    // Where only the running look has a stop, the idle wash is read between its own two stops
    // (0.418 at 0.34 × 0.66, 0.613 at 0.34 × 0.3: 0.6 of the way).
    const std::optional<double> between = alphaAt(start, 0.535);
    ASSERT_TRUE(between);
    EXPECT_NEAR(*between, 0.34 * 0.66 + 0.6 * (0.34 * 0.3 - 0.34 * 0.66), 1.0 / 255);
    EXPECT_EQ(start.border, idle.border);
    // rgba() packs each channel into 8 bits, so finer rounding left by the interpolation does not
    // count as a difference.
    EXPECT_EQ(end.border.rgba(), running.border.rgba());
    // The idle look has no shadows, yet the blend at 0 already lists the running look's two, fully
    // clear, so they can fade in without the list changing length.
    ASSERT_EQ(start.shadows.size(), 2);
    EXPECT_EQ(start.shadows[0].color.alpha(), 0) << "the running glow is not there yet";
    EXPECT_EQ(end.shadows, running.shadows);
    // Halfway: the glow half there, the first stop's colour between the two.
    const SessionDecoration half = SessionDecoration::blend(idle, running, 0.5);
    EXPECT_NEAR(half.shadows[0].color.alphaF(), 0.13, 0.01);
    EXPECT_NEAR(half.gradient.first().second.alphaF(), (0.34 + 0.62) / 2, 0.02);

    // Fading multiplies the alphas alone: the border goes from 0.9 to 0.018, while offsets, blur
    // and radius stay as they were.
    const SessionDecoration faint = running.faded(0.02);
    EXPECT_TRUE(alphasAre(faint, {0.62 * 0.02, 0.3 * 0.02, 0.14 * 0.02}));
    EXPECT_NEAR(faint.border.alphaF(), 0.9 * 0.02, 1.0 / 255);
    EXPECT_NEAR(faint.shadows[1].color.alphaF(), 0.28 * 0.02, 1.0 / 255);
    EXPECT_EQ(faint.shadows[1].dy, running.shadows[1].dy);
    EXPECT_EQ(faint.shadows[1].blurRadius, running.shadows[1].blurRadius);
    EXPECT_EQ(faint.radius, running.radius);
}

TEST(SessionStyle, theRehearsalLooksBlendAtTheCardsFractionsAndStayAlmostInvisible)
{
    // What is painted, in order: each blend asked for ("running"/"burning" and its fraction),
    // and where the running look's content goes.
    std::vector<std::pair<std::string, double>> painted;
    // Stands in for the blend function: it notes each request and still returns the real blend, so
    // the image receives the true layers. The target look is recognised by its border, clear only
    // when burning.
    const auto recording = [&painted](const SessionDecoration &from, const SessionDecoration &to, double t) {
        // The burning look is the clear one: no border.
        painted.emplace_back(to.border.alpha() == 0 ? "burning" : "running", t);
        return SessionDecoration::blend(from, to, t);
    };
    QImage image(560, 72, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without this the alpha counts below would read
    // leftovers.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        paintSessionRehearsalLooks(
            painter, QSizeF(image.size()), [&painted](QPainter &) { painted.emplace_back("inside", 0); },
            recording);
    }
    // Eight running blends with rising fractions, the content once, then four burning blends.
    // Order and fractions must match exactly, so a step added to or dropped from the rehearsal has
    // to be changed here too.
    const std::vector<std::pair<std::string, double>> expected = {
        {"running", 0.004}, {"running", 0.015}, {"running", 0.04}, {"running", 0.1}, {"running", 0.2},
        {"running", 0.35},  {"running", 0.55},  {"running", 0.8},  {"inside", 0},    {"burning", 0.004},
        {"burning", 0.04},  {"burning", 0.2},   {"burning", 0.55},
    };
    EXPECT_EQ(painted, expected);

    int lit = 0;
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            lit += a > 0 ? 1 : 0;
            strongest = std::max(strongest, a);
        }
    }
    // Half of 560 × 72 is 20,160 pixels; more than that must have some alpha, or the looks were
    // hardly drawn at all.
    EXPECT_GT(lit, image.width() * image.height() / 2) << "the looks are drawn over the row";
    // About twenty faint layers stack up: the washes (each under 0.02 of alpha), the four veils
    // at 0.02 of black and, over the title and the button, four faint copies of them. Their
    // strongest pixel is 67 of 255; a single look more at full strength, even the weakest (the
    // burning blend at 0.55), takes it to 95.
    EXPECT_LE(strongest, 72) << "but nothing shows";
}

TEST(SessionStyle, finishedTintDullsAndDarkensKeepingHueAndAlpha)
{
    // The expected numbers follow from this colour: saturation 0.8 × 0.08 = 0.064 and lightness
    // 0.6 × 0.78 = 0.468, with hue and alpha unchanged.
    const QColor color = QColor::fromHslF(0.55, 0.8, 0.6, 0.5);
    const QColor tint = sessionFinishedTint(color).toHsl();
    EXPECT_NEAR(tint.hslHueF(), 0.55, 0.01);
    EXPECT_NEAR(tint.hslSaturationF(), 0.064, 0.01);
    EXPECT_NEAR(tint.lightnessF(), 0.468, 0.01);
    EXPECT_NEAR(tint.alphaF(), 0.5, 0.005);
    EXPECT_EQ(sessionFinishedText().rgb(), QColor(0xFFA9B1C0).rgb());
    EXPECT_NEAR(sessionFinishedText().alphaF(), 0.62, 0.005);
}

TEST(SessionStyle, densityRule)
{
    struct Case {
        std::optional<bool> held;
        qreal width;
        qreal textScale;
        bool compact;
    };
    // With nothing held, compact needs both a width of at least 900 and a text scale of at most
    // 1.3. A held value overrides both, in either direction: true wins at 400 px and scale 3,
    // false at 1600 px and scale 1.
    const Case cases[] = {
        {std::nullopt, 900, 1.3, true},
        {std::nullopt, 899, 1.3, false},
        {std::nullopt, 900, 1.31, false},
        {std::nullopt, 1600, 1, true},
        {true, 400, 3, true},
        {false, 1600, 1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compactSessionControlsFor(c.held, c.width, c.textScale), c.compact)
            << c.width << " " << c.textScale;
}

TEST(SessionStyle, nearestDensityWinsAndNoneLeavesItToTheWindow)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *inNarrow = new QWidget;
    auto *inNone = new QWidget;
    auto *narrow = new SessionControlDensity(false, inNarrow);
    // A density without a value decides nothing: the widgets under it fall back to the window's
    // width, like those outside any density.
    auto *none = new SessionControlDensity(std::nullopt, inNone);
    column->addWidget(narrow);
    column->addWidget(none);
    auto *outside = new QWidget;
    column->addWidget(outside);

    // The window is never shown; resize sets its width at once, and 1000 then 899 fall on either
    // side of the 900 limit.
    window.resize(1000, 400);
    EXPECT_FALSE(compactSessionControls(inNarrow));
    EXPECT_TRUE(compactSessionControls(inNone));
    EXPECT_TRUE(compactSessionControls(outside));
    // The window is wide enough, so only the text scale, just over 1.3, turns compact off.
    EXPECT_FALSE(compactSessionControls(outside, 1.31));
    window.resize(899, 400);
    EXPECT_FALSE(compactSessionControls(inNone));

    // The new value counts on the very next lookup; no events are processed in between.
    narrow->setCompact(true);
    EXPECT_TRUE(compactSessionControls(inNarrow));
}

TEST(SessionStyle, viewNames)
{
    EXPECT_EQ(sessionViewName(SessionView::cards), u"cards"_s);
    EXPECT_EQ(sessionViewText(SessionView::list), u"SessionView.list"_s);
    EXPECT_EQ(sessionViewNamed(u"list"_s), SessionView::list);
    // Reading a name back is case-sensitive, and an unknown one gives nullopt rather than a
    // default view.
    EXPECT_EQ(sessionViewNamed(u"Cards"_s), std::nullopt);
}

} // namespace
} // namespace tirven
