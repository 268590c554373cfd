// The running block's butterflies on the fake clock: they tick only while on (or fading out),
// with motion and a shown card and window; the flock is made on the first step after the
// reference, fades in over 0.45 s, fades out over 0.45 s when switched off (no longer scared by
// the pointer) and is then dropped; a restart during the fade-out keeps the same flock.
#include "ui/effects/session_butterflies.h"

#include "ui/kit/motion.h"

#include "beat_fixture.h"
#include "support/render.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Drives SessionButterflies by hand: a test switches it, advances the fake clock in 33 ms beats,
// then reads the fade, the flock and whether it ticks. The first beat after a start only sets the
// reference time, so n beats move the effect by n - 1 steps of 0.033 s. Ticking is checked twice,
// by the effect's own answer and by its place on the shared beat. The card belongs to the window,
// and the pointer is a field that the tests set and a callback reads.
class SessionButterfliesTest : public test::BeatFixture {
protected:
    SessionButterfliesTest()
    {
        window.resize(420, 200);
        card->setGeometry(10, 10, 400, 120);
        window.show();
    }
    void expectTicking(bool ticking, const char *when)
    {
        EXPECT_EQ(butterflies.ticking(), ticking) << when;
        expectOnTheBeat(&butterflies, ticking, when);
    }

    QWidget *card = new QWidget(&window);
    std::optional<QPointF> pointer;
    // Members are built in order, so the card exists before the butterflies take it. The fixed
    // seed 9 gives the same flock on each run; the pointer test relies on it for a resting
    // butterfly at index 1.
    SessionButterflies butterflies{card,
                                   {.beat = &beat,
                                    .pointer = [this] { return pointer; },
                                    .flock = [](QSizeF size) { return PlayFlock(size, EffectRandom(9)); }}};
};

TEST_F(SessionButterfliesTest, fadeInWhileOnAndOutWhenOffThenTheFlockIsDropped)
{
    expectTicking(false, "made off");
    butterflies.setOn(true);
    expectTicking(true, "on");
    clock.advance(33); // the first beat is the reference: nothing moves
    EXPECT_EQ(butterflies.flock(), nullptr);
    clock.advance(33);
    ASSERT_NE(butterflies.flock(), nullptr);
    EXPECT_EQ(butterflies.flock()->butterflies().size(), 3U);
    EXPECT_EQ(butterflies.flock()->size(), QSizeF(400, 120));
    EXPECT_NEAR(butterflies.fade(), 0.033 / 0.45, 1e-9);
    // One step is already done, so 13 more make 14 × 0.033 = 0.462 s, just past 0.45 s, and the
    // fade stops at 1. One beat fewer would leave it at 0.429 s.
    clock.advance(33 * 13);
    EXPECT_DOUBLE_EQ(butterflies.fade(), 1) << "0.45 s of clock time";

    // A picture of the butterflies over a card, as the tile draws them.
    QImage picture(card->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x14, 0x18, 0x24));
    {
        // The inner scope ends the painter before the image is saved and read.
        QPainter painter(&picture);
        butterflies.paint(painter, QRectF(QPointF(0, 0), card->size()));
    }
    test::saveImagePng(picture, u"session-butterflies"_s);
    for (const Butterfly &b : butterflies.flock()->butterflies()) {
        const QPoint at = b.position.toPoint();
        // A butterfly may be outside the card, where there is no pixel to compare.
        if (QRect(QPoint(0, 0), card->size()).contains(at)) {
            EXPECT_NE(picture.pixel(at), QColor(0x14, 0x18, 0x24).rgb()) << at.x() << "," << at.y();
        }
    }

    butterflies.setOn(false);
    EXPECT_TRUE(butterflies.fadingOut());
    expectTicking(true, "fading out");
    // Six beats are 0.198 s, so the fade-out is under way but not over.
    clock.advance(33 * 6);
    const double midway = butterflies.fade();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    const PlayFlock *same = butterflies.flock();
    const double time = same->time();
    butterflies.setOn(true);
    clock.advance(33);
    EXPECT_GT(butterflies.fade(), midway) << "on again: the fade turns back";
    ASSERT_EQ(butterflies.flock(), same);
    EXPECT_GT(butterflies.flock()->time(), time) << "the same flock goes on";
    butterflies.setOn(false);
    // 15 × 0.033 = 0.495 s, enough to end the fade-out even from a full fade.
    clock.advance(33 * 15);
    expectTicking(false, "faded out");
    EXPECT_EQ(butterflies.flock(), nullptr);
    EXPECT_DOUBLE_EQ(butterflies.fade(), 0);
    EXPECT_FALSE(butterflies.fadingOut());
}

