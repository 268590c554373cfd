// The block tiles of the queue in a reorder area, as the sessions page places them: dragging
// and Alt+arrow moves with their undo, the stale and the cancelled drag, the tile's looks,
// its menu, the delete question, the reset of all timers with its undo, and pictures of the
// tiles in the four themes.
#include "ui/pages/sessions/block_tile.h"

#include "ui/effects/ambient_beat.h"
#include "ui/effects/session_fire.h"
#include "ui/effects/session_smoke.h"
#include "ui/effects/smoke_noise_cache.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/tir_undo_scope.h"
#include "ui/pages/sessions/queue_motion_slot.h"
#include "ui/pages/sessions/session_focus_dim.h"
#include "ui/pages/sessions/session_picture_cache.h"
#include "ui/pages/sessions/session_reorder.h"
#include "ui/pages/sessions/session_style.h"

#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_clock.h"
#include "support/render.h"
#include "support/wait_for.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// What the sessions page does with the queue: one slot per block in queue order, each tile in
// its slot, the slots laid out again (and given their place) after every change.
class TileQueue final : public QWidget {
public:
    TileQueue(StudyController &controller, Clock &clock, bool cards)
        : _controller(controller)
        , _clock(clock)
        , _cards(cards)
    {
        _layout = new QVBoxLayout(this);
        _layout->setContentsMargins(0, 0, 0, 0);
        _layout->setSpacing(8);
        _listener = controller.addListener([this] { place(); });
        place();
    }
    ~TileQueue() override { _controller.removeListener(_listener); }

    void setArea(SessionReorderArea *area) { _area = area; }
    BlockTile *tile(const QString &id) const
    {
        return _slots.count(id) ? static_cast<BlockTile *>(_slots.at(id)->tile()) : nullptr;
    }

    void place()
    {
        const auto &blocks = _controller.state()->blocks();
        for (auto it = _slots.begin(); it != _slots.end();) {
            const bool kept = std::any_of(blocks.begin(), blocks.end(),
                                          [&](const StudyBlockRef &b) { return b->id == it->first; });
            if (kept) {
                ++it;
                continue;
            }
            delete it->second;
            it = _slots.erase(it);
        }
        for (int i = 0; i < blocks.size(); ++i) {
            const StudyBlockRef &b = blocks[i];
            QueueMotionSlot *slot = _slots.count(b->id) ? _slots[b->id] : nullptr;
            if (!slot) {
                auto *tile =
                    new BlockTile(_controller, b, {.cardView = _cards, .compact = false, .clock = &_clock});
                slot = new QueueMotionSlot(tile, i, 0, _clock, this);
                if (_area)
                    new SessionDragShift(*_area, b->id, *slot);
                _slots[b->id] = slot;
            }
            _layout->removeWidget(slot);
            _layout->insertWidget(i, slot);
            slot->setPlace(i, _area ? _area->activity().shiftOf(b->id) : 0);
        }
    }
    void attachShifts()
    {
        for (auto &[id, slot] : _slots)
            new SessionDragShift(*_area, id, *slot);
    }

private:
    StudyController &_controller;
    Clock &_clock;
    bool _cards;
    QVBoxLayout *_layout;
    std::map<QString, QueueMotionSlot *> _slots;
    SessionReorderArea *_area = nullptr;
    ListenerId _listener = 0;
};

class BlockTileTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        setReducedMotion(true);
        page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(20, 20, 20, 20);
        queue = new TileQueue(controller(), clock, cards);
        area = new SessionReorderArea(controller(), cards, queue, clock);
        queue->setArea(area);
        queue->attachShifts();
        if (scrolled) {
            // A short list: the queue scrolls inside a viewport 100 px high.
            scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFixedHeight(100);
            scroll->setWidget(area);
            column->addWidget(scroll);
        } else {
            column->addWidget(area);
        }
        column->addWidget(reset = new ResetBlocksButton(controller()));
        column->addStretch(1);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(new TirUndoScope(page));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        host = new TirNoticeHost(page, clock);
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settleUi();
    }
    void TearDown() override { setReducedMotion(_was); }

    void settleUi()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QString notice() const { return host->current() ? host->current()->message() : u"<none>"_s; }
    QWidget *surfaceOf(const QString &id) { return window.findChild<QWidget *>(u"block-surface-"_s + id); }
    QPoint inWindow(QWidget *w, QPointF local) { return w->mapTo(&window, local.toPoint()); }
    // A place to press: a widget and a point in it.
    struct Spot {
        QWidget *widget = nullptr;
        QPoint local;
    };
    // A drag with the primary button from `from` to `to` (window coordinates), in small steps; the
    // moves and the release go to the pressed widget, as a grabbed mouse sends them.
    void drag(Spot from, QPoint to, bool release = true)
    {
        QWidget *w = from.widget;
        const QPoint start = w->mapTo(&window, from.local);
        QTest::mousePress(w, Qt::LeftButton, {}, from.local);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(w, w->mapFrom(&window, start + (to - start) * step / 6));
        if (release)
            QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFrom(&window, to));
        settleUi();
    }
    Spot titleOf(const QString &id)
    {
        auto *title = window.findChild<QLabel *>(u"block-title-"_s + id);
        return {title, QPoint(10, title->height() / 2)};
    }
    QPoint lowerHalfOf(const QString &id)
    {
        QWidget *s = surfaceOf(id);
        return inWindow(s, QPointF(40, s->height() * 0.75));
    }

    // The row's title and play control both whole inside the tile, apart, the title at its full
    // height: what a row shows once it has its height, side by side or stacked.
    bool showsWhole(const QString &id)
    {
        QWidget *tile = queue->tile(id)->surface();
        auto *title = window.findChild<QLabel *>(u"block-title-"_s + id);
        QWidget *play = window.findChild<QWidget *>(u"block-start-"_s + id);
        const QRect titleBox(title->mapTo(tile, QPoint()), title->size());
        const QRect playBox(play->mapTo(tile, QPoint()), play->size());
        return tile->rect().contains(titleBox) && tile->rect().contains(playBox)
            && !titleBox.intersects(playBox) && title->height() >= title->sizeHint().height();
    }

    bool _was = reducedMotion();
    bool cards = false;
    bool scrolled = false;
    QWidget window;
    QScrollArea *scroll = nullptr;
    QWidget *page = nullptr;
    TileQueue *queue = nullptr;
    SessionReorderArea *area = nullptr;
    ResetBlocksButton *reset = nullptr;
    TirNoticeHost *host = nullptr;
};

TEST_F(BlockTileTest, dragOntoTheLowerHalfPlacesAfterAndCtrlZUndoesExactlyThatMove)
{
    drag(titleOf(u"C"_s), lowerHalfOf(u"A"_s));
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"C"_s, u"B"_s}));
    EXPECT_EQ(notice(), u"Bloco movido."_s);
    EXPECT_EQ(area->activity().current(), nullptr);

    surfaceOf(u"A"_s)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

