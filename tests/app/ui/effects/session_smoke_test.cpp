// The running block's smoke on the fake clock: it ticks only while on (or fading out), with
// motion and a shown card; it fades in over 0.45 s once the noise exists, fades out over 0.45 s
// when switched off and then drops its fluid and image, and resumes a fade that was under way.
#include "ui/effects/session_smoke.h"

#include "domain/effects/smoke_noise.h"
#include "ui/kit/motion.h"

#include "beat_fixture.h"
#include "support/render.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

const QByteArray &smokeTestNoise()
{
    static const QByteArray noise = SmokeNoise::pixels();
    return noise;
}

class SessionSmokeTest : public test::BeatFixture {
protected:
    SessionSmokeTest()
    {
        window.resize(420, 200);
        card->setGeometry(10, 10, 400, 120);
        window.show();
        smoke.setColor(QColor(0x7C5CFF));
    }
    void expectTicking(bool ticking, const char *when)
    {
        EXPECT_EQ(smoke.ticking(), ticking) << when;
        expectOnTheBeat(&smoke, ticking, when);
    }

    QWidget *card = new QWidget(&window);
    QByteArray noise = smokeTestNoise();
    SessionSmoke smoke{
        card, {.beat = &beat, .pointer = [] { return std::nullopt; }, .noise = [this] { return noise; }}};
};

TEST_F(SessionSmokeTest, fadesInWhileOnAndOutWhenOffThenDropsEverything)
{
    expectTicking(false, "made off");
    smoke.setOn(true);
    expectTicking(true, "on");
    clock.advance(33); // the first beat is the reference
    EXPECT_TRUE(smoke.image().isNull());
    clock.advance(33 * 13);
    EXPECT_LT(smoke.mist().fade(), 1);
    clock.advance(33);
    EXPECT_DOUBLE_EQ(smoke.mist().fade(), 1) << "0.45 s of clock time";
    ASSERT_FALSE(smoke.image().isNull());
    EXPECT_EQ(smoke.image().size(), QSize(3 * 50, 3 * 15)) << "a 400 × 120 card: 50 × 15 cells";

    // A picture of the mist over a card, as the tile draws it.
    QImage picture(card->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x14, 0x18, 0x24));
    {
        QPainter painter(&picture);
        smoke.paint(painter, QRectF(QPointF(0, 0), card->size()));
    }
    test::saveImagePng(picture, u"session-smoke"_s);
    EXPECT_NE(picture.pixel(200, 60), QColor(0x14, 0x18, 0x24).rgb());

    smoke.setOn(false);
    EXPECT_TRUE(smoke.settling());
    expectTicking(true, "fading out");
    clock.advance(33 * 6);
    const double midway = smoke.mist().fade();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    smoke.setOn(true);
    clock.advance(33);
    EXPECT_GT(smoke.mist().fade(), midway) << "on again: the fade resumes where it was";
    smoke.setOn(false);
    clock.advance(33 * 15);
    expectTicking(false, "faded out");
    EXPECT_EQ(smoke.mist().fluid(), nullptr);
    EXPECT_TRUE(smoke.image().isNull());
    EXPECT_FALSE(smoke.settling());
}

TEST_F(SessionSmokeTest, staysInvisibleUntilTheNoiseExistsAndThenFadesInFromZero)
{
    noise.clear();
    smoke.setOn(true);
    clock.advance(33 * 20);
    expectTicking(true, "waiting for the noise");
    EXPECT_EQ(smoke.mist().fluid(), nullptr);
    EXPECT_TRUE(smoke.image().isNull());
    noise = smokeTestNoise();
    clock.advance(33);
    ASSERT_NE(smoke.mist().fluid(), nullptr);
    EXPECT_NEAR(smoke.mist().fade(), 0.033 / 0.45, 1e-9);
}

TEST_F(SessionSmokeTest, noTimerRunsWhileTheCardOrWindowIsHiddenOrMotionIsReduced)
{
    smoke.setOn(true);
    clock.advance(33 * 3);
    expectTicking(true, "on");

    window.hide();
    expectTicking(false, "hidden window");
    window.show();
    expectTicking(true, "shown");
    card->hide();
    expectTicking(false, "hidden card");
    card->show();
    window.setWindowState(Qt::WindowMinimized);
    expectTicking(false, "minimised");
    window.setWindowState(Qt::WindowNoState);
    smoke.setAppState(Qt::ApplicationHidden);
    expectTicking(false, "app hidden");
    smoke.setAppState(Qt::ApplicationActive);
    expectTicking(true, "back");

    const QImage before = smoke.image();
    setReducedMotion(true);
    expectTicking(false, "reduced motion");
    EXPECT_NE(smoke.mist().fluid(), nullptr) << "the fluid waits";
    clock.advance(1'000);
    EXPECT_EQ(smoke.image(), before) << "still";
    setReducedMotion(false);
    expectTicking(true, "motion back");

    // Off under reduced motion: no fade-out runs, everything goes at once.
    setReducedMotion(true);
    smoke.setOn(false);
    expectTicking(false, "off, reduced");
    EXPECT_EQ(smoke.mist().fluid(), nullptr);
    EXPECT_TRUE(smoke.image().isNull());
}

// A card deleted while its mist is on takes no Hide event: the smoke must still leave the effect
// clock rather than keep a timer running for a card that is gone.
TEST_F(SessionSmokeTest, aCardDeletedWhileItSmokesStopsTheClock)
{
    smoke.setOn(true);
    clock.advance(33 * 5);
    expectTicking(true, "on");
    delete card;
    card = nullptr;
    expectTicking(false, "card deleted");
}

} // namespace
} // namespace tirven
