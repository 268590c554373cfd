/*
 * Drives the animated widgets of the kit without waiting for real time: a test renders a widget,
 * takes its animation object, jumps it with setCurrentTime() and reads the opacity, offset or
 * geometry for that instant. The deck tests share a small struct that builds numbered sections on
 * demand and counts the builds, so a rebuilt section shows up as a count above 1. Later tests
 * check how the deck sizes its sections, first when shown and then when their content changes
 * height. Reduced motion is a switch outside the widgets, so the fixture turns it off before each
 * test and puts the earlier value back afterwards.
 */
#include "ui/kit/entrance_reveal.h"
#include "ui/kit/lazy_section_deck.h"
#include "ui/kit/motion.h"

#include "support/render.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the next line overwrites it; the other way round, TearDown would restore the
        // test's own value.
        _was = reducedMotion();
        setReducedMotion(false);
    }
    void TearDown() override { setReducedMotion(_was); }
    bool _was = false;
};

TEST_F(MotionTest, gentleDurationAndEase)
{
    EXPECT_EQ(gentleDuration(), 220);
    EXPECT_EQ(gentleDuration(180), 180);
    // With reduced motion on, a duration passed in is overruled too: 520 becomes 0 just as the
    // default 220 does.
    setReducedMotion(true);
    EXPECT_EQ(gentleDuration(), 0);
    EXPECT_EQ(gentleDuration(520), 0);

    const QEasingCurve curve = TirCurves::easeOutCubic();
    // Progress outside 0 to 1 is held to the ends, and values within a hair of them land exactly
    // on 0 or 1. The exact comparison matters to code that tests for a finished or unstarted
    // animation.
    EXPECT_EQ(ease(curve, -3), 0);
    EXPECT_EQ(ease(curve, 1e-9), 0);
    EXPECT_EQ(ease(curve, 0.999999999), 1);
    EXPECT_EQ(ease(curve, 7), 1);
    // This curve mirrors itself around its middle, so half the time gives half the way.
    EXPECT_NEAR(ease(TirCurves::easeInOut(), 0.5), 0.5, 1e-6);
    // The standard ease-out-cubic (0.215, 0.61, 0.355, 1), solved for x = 0.5.
    EXPECT_NEAR(ease(curve, 0.5), 0.87509, 1e-3);
    EXPECT_NEAR(ease(TirCurves::easeOut(), 0.5), 0.68464, 1e-3);
}

// A deck whose sections are numbered text editors, counting how often each was built.
struct Deck {
    // Declared before the deck because the builder lambda writes to it through this; members are
    // initialised in order, so the map already exists however early the deck calls the builder.
    QMap<int, int> builds;
    LazySectionDeck deck{[this](int index) {
                             ++builds[index];
                             auto *text = new QTextEdit;
                             text->setObjectName(u"text-"_s + QString::number(index));
                             // Two hundred lines overflow the 200 px high deck, which gives the
                             // scroll bar room for the position the state test sets.
                             QString lines;
                             for (int i = 0; i < 200; ++i)
                                 lines += u"linha %1\n"_s.arg(i);
                             text->setPlainText(lines);
                             return text;
                         },
                         0};
    // Rendering gives the deck a real size and lays it out before a test switches sections.
    Deck() { test::renderWidget(deck, QSize(300, 200)); }
    DormantSection *holder(int i) const { return deck.sectionHolder(i); }
};