TEST_F(BlockTileTest, whileDraggingTheOthersShiftAndTheDraggedRowFades)
{
    // The tiles are alike: B would move down by one pitch, C up by one.
    const qreal pitch =
        surfaceOf(u"C"_s)->mapToGlobal(QPoint()).y() - surfaceOf(u"B"_s)->mapToGlobal(QPoint()).y();
    ASSERT_GT(pitch, 0);
    const Spot from = titleOf(u"C"_s);
    const QPoint target = lowerHalfOf(u"A"_s);
    drag(from, target, false);
    ASSERT_NE(area->activity().current(), nullptr);
    auto *row = window.findChild<SessionDragRow *>(u"block-drag-C"_s);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->ghost(), nullptr);
    EXPECT_DOUBLE_EQ(row->childOpacity(), SessionDragRow::kDraggedOpacity);
    EXPECT_EQ(area->activity().shiftOf(u"A"_s), 0);
    EXPECT_NEAR(area->activity().shiftOf(u"B"_s), pitch, 0.5);
    EXPECT_NEAR(area->activity().shiftOf(u"C"_s), -pitch, 0.5);
    EXPECT_NE(window.findChild<QWidget *>(u"block-drop-A-after"_s), nullptr);

    // Esc cancels: no move, no ghost, no preview.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    QTest::mouseRelease(from.widget, Qt::LeftButton, {}, from.widget->mapFrom(&window, target));
    settleUi();
    EXPECT_EQ(area->activity().current(), nullptr);
    EXPECT_EQ(row->ghost(), nullptr);
    EXPECT_TRUE(area->activity().shifts().isEmpty());
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(notice(), u"<none>"_s);
}