TEST_F(SessionButterfliesTest, noTimerWhileTheCardOrWindowIsHiddenOrMotionIsReduced)
{
    butterflies.setOn(true);
    clock.advance(33 * 3);
    ASSERT_NE(butterflies.flock(), nullptr);
    // Kept to show that hiding only pauses the flock, while reduced motion further down drops it.
    const double time = butterflies.flock()->time();

    card->hide();
    expectTicking(false, "card hidden");
    card->show();
    expectTicking(true, "card shown");
    window.hide();
    expectTicking(false, "window hidden");
    clock.advance(1'000);
    EXPECT_DOUBLE_EQ(butterflies.flock()->time(), time) << "nothing moved while hidden";
    window.show();
    expectTicking(true, "window shown");
    window.setWindowState(Qt::WindowMinimized);
    expectTicking(false, "minimised");
    window.setWindowState(Qt::WindowNoState);
    expectTicking(true, "restored");
    butterflies.setAppState(Qt::ApplicationHidden);
    expectTicking(false, "app hidden");
    butterflies.setAppState(Qt::ApplicationActive);
    expectTicking(true, "app active");

    setReducedMotion(true);
    expectTicking(false, "reduced motion");
    EXPECT_EQ(butterflies.flock(), nullptr) << "reduced motion removes the flock at once";
    setReducedMotion(false);
    expectTicking(true, "motion back");
}

TEST_F(SessionButterfliesTest, aDeletedCardStopsTheClock)
{
    butterflies.setOn(true);
    clock.advance(33 * 3);
    expectTicking(true, "on");
    // Deleting a child also takes it off the window's list, so the window will not delete it
    // again. The beats advanced afterwards run with the card gone.
    delete card;
    expectTicking(false, "card gone");
    clock.advance(33 * 3);
}

TEST_F(SessionButterfliesTest, aRebuiltCardTakesTheButterfliesOver)
{
    butterflies.setOn(true);
    clock.advance(33 * 3);
    ASSERT_NE(butterflies.flock(), nullptr);
    auto *rebuilt = new QWidget(&window);
    rebuilt->setGeometry(10, 10, 300, 90);
    rebuilt->hide();
    butterflies.setCard(rebuilt);
    expectTicking(false, "moved to a card not shown yet");
    rebuilt->show();
    expectTicking(true, "the new card shown");
    card->hide();
    expectTicking(true, "the old card no longer counts");
    clock.advance(33 * 2); // the first beat after the restart is the reference
    EXPECT_EQ(butterflies.flock()->size(), QSizeF(300, 90)) << "the flock lives in the new card";
}

TEST_F(SessionButterfliesTest, thePointerScaresThemOnlyWhileOn)
{
    butterflies.setOn(true);
    clock.advance(33 * 2);
    ASSERT_NE(butterflies.flock(), nullptr);
    // The resting butterfly flees from a pointer beside it.
    const Butterfly &resting = butterflies.flock()->butterflies()[1];
    ASSERT_EQ(resting.mood, ButterflyMood::resting);
    // The pointer is 10 px to the right, so fleeing means a negative x velocity.
    pointer = resting.position + QPointF(10, 0);
    clock.advance(33);
    EXPECT_EQ(resting.mood, ButterflyMood::flying);
    EXPECT_LT(resting.velocity.x(), 0) << "away from the pointer";

    // Fading out, the pointer no longer reaches the flock.
    butterflies.setOn(false);
    // flock() gives const access here; the cast lets the test lay out a state by hand.
    auto &flock = const_cast<PlayFlock &>(*butterflies.flock());
    Butterfly &b = flock.butterflies()[1];
    // On the floor, at its target, without speed and with rest time left, the butterfly has no
    // cause of its own to take off, so a change of mood would point to the pointer.
    b.mood = ButterflyMood::resting;
    b.goal = butterfly_goal::kFloor;
    b.position = {200, flock.floor()};
    b.target = b.position;
    b.velocity = {};
    b.restTimer = 5;
    pointer = b.position + QPointF(10, 0);
    // Two steps of fading in reached about 0.147, and this beat takes off about 0.073, so the
    // flock is still there. A further beat would about use up the fade; once the flock is dropped,
    // the reference b is no longer valid.
    clock.advance(33);
    EXPECT_EQ(b.mood, ButterflyMood::resting);
}

} // namespace
} // namespace tirven