TEST_F(MotionTest, visitedSectionsStayAliveWithTheirState)
{
    Deck d;
    ASSERT_TRUE(d.deck.isReady());
    d.deck.setIndex(2);
    auto *two = qobject_cast<QTextEdit *>(d.deck.section(2));
    ASSERT_TRUE(two);
    // A scroll position is state that a freshly built editor would not have, so finding 120 again
    // proves that the same widget came back.
    two->verticalScrollBar()->setValue(120);
    d.deck.setIndex(0);
    d.deck.setIndex(2);
    EXPECT_EQ(d.deck.section(2), two);
    EXPECT_EQ(two->verticalScrollBar()->value(), 120);
    // Section 2 was entered twice and section 0 was returned to, yet each was built once.
    EXPECT_EQ(d.builds.value(0), 1);
    EXPECT_EQ(d.builds.value(2), 1);
    // Jumping from 0 to 2 does not build the section in between, so index 1 has neither an entry
    // here nor a holder.
    EXPECT_EQ(d.deck.visited(), (QList<int>{0, 2}));
    EXPECT_TRUE(d.deck.findChild<QWidget *>(u"section-2"_s));
    EXPECT_FALSE(d.deck.findChild<QWidget *>(u"section-1"_s));
}

TEST_F(MotionTest, aSwitchFadesTheOldSectionUpAndTheNewOneIn)
{
    Deck d;
    // The first section is shown without motion.
    EXPECT_EQ(d.holder(0)->move(), DormantSection::Move::none);
    EXPECT_FALSE(d.holder(0)->isHidden());

    d.deck.setIndex(1);
    EXPECT_EQ(d.deck.direction(), 1);
    DormantSection *leaving = d.holder(0);
    DormantSection *coming = d.holder(1);
    EXPECT_EQ(leaving->move(), DormantSection::Move::exit);
    EXPECT_EQ(coming->move(), DormantSection::Move::enter);
    // The two motions run side by side but differ in length: the exit is over at 225 ms, while the
    // entrance takes 500.
    EXPECT_EQ(leaving->animation()->duration(), 225);
    EXPECT_EQ(coming->animation()->duration(), 500);

    // 150 ms in (30 %): the new one has not started to show; the old one is rising and fading.
    coming->animation()->setCurrentTime(150);
    EXPECT_EQ(coming->opacity(), 0);
    EXPECT_EQ(coming->offset(), 40);
    // 150 of 225 ms is two thirds of the exit, so opacity lies strictly between 1 and 0 and the
    // negative offset means upwards.
    leaving->animation()->setCurrentTime(150);
    EXPECT_GT(leaving->opacity(), 0);
    EXPECT_LT(leaving->opacity(), 1);
    EXPECT_LT(leaving->offset(), 0);
    EXPECT_FALSE(leaving->isHidden());
    // The fading section is still visible over the same area, so it must let the mouse through to
    // the section coming in.
    EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Reaching the end of the exit hides the holder but does not destroy it; it is used again
    // further down.
    leaving->animation()->setCurrentTime(225);
    EXPECT_TRUE(leaving->isHidden());
    coming->animation()->setCurrentTime(500);
    EXPECT_EQ(coming->move(), DormantSection::Move::none);
    EXPECT_EQ(coming->geometry(), d.deck.rect());
    // The opacity effect goes once the entrance is over. An effect left in place would keep
    // painting the section through an extra pixmap.
    EXPECT_FALSE(coming->graphicsEffect());

    // Going back mirrors the travel: the new section comes from above.
    d.deck.setIndex(0);
    EXPECT_EQ(d.deck.direction(), -1);
    // 100 of 500 ms is 20 %, before the entrance starts to move, so the offset still has its full
    // 40 px, now negative.
    d.holder(0)->animation()->setCurrentTime(100);
    EXPECT_EQ(d.holder(0)->offset(), -40);
}

TEST_F(MotionTest, leavingEarlyInAnEntranceVanishesAtOnce)
{
    Deck d;
    d.deck.setIndex(1);
    d.holder(1)->animation()->setCurrentTime(100); // 20 % of its entrance
    d.deck.setIndex(0);
    // At 20 % nothing of the new section has shown yet, so there is nothing to fade out and it is
    // hidden without an exit.
    EXPECT_TRUE(d.holder(1)->isHidden());
    EXPECT_EQ(d.holder(1)->move(), DormantSection::Move::none);

    // Later in an entrance it leaves with its exit motion.
    d.deck.setIndex(2);
    // 200 of 500 ms is 40 %. Together with the case above this puts the change between the two
    // ways of leaving somewhere after 20 % and no later than 40 %.
    d.holder(2)->animation()->setCurrentTime(200);
    d.deck.setIndex(0);
    EXPECT_EQ(d.holder(2)->move(), DormantSection::Move::exit);
}

