// Queue motion on a small queue of three 40 px tiles: glides across a reorder, the drag
// preview, and reduced motion.
#include "ui/kit/motion.h"
#include "ui/pages/sessions/queue_motion_slot.h"

#include "support/failures.h"
#include "support/fakes/fake_clock.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Follows tiles as their slots are reordered, shifted for a drag preview or laid out anew. The
// fixture stacks 40 px tiles with 10 px gaps, so three slots lie at y = 0, 50 and 100. The layout
// moves the slots, while setPlace() gives a slot its index and preview shift; a tile is shown at
// its slot's y plus the shift in force. Glides and previews run on the fake clock, so a test picks
// the moment it looks at by advancing it.
struct QueueFixture {
    test::FakeClock clock;
    QWidget wrap;
    QVBoxLayout *column = new QVBoxLayout(&wrap);
    QMap<QString, QueueMotionSlot *> slots;
    QStringList order;

    explicit QueueFixture(const QStringList &ids)
    {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->setAlignment(Qt::AlignTop);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            auto *tile = new QWidget;
            tile->setObjectName(u"tile-"_s + ids[i]);
            tile->setFixedHeight(40);
            auto *slot = new QueueMotionSlot(tile, int(i), 0, clock, &wrap);
            slots.insert(ids[i], slot);
            column->addWidget(slot);
        }
        order = ids;
        wrap.resize(200, 200);
        wrap.show();
        QApplication::processEvents();
    }

    // The page's reorder: the slots follow their blocks into the new order.
    void reorder(const QStringList &ids)
    {
        // addWidget() appends, so the column is emptied first and refilled in the new order. The
        // ids must be the fixture's own: slots[] would insert a null slot for an unknown one and
        // setPlace() would be called on it.
        for (QueueMotionSlot *slot : slots)
            column->removeWidget(slot);
        for (qsizetype i = 0; i < ids.size(); ++i)
            column->addWidget(slots[ids[i]]);
        // A glide needs both a new index and a move, so the indices are set before the pending
        // layout events move the slots.
        for (qsizetype i = 0; i < ids.size(); ++i)
            slots[ids[i]]->setPlace(int(i), 0);
        order = ids;
        QApplication::processEvents();
    }
    int tileY(const QString &id) { return slots[id]->tile()->y(); }
    int slotY(const QString &id) { return slots[id]->y(); }
};

TEST(QueueMotion, glideStartIsWhereTheTileWasShown)
{
    // The result is the first point minus the second, 100 - 50 = 50. A distance of exactly 0.5
    // still counts as a glide.
    EXPECT_EQ(queueGlideStart({0, 100}, {0, 50}), QPointF(0, 50));
    EXPECT_EQ(queueGlideStart({10, 0}, {10.4, 0.2}), std::nullopt) << "under half a pixel";
    EXPECT_EQ(queueGlideStart({0, 0}, {0.5, 0}), QPointF(-0.5, 0));
    EXPECT_EQ(queueGlideShift({0, 60}, 0), QPointF(0, 60));
    // What is left is the start times (1 - progress): 60 * 0.75 = 45.
    EXPECT_EQ(queueGlideShift({0, 60}, 0.25), QPointF(0, 45));
    EXPECT_EQ(queueGlideShift({0, 60}, 1), QPointF(0, 0));
}

TEST(QueueMotion, tilesGlideFromTheirOldPlacesAcrossAReorder)
{
    QueueFixture f({u"A"_s, u"B"_s, u"C"_s});
    ASSERT_EQ(f.slotY(u"C"_s), 100);
    f.reorder({u"C"_s, u"A"_s, u"B"_s});

    struct Case {
        QString id;
        int before;
        int after;
    };
    const Case cases[] = {{u"C"_s, 100, 0}, {u"A"_s, 0, 50}, {u"B"_s, 50, 100}};
    for (const Case &c : cases) {
        EXPECT_EQ(f.slotY(c.id), c.after) << c.id.toStdString() << ": the slot takes its new place at once";
        EXPECT_EQ(f.tileY(c.id), c.before) << c.id.toStdString() << ": the tile is still shown where it was";
        EXPECT_EQ(f.slots[c.id]->glideShift(), QPointF(0, c.before - c.after));
    }
    // 260 ms is half of a glide's 520: C, going from 100 to 0, is near 50, and B, going from 50 to
    // 100, near 75.
    f.clock.advance(260);
    for (const Case &c : cases) {
        const int y = f.tileY(c.id);
        EXPECT_NE(y, c.before);
        EXPECT_NE(y, c.after);
        EXPECT_NEAR(y, (c.before + c.after) / 2.0, 2) << "half way at half time (symmetric easing)";
    }
    f.clock.advance(260);
    for (const Case &c : cases) {
        EXPECT_EQ(f.tileY(c.id), c.after);
        EXPECT_FALSE(f.slots[c.id]->isGliding());
    }
}