TEST_F(BlockTileTest, dropsThatChangeNothingOrComeFromTheWrongButtonMoveNothing)
{
    // On the upper half of the next tile: the same order, no notice.
    QWidget *c = surfaceOf(u"C"_s);
    drag(titleOf(u"B"_s), inWindow(c, QPointF(40, c->height() * 0.25)));
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(notice(), u"<none>"_s);

    // The right button never drags.
    const Spot from = titleOf(u"C"_s);
    QTest::mousePress(from.widget, Qt::RightButton, {}, from.local);
    QTest::mouseMove(from.widget, from.widget->mapFrom(&window, lowerHalfOf(u"A"_s)));
    settleUi();
    EXPECT_EQ(area->activity().current(), nullptr);
    QTest::mouseRelease(from.widget, Qt::RightButton, {}, from.widget->mapFrom(&window, lowerHalfOf(u"A"_s)));
    settleUi();
    for (QMenu *menu : window.findChildren<QMenu *>())
        menu->close();

    // A press on a tile's own button never drags.
    auto *play = window.findChild<QWidget *>(u"block-start-C"_s);
    drag({play, play->rect().center()}, lowerHalfOf(u"A"_s));
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

TEST_F(BlockTileTest, aDropOnAQueueThatChangedMeanwhileIsRefused)
{
    const Spot from = titleOf(u"C"_s);
    drag(from, lowerHalfOf(u"A"_s), false);
    ASSERT_NE(area->activity().current(), nullptr);
    // The queue moves under the drag: the drag ends at once, and the drop moves nothing more.
    controller().moveBlock(u"A"_s, 1);
    EXPECT_EQ(area->activity().current(), nullptr);
    QTest::mouseRelease(from.widget, Qt::LeftButton, {}, from.widget->mapFrom(&window, lowerHalfOf(u"A"_s)));
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    EXPECT_EQ(notice(), u"<none>"_s);

    // And the controller itself refuses a drop made against the order the drag saw.
    const SessionBlockDragRef stale =
        std::make_shared<SessionBlockDrag>(SessionBlockDrag{.controller = &controller(), .blockId = u"C"_s});
    ASSERT_TRUE(area->activity().begin(stale));
    controller().moveBlock(u"B"_s, 1);
    EXPECT_FALSE(area->activity().accepts(stale, &controller(), u"A"_s));
}

TEST_F(BlockTileTest, aCompletionMidDragCancelsTheDrag)
{
    controller().start(u"A"_s);
    settleUi();
    const Spot from = titleOf(u"C"_s);
    drag(from, lowerHalfOf(u"B"_s), false);
    ASSERT_NE(area->activity().current(), nullptr);
    auto *row = window.findChild<SessionDragRow *>(u"block-drag-C"_s);
    clock.advance(61'000);
    settleUi();
    ASSERT_NE(controller().completion().value(), nullptr);
    EXPECT_EQ(area->activity().current(), nullptr);
    EXPECT_EQ(row ? row->ghost() : nullptr, nullptr);
    const QStringList afterCompletion = test::blockIds(state());
    QTest::mouseRelease(from.widget, Qt::LeftButton, {}, from.widget->mapFrom(&window, lowerHalfOf(u"B"_s)));
    settleUi();
    EXPECT_EQ(test::blockIds(state()), afterCompletion);
    EXPECT_NE(notice(), u"Bloco movido."_s);
}

TEST_F(BlockTileTest, altArrowsMoveTheFocusedTileAndDoNothingAtTheEnds)
{
    surfaceOf(u"A"_s)->setFocus();
    QTest::keyClick(surfaceOf(u"A"_s), Qt::Key_Up, Qt::AltModifier);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(notice(), u"<none>"_s);

    QTest::keyClick(surfaceOf(u"A"_s), Qt::Key_Down, Qt::AltModifier);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    EXPECT_EQ(notice(), u"Bloco movido."_s);
    // The tile keeps the focus, so the next press moves it again.
    EXPECT_EQ(QApplication::focusWidget(), surfaceOf(u"A"_s));
    QTest::keyClick(surfaceOf(u"A"_s), Qt::Key_Right, Qt::AltModifier);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    QTest::keyClick(surfaceOf(u"A"_s), Qt::Key_Down, Qt::AltModifier);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
}

TEST_F(BlockTileTest, anUndoAfterFurtherChangesLeavesTheQueueAndSaysSo)
{
    surfaceOf(u"A"_s)->setFocus();
    QTest::keyClick(surfaceOf(u"A"_s), Qt::Key_Down, Qt::AltModifier);
    settleUi();
    controller().moveBlock(u"C"_s, -1);
    const QStringList moved = test::blockIds(state());
    ASSERT_NE(host->current(), nullptr);
    ASSERT_NE(host->current()->action(), nullptr);
    QTest::mouseClick(host->current()->action(), Qt::LeftButton);
    settleUi();
    clock.advance(1'000);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), moved);
    EXPECT_EQ(notice(), u"A lista mudou. A ordem não foi desfeita para preservar as mudanças."_s);
}

TEST_F(BlockTileTest, deletingAsksWithTheDisciplineNameAndCancellingKeepsTheBlock)
{
    BlockTile *tile = queue->tile(u"C"_s);
    tile->choose(u"delete"_s);
    settleUi();
    auto *message = window.findChild<QLabel *>(u"confirm-message"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(),
              u"Só esta sessão sai da fila. A disciplina \"Física\" continua, com o histórico, "
              u"as anotações, os materiais e os flashcards."_s);
    EXPECT_EQ(window.findChild<QAbstractButton *>(u"confirm-ok"_s)->text(), u"Excluir sessão"_s);
    QTest::mouseClick(window.findChild<QAbstractButton *>(u"confirm-cancel"_s), Qt::LeftButton);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    tile->choose(u"delete"_s);
    settleUi();
    QTest::mouseClick(window.findChild<QAbstractButton *>(u"confirm-ok"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return test::blockIds(state()) == QStringList{u"A"_s, u"B"_s}; }));
}

TEST_F(BlockTileTest, resetAllShowsItsNoticeAndUndoesUnlessTheSessionsChanged)
{
    // A 2-minute block run for 90 s: more than the shortest run that counts.
    ASSERT_TRUE(controller().updateBlock(*test::blockOf(state(), u"A"_s), 2, u"a"_s,
                                         controller().dataRevision(), {}));
    controller().start(u"A"_s);
    clock.advance(90'000);
    controller().pause();
    settleUi();
    const qint64 spent = test::blockOf(state(), u"A"_s)->spentMs;
    ASSERT_GT(spent, 0);

    QTest::mouseClick(reset->button(), Qt::LeftButton);
    settleUi();
    EXPECT_EQ(test::blockOf(state(), u"A"_s)->spentMs, 0);
    EXPECT_EQ(notice(), u"Cronômetros reiniciados."_s);
    QTest::mouseClick(host->current()->action(), Qt::LeftButton);
    settleUi();
    EXPECT_EQ(test::blockOf(state(), u"A"_s)->spentMs, spent);

    // Reset, start any block, then undo: the timers stay as they are.
    clock.advance(10'000);
    settleUi();
    QTest::mouseClick(reset->button(), Qt::LeftButton);
    settleUi();
    controller().start(u"B"_s);
    QTest::mouseClick(host->current()->action(), Qt::LeftButton);
    settleUi();
    clock.advance(1'000);
    settleUi();
    EXPECT_EQ(test::blockOf(state(), u"A"_s)->spentMs, 0);
    EXPECT_EQ(notice(), u"As sessões mudaram. O reinício não foi desfeito para preservar as mudanças."_s);
}

TEST_F(BlockTileTest, finishedRunningAndWaitingTilesLookAndActAsTheyShould)
{
    controller().completeBlock(u"C"_s);
    controller().start(u"A"_s);
    settleUi();

    // Finished: tinted stripe, no start or complete, a menu without "Concluir bloco".
    BlockTile *c = queue->tile(u"C"_s);
    EXPECT_TRUE(c->hasFinishedLook());
    EXPECT_FALSE(window.findChild<QWidget *>(u"block-start-C"_s)->isEnabled());
    EXPECT_FALSE(window.findChild<QWidget *>(u"block-complete-C"_s)->isEnabled());
    EXPECT_DOUBLE_EQ(window.findChild<SessionAccentStripe *>(u"block-accent-C"_s)->opacity(), 0.28);
    std::map<QString, bool> enabled;
    for (const BlockTile::MenuEntry &e : c->menuEntries())
        enabled[e.value] = e.enabled;
    EXPECT_FALSE(enabled[u"complete"_s]);
    EXPECT_TRUE(enabled[u"repeat"_s]);
    EXPECT_FALSE(enabled[u"down"_s]);

    // Running: "Pausar", the spoken state, not dimmed; the others dimmed.
    EXPECT_EQ(window.findChild<QWidget *>(u"block-start-A"_s)->toolTip(), u"Pausar"_s);
    EXPECT_EQ(window.findChild<QLabel *>(u"block-title-A"_s)->accessibleName(), u"Química, em andamento"_s);
    EXPECT_DOUBLE_EQ(window.findChild<SessionAccentStripe *>(u"block-accent-A"_s)->opacity(), 0.9);
    EXPECT_FALSE(queue->tile(u"A"_s)->focusDim()->isDimmed());
    EXPECT_TRUE(queue->tile(u"B"_s)->focusDim()->isDimmed());
    EXPECT_FALSE(queue->tile(u"A"_s)->menuEntries().front().value.isEmpty());
    EXPECT_FALSE(queue->tile(u"A"_s)->menuEntries()[7].enabled); // first: no "Mover para cima"

    // The time text follows the running block each second.
    clock.advance(2'000);
    settleUi();
    EXPECT_EQ(window.findChild<QLabel *>(u"block-time-A"_s)->text(), u"00:00:58"_s);
}

TEST_F(BlockTileTest, theSurfaceIsBuiltAgainOnlyWhenSomethingItShowsChanged)
{
    BlockTile *b = queue->tile(u"B"_s);
    QWidget *before = b->surface();
    b->refresh(test::blockOf(state(), u"B"_s), false);
    EXPECT_EQ(b->surface(), before);
    // A move of another block keeps B's surface too.
    controller().moveBlock(u"C"_s, -1);
    EXPECT_EQ(b->surface(), before);
    // Starting it changes what it shows.
    controller().start(u"B"_s);
    EXPECT_NE(b->surface(), before);
    // The checkpoints of the run replace the block's record, not what the surface shows.
    settleUi();
    QWidget *running = b->surface();
    const StudyBlockRef record = test::blockOf(state(), u"B"_s);
    clock.advance(StudyController::kCheckpointMs + 500);
    ASSERT_NE(test::blockOf(state(), u"B"_s), record);
    EXPECT_EQ(b->surface(), running);
    settleUi();
    EXPECT_EQ(window.findChild<QLabel *>(u"block-time-B"_s)->text(), u"00:00:55"_s);
}

TEST_F(BlockTileTest, aPausedTileShowsItsTimeLeftAfterEveryResetAndUndo)
{
    // A 2-minute block run for 90 s and paused: the tile shows 30 s left, and must follow the
    // stored time left whenever it changes while the block stays paused.
    ASSERT_TRUE(controller().updateBlock(*test::blockOf(state(), u"A"_s), 2, u"a"_s,
                                         controller().dataRevision(), {}));
    controller().start(u"A"_s);
    clock.advance(90'000);
    controller().pause();
    settleUi();
    const auto timeOfA = [&] { return window.findChild<QLabel *>(u"block-time-A"_s)->text(); };
    ASSERT_EQ(timeOfA(), u"00:00:30"_s);

    controller().resetBlock(u"A"_s);
    settleUi();
    EXPECT_EQ(timeOfA(), u"00:02:00"_s);

    controller().start(u"A"_s);
    clock.advance(90'000);
    controller().pause();
    settleUi();
    QTest::mouseClick(reset->button(), Qt::LeftButton);
    settleUi();
    EXPECT_EQ(timeOfA(), u"00:02:00"_s);
    QTest::mouseClick(host->current()->action(), Qt::LeftButton);
    settleUi();
    EXPECT_EQ(timeOfA(), u"00:00:30"_s);
}

TEST_F(BlockTileTest, f2AloneOnTheFocusedTileOpensTheEditor)
{
    surfaceOf(u"B"_s)->setFocus();
    QTest::keyClick(surfaceOf(u"B"_s), Qt::Key_F2, Qt::ShiftModifier);
    settleUi();
    EXPECT_EQ(window.findChild<QWidget *>(u"block-editor"_s), nullptr);
    QTest::keyClick(surfaceOf(u"B"_s), Qt::Key_F2);
    settleUi();
    auto *editor = window.findChild<QWidget *>(u"block-editor"_s);
    ASSERT_NE(editor, nullptr);
    TirDialogRoute::of(editor)->pop();
    clock.advance(1'000);
    settleUi();
}

// The keys that open a context menu do so on the focused tile, as a right click on it does.
TEST_F(BlockTileTest, theMenuKeysOnTheFocusedTileOpenItsMenu)
{
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } ways[] = {
        {"Menu", Qt::Key_Menu, {}},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        surfaceOf(u"B"_s)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window.windowHandle(), way.key, way.modifiers);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->findChild<QAction *>(u"edit"_s), nullptr);
        menu->close();
        settleUi();
    }
}

// The editor chosen from the tile's menu with the keys holds the keyboard as any dialog does: the
// focus goes in and stays there once the popup has gone, Tab cycles inside it, and Esc closes it
// with the focus back on the tile.
TEST_F(BlockTileTest, theEditorChosenFromTheMenuByKeysHoldsTheKeyboardUntilEscClosesIt)
{
    surfaceOf(u"B"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.windowHandle(), Qt::Key_Menu);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *edit = menu->findChild<QAction *>(u"edit"_s);
    ASSERT_NE(edit, nullptr);
    menu->setActiveAction(edit);
    QTest::keyClick(menu, Qt::Key_Return);
    settleUi();

    auto *editor = window.findChild<QWidget *>(u"block-editor"_s);
    ASSERT_NE(editor, nullptr);
    TirDialogRoute *route = TirDialogRoute::of(editor);
    const auto inside = [&] { return route->frame()->isAncestorOf(QApplication::focusWidget()); };
    EXPECT_TRUE(inside());
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        EXPECT_TRUE(inside()) << "after Tab " << i + 1;
    }
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    clock.advance(1'000);
    settleUi();
    EXPECT_EQ(window.findChild<QWidget *>(u"block-editor"_s), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), surfaceOf(u"B"_s));
}

// The book character's smoke: nothing is made before a block runs; the running tile draws the
// mist behind its content, stepped by the effect clock of its window; stopping the block fades it
// out on the stopped tile and then nothing ticks.
TEST_F(BlockTileTest, theRunningTileDrawsItsSmokeAndFadesItOutWhenTheBlockStops)
{
    // The effect clock must outlive the tiles of the fixture's window.
    static test::FakeClock beatClock;
    static AmbientBeat beat{beatClock};
    AmbientBeat::provide(&window, &beat);
    setReducedMotion(false);
    ASSERT_FALSE(SmokeNoiseCache::load().result().isEmpty());
    EXPECT_EQ(queue->tile(u"A"_s)->smoke(), nullptr) << "nothing before a block runs";

    controller().start(u"A"_s);
    settleUi();
    const SessionSmoke *smoke = queue->tile(u"A"_s)->smoke();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(queue->tile(u"B"_s)->smoke(), nullptr);
    EXPECT_TRUE(smoke->ticking());
    QWidget *surface = queue->tile(u"A"_s)->surface();
    const QImage plain = test::renderWidget(*surface);
    beatClock.advance(33 * 16);
    settleUi();
    EXPECT_DOUBLE_EQ(smoke->mist().fade(), 1);
    const QImage smoky = test::renderWidget(*surface);
    test::saveImagePng(smoky, u"block-tile-smoke"_s);
    int changed = 0;
    for (int y = 0; y < plain.height(); y += 3)
        for (int x = 0; x < plain.width(); x += 3)
            changed += plain.pixel(x, y) != smoky.pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, plain.width() * plain.height() / 9 / 4) << "the mist lies behind the tile";

    controller().pause();
    settleUi();
    EXPECT_TRUE(smoke->settling());
    EXPECT_TRUE(beat.isRunning());
    beatClock.advance(33 * 16);
    settleUi();
    EXPECT_FALSE(smoke->ticking());
    EXPECT_FALSE(beat.isRunning()) << "no timer once the smoke has faded";
    EXPECT_TRUE(smoke->image().isNull());
}

// The tir character's fire: nothing before a block runs; around the running tile the flames fade
// in on the effect clock of its window, over the neighbours' edges; stopping the block fades them
// out and then nothing ticks. The book's smoke is not made for tir.
TEST_F(BlockTileTest, theRunningTileBurnsWithTheTirCharacterAndTheFireFadesWhenItStops)
{
    static test::FakeClock beatClock;
    static AmbientBeat beat{beatClock};
    AmbientBeat::provide(&window, &beat);
    setReducedMotion(false);
    controller().setCharacter(CharacterTheme::tir);
    settleUi();
    EXPECT_EQ(queue->tile(u"A"_s)->fire(), nullptr) << "nothing before a block runs";

    controller().start(u"A"_s);
    settleUi();
    const SessionFire *fire = queue->tile(u"A"_s)->fire();
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(queue->tile(u"A"_s)->smoke(), nullptr);
    EXPECT_TRUE(fire->ticking());
    beatClock.advance(33 * 16);
    settleUi();
    EXPECT_DOUBLE_EQ(fire->fade(), 1);
    ASSERT_NE(fire->layer(), nullptr);
    EXPECT_TRUE(fire->layer()->isVisible());
    QWidget *surface = queue->tile(u"A"_s)->surface();
    const QRect card(surface->mapTo(fire->layer()->parentWidget(), QPoint(0, 0)), surface->size());
    EXPECT_EQ(fire->layer()->geometry(), card.adjusted(-16, -32, 16, 16));
    test::saveWidgetPng(window, u"block-tile-fire"_s);

    controller().pause();
    settleUi();
    EXPECT_EQ(queue->tile(u"A"_s)->fire(), fire) << "the stopped tile fades the same fire out";
    beatClock.advance(33 * 16);
    settleUi();
    EXPECT_FALSE(fire->ticking());
    EXPECT_FALSE(beat.isRunning());
    EXPECT_FALSE(fire->layer()->isVisible());
}

// Space on the play button starts the block; the tile is built again for its running look, and
// the focus stays on the play button there, so the next Space (sent where a real key goes) pauses.
TEST_F(BlockTileTest, spaceOnThePlayButtonStartsAndTheNextSpacePauses)
{
    const auto focusedKey = [] {
        const QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : u"<none>"_s;
    };
    window.findChild<QWidget *>(u"block-start-A"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUi();
    EXPECT_EQ(controller().activeBlockId(), std::optional<QString>(u"A"_s));
    EXPECT_EQ(focusedKey(), u"block-start-A"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settleUi();
    EXPECT_EQ(controller().activeBlockId(), std::nullopt);
    EXPECT_EQ(focusedKey(), u"block-start-A"_s);
}

TEST_F(BlockTileTest, aWindowNarrowedBelow900PixelsCancelsTheDragAndDisablesIt)
{
    const Spot from = titleOf(u"C"_s);
    drag(from, lowerHalfOf(u"A"_s), false);
    ASSERT_NE(area->activity().current(), nullptr);
    window.resize(880, 700);
    settleUi();
    EXPECT_EQ(area->activity().current(), nullptr);
    QTest::mouseRelease(from.widget, Qt::LeftButton, {}, from.widget->mapFrom(&window, lowerHalfOf(u"A"_s)));
    settleUi();
    // At that width a tile cannot be dragged at all.
    drag(titleOf(u"C"_s), lowerHalfOf(u"A"_s));
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(notice(), u"<none>"_s);
}

// Below the threshold a row's controls go under its title: the tile grows to hold both, and
// shrinks back when the window widens again.
TEST_F(BlockTileTest, aNarrowRowGrowsToHoldItsControlsUnderItsTitle)
{
    // Under the title (stacked) or beside it.
    const auto allFit = [&](bool stacked) {
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s}) {
            auto *title = window.findChild<QLabel *>(u"block-title-"_s + id);
            QWidget *play = window.findChild<QWidget *>(u"block-start-"_s + id);
            const int playTop = play->mapTo(&window, QPoint()).y();
            const int titleBottom = title->mapTo(&window, QPoint(0, title->height())).y();
            if (!showsWhole(id) || (playTop >= titleBottom) != stacked)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(allFit(false));
    const int wide = queue->tile(u"A"_s)->height();
    window.resize(560, 700);
    EXPECT_TRUE(test::waitFor([&] { return allFit(true); }));
    EXPECT_GT(queue->tile(u"A"_s)->height(), wide);
    window.resize(1000, 700);
    EXPECT_TRUE(test::waitFor([&] { return allFit(false) && queue->tile(u"A"_s)->height() == wide; }));
}

class BlockTileCardsTest : public BlockTileTest {
protected:
    BlockTileCardsTest() { cards = true; }
};

TEST_F(BlockTileCardsTest, theBarMarksTheNearerSideAndNothingShifts)
{
    QWidget *a = surfaceOf(u"A"_s);
    drag(titleOf(u"C"_s), inWindow(a, QPointF(a->width() * 0.8, a->height() / 2.0)), false);
    ASSERT_NE(area->activity().current(), nullptr);
    auto *bar = window.findChild<QWidget *>(u"block-drop-A-after"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), 3);
    EXPECT_EQ(bar->x(), window.findChild<SessionOrderTarget *>(u"session-order-A"_s)->width() - 3);
    EXPECT_TRUE(area->activity().shifts().isEmpty());
    QTest::keyClick(&window, Qt::Key_Escape);
    settleUi();
    EXPECT_EQ(area->activity().current(), nullptr);
    QTest::mouseRelease(window.findChild<QLabel *>(u"block-title-C"_s), Qt::LeftButton);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

class BlockTileScrollTest : public BlockTileTest {
protected:
    BlockTileScrollTest() { scrolled = true; }
};

TEST_F(BlockTileScrollTest, holdingThePointerInTheBottomBandScrollsDown)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget *viewport = scroll->viewport();
    // 5 px above the bottom of a viewport under 224 px high: the band is a quarter of it, and
    // the speed 480 px/s × (band − 5) / band.
    const qreal edge = viewport->height() / 4.0;
    ASSERT_LT(edge, SessionReorderArea::kEdgeBand);
    const qreal speed = 480 * (edge - 5) / edge;
    const QPoint band = viewport->mapTo(&window, QPoint(40, viewport->height() - 5));
    drag(titleOf(u"A"_s), band, false);
    ASSERT_NE(area->activity().current(), nullptr);
    EXPECT_NEAR(area->edgeSpeed(), speed, 1e-9);
    ASSERT_TRUE(area->isEdgeScrolling());
    clock.advance(SessionReorderArea::kEdgeFrameMs);
    EXPECT_EQ(bar->value(), 0); // the first frame only sets the time base
    clock.advance(SessionReorderArea::kEdgeFrameMs);
    EXPECT_EQ(bar->value(), std::lround(speed * SessionReorderArea::kEdgeFrameMs / 1000.0));
    EXPECT_GT(bar->value(), 0);
    for (int frame = 0; frame < 100; ++frame)
        clock.advance(SessionReorderArea::kEdgeFrameMs);
    settleUi();
    // It stops at the end of the list.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(area->isEdgeScrolling());
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::mouseRelease(window.findChild<QLabel *>(u"block-title-A"_s), Qt::LeftButton);
    settleUi();
}

// A tile scrolled out of the list's viewport still has a place on the screen, under whatever lies
// there: a drop on that place must not land on it.
TEST_F(BlockTileScrollTest, aDropOnATileScrolledOutOfSightMovesNothing)
{
    QWidget *viewport = scroll->viewport();
    QWidget *c = surfaceOf(u"C"_s);
    const QRect seen(viewport->mapTo(&window, QPoint()), viewport->size());
    const QRect cBox(c->mapTo(&window, QPoint()), c->size());
    // A point of C's place below the viewport, still inside the window.
    const QPoint below(cBox.left() + 40, std::max(cBox.top(), seen.bottom() + 1) + 2);
    ASSERT_TRUE(cBox.contains(below));
    ASSERT_FALSE(seen.contains(below));
    ASSERT_TRUE(window.rect().contains(below));
    drag(titleOf(u"A"_s), below);
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(notice(), u"<none>"_s);
}

// A long queue lays out only the tiles in sight; the others must still ask for their right size
// at once (the list places them by it) and show their content laid out at their width once they
// come into sight.
TEST_F(BlockTileScrollTest, tilesOutOfSightKeepTheirSizeAndCatchUpWhenScrolledIntoSight)
{
    BlockTile *a = queue->tile(u"A"_s);
    BlockTile *c = queue->tile(u"C"_s);
    QWidget *viewport = scroll->viewport();
    ASSERT_GE(c->mapTo(viewport, QPoint()).y(), viewport->height());
    // The content fills the tile (no block runs, so nothing is dimmed or shrunk).
    const auto fills = [](BlockTile *tile) { return tile->surface()->size() == tile->size(); };
    // The row's controls went under its title.
    const auto stacked = [&](const QString &id) {
        QWidget *title = window.findChild<QWidget *>(u"block-title-"_s + id);
        QWidget *play = window.findChild<QWidget *>(u"block-start-"_s + id);
        return play->mapTo(&window, QPoint()).y() >= title->mapTo(&window, QPoint(0, title->height())).y();
    };
    ASSERT_TRUE(fills(a));
    ASSERT_FALSE(stacked(u"A"_s));

    // Narrower, rows still side by side; then so narrow that the controls stack.
    for (const int width : {900, 560}) {
        window.resize(width, 700);
        settleUi();
        EXPECT_TRUE(fills(a)) << width;
        EXPECT_EQ(c->sizeHint(), a->sizeHint()) << width;
        EXPECT_EQ(c->minimumSizeHint(), a->minimumSizeHint()) << width;
        EXPECT_EQ(c->height(), a->height()) << width;
    }
    EXPECT_TRUE(stacked(u"A"_s));

    // Scrolled into sight, C shows its content at its width, stacked, and keeps its size.
    const QSize before = c->size();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settleUi();
    ASSERT_LT(c->mapTo(viewport, QPoint()).y(), viewport->height());
    EXPECT_TRUE(fills(c));
    EXPECT_TRUE(stacked(u"C"_s));
    EXPECT_EQ(c->size(), before);
}

// A tile out of sight may keep its content as last laid out, but never its height: at every
// width across the threshold, dimmed by a running block or not, the tile below the viewport is
// as high as the one in sight, and so are the places the drop targets measure.
TEST_F(BlockTileScrollTest, aTileOutOfSightNeverKeepsAStaleHeight)
{
    BlockTile *b = queue->tile(u"B"_s);
    BlockTile *c = queue->tile(u"C"_s);
    QWidget *viewport = scroll->viewport();
    const auto seen = [&](BlockTile *tile) {
        const int top = tile->mapTo(viewport, QPoint()).y();
        return top < viewport->height() && top + tile->height() > 0;
    };
    auto *targetB = window.findChild<SessionOrderTarget *>(u"session-order-B"_s);
    auto *targetC = window.findChild<SessionOrderTarget *>(u"session-order-C"_s);
    for (const bool running : {false, true}) {
        if (running) {
            controller().start(u"A"_s);
            settleUi();
            ASSERT_LT(b->surface()->width(), b->width()); // dimmed, and so shrunk
        }
        for (int width = 600; width <= 680; width += 3) {
            window.resize(width, 700);
            ASSERT_TRUE(seen(b)) << width;
            ASSERT_FALSE(seen(c)) << width;
            EXPECT_TRUE(test::waitFor(
                [&] {
                    return showsWhole(u"B"_s) && c->height() == b->height()
                        && targetB->restingGlobalRect().height() == b->height()
                        && targetC->restingGlobalRect().height() == c->height();
                },
                1'000))
                << width << (running ? " running" : "") << " B " << b->height() << " C " << c->height();
        }
        window.resize(1000, 700);
        settleUi();
    }
}

// Tab into a tile below the viewport scrolls it into sight, and it shows its content laid out at
// its width, stacked as its width asks.
TEST_F(BlockTileScrollTest, tabbingIntoATileOutOfSightBringsItIntoSightLaidOut)
{
    BlockTile *c = queue->tile(u"C"_s);
    QWidget *viewport = scroll->viewport();
    for (const int width : {900, 600}) {
        scroll->verticalScrollBar()->setValue(0);
        window.resize(width, 700);
        settleUi();
        ASSERT_GE(c->mapTo(viewport, QPoint()).y(), viewport->height());
        if (width == 900) {
            ASSERT_NE(c->surface()->size(), c->size()); // still as laid out at the first width
        }
        QWidget *target = surfaceOf(u"C"_s);
        surfaceOf(u"A"_s)->setFocus();
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << width;
        settleUi();
        const QRect inView(c->mapTo(viewport, QPoint()), c->size());
        EXPECT_TRUE(viewport->rect().contains(inView)) << width;
        EXPECT_EQ(c->surface()->size(), c->size()) << width;
        EXPECT_TRUE(test::waitFor([&] { return showsWhole(u"C"_s); }, 1'000)) << width;
    }
}

// With assistive technology listening, what it is told of a tile out of sight lies on the tile:
// the content follows every new width at once.
TEST_F(BlockTileScrollTest, assistiveTechnologyIsToldWhereATileOutOfSightReallyIs)
{
    BlockTile *c = queue->tile(u"C"_s);
    const bool was = QAccessible::isActive();
    QAccessible::setActive(true);
    window.resize(900, 700);
    settleUi();
    ASSERT_GE(c->mapTo(scroll->viewport(), QPoint()).y(), scroll->viewport()->height());
    const QRect tile(c->mapToGlobal(QPoint()), c->size());
    for (const QString &key : {u"block-surface-C"_s, u"block-title-C"_s, u"block-start-C"_s}) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window.findChild<QWidget *>(key));
        ASSERT_NE(node, nullptr) << key.toStdString();
        EXPECT_TRUE(tile.contains(node->rect())) << key.toStdString();
    }
    QAccessible::setActive(was);
}

TEST(BlockTileRules, rowsNarrowerThanTheThresholdStackTheControls)
{
    EXPECT_TRUE(BlockTile::stacksControls(539, false));
    EXPECT_FALSE(BlockTile::stacksControls(540, false));
    EXPECT_TRUE(BlockTile::stacksControls(349, true));
    EXPECT_FALSE(BlockTile::stacksControls(350, true));
    EXPECT_TRUE(BlockTile::stacksControls(600, false, 1.2));
}

TEST(BlockTileRules, thePreviewShiftsFollowTheHeightsOfTheTiles)
{
    // A (top 0, 50 high), B (60, 80), C (150, 50): dragging C after A gives A, C, B.
    const QStringList old{u"A"_s, u"B"_s, u"C"_s};
    const QStringList next = sessionDropOrder(old, u"C"_s, u"A"_s, true);
    EXPECT_EQ(next, (QStringList{u"A"_s, u"C"_s, u"B"_s}));
    const QHash<QString, qreal> tops{{u"A"_s, 0}, {u"B"_s, 60}, {u"C"_s, 150}};
    const QHash<QString, qreal> heights{{u"A"_s, 50}, {u"B"_s, 80}, {u"C"_s, 50}};
    const QHash<QString, qreal> shifts = sessionPreviewShifts(old, next, tops, heights);
    EXPECT_EQ(shifts.value(u"C"_s), -90);
    EXPECT_EQ(shifts.value(u"B"_s), 60);
    EXPECT_FALSE(shifts.contains(u"A"_s));
}

TEST(BlockTileRules, theEdgeBandScrollsFasterNearerTheEdge)
{
    // Viewport 0..400: the band is 56 px (a quarter would be 100).
    EXPECT_EQ(sessionEdgeSpeed(200, 0, 400, true, true), 0);
    EXPECT_EQ(sessionEdgeSpeed(400 - 28, 0, 400, true, true), 240);
    EXPECT_EQ(sessionEdgeSpeed(400, 0, 400, true, true), 480);
    EXPECT_EQ(sessionEdgeSpeed(400, 0, 400, true, false), 0);
    EXPECT_EQ(sessionEdgeSpeed(0, 0, 400, true, true), -480);
    // A short viewport: a quarter of it.
    EXPECT_EQ(sessionEdgeSpeed(100 - 5, 0, 100, true, true), 480 * 20.0 / 25.0);
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

// Finished, running and waiting (dimmed) tiles, as rows and as cards, in the four themes, saved
// to test-output/block-tiles-<theme>.png for a person to look at.
class BlockTilePictures : public test::ControllerTest {
protected:
    QWidget *column(bool cards)
    {
        auto *box = new QWidget;
        auto *layout = cards ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : new QVBoxLayout(box);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        for (const QString &id : {u"A"_s, u"B"_s, u"C"_s}) {
            auto *tile = new BlockTile(
                controller(), test::blockOf(state(), id),
                {.focusAlert = id == u"B"_s, .cardView = cards, .compact = false, .clock = &clock});
            if (cards)
                tile->setFixedWidth(240);
            layout->addWidget(tile);
        }
        layout->addStretch(1);
        return box;
    }
};

class PictureCanvas final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surfaces(this).canvas()); }
};

TEST_F(BlockTilePictures, finishedRunningAndDimmedTilesInTheFourThemes)
{
    controller().completeBlock(u"C"_s);
    controller().start(u"A"_s);
    clock.advance(20'000);
    for (const AppTheme theme : kAppThemes) {
        PictureCanvas window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column(false));
        layout->addWidget(column(true));
        window.resize(960, 760);
        window.show();
        QApplication::processEvents();
        // Let the dim of the waiting tiles reach its rest.
        clock.advance(1'000);
        QApplication::processEvents();
        EXPECT_TRUE(window.findChild<BlockTile *>(u"block-tile-B"_s)->focusDim()->isDimmed());
        const QString path = test::saveWidgetPng(window, u"block-tiles-"_s + nameOf(theme));
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        // The running row's accent stripe is painted in its colour; the finished one is dull.
        auto *running = window.findChild<SessionAccentStripe *>(u"block-accent-A"_s);
        auto *finished = window.findChild<SessionAccentStripe *>(u"block-accent-C"_s);
        ASSERT_NE(running, nullptr);
        ASSERT_NE(finished, nullptr);
        const QColor stripe = image.pixelColor(running->mapTo(&window, QPoint(1, running->height() / 2)));
        EXPECT_GT(stripe.blue(), stripe.red());
        const QColor dull = image.pixelColor(finished->mapTo(&window, QPoint(1, finished->height() / 2)));
        EXPECT_LT(std::abs(dull.red() - dull.blue()), std::abs(stripe.red() - stripe.blue()));
        // The running card carries the ring of the time left.
        EXPECT_NE(window.findChild<QWidget *>(u"active-block-progress"_s), nullptr);
    }
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

// The wash of a tile is kept from one paint to the next: after a narrower window the kept tile
// must look exactly like one built afresh at that width.
TEST_F(BlockTilePictures, theKeptWashFollowsTheWidth)
{
    const bool motionWas = reducedMotion();
    setReducedMotion(true);
    controller().start(u"A"_s);
    const auto placed = [&](PictureCanvas &window, int width) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tile =
            new BlockTile(controller(), test::blockOf(state(), u"A"_s), {.compact = false, .clock = &clock});
        layout->addWidget(tile);
        layout->addStretch(1);
        window.resize(width, 200);
        window.show();
        QApplication::processEvents();
        return tile;
    };
    PictureCanvas keptWindow;
    BlockTile *kept = placed(keptWindow, 700);
    const QImage wide = kept->grab().toImage();
    keptWindow.resize(520, 200);
    QApplication::processEvents();
    const QImage narrow = kept->grab().toImage();
    EXPECT_NE(narrow.size(), wide.size());
    // Tiles share their kept pictures: the fresh tile must not find the kept one's.
    SessionPictureCache::clear();
    PictureCanvas freshWindow;
    const QImage fresh = placed(freshWindow, 520)->grab().toImage();
    EXPECT_EQ(narrow, fresh);
    setReducedMotion(motionWas);
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

// The wash is kept for the pixel ratio it was painted at. Drawn into an image at twice that
// ratio, the wash of a tile that has painted before must match the one of a tile that never did.
TEST_F(BlockTilePictures, theKeptWashFollowsTheRatioItIsDrawnAt)
{
    const bool motionWas = reducedMotion();
    setReducedMotion(true);
    controller().start(u"A"_s);
    // A tile laid out in its window; `paint`: also painted on the screen.
    const auto placed = [&](PictureCanvas &window, bool paint) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tile =
            new BlockTile(controller(), test::blockOf(state(), u"A"_s), {.compact = false, .clock = &clock});
        layout->addWidget(tile);
        layout->addStretch(1);
        window.resize(600, 200);
        window.setAttribute(Qt::WA_DontShowOnScreen, !paint);
        window.show();
        if (paint)
            QApplication::processEvents();
        return tile;
    };
    // The tile's background alone, without what lies on it.
    const auto wash = [](BlockTile *tile, qreal ratio) {
        auto *decoration = tile->findChild<QWidget *>(u"study-block-A"_s);
        EXPECT_NE(decoration, nullptr);
        if (!decoration)
            return QImage();
        QImage image(decoration->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        decoration->render(&image, {}, {}, QWidget::DrawWindowBackground);
        return image;
    };
    PictureCanvas shownWindow;
    BlockTile *shown = placed(shownWindow, true);
    const qreal ratio = shown->devicePixelRatioF();
    // Painted more than once at its size and ratio: the wash is kept.
    wash(shown, ratio);
    wash(shown, ratio);
    const QImage kept = wash(shown, 2 * ratio);
    // Tiles share their kept pictures: the unpainted tile must not find the shown one's.
    SessionPictureCache::clear();
    PictureCanvas unpaintedWindow;
    BlockTile *unpainted = placed(unpaintedWindow, false);
    const QImage expected = wash(unpainted, 2 * ratio);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(kept.size(), expected.size());
    EXPECT_EQ(kept, expected);
    setReducedMotion(motionWas);
}

} // namespace
} // namespace tirven

namespace tirven {
namespace {

// A compact row too narrow for its controls beside the title, with a name that wraps: the row
// must grow to show both lines of the title and the controls under them, at every width, also
// after the window narrows.
class BlockTileCompactTitleTest : public test::ControllerTest {
protected:
    BlockTileCompactTitleTest()
        : ControllerTest(makeRef<StudyState>(StudyState::Fields{
            .disciplines = {test::discipline(
                u"a"_s, u"Cálculo Diferencial e Integral para Engenharia Civil"_s, 0xFF73D2EA)},
            .blocks = {test::block(u"A"_s, u"a"_s, 60'000), test::block(u"B"_s, u"a"_s, 60'000)}}))
    {
    }
};

// A list row stacks its controls below 540 times the text scale; the compact list keeps 350 at
// any scale. The window is the row's width plus the tile's side padding.
TEST_F(BlockTileCompactTitleTest, theRowThresholdFollowsTheTextScale)
{
    struct Case {
        bool compact;
        qreal textScale;
        int rowWidth;
        bool stacked;
    };
    const Case cases[] = {
        {false, 1.3, 700, true}, {false, 1.29, 700, false}, {false, 1, 539, true},
        {false, 1, 540, false},  {true, 1.3, 349, true},    {true, 2, 350, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.compact) + " / " + std::to_string(c.textScale) + " / "
                     + std::to_string(c.rowWidth));
        QWidget window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new BlockTile(controller(), test::blockOf(state(), u"A"_s),
                                        {.compact = c.compact, .clock = &clock, .textScale = c.textScale}));
        layout->addStretch(1);
        window.resize(c.rowWidth + (c.compact ? 16 + 8 : 16 + 16), 400);
        window.show();
        QApplication::processEvents();
        auto *title = window.findChild<QWidget *>(u"block-title-A"_s);
        auto *play = window.findChild<QWidget *>(u"block-start-A"_s);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(play, nullptr);
        const bool stacked =
            play->mapTo(&window, QPoint()).y() >= title->mapTo(&window, QPoint(0, title->height())).y();
        EXPECT_EQ(stacked, c.stacked);
    }
}

// A tile without a density of its own takes the one held above it, and makes itself anew in the
// other form whenever that changes (the window is too narrow to decide for itself).
TEST_F(BlockTileCompactTitleTest, aTileFollowsTheDensityHeldAboveIt)
{
    QWidget window;
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *density = new SessionControlDensity(
        true, new BlockTile(controller(), test::blockOf(state(), u"A"_s), {.clock = &clock}));
    layout->addWidget(density);
    layout->addStretch(1);
    window.resize(600, 400);
    window.show();
    // The compact row holds the small actions; the full-size one only the reset button.
    const auto compactShown = [&window] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto minis = window.findChildren<QWidget *>(u"block-mini-A"_s);
        return std::any_of(minis.begin(), minis.end(), [](const QWidget *w) { return w->isVisible(); });
    };
    QApplication::processEvents();
    EXPECT_TRUE(compactShown());
    for (const bool compact : {false, true}) {
        density->setCompact(compact);
        QApplication::processEvents();
        EXPECT_EQ(compactShown(), compact);
    }
}

TEST_F(BlockTileCompactTitleTest, aTitleWrappedToTwoLinesAboveStackedControlsShowsBothLines)
{
    QWidget window;
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tile =
        new BlockTile(controller(), test::blockOf(state(), u"A"_s), {.compact = true, .clock = &clock});
    layout->addWidget(tile);
    layout->addStretch(1);
    // Another block runs: this tile is dimmed, its content drawn a little smaller.
    controller().start(u"B"_s);
    for (const int width : {300, 260, 320}) {
        window.resize(width, 400);
        window.show();
        auto *title = window.findChild<QLabel *>(u"block-title-A"_s);
        QWidget *play = window.findChild<QWidget *>(u"block-start-A"_s);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(play, nullptr);
        const int twoLines = 2 * QFontMetrics(title->font()).lineSpacing();
        EXPECT_TRUE(test::waitFor([&] {
            QApplication::processEvents();
            const int titleBottom = title->mapTo(tile, QPoint(0, title->height())).y();
            const int playTop = play->mapTo(tile, QPoint()).y();
            return title->height() >= twoLines && playTop >= titleBottom
                && tile->rect().contains(QRect(play->mapTo(tile, QPoint()), play->size()));
        })) << "width "
            << width << ": title " << title->height() << " of " << twoLines << ", tile " << tile->height();
        // The name needs both lines at this width.
        EXPECT_GT(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->width());
    }
}

// The title keeps its height per width; whatever changes its room or its text must give the
// height a plain label would have after the same change.
TEST_F(BlockTileCompactTitleTest, theTitleMeasuresAfreshAfterAnyChangeOfItsTextOrRoom)
{
    struct Case {
        const char *name;
        std::function<void(QLabel &)> change;
    };
    const Case cases[] = {
        {"text", [](QLabel &l) { l.setText(l.text() + u" e Mecânica dos Sólidos"_s); }},
        {"font", [](QLabel &l) { l.setFont(QFont(l.font().family(), 22)); }},
        {"wrap", [](QLabel &l) { l.setWordWrap(false); }},
        {"contents margins", [](QLabel &l) { l.setContentsMargins(30, 12, 30, 12); }},
        {"margin", [](QLabel &l) { l.setMargin(14); }},
        {"indent", [](QLabel &l) { l.setIndent(60); }},
    };
    for (const Case &c : cases) {
        BlockTile tile(controller(), test::blockOf(state(), u"A"_s), {.compact = true, .clock = &clock});
        auto *title = tile.findChild<QLabel *>(u"block-title-A"_s);
        ASSERT_NE(title, nullptr);
        QLabel plain(title->text());
        plain.setFont(title->font());
        plain.setWordWrap(title->wordWrap());
        for (const int width : {140, 220})
            EXPECT_EQ(title->heightForWidth(width), plain.heightForWidth(width)) << c.name << " before";
        c.change(*title);
        c.change(plain);
        for (const int width : {140, 220})
            EXPECT_EQ(title->heightForWidth(width), plain.heightForWidth(width)) << c.name << " at " << width;
    }
}

} // namespace
} // namespace tirven