TEST_F(MotionTest, withoutMotionSwitchesAreInstantButSectionsStayAlive)
{
    // The first pass has reduced motion on and the deck's own animation allowed; the second has
    // them the other way round.
    for (const bool reduced : {true, false}) {
        setReducedMotion(reduced);
        Deck d;
        d.deck.setAnimate(reduced); // either switch alone turns motion off
        d.deck.setIndex(3);
        EXPECT_TRUE(d.holder(0)->isHidden()) << reduced;
        EXPECT_FALSE(d.holder(3)->isHidden());
        EXPECT_EQ(d.holder(3)->move(), DormantSection::Move::none);
        // No animation object is left at all, so callers must check for null before using it.
        EXPECT_EQ(d.holder(3)->animation(), nullptr);
        d.deck.setIndex(0);
        EXPECT_EQ(d.deck.visited(), (QList<int>{0, 3}));
    }
}

TEST_F(MotionTest, looseSectionsTakeTheirNaturalSize)
{
    LazySectionDeck deck(
        [](int) {
            auto *w = new QWidget;
            w->setFixedSize(80, 30);
            return w;
        },
        0, true, false);
    test::renderWidget(deck, QSize(300, 200));
    EXPECT_EQ(deck.sectionHolder(0)->geometry(), QRect(0, 0, 80, 30));
    // The change takes effect in the call itself: the geometry is read with no events processed in
    // between.
    deck.setLoose(false);
    EXPECT_EQ(deck.sectionHolder(0)->geometry(), QRect(0, 0, 300, 200));
}

// A loose section that may grow (a page of wrapping text) takes the whole width and the height
// it needs there, and the deck asks for that height; one held narrower keeps its own width.
TEST_F(MotionTest, looseSectionsTakeTheWholeWidthUnlessHeldNarrower)
{
    LazySectionDeck deck(
        [](int index) -> QWidget * {
            if (index == 0) {
                auto *w = new QWidget;
                w->setFixedSize(80, 30);
                return w;
            }
            // Long enough to wrap at 300 px, so its height depends on the width.
            auto *text = new QLabel(u"Documentos de planejamento "_s.repeated(12));
            text->setWordWrap(true);
            return text;
        },
        1, true, false);
    test::renderWidget(deck, QSize(300, 200));
    // Asking the label itself keeps the expected height independent of the font on the machine.
    const int needed = deck.section(1)->heightForWidth(300);
    EXPECT_EQ(deck.sectionHolder(1)->geometry(), QRect(0, 0, 300, needed));
    EXPECT_TRUE(deck.hasHeightForWidth());
    EXPECT_EQ(deck.heightForWidth(300), needed);
    // Switching to the fixed-size section must bring the holder back to 80 × 30 and not leave it
    // at the size of the text section.
    deck.setIndex(0);
    test::renderWidget(deck, QSize(300, 200));
    EXPECT_EQ(deck.sectionHolder(0)->geometry(), QRect(0, 0, 80, 30));
}