TEST(QueueMotion, aNewReorderMidGlideStartsFromWhereTheTileIsShown)
{
    QueueFixture f({u"A"_s, u"B"_s});
    f.reorder({u"B"_s, u"A"_s});
    f.clock.advance(260);
    // A is about half way from 0 to 50 here; the next glide must start from there, not jump to 50
    // first.
    const int shownA = f.tileY(u"A"_s);
    f.reorder({u"A"_s, u"B"_s});
    EXPECT_EQ(f.tileY(u"A"_s), shownA);
    f.clock.advance(520);
    EXPECT_EQ(f.tileY(u"A"_s), 0);
}

TEST(QueueMotion, indexChangeWithoutAMoveStartsNoGlide)
{
    QueueFixture f({u"A"_s, u"B"_s});
    f.slots[u"A"_s]->setPlace(5, 0);
    QApplication::processEvents();
    EXPECT_FALSE(f.slots[u"A"_s]->isGliding());
    EXPECT_EQ(f.tileY(u"A"_s), 0);
}

TEST(QueueMotion, previewEasesToTheShiftAndSnapsBackWhenTheIndexChanges)
{
    QueueFixture f({u"A"_s, u"B"_s, u"C"_s});
    QueueMotionSlot *b = f.slots[u"B"_s];
    b->setPlace(1, 50);
    EXPECT_EQ(f.tileY(u"B"_s), 50);
    // The preview takes 170 ms; the tile then stands at its slot's 50 plus the shift of 50.
    f.clock.advance(85);
    EXPECT_GT(b->preview(), 25) << "eases out: more than half way at half time";
    EXPECT_LT(b->preview(), 50);
    f.clock.advance(85);
    EXPECT_EQ(f.tileY(u"B"_s), 100);
    EXPECT_EQ(f.slotY(u"B"_s), 50) << "drop targets keep the undisplaced place";

    // Dropped below C: glides from its shifted, shown place, and the preview is gone at once.
    f.reorder({u"A"_s, u"C"_s, u"B"_s});
    EXPECT_EQ(b->preview(), 0);
    EXPECT_EQ(f.tileY(u"B"_s), 100);
    EXPECT_FALSE(b->isGliding()) << "shown at 100, laid out at 100: nothing to glide";
}

TEST(QueueMotion, reducedMotionShowsEveryChangeAtOnce)
{
    // This setting belongs to no fixture, so it outlives the test unless switched off at the end;
    // EXPECT failures do not return early and still reach that line.
    setReducedMotion(true);
    QueueFixture f({u"A"_s, u"B"_s});
    f.slots[u"B"_s]->setPlace(1, 30);
    EXPECT_EQ(f.tileY(u"B"_s), 80);
    f.slots[u"B"_s]->setPlace(1, 0);
    f.reorder({u"B"_s, u"A"_s});
    EXPECT_EQ(f.tileY(u"B"_s), 0);
    EXPECT_EQ(f.tileY(u"A"_s), 50);
    setReducedMotion(false);
}

TEST(QueueMotion, placeChangesWithoutAReorderFollowAtOnce)
{
    QueueFixture f({u"A"_s, u"B"_s});
    // B's slot moves to 40 + 30 = 70 with its index unchanged, so the tile goes along without a
    // glide.
    f.column->setSpacing(30);
    QApplication::processEvents();
    EXPECT_EQ(f.slotY(u"B"_s), 70);
    EXPECT_EQ(f.tileY(u"B"_s), 70);
    EXPECT_FALSE(f.slots[u"B"_s]->isGliding());
}

} // namespace
} // namespace tirven
