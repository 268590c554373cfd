// The swinging strings: crossing detection, kick limits, sub-steps, settling.
#include "ui/pages/planning/notice_strings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tirven {
namespace {

// A straight string from (0, 100) to (300, 100).
NoticeString flat(const QString &key = u"a"_s)
{
    // All four control points lie on one line, so the curve is at y = 100 for any x from 0 to 300
    // and y alone tells above from below.
    return NoticeString{key, QPointF(0, 100), QPointF(100, 100), QPointF(200, 100), QPointF(300, 100)};
}

double amplitude(const NoticeStrings &s, const QVariant &key)
{
    // Displacement and velocity divided by kOmega are the two legs of one swing, so the root of
    // their squares gives its size at whatever phase it is caught.
    const double x = s.displacement(key);
    const double v = s.velocity(key) / NoticeStrings::kOmega;
    return std::sqrt(x * x + v * v);
}

TEST(NoticeStrings, yAtFollowsTheCurveAndIsNoneOutside)
{
    const NoticeString sag{1, QPointF(0, 0), QPointF(0, 40), QPointF(100, 40), QPointF(100, 0)};
    // By symmetry x = 50 falls at t = 0.5, where the two lower control points weigh 3/8 each: 40 ·
    // 0.75 = 30.
    EXPECT_NEAR(*NoticeStrings::yAt(sag, 50), 30, 1e-4);
    EXPECT_NEAR(*NoticeStrings::yAt(sag, 0), 0, 1e-4);
    EXPECT_FALSE(NoticeStrings::yAt(sag, -0.1));
    EXPECT_FALSE(NoticeStrings::yAt(sag, 100.1));
}

TEST(NoticeStrings, onlyACrossingPlucks)
{
    NoticeStrings s;
    s.setStrings({flat()});
    EXPECT_FALSE(s.pluck(QPointF(10, 50), QPointF(20, 90))); // stays above
    EXPECT_FALSE(s.pluck(QPointF(10, 150), QPointF(20, 110))); // stays below
    EXPECT_FALSE(s.pluck(QPointF(-5, 50), QPointF(20, 150))); // starts outside the span
    EXPECT_FALSE(s.moving());

    EXPECT_TRUE(s.pluck(QPointF(10, 99.9), QPointF(10, 100.1))); // slow: speed 4, downward
    // The pointer moved only 0.2 px, yet the kick is 4: slow crossings are raised to that floor.
    // The longer one below gets 10 px · 1.2 = 12, negative because it goes up.
    EXPECT_NEAR(s.velocity(u"a"_s), 4 * NoticeStrings::kOmega, 1e-9);
    s.reset();
    EXPECT_TRUE(s.pluck(QPointF(10, 100), QPointF(10, 90))); // touching at one end counts; upward
    EXPECT_NEAR(s.velocity(u"a"_s), -10 * 1.2 * NoticeStrings::kOmega, 1e-9);
}

TEST(NoticeStrings, repeatedFastPlucksStayWithinTheAmplitudeLimit)
{
    NoticeStrings s;
    s.setStrings({flat()});
    for (int i = 0; i < 10; ++i) {
        s.pluck(QPointF(50, 0), QPointF(50, 200)); // speed capped at 22
        EXPECT_LE(amplitude(s, u"a"_s), 22 + 1e-9);
        // The 7 ms let the next pluck meet the string in another phase, where a kick simply added
        // to the swing could pass the limit.
        s.step(7ms);
    }
}

TEST(NoticeStrings, stepTakesTwoMillisecondSubSteps)
{
    NoticeStrings s;
    s.setStrings({flat()});
    s.pluck(QPointF(50, 90), QPointF(50, 110));
    // Part sub-steps round up: 33 / 2 = 16.5 gives 17, and a single microsecond still takes one.
    EXPECT_EQ(s.step(33ms), 17);
    EXPECT_EQ(s.step(2ms), 1);
    EXPECT_EQ(s.step(1us), 1);
}

TEST(NoticeStrings, aPluckedStringSettlesAndThenStepIsSilent)
{
    NoticeStrings s;
    s.setStrings({flat(), flat(u"b"_s)});
    int notified = 0;
    s.addListener([&] { ++notified; });
    s.pluck(QPointF(50, 90), QPointF(50, 110));
    EXPECT_GT(s.velocity(u"a"_s), 0);
    EXPECT_GT(s.velocity(u"b"_s), 0);
    EXPECT_TRUE(s.moving());
    int frames = 0;
    while (s.moving() && frames < 1000) {
        s.step(16ms);
        ++frames;
    }
    EXPECT_FALSE(s.moving());
    EXPECT_GT(frames, 30); // a damped swing, not an instant stop
    // One call per step that moved something: the pluck itself notified nobody, and below neither
    // does resetting strings already at rest.
    EXPECT_EQ(notified, frames);
    EXPECT_EQ(s.step(16ms), 0);
    s.reset();
    EXPECT_EQ(notified, frames);

    s.pluck(QPointF(50, 90), QPointF(50, 110));
    s.reset();
    EXPECT_EQ(notified, frames + 1);
    EXPECT_FALSE(s.moving());
}

} // namespace
} // namespace tirven
