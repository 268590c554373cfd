// The running block's fire on the fake clock: it fades in over 0.45 s of clock time and out over
// 0.45 s, then leaves the effect clock; a late beat advances it by 1/15 s at most; it resumes a
// fade under way; under reduced motion it never shows; no timer runs while its card or window is
// hidden; its layer lies 16 px beyond the card on the sides and below and 32 px above.
#include "ui/effects/session_fire.h"

#include "ui/kit/motion.h"

#include "beat_fixture.h"
#include "support/render.h"

#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

class SessionFireTest : public test::BeatFixture {
protected:
    SessionFireTest()
    {
        window.resize(600, 400);
        scroll->setGeometry(window.rect());
        scroll->setWidget(content);
        content->resize(580, 600);
        card->setGeometry(100, 100, 300, 120);
        window.show();
    }
    void expectTicking(bool ticking, const char *when)
    {
        EXPECT_EQ(fire.ticking(), ticking) << when;
        expectOnTheBeat(&fire, ticking, when);
    }

    QScrollArea *scroll = new QScrollArea(&window);
    QWidget *content = new QWidget;
    QWidget *card = new QWidget(content);
    SessionFire fire{card, &beat};
};

TEST_F(SessionFireTest, fadesInAndOutOverTheClocksTimeAndThenLeavesTheClock)
{
    expectTicking(false, "made off");
    EXPECT_EQ(fire.layer(), nullptr) << "nothing is built before the fire shows";
    fire.setOn(true);
    expectTicking(true, "on");
    clock.advance(33); // the reference
    clock.advance(33 * 13);
    EXPECT_LT(fire.fade(), 1);
    clock.advance(33);
    EXPECT_DOUBLE_EQ(fire.fade(), 1);
    ASSERT_NE(fire.layer(), nullptr);
    EXPECT_TRUE(fire.layer()->isVisible());
    EXPECT_EQ(fire.layer()->parentWidget(), content) << "the flames scroll with the card";
    EXPECT_EQ(fire.layer()->geometry(), QRect(84, 68, 332, 168));
    EXPECT_TRUE(fire.layer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(fire.image().size(), QSize(83, 42));
    test::saveWidgetPng(window, u"session-fire"_s);

    // A beat half a second late advances the fire by 1/15 s only.
    const double t = fire.time();
    clock.stall(500);
    clock.advance(0);
    EXPECT_NEAR(fire.time() - t, 1.0 / 15, 1e-9);

    fire.setOn(false);
    clock.advance(33 * 6);
    const double midway = fire.fade();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    fire.setOn(true);
    clock.advance(33);
    EXPECT_NEAR(fire.fade(), midway + 0.033 / 0.45, 1e-9) << "on again: the fade resumes where it was";
    fire.setOn(false);
    clock.advance(33 * 8);
    expectTicking(true, "still fading");
    clock.advance(33 * 2);
    EXPECT_DOUBLE_EQ(fire.fade(), 0);
    expectTicking(false, "faded out");
    EXPECT_FALSE(fire.layer()->isVisible());
}

TEST_F(SessionFireTest, reducedMotionShowsNoFireAndHiddenPartsRunNoTimer)
{
    setReducedMotion(true);
    EXPECT_FALSE(SessionFire::shows(true));
    fire.setOn(true);
    expectTicking(false, "reduced motion");
    clock.advance(1'000);
    EXPECT_DOUBLE_EQ(fire.fade(), 0);
    setReducedMotion(false);
    EXPECT_TRUE(SessionFire::shows(true));
    EXPECT_FALSE(SessionFire::shows(false));
    expectTicking(true, "motion back");
    clock.advance(33 * 5);

    window.hide();
    expectTicking(false, "hidden window");
    window.show();
    expectTicking(true, "shown");
    card->hide();
    expectTicking(false, "hidden card");
    EXPECT_FALSE(fire.layer()->isVisible()) << "the flames leave with their card";
    card->show();
    window.setWindowState(Qt::WindowMinimized);
    expectTicking(false, "minimised");
    window.setWindowState(Qt::WindowNoState);
    fire.setAppState(Qt::ApplicationHidden);
    expectTicking(false, "app hidden");
    fire.setAppState(Qt::ApplicationActive);
    expectTicking(true, "back");
    const double fade = fire.fade();
    EXPECT_GT(fade, 0) << "a hidden card keeps its fade";

    setReducedMotion(true);
    expectTicking(false, "reduced while burning");
    EXPECT_DOUBLE_EQ(fire.fade(), 0);
    EXPECT_FALSE(fire.layer()->isVisible());
}

// A card deleted while it burns takes no Hide event: the fire must still leave the effect clock
// and take its flames away, not keep a timer running around nothing.
TEST_F(SessionFireTest, aCardDeletedWhileItBurnsStopsTheClockAndTakesTheFlames)
{
    fire.setOn(true);
    clock.advance(33 * 5);
    ASSERT_NE(fire.layer(), nullptr);
    ASSERT_TRUE(fire.layer()->isVisible());
    delete card;
    card = nullptr;
    expectTicking(false, "card deleted");
    EXPECT_FALSE(fire.layer()->isVisible());
}

} // namespace
} // namespace tirven