TEST_F(MotionTest, entranceRevealUnfoldsThenFadesIn)
{
    auto makeRow = [] {
        auto *row = new QWidget;
        row->setFixedHeight(40);
        return row;
    };
    EntranceReveal reveal(true, makeRow());
    test::renderWidget(reveal, QSize(200, 40));
    // Asserted, because the steps below move this animation by hand and mean nothing unless it has
    // started.
    ASSERT_EQ(reveal.animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(reveal.heightFactor(), 0);
    reveal.animation()->setCurrentTime(132); // half of the unfolding
    EXPECT_GT(reveal.sizeHint().height(), 20);
    EXPECT_LT(reveal.sizeHint().height(), 40);
    EXPECT_EQ(reveal.opacity(), 0);
    // The phases do not overlap: at 264 ms the full 40 px are there while the row is still
    // invisible.
    reveal.animation()->setCurrentTime(264);
    EXPECT_EQ(reveal.sizeHint().height(), 40);
    EXPECT_EQ(reveal.opacity(), 0);
    // If the fade fills the span from 264 to 480 ms, 400 is 136 / 216, about 63 % of it.
    reveal.animation()->setCurrentTime(400);
    EXPECT_GT(reveal.opacity(), 0.5);
    reveal.animation()->setCurrentTime(480);
    EXPECT_EQ(reveal.opacity(), 1);
    EXPECT_FALSE(reveal.child()->graphicsEffect());

    // Not animated, or reduced motion: the row is simply there.
    EntranceReveal still(false, makeRow());
    test::renderWidget(still, QSize(200, 40));
    EXPECT_EQ(still.sizeHint().height(), 40);
    setReducedMotion(true);
    EntranceReveal reduced(true, makeRow());
    test::renderWidget(reduced, QSize(200, 40));
    // The reveal keeps its animation object here and merely leaves it stopped, unlike the deck,
    // which returns null.
    EXPECT_NE(reduced.animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(reduced.opacity(), 1);
}

// A loose section whose content changes its height after it was placed (a page rearranging its
// panels for a new width) is placed again at its new height, and the deck asks its parent for
// it, in both directions; once settled, no layout request keeps coming back.
TEST_F(MotionTest, theDeckFollowsASectionWhoseContentChangesItsHeight)
{
    // Filled in by the builder through a reference, so it is valid once the deck has built its
    // section.
    QWidget *block = nullptr;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *deck = new LazySectionDeck(
        [&block](int) {
            auto *content = new QWidget;
            auto *rows = new QVBoxLayout(content);
            // No margins and no spacing, so the section's height is exactly the label's plus the
            // block's.
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            auto *text = new QLabel(u"Registros de estudo "_s.repeated(20));
            text->setWordWrap(true);
            rows->addWidget(text);
            block = new QWidget;
            block->setFixedHeight(100);
            rows->addWidget(block);
            return content;
        },
        0, true, false);
    column->addWidget(deck);
    // The stretch takes the rest of the 1200 px. Without it the deck could be given more height
    // than it asked for and the check on its height would say nothing.
    column->addStretch(1);
    window.resize(400, 1200);
    window.show();
    QApplication::processEvents();

    struct Counter final : QObject {
        int requests = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Adds 1 for a layout request and 0 for other events; returning false lets every event
            // go on to the deck.
            requests += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } counter;
    // Installed after the first layout has settled, so requests from the initial build are not
    // counted.
    deck->installEventFilter(&counter);
    const auto textHeight = [deck] { return deck->section(0)->findChild<QLabel *>()->height(); };
    // From the starting 100 the block grows to 300, shrinks to 60 and grows to 100 again, covering
    // both directions.
    for (const int height : {300, 60, 100}) {
        block->setFixedHeight(height);
        // Several rounds, since handling one layout request may post another.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        // The width stays 400, so the label keeps its height and the block accounts for the whole
        // change.
        const int needed = textHeight() + height;
        EXPECT_EQ(deck->sectionHolder(0)->geometry(), QRect(0, 0, 400, needed)) << height;
        EXPECT_EQ(deck->height(), needed) << height;
        EXPECT_GE(counter.requests, 1) << height;
        // Settled: nothing posts another request.
        counter.requests = 0;
        // Two layouts that kept answering each other would show up here as a count above 0.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        EXPECT_EQ(counter.requests, 0) << height;
    }
}

} // namespace
} // namespace tirven
