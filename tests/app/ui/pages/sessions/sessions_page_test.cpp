// The sessions page on a controller: its layout rules, the heading tools (shuffle with its undo,
// add, reset, the view switch), the queue kept in step with the controller (start, pause, edit,
// reorder), the finished heading, the empty state, the entrance of new blocks, the keyboard path
// through the controls, and pictures of both layouts and views in the four themes.
#include "ui/pages/sessions/sessions_page.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/sites/site_blocker_controller.h"
#include "base/messenger_link.h"
#include "data/sites/site_blocker_store.h"
#include "domain/settings/brand_theme.h"
#include "platform/sites/unsupported_site_blocker.h"
#include "ui/kit/entrance_reveal.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_flash_icon_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/tir_undo_scope.h"
#include "ui/pages/planning/planning_notice_board.h"
#include "ui/pages/sessions/block_tile.h"
#include "ui/pages/sessions/session_reorder.h"
#include "ui/pages/sessions/session_style.h"
#include "ui/pages/sessions/sessions_page_parts.h"
#include "ui/pages/study/materials_panel.h"
#include "ui/pages/study/session_overview.h"

#include "support/builders/controller_fixture.h"
#include "support/builders/flashcard_builders.h"
#include "support/render.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(SessionsPageRules, columnsCellsAndFixedColumns)
{
    struct Columns {
        qreal width;
        SessionView view;
        int columns;
    };
    for (const Columns &c : {Columns{539, SessionView::cards, 1}, Columns{540, SessionView::cards, 2},
                             Columns{1080, SessionView::cards, 4}, Columns{1350, SessionView::cards, 4},
                             Columns{100, SessionView::cards, 1}, Columns{1350, SessionView::list, 1}})
        EXPECT_EQ(SessionsPage::queueColumns(c.width, c.view), c.columns) << c.width;
    EXPECT_DOUBLE_EQ(SessionsPage::queueCellWidth(540, 2), 264);
    EXPECT_DOUBLE_EQ(SessionsPage::queueCellWidth(1080, 4), 261);

    struct Fixed {
        QSizeF size;
        qreal scale;
        bool fixed;
    };
    for (const Fixed &f :
         {Fixed{{967, 900}, 1, false}, Fixed{{968, 480}, 1, true}, Fixed{{968, 479}, 1, false},
          Fixed{{968, 719}, 1.5, false}, Fixed{{968, 720}, 1.5, true}})
        EXPECT_EQ(SessionsPage::hasFixedColumns(f.size, f.scale), f.fixed)
            << f.size.width() << "×" << f.size.height();
}

TEST(SessionsPageRules, columnWidthsOfBothLayouts)
{
    EXPECT_EQ(SessionsPage::columnWidths(1200, false), (SessionsPage::ColumnWidths{504, 672}));
    const SessionsPage::ColumnWidths wide = SessionsPage::columnWidths(2000, false);
    EXPECT_DOUBLE_EQ(wide.side, 5 * 1976.0 / 11);
    EXPECT_DOUBLE_EQ(wide.queue + wide.side, 1976);
    // Bounded: a = W − 72; the queue column carries its 48 px of padding, the side the rest.
    EXPECT_EQ(SessionsPage::columnWidths(1200, true), (SessionsPage::ColumnWidths{552, 648}));
}

TEST(SessionsPageRules, finishedHeadingTexts)
{
    EXPECT_EQ(SessionsPage::finishedHeadingText(2), u"Concluídas · 2"_s);
    EXPECT_EQ(SessionsPage::finishedHeadingSpoken(1), u"1 sessão concluída"_s);
    EXPECT_EQ(SessionsPage::finishedHeadingSpoken(3), u"3 sessões concluídas"_s);
}

class SessionsPageCanvas final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surfaces(this).canvas()); }
};

// Disciplines a, b and u; the queue holds 30-minute blocks A and B of "a" and C of "b".
StudyStateRef sessionsThreeBlocks()
{
    const StudyStateRef sample = test::sampleState();
    return makeRef<StudyState>(StudyState::Fields{.disciplines = sample->disciplines(),
                                                  .blocks = {test::block(u"A"_s, u"a"_s, 1'800'000),
                                                             test::block(u"B"_s, u"a"_s, 1'800'000),
                                                             test::block(u"C"_s, u"b"_s, 1'800'000)}});
}

class SessionsPageTest : public test::ControllerTest {
protected:
    explicit SessionsPageTest(StudyStateRef initial = sessionsThreeBlocks())
        : ControllerTest(std::move(initial))
    {
    }

    void SetUp() override { setReducedMotion(true); }
    void TearDown() override
    {
        delete window;
        settleUi();
        setReducedMotion(_wasReduced);
    }

    void open(SessionsPageArgs extra = {}, QSize size = {1200, 900}, AppTheme theme = AppTheme::navy)
    {
        window = new SessionsPageCanvas;
        setTirTheme(window, tirThemeData(brand, theme));
        extra.controller = &controller();
        extra.clock = &clock;
        extra.changeView = [this](SessionView v) { chosen.append(v); };
        const bool scrolls = !extra.boundedHeight;
        page = new SessionsPage(std::move(extra));
        if (beforeShown)
            beforeShown();
        // As the shell holds it: a density above the page; without one the window's width decides.
        QWidget *content = page;
        density = nullptr;
        if (heldDensity)
            content = density = new SessionControlDensity(heldDensity, page);
        auto *outer = new QVBoxLayout(window);
        outer->setContentsMargins(0, 0, 0, 0);
        if (scrolls) {
            // The shell's outer scroll view; its bar stays off so that the page is as wide as the window.
            auto *scroll = new QScrollArea;
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(content);
            outer->addWidget(new TirUndoScope(scroll));
        } else {
            outer->addWidget(new TirUndoScope(content));
        }
        host = new TirNoticeHost(window, clock);
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        settleUi();
    }
    void settleUi()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settleUi();
    }
    QString notice() const { return host->current() ? host->current()->message() : u"<none>"_s; }
    // The order the page shows: the keys of the queue's cells, with the finished heading.
    QStringList shown() const
    {
        QStringList keys;
        auto *wrap = find<SessionsWrap>(u"sessions-queue-wrap"_s);
        if (!wrap)
            return keys;
        for (const auto &item : wrap->items()) {
            if (item.widget && !item.widget->isHidden())
                keys.append(item.widget->objectName().remove(u"session-order-"_s));
        }
        return keys;
    }
    StudyStateRef saved() const { return repository.lastSaved(); }
    bool pressable(const QString &key) const
    {
        auto *b = find<QAbstractButton>(key);
        return b && b->isEnabled();
    }

    bool _wasReduced = reducedMotion();
    QWidget *window = nullptr;
    SessionsPage *page = nullptr;
    /** Set before `open`: called once the page is made, before it is first shown. */
    std::function<void()> beforeShown;
    /** Set before `open`: the density held above the page. */
    std::optional<bool> heldDensity;
    /** Set before `open`: the window's brand. */
    BrandTheme brand = BrandTheme::tirven;
    SessionControlDensity *density = nullptr;
    TirNoticeHost *host = nullptr;
    QList<SessionView> chosen;
};

TEST_F(SessionsPageTest, startPauseShuffleAddEditReorderAndResetShowOnThePageAndAreSaved)
{
    open();
    EXPECT_EQ(shown(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    click(u"block-start-B"_s);
    settle();
    EXPECT_EQ(controller().activeBlockId(), u"B"_s);
    EXPECT_TRUE(find<BlockTile>(u"block-tile-B"_s)->isRunning());
    clock.advance(90'000);
    click(u"block-start-B"_s);
    settle();
    EXPECT_EQ(controller().activeBlockId(), std::nullopt);
    ASSERT_NE(saved(), nullptr);
    EXPECT_EQ(test::blockOf(*saved(), u"B"_s)->spentMs, 90'000);

    // Shuffle: the two pending blocks that do not run move; Ctrl+Z puts them back.
    ASSERT_TRUE(pressable(u"sessions-shuffle"_s));
    click(u"sessions-shuffle"_s);
    settle();
    EXPECT_EQ(notice(), u"Blocos pendentes embaralhados."_s);
    EXPECT_EQ(shown(), test::blockIds(state()));
    EXPECT_EQ(test::blockIds(*saved()), test::blockIds(state()));
    QTest::keyClick(find(u"sessions-add-discipline"_s), Qt::Key_Z, Qt::ControlModifier);
    settleUi();
    settle();
    EXPECT_EQ(test::blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(shown(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    // Add through the editor.
    click(u"sessions-add-discipline"_s);
    ASSERT_NE(find(u"block-editor"_s), nullptr);
    click(u"block-subject"_s);
    click(u"block-subject-option-u"_s);
    click(u"block-editor-save"_s);
    settle();
    ASSERT_EQ(state().blocks().size(), 4);
    const QString added = state().blocks().last()->id;
    EXPECT_EQ(shown().last(), added);
    EXPECT_EQ(test::blockIds(*saved()).size(), 4);
    const BlockTile *addedTile = find<BlockTile>(u"block-tile-"_s + added);
    ASSERT_NE(addedTile, nullptr);
    EXPECT_EQ(addedTile->discipline()->id, u"u"_s);

    // Edit through the tile's menu: the same tile shows the new time.
    BlockTile *tileA = find<BlockTile>(u"block-tile-A"_s);
    tileA->choose(u"edit"_s);
    settleUi();
    auto *minutes = find<QLineEdit>(u"block-minutes"_s);
    ASSERT_NE(minutes, nullptr);
    minutes->selectAll();
    QTest::keyClicks(minutes, u"45"_s);
    auto *hours = find<QLineEdit>(u"block-hours"_s);
    hours->selectAll();
    QTest::keyClicks(hours, u"0"_s);
    click(u"block-editor-save"_s);
    settle();
    EXPECT_EQ(test::blockOf(state(), u"A"_s)->plannedMs, 45 * 60'000);
    EXPECT_EQ(test::blockOf(*saved(), u"A"_s)->plannedMs, 45 * 60'000);
    EXPECT_EQ(find<BlockTile>(u"block-tile-A"_s), tileA);

    // Reorder with Alt+Down on the focused tile.
    QWidget *surface = find(u"block-surface-A"_s);
    ASSERT_NE(surface, nullptr);
    surface->setFocus();
    QTest::keyClick(surface, Qt::Key_Down, Qt::AltModifier);
    settleUi();
    settle();
    EXPECT_EQ(test::blockIds(state()).mid(0, 2), (QStringList{u"B"_s, u"A"_s}));
    EXPECT_EQ(shown(), test::blockIds(state()));
    EXPECT_EQ(test::blockIds(*saved()), test::blockIds(state()));

    // Reset all: every timer back to its planned time.
    click(u"sessions-reset-all"_s);
    settle();
    EXPECT_EQ(test::blockOf(state(), u"B"_s)->spentMs, 0);
    EXPECT_EQ(test::blockOf(*saved(), u"B"_s)->spentMs, 0);
    EXPECT_EQ(find<BlockTile>(u"block-tile-A"_s), tileA);
}

TEST_F(SessionsPageTest, aShuffleUndoneAfterTheListChangedSaysSoAndKeepsTheChange)
{
    open();
    click(u"sessions-shuffle"_s);
    const QStringList shuffled = test::blockIds(state());
    controller().moveBlock(shuffled.first(), 1);
    const QStringList moved = test::blockIds(state());
    click(u"notice-action"_s);
    clock.advance(TirNoticeHost::kFadeMs + 10);
    settleUi();
    EXPECT_EQ(test::blockIds(state()), moved);
    EXPECT_EQ(notice(), u"A lista mudou. O embaralhamento não foi desfeito para preservar as mudanças."_s);
}

TEST_F(SessionsPageTest, theViewSwitchCallsBackAndTheNewViewRebuildsTheTilesAsCards)
{
    open({.view = SessionView::list});
    EXPECT_TRUE(find<TirButtonBase>(u"sessions-view-list"_s)->isSelected());
    EXPECT_FALSE(find<TirButtonBase>(u"sessions-view-cards"_s)->isSelected());
    click(u"sessions-view-list"_s);
    click(u"sessions-view-cards"_s);
    EXPECT_EQ(chosen, (QList<SessionView>{SessionView::list, SessionView::cards}));
    // At 1200 wide the queue column (504) holds one column of cards.
    page->setView(SessionView::cards);
    settleUi();
    EXPECT_TRUE(find<TirButtonBase>(u"sessions-view-cards"_s)->isSelected());
    const QWidget *a = find(u"session-order-A"_s);
    const QWidget *b = find(u"session-order-B"_s);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width(), 504);
    EXPECT_EQ(a->x(), b->x());
}

TEST_F(SessionsPageTest, layoutWidthsInBothLayouts)
{
    open({}, {2000, 900});
    const SessionsPage::ColumnWidths wide = SessionsPage::columnWidths(page->width(), false);
    EXPECT_EQ(find(u"sessions-queue-column"_s)->width(), qRound(wide.queue));
    // 1078 px of cards: three columns (four need 1080), the three blocks side by side.
    const int wrapWidth = find(u"sessions-queue-wrap"_s)->width();
    EXPECT_EQ(SessionsPage::queueColumns(wrapWidth, SessionView::cards), 3);
    EXPECT_EQ(find(u"session-order-A"_s)->width(), int(SessionsPage::queueCellWidth(wrapWidth, 3)));
    EXPECT_LT(find(u"session-order-A"_s)->x(), find(u"session-order-B"_s)->x());
    EXPECT_EQ(find(u"session-order-A"_s)->y(), find(u"session-order-C"_s)->y());

    page->setBoundedHeight(true);
    window->resize(1200, 800);
    settleUi();
    EXPECT_EQ(find(u"sessions-queue-column"_s)->width(), 552);
    // The side column is the rest less a 24 px right margin (a = 1128, side 624), and it
    // ends where the heading does.
    QWidget *sideColumn = find(u"sessions-side"_s);
    QWidget *heading = find(u"sessions-heading"_s);
    EXPECT_EQ(sideColumn->width(), 624);
    EXPECT_EQ(sideColumn->mapTo(window, QPoint(sideColumn->width(), 0)).x(),
              heading->mapTo(window, QPoint(heading->width(), 0)).x());
    auto *list = find<QScrollArea>(u"sessions-list-scroll"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(find<QScrollArea>(u"sessions-panels-scroll"_s), nullptr);
    EXPECT_NE(find<QScrollBar>(u"sessions-list-scrollbar"_s), nullptr);
    // Narrow and unbounded again: the columns stack.
    page->setBoundedHeight(false);
    window->resize(900, 800);
    settleUi();
    EXPECT_EQ(find<QScrollArea>(u"sessions-list-scroll"_s), nullptr);
    EXPECT_GT(find(u"sessions-side"_s)->y(), find(u"sessions-queue-column"_s)->y());
}

// Counts the builds of an overview's cards, with the width of each: each build adds its content,
// named "sessions-overview".
class OverviewBuilds final : public QObject {
public:
    int builds = 0;
    QList<int> widths;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded
            && static_cast<QChildEvent *>(event)->child()->objectName() == u"sessions-overview"_s) {
            ++builds;
            widths.append(static_cast<QWidget *>(watched)->width());
        }
        return false;
    }
};

// The overview's cards are built once as the page first arranges itself, for the width it gives
// them and inside the window: in every layout the flashcards count takes the window's accent.
TEST_F(SessionsPageTest, theOverviewIsBuiltOnceForItsWidthInsideTheWindow)
{
    QStringList log;
    auto store = std::make_shared<test::LoggingFlashcardStore>(
        makeRef<FlashcardLibrary>(
            test::library({}, {test::card(u"c1"_s, u"a"_s), test::card(u"c2"_s, u"a"_s)})),
        log);
    FlashcardController cards(store, clock, [this] { return clock.now(); });
    (void)cards.load();
    settleUi();
    controller().setFlashcards(&cards);
    controller().selectDiscipline(u"a"_s);
    struct Case {
        const char *name;
        bool bounded;
        QSize size;
        BrandTheme brand;
    };
    for (const Case &c : {Case{"bounded", true, {1200, 900}, BrandTheme::crimson},
                          Case{"bounded, narrow", true, {700, 900}, BrandTheme::moss},
                          Case{"columns", false, {1200, 900}, BrandTheme::moss},
                          Case{"stacked", false, {800, 900}, BrandTheme::crimson},
                          Case{"stacked, narrow", false, {300, 900}, BrandTheme::moss}}) {
        SCOPED_TRACE(c.name);
        delete window;
        window = nullptr;
        settleUi();
        brand = c.brand;
        OverviewBuilds counted;
        QPointer<QWidget> overview;
        beforeShown = [&] {
            // The page holds its overview until it first arranges itself.
            overview = page->findChild<QWidget *>(u"sessions-overview"_s, Qt::FindDirectChildrenOnly);
            ASSERT_NE(overview, nullptr);
            overview->installEventFilter(&counted);
        };
        open({.boundedHeight = c.bounded}, c.size);
        EXPECT_EQ(counted.builds, 1);
        const QString accent = brandAccent(window).name();
        ASSERT_NE(accent, QColor::fromRgba(kFallbackAccent).name());
        auto *value = find<QLabel>(u"overview-flashcards-today"_s);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->text().contains(accent)) << value->text().toStdString();
        if (overview)
            overview->removeEventFilter(&counted);
    }
    delete window;
    window = nullptr;
    settleUi();
    controller().setFlashcards(nullptr);
}

// On the shown page, a new arrangement gives the queue column its width before it shows anything
// (a shown widget lays out at once): the overview is not built at a width of the column's making.
TEST_F(SessionsPageTest, aNewArrangementOfTheShownPageBuildsTheOverviewOnlyAtWidthsItTakes)
{
    controller().selectDiscipline(u"a"_s);
    open({}, {800, 900});
    auto *overview = find(u"sessions-overview"_s);
    ASSERT_NE(overview, nullptr);
    // The page's own overview, not its cards of the same name.
    while (overview->parentWidget() && overview->parentWidget()->objectName() == u"sessions-overview"_s)
        overview = overview->parentWidget();
    const int stacked = overview->width();
    OverviewBuilds counted;
    overview->installEventFilter(&counted);
    window->resize(1200, 900);
    settleUi();
    overview->removeEventFilter(&counted);
    const int columns = overview->width();
    ASSERT_NE(columns, stacked);
    // The stacked arrangement still stands as the window widens, and lays the overview out across
    // the new width before the page arranges itself again: that one passing width is expected.
    for (int width : counted.widths)
        EXPECT_TRUE(width == stacked || width == page->width() || width == columns) << width;
    ASSERT_FALSE(counted.widths.isEmpty());
    EXPECT_EQ(counted.widths.last(), columns);
}

TEST_F(SessionsPageTest, theListScrollbarFollowsTheQueueAlone)
{
    for (int i = 0; i < 12; ++i)
        controller().repeatBlock(*state().blocks().first());
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    auto *list = find<QScrollArea>(u"sessions-list-scroll"_s);
    auto *bar = find<QScrollBar>(u"sessions-list-scrollbar"_s);
    ASSERT_TRUE(list && bar);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), list->verticalScrollBar()->maximum());
    bar->setValue(40);
    EXPECT_EQ(list->verticalScrollBar()->value(), 40);
    find<QScrollArea>(u"sessions-panels-scroll"_s)->verticalScrollBar()->setValue(30);
    EXPECT_EQ(bar->value(), 40);
}

// The first frame of a long queue goes out with the tiles it shows, and only those: the ones just
// out of sight (and the first of each shape) are built right after it, ready for a scroll, and the
// rest still wait.
TEST_F(SessionsPageTest, theFirstFrameBuildsTheTilesInSightAndTheNextOnesFollowIt)
{
    for (int i = 0; i < 60; ++i)
        controller().repeatBlock(*state().blocks().first());
    const QStringList ids = test::blockIds(state());
    const auto cell = [this](const QString &id) { return find<SessionsCell>(u"session-order-"_s + id); };
    struct Seen {
        int paints = 0;
        QStringList built;
        QStringList inSight;
    } first;
    // Reads the queue as the page's first paint finds it.
    const auto look = [&] {
        auto *list = find<QScrollArea>(u"sessions-list-scroll"_s);
        ASSERT_NE(list, nullptr);
        const QRect sight(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
        for (const QString &id : ids) {
            SessionsCell *c = cell(id);
            if (!c)
                continue;
            if (c->hasContent())
                first.built.append(id);
            if (QRect(c->mapToGlobal(QPoint(0, 0)), c->size()).intersects(sight))
                first.inSight.append(id);
        }
    };
    struct Watch final : public QObject {
        std::function<void()> look;
        int *paints = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && (*paints)++ == 0)
                look();
            return false;
        }
    } watch;
    watch.look = look;
    watch.paints = &first.paints;
    beforeShown = [&] { page->installEventFilter(&watch); };
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    page->removeEventFilter(&watch);
    ASSERT_GT(first.paints, 0);
    ASSERT_GE(first.inSight.size(), 5);
    ASSERT_LT(first.inSight.size(), ids.size() / 2);
    // Every tile in sight was there for the frame, and none past it.
    for (const QString &id : std::as_const(first.inSight))
        EXPECT_TRUE(first.built.contains(id)) << id.toStdString() << " was missing from the first frame";
    QStringList beyond = first.built;
    beyond.removeIf([&](const QString &id) { return first.inSight.contains(id); });
    EXPECT_TRUE(beyond.isEmpty()) << beyond.join(u' ').toStdString();
    // Right after it, the tiles within half a list's height below are built too; the far end waits.
    const QString below = ids.at(first.inSight.size() + 1);
    EXPECT_TRUE(cell(below)->hasContent()) << "the next tiles did not follow the first frame";
    EXPECT_FALSE(cell(ids.last())->hasContent());
}

// A queue far longer than the list: only the tiles near sight are built with the page, the
// others wait in cells as tall as their tiles and come when the list scrolls to them, when the
// keyboard reaches them, when a drag measures the queue and when assistive technology listens.
TEST_F(SessionsPageTest, aLongQueueBuildsItsTilesAsTheyAreNeeded)
{
    for (int i = 0; i < 60; ++i)
        controller().repeatBlock(*state().blocks().first());
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    const QStringList ids = test::blockIds(state());
    const auto cell = [this](const QString &id) { return find<SessionsCell>(u"session-order-"_s + id); };
    const auto builtCount = [&] {
        return std::count_if(ids.begin(), ids.end(),
                             [&](const QString &id) { return cell(id)->hasContent(); });
    };
    const qsizetype atStart = builtCount();
    EXPECT_GE(atStart, 5);
    EXPECT_LT(atStart, ids.size() / 2);
    const qsizetype firstWaiting =
        std::find_if(ids.begin(), ids.end(), [&](const QString &id) { return !cell(id)->hasContent(); })
        - ids.begin();
    ASSERT_LT(firstWaiting, ids.size());
    EXPECT_EQ(find(u"block-surface-"_s + ids[firstWaiting]), nullptr);
    // The list is as long as it will be: the waiting cells are as tall as the built rows.
    EXPECT_EQ(cell(ids.last())->height(), cell(ids[1])->height());
    EXPECT_EQ(cell(ids.last())->geometry().top() - cell(ids[ids.size() - 2])->geometry().top(),
              cell(ids[2])->geometry().top() - cell(ids[1])->geometry().top());

    // Tab from the last built tile goes on into the next block's tile, and back again.
    QWidget *before = find(u"block-surface-"_s + ids[firstWaiting - 1]);
    ASSERT_NE(before, nullptr);
    before->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12 && !cell(ids[firstWaiting])->isAncestorOf(QApplication::focusWidget()); ++i) {
        ASSERT_TRUE(cell(ids[firstWaiting - 1])->isAncestorOf(QApplication::focusWidget()))
            << QApplication::focusWidget()->objectName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settleUi();
    }
    EXPECT_TRUE(cell(ids[firstWaiting])->hasContent());
    EXPECT_EQ(QApplication::focusWidget(), find(u"block-surface-"_s + ids[firstWaiting]));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settleUi();
    EXPECT_TRUE(cell(ids[firstWaiting - 1])->isAncestorOf(QApplication::focusWidget()));

    // Scrolling to the end builds the tiles that come into sight.
    auto *bar = find<QScrollBar>(u"sessions-list-scrollbar"_s);
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(cell(ids.last())->hasContent());
    bar->setValue(bar->maximum());
    settleUi();
    EXPECT_TRUE(cell(ids.last())->hasContent());
    EXPECT_NE(find(u"block-surface-"_s + ids.last()), nullptr);
    EXPECT_LT(builtCount(), ids.size());

    // A drag measures every tile of the queue.
    auto *area = window->findChild<SessionReorderArea *>();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->activity().begin(std::make_shared<SessionBlockDrag>(
        SessionBlockDrag{.controller = &controller(), .blockId = ids[0]})));
    settleUi();
    EXPECT_EQ(builtCount(), ids.size());
    area->activity().cancel();

    // Assistive technology reads them all too.
    delete window;
    window = nullptr;
    settleUi();
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    ASSERT_LT(builtCount(), ids.size());
    QAccessible::setActive(true);
    settleUi();
    EXPECT_EQ(builtCount(), ids.size());
    QAccessible::setActive(false);
}

// Discipline "a" with a short name and "u" with a long one; a queue of 80 blocks of both, far
// longer than the list.
StudyStateRef sessionsLongQueue()
{
    QList<StudyBlockRef> blocks;
    for (int i = 0; i < 80; ++i)
        blocks.append(test::block(u"Q%1"_s.arg(i), i % 3 == 2 ? u"u"_s : u"a"_s, 1'800'000));
    return makeRef<StudyState>(StudyState::Fields{
        .disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA),
                        test::discipline(
                            u"u"_s,
                            u"Cálculo Avançado de Várias Variáveis e Equações Diferenciais Ordinárias"_s,
                            0xFFE77F4D)},
        .blocks = blocks});
}

class SessionsLongQueueTest : public SessionsPageTest {
protected:
    SessionsLongQueueTest()
        : SessionsPageTest(sessionsLongQueue())
    {
    }

    SessionsCell *cell(const QString &id) { return find<SessionsCell>(u"session-order-"_s + id); }

    QList<int> cellHeights(const QStringList &ids)
    {
        QList<int> all;
        for (const QString &id : ids)
            all.append(cell(id)->height());
        return all;
    }

    static bool takesTab(const QWidget *w) { return w->focusPolicy() != Qt::NoFocus && w->isVisible(); }

    /** The keys of the window's keyboard stops in the path's order, those of the queue's cells
        alone when `queueOnly`. */
    QStringList keyboardPath(bool queueOnly = true) const
    {
        QStringList seen;
        for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
            if (!takesTab(w))
                continue;
            bool inQueue = false;
            for (QWidget *p = w; p && !inQueue; p = p->parentWidget())
                inQueue = p->objectName().startsWith(u"session-order-"_s);
            if (inQueue || !queueOnly)
                seen.append(w->objectName());
        }
        return seen;
    }

    /** The queue's stops as they should stand: in queue order, the focus well and the tile's
        buttons, or the cell of a tile not built yet. */
    QStringList expectedQueuePath()
    {
        QStringList keys;
        for (const QString &id : test::blockIds(state())) {
            if (!cell(id)->hasContent()) {
                keys.append(u"session-order-"_s + id);
                continue;
            }
            for (const QString &key : {u"block-surface-"_s, u"block-focus-"_s, u"block-start-"_s,
                                       u"block-complete-"_s, u"block-mini-"_s, u"block-reset-"_s}) {
                const QWidget *stop = find(key + id);
                if (stop && takesTab(stop))
                    keys.append(key + id);
            }
        }
        return keys;
    }

    /** The stops just before and after the queue's stretch of the whole keyboard path. */
    QStringList queueNeighbours() const
    {
        const QStringList whole = keyboardPath(false);
        const QStringList queue = keyboardPath();
        const qsizetype first = queue.isEmpty() ? -1 : whole.indexOf(queue.first());
        const qsizetype after = first + queue.size();
        return QStringList{first > 0 ? whole[first - 1] : QString(),
                           after < whole.size() ? whole[after] : QString()};
    }
};

// A discipline's name is shown as written, markup and all, in the title and its tooltip.
TEST_F(SessionsLongQueueTest, aNameThatLooksLikeMarkupIsShownAsWritten)
{
    const QString name = u"<b>Cálculo</b> & <i>x</i>"_s;
    controller().editDiscipline(u"u"_s, name, 0, 0xFFE77F4D);
    open({.view = SessionView::list, .boundedHeight = false}, {1600, 700});
    auto *title = find<QLabel>(u"block-title-Q2"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), name);
    // Obeyed as markup, the tags would vanish and the title would need the room of the bare words.
    EXPECT_GT(title->sizeHint().width(),
              1.5 * QFontMetrics(title->font()).horizontalAdvance(u"Cálculo & x"_s));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(title->toolTip()).toPlainText(), name);
}

// A row built again on the shown page (its block starts, its discipline is renamed) is as tall as
// the same row built with the page, and its title keeps its height, with the controls stacked
// under the title (a list narrower than the threshold) and beside it.
TEST_F(SessionsLongQueueTest, rowsBuiltAgainOnTheShownPageAreAsTallAsRowsBuiltWithIt)
{
    const QString longName = state().disciplines().last()->name;
    struct Edit {
        const char *name;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const Edit edits[] = {
        {"its block starts", [this] { controller().start(u"Q2"_s); }, [this] { controller().pause(); }},
        {"its discipline is renamed",
         [this] { controller().editDiscipline(u"u"_s, u"Cálculo"_s, 0, 0xFFE77F4D); },
         [this, longName] { controller().editDiscipline(u"u"_s, longName, 0, 0xFFE77F4D); }},
    };
    struct Measure {
        int cell;
        int title;
    };
    const auto measure = [this] {
        auto *cell = find(u"session-order-Q2"_s);
        auto *title = find(u"block-title-Q2"_s);
        EXPECT_NE(cell, nullptr);
        EXPECT_NE(title, nullptr);
        if (!cell || !title)
            return Measure{};
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "the title is clipped";
        return Measure{cell->height(), title->height()};
    };
    // The list is about 400 px wide in the first window and 770 in the second.
    for (const QSize size : {QSize(800, 700), QSize(1600, 700)}) {
        for (const Edit &edit : edits) {
            SCOPED_TRACE(std::to_string(size.width()) + " / " + edit.name);
            open({.view = SessionView::list, .boundedHeight = true}, size);
            edit.apply();
            settleUi();
            const Measure rebuilt = measure();
            delete window;
            window = nullptr;
            settleUi();
            open({.view = SessionView::list, .boundedHeight = true}, size);
            const Measure fresh = measure();
            EXPECT_EQ(rebuilt.cell, fresh.cell);
            EXPECT_EQ(rebuilt.title, fresh.title);
            delete window;
            window = nullptr;
            settleUi();
            edit.undo();
        }
    }
}

// A waiting cell is as tall as its tile will be, in every look the queue takes (cards, rows side
// by side or stacked, the compact list), also after a waiting block moves to another discipline,
// a discipline is renamed or a block starts to run. Tiles of one discipline share their shape, so
// after each edit the first waiting cell of each discipline (and the moved one) gets its tile,
// called by the keyboard focus as a student's Tab would; the edits follow each other on one
// window per look, each on cells that still wait.
// The two cases that build many windows or tiles: a suite of their own, run one case to a
// process (tests/CMakeLists.txt).
class SessionsLongQueueTilesTest : public SessionsLongQueueTest { };

TEST_F(SessionsLongQueueTilesTest, waitingCellsAreAsTallAsTheirTilesInEveryLook)
{
    struct Look {
        const char *name;
        SessionView view;
        bool bounded;
        QSize size;
    };
    const Look looks[] = {
        {"cards", SessionView::cards, true, {1200, 700}},
        {"compact list", SessionView::list, true, {1200, 700}},
        {"stacked rows", SessionView::list, true, {800, 700}},
        {"rows side by side", SessionView::list, false, {880, 700}},
        {"cards, scrolled page", SessionView::cards, false, {880, 700}},
    };
    const QString longName = state().disciplines().last()->name;
    const auto moveQ78 = [this](const QString &to) {
        ASSERT_TRUE(controller().updateBlock(*test::blockOf(state(), u"Q78"_s), 30, to,
                                             controller().dataRevision(), std::nullopt));
    };
    struct Edit {
        const char *name;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const Edit edits[] = {
        {"none", [] {}, [] {}},
        {"the long name becomes short",
         [this] { controller().editDiscipline(u"u"_s, u"Cálculo"_s, 0, 0xFFE77F4D); },
         [&] { controller().editDiscipline(u"u"_s, longName, 0, 0xFFE77F4D); }},
        {"a block runs", [this] { controller().start(u"Q1"_s); }, [this] { controller().pause(); }},
        // Last: its cell gets its tile.
        {"a waiting block moves to the long name", [&] { moveQ78(u"u"_s); }, [&] { moveQ78(u"a"_s); }},
    };
    for (const Look &look : looks) {
        open({.view = look.view, .boundedHeight = look.bounded}, look.size);
        for (const Edit &edit : edits) {
            SCOPED_TRACE(std::string(look.name) + " / " + edit.name);
            edit.apply();
            settleUi();
            const QStringList ids = test::blockIds(state());
            ASSERT_FALSE(cell(u"Q78"_s)->hasContent());
            // The first waiting cell of each discipline, and the moved block's.
            QStringList wanted;
            QSet<QString> seen;
            for (const QString &id : ids) {
                const QString discipline = test::blockOf(state(), id)->disciplineId;
                if (!cell(id)->hasContent() && !seen.contains(discipline) && id != u"Q78"_s) {
                    seen.insert(discipline);
                    wanted.append(id);
                }
            }
            ASSERT_EQ(seen.size(), 2) << "a waiting cell of each discipline";
            if (test::blockOf(state(), u"Q78"_s)->disciplineId == u"u"_s)
                wanted.append(u"Q78"_s);
            const QList<int> waiting = cellHeights(ids);
            for (const QString &id : wanted) {
                cell(id)->setFocus(Qt::TabFocusReason);
                settleUi();
                ASSERT_TRUE(cell(id)->hasContent()) << id.toStdString();
            }
            EXPECT_EQ(cellHeights(ids), waiting);
            edit.undo();
            settleUi();
        }
        delete window;
        window = nullptr;
        settleUi();
    }
}

// A change of the text scale reaches the tiles built already, the ones built later as the list
// scrolls (a waiting cell is as tall as its tile at the new scale) and the overview cards. The
// rows are about 800 px wide: beside their title at scale 1, under it at scale 2.
TEST_F(SessionsLongQueueTest, theTextScaleReachesBuiltAndWaitingTilesAndTheOverview)
{
    open({.view = SessionView::list, .boundedHeight = false}, {880, 700});
    const auto stacked = [this](const QString &id) {
        auto *title = find(u"block-title-"_s + id);
        auto *play = find(u"block-start-"_s + id);
        EXPECT_NE(title, nullptr) << id.toStdString();
        EXPECT_NE(play, nullptr) << id.toStdString();
        return title && play
            && play->mapTo(window, QPoint()).y() >= title->mapTo(window, QPoint(0, title->height())).y();
    };
    const QStringList ids = test::blockIds(state());
    auto *overview = find<SessionOverview>(u"sessions-overview"_s);
    ASSERT_NE(overview, nullptr);
    for (const qreal scale : {2.0, 1.0}) {
        SCOPED_TRACE(scale);
        page->setTextScale(scale);
        settleUi();
        EXPECT_EQ(overview->textScale(), scale);
        EXPECT_EQ(stacked(u"Q1"_s), scale > 1);
        ASSERT_FALSE(cell(u"Q78"_s)->hasContent());
        const QList<int> waiting = cellHeights(ids);
        QAccessible::setActive(true);
        settleUi();
        QAccessible::setActive(false);
        ASSERT_TRUE(cell(u"Q78"_s)->hasContent());
        EXPECT_EQ(cellHeights(ids), waiting);
        EXPECT_EQ(stacked(u"Q78"_s), scale > 1);
    }
}

// A change of the controls' density reaches the tiles built already and those built later as the
// list scrolls, whether it comes from the window's width or from a density held above the page;
// a waiting cell is then as tall as its tile in the new form.
TEST_F(SessionsLongQueueTest, aChangeOfDensityReachesBuiltAndLaterTiles)
{
    // A compact row holds the small actions; a full-size one has no "Mini cronômetro" button.
    const auto compactRow = [this](const QString &id) {
        EXPECT_NE(find(u"block-start-"_s + id), nullptr) << id.toStdString();
        return find(u"block-mini-"_s + id) != nullptr;
    };
    // The heading's tools follow it too: 36 px tall when compact, 40 otherwise.
    const auto compactTools = [this] {
        auto *cards = find<TirButtonBase>(u"sessions-view-cards"_s);
        EXPECT_NE(cards, nullptr);
        return cards && cards->buttonStyle().minimumSize.height() == 36;
    };
    struct Way {
        const char *name;
        std::optional<bool> held;
        std::function<void(bool compact)> apply;
    };
    const Way ways[] = {
        {"the window's width", std::nullopt,
         [this](bool compact) { window->resize(compact ? 1200 : 880, 700); }},
        {"a density held above the page", true, [this](bool compact) { density->setCompact(compact); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        heldDensity = way.held;
        open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
        ASSERT_TRUE(compactRow(u"Q0"_s));
        ASSERT_FALSE(cell(u"Q79"_s)->hasContent());

        ASSERT_TRUE(compactTools());

        way.apply(false);
        settleUi();
        EXPECT_FALSE(compactTools());
        EXPECT_FALSE(compactRow(u"Q0"_s));
        auto *bar = find<QScrollBar>(u"sessions-list-scrollbar"_s);
        ASSERT_NE(bar, nullptr);
        bar->setValue(bar->maximum());
        settleUi();
        ASSERT_TRUE(cell(u"Q79"_s)->hasContent());
        EXPECT_FALSE(compactRow(u"Q79"_s));

        way.apply(true);
        settleUi();
        EXPECT_TRUE(compactTools());
        EXPECT_TRUE(compactRow(u"Q0"_s));
        EXPECT_TRUE(compactRow(u"Q79"_s));
        const QStringList ids = test::blockIds(state());
        const auto stillWaiting =
            std::find_if(ids.begin(), ids.end(), [&](const QString &id) { return !cell(id)->hasContent(); });
        ASSERT_NE(stillWaiting, ids.end());
        const QString waitingId = *stillWaiting;
        const QList<int> waiting = cellHeights(ids);
        QAccessible::setActive(true);
        settleUi();
        QAccessible::setActive(false);
        EXPECT_EQ(cellHeights(ids), waiting);
        EXPECT_TRUE(compactRow(waitingId));
        delete window;
        window = nullptr;
        settleUi();
    }
    heldDensity.reset();
}

// The keyboard path visits the tiles in queue order, and in each tile the focus well and then its
// buttons as they stand: in the tiles built with the page, those rebuilt when their block starts
// or their discipline is renamed, and those built later as the list scrolls to them; a cell still
// waiting for its tile stands for it.
TEST_F(SessionsLongQueueTest, theKeyboardPathFollowsTheQueueAsTilesAreBuiltAndRebuilt)
{
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    ASSERT_TRUE(cell(u"Q1"_s)->hasContent());
    EXPECT_EQ(keyboardPath(), expectedQueuePath());
    EXPECT_EQ(keyboardPath().mid(0, 5),
              (QStringList{u"block-surface-Q0"_s, u"block-start-Q0"_s, u"block-complete-Q0"_s,
                           u"block-mini-Q0"_s, u"block-reset-Q0"_s}));
    controller().start(u"Q1"_s);
    settleUi();
    EXPECT_EQ(keyboardPath(), expectedQueuePath());
    controller().editDiscipline(u"u"_s, u"Cálculo"_s, 0, 0xFFE77F4D);
    settleUi();
    EXPECT_EQ(keyboardPath(), expectedQueuePath());
    auto *bar = find<QScrollBar>(u"sessions-list-scrollbar"_s);
    bar->setValue(bar->maximum() / 2);
    settleUi();
    ASSERT_TRUE(cell(u"Q40"_s)->hasContent());
    EXPECT_EQ(keyboardPath(), expectedQueuePath());
}

// A block moved in the queue is reached with Tab where it now stands, whether a tile or a waiting
// cell moves, past built tiles or waiting cells, to either end; the queue's stretch of the path
// stays between the same stops, and Alt+Up keeps the focus on the moved tile.
TEST_F(SessionsLongQueueTest, theKeyboardPathFollowsTheQueueAsBlocksMove)
{
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    ASSERT_TRUE(cell(u"Q1"_s)->hasContent());
    // The first cell still waiting for its tile, with a built tile before it.
    const auto firstWaiting = [this] {
        const QStringList ids = test::blockIds(state());
        for (qsizetype i = 1; i < ids.size(); ++i) {
            if (!cell(ids[i])->hasContent() && cell(ids[i - 1])->hasContent())
                return ids[i];
        }
        ADD_FAILURE() << "no waiting cell after a tile";
        return QString();
    };
    ASSERT_EQ(keyboardPath(), expectedQueuePath());
    const QStringList outside = queueNeighbours();

    struct Move {
        const char *name;
        std::function<void()> apply;
    };
    const Move moves[] = {
        {"Alt+Up on a focused tile",
         [this] {
             find(u"block-surface-Q1"_s)->setFocus();
             QTest::keyClick(find(u"block-surface-Q1"_s), Qt::Key_Up, Qt::AltModifier);
         }},
        {"Alt+Down on a focused tile",
         [this] {
             find(u"block-surface-Q1"_s)->setFocus();
             QTest::keyClick(find(u"block-surface-Q1"_s), Qt::Key_Down, Qt::AltModifier);
         }},
        {"a built tile past a waiting cell",
         [&] {
             const QStringList order = test::blockIds(state());
             const qsizetype waiting = order.indexOf(firstWaiting());
             ASSERT_GT(waiting, 0);
             controller().moveBlock(order[waiting - 1], 1);
         }},
        {"a waiting cell past a built tile", [&] { controller().moveBlock(firstWaiting(), -1); }},
        {"a waiting cell past another",
         [this] {
             ASSERT_FALSE(cell(u"Q69"_s)->hasContent() || cell(u"Q70"_s)->hasContent());
             controller().moveBlock(u"Q70"_s, -1);
         }},
        {"a waiting cell to the front",
         [this] {
             ASSERT_FALSE(cell(u"Q75"_s)->hasContent());
             const QStringList order = test::blockIds(state());
             ASSERT_TRUE(controller()
                             .placeBlock(u"Q75"_s, order.first(), false, order, controller().dataRevision())
                             .has_value());
         }},
        {"a tile to the end",
         [this] {
             const QStringList order = test::blockIds(state());
             ASSERT_TRUE(controller()
                             .placeBlock(u"Q3"_s, order.last(), true, order, controller().dataRevision())
                             .has_value());
         }},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(move.name);
        const QStringList before = test::blockIds(state());
        move.apply();
        settleUi();
        ASSERT_NE(test::blockIds(state()), before);
        EXPECT_EQ(keyboardPath(), expectedQueuePath());
        EXPECT_EQ(queueNeighbours(), outside);
    }
    EXPECT_EQ(QApplication::focusWidget(), find(u"block-surface-Q1"_s));
    // Tab goes on from the moved tile into its own buttons and then to the block now after it.
    const QStringList order = test::blockIds(state());
    const QString next = order.at(order.indexOf(u"Q1"_s) + 1);
    QStringList reached;
    for (int i = 0; i < 8; ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (focused->objectName().endsWith(u"-"_s + next))
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
        reached.append(focused->objectName());
    }
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"block-surface-"_s + next);
    EXPECT_TRUE(reached.startsWith(u"block-surface-Q1"_s) && reached.last() == u"block-reset-Q1"_s)
        << reached.join(u' ').toStdString();
}

// Blocks removed and added in the same change as a move: the queue's stops still stand in queue
// order, between the same stops of the page as before.
TEST_F(SessionsLongQueueTest, theKeyboardPathFollowsAMoveMadeTogetherWithRemovalsAndAdditions)
{
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    ASSERT_TRUE(cell(u"Q1"_s)->hasContent());
    ASSERT_EQ(keyboardPath(), expectedQueuePath());
    const QStringList outside = queueNeighbours();
    find(u"block-surface-Q2"_s)->setFocus();
    const StudyBlock copy = *state().blocks().at(3);
    controller().removeBlock(u"Q0"_s);
    controller().repeatBlock(copy);
    controller().moveBlock(u"Q2"_s, -1);
    controller().moveBlock(u"Q5"_s, 1);
    settleUi();
    EXPECT_EQ(keyboardPath(), expectedQueuePath());
    EXPECT_EQ(queueNeighbours(), outside);
    EXPECT_EQ(QApplication::focusWidget(), find(u"block-surface-Q2"_s));

    // Finished blocks go behind the heading at the queue's end.
    for (const QString &id : {u"Q4"_s, u"Q1"_s}) {
        controller().start(id);
        controller().completeBlock(id);
        settleUi();
        SCOPED_TRACE(id.toStdString());
        ASSERT_EQ(test::blockIds(state()).last(), id);
        ASSERT_TRUE(find(u"sessions-finished-heading"_s)->isVisible());
        EXPECT_EQ(keyboardPath(), expectedQueuePath());
        EXPECT_EQ(queueNeighbours(), outside);
    }

    // Every block of the queue removed and others added in one change.
    QList<StudyBlock> kept;
    for (const StudyBlockRef &b : state().blocks().mid(0, 3))
        kept.append(*b);
    for (const QString &id : test::blockIds(state()))
        controller().removeBlock(id);
    for (const StudyBlock &b : kept)
        controller().repeatBlock(b);
    settleUi();
    ASSERT_EQ(state().blocks().size(), 3);
    EXPECT_EQ(keyboardPath(), expectedQueuePath());
    EXPECT_EQ(queueNeighbours(), outside);
}

// Every tile made anew (another view, another text scale, another density) keeps the queue's
// stretch of the keyboard path in queue order and between the same stops outside the queue, and
// so does an Alt+Up that follows, in the bounded and in the scrolling layout.
TEST_F(SessionsLongQueueTilesTest, theKeyboardPathKeepsTheQueueInPlaceWhenEveryTileIsMadeAnew)
{
    struct Way {
        const char *name;
        SessionView view;
        std::function<void()> apply;
    };
    const Way ways[] = {
        {"list to cards", SessionView::list, [this] { page->setView(SessionView::cards); }},
        {"cards to list", SessionView::cards, [this] { page->setView(SessionView::list); }},
        {"a text-scale change", SessionView::list, [this] { page->setTextScale(1.5); }},
        // A narrower window takes the controls out of their compact form.
        {"a change of density", SessionView::list, [this] { window->resize(880, 700); }},
    };
    for (const bool bounded : {true, false})
        for (const Way &way : ways) {
            SCOPED_TRACE(bounded ? "bounded" : "scrolling");
            SCOPED_TRACE(way.name);
            open({.view = way.view, .boundedHeight = bounded}, {1200, 700});
            ASSERT_EQ(keyboardPath(), expectedQueuePath());
            const QStringList outside = queueNeighbours();
            ASSERT_FALSE(outside.contains(QString()));
            const QPointer<QWidget> madeBefore = find(u"block-surface-Q0"_s);
            ASSERT_FALSE(madeBefore.isNull());

            way.apply();
            settleUi();
            ASSERT_TRUE(madeBefore.isNull());
            EXPECT_EQ(keyboardPath(), expectedQueuePath());
            EXPECT_EQ(queueNeighbours(), outside);

            const QString second = test::blockIds(state()).at(1);
            QWidget *surface = find(u"block-surface-"_s + second);
            ASSERT_NE(surface, nullptr);
            surface->setFocus();
            QTest::keyClick(surface, Qt::Key_Up, Qt::AltModifier);
            settleUi();
            ASSERT_EQ(test::blockIds(state()).first(), second);
            EXPECT_EQ(keyboardPath(), expectedQueuePath());
            EXPECT_EQ(queueNeighbours(), outside);
            EXPECT_EQ(QApplication::focusWidget(), find(u"block-surface-"_s + second));

            delete window;
            window = nullptr;
            settleUi();
        }
}

// A block moved before the page is first shown and arranged is reached with Tab where it stands.
TEST_F(SessionsLongQueueTest, aBlockMovedBeforeThePageIsShownIsReachedWhereItStands)
{
    beforeShown = [this] { controller().moveBlock(u"Q2"_s, -1); };
    open({.view = SessionView::list, .boundedHeight = true}, {1200, 700});
    ASSERT_EQ(test::blockIds(state()).mid(0, 3), (QStringList{u"Q0"_s, u"Q2"_s, u"Q1"_s}));
    EXPECT_EQ(keyboardPath(), expectedQueuePath());
    EXPECT_EQ(queueNeighbours(), (QStringList{u"overview-flashcards-open"_s, u"daily-goal-open"_s}));
}

// The overview's and the notice board's stops stand where those widgets stand in the page, in
// reading order between the same stops, however often they make their content anew: another
// discipline, another goal, another width, an Alt+Up in the queue.
TEST_F(SessionsLongQueueTest, theOverviewAndTheNoticeBoardKeepTheirPlaceInTheKeyboardPath)
{
    // The page's stretch of the path, the queue's (checked on its own) as one stop.
    const auto pagePath = [this] {
        const QStringList queue = keyboardPath();
        QStringList path;
        for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
            if (!takesTab(w) || !page->isAncestorOf(w))
                continue;
            if (!queue.contains(w->objectName()))
                path.append(w->objectName());
            else if (w->objectName() == queue.first())
                path.append(u"<queue>"_s);
        }
        return path;
    };
    const QStringList tools{u"sessions-add-discipline"_s, u"sessions-shuffle"_s, u"sessions-reset-all"_s,
                            u"sessions-view-cards"_s, u"sessions-view-list"_s};
    // The daily chart under the goal opens the day's details, so it is a stop of its own.
    const QStringList board{u"daily-goal-open"_s, u"daily-countdown-toggle"_s, u"daily-summary-panel"_s};
    struct Layout {
        const char *name;
        bool bounded;
        QStringList path;
    };
    const Layout layouts[] = {
        {"bounded", true, tools + QStringList{u"overview-flashcards-open"_s, u"<queue>"_s} + board},
        {"scrolling", false, tools + QStringList{u"overview-flashcards-open"_s, u"<queue>"_s} + board},
    };
    struct Step {
        const char *name;
        bool remakesBoard;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"another discipline", false,
         [this] {
             controller().selectDiscipline(controller().selectedDiscipline()->id == u"u"_s ? u"a"_s : u"u"_s);
         }},
        {"another goal", true,
         [this] { controller().setGoal(state().goal() + u"Passar em medicina"_s, std::nullopt); }},
        {"a wider window", false, [this] { window->resize(1400, 700); }},
        {"an Alt+Up in the queue", false,
         [this] {
             QWidget *surface = find(u"block-surface-Q3"_s);
             ASSERT_NE(surface, nullptr);
             surface->setFocus();
             QTest::keyClick(surface, Qt::Key_Up, Qt::AltModifier);
         }},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        open({.view = SessionView::list, .boundedHeight = layout.bounded}, {1200, 700});
        EXPECT_EQ(pagePath(), layout.path);
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            const QPointer<QWidget> cards = find(u"overview-flashcards-open"_s);
            const QPointer<QWidget> goal = find(u"daily-goal-open"_s);
            ASSERT_FALSE(cards.isNull() || goal.isNull());
            step.apply();
            settleUi();
            // The step made the content anew.
            ASSERT_TRUE(cards.isNull());
            ASSERT_EQ(goal.isNull(), step.remakesBoard);
            EXPECT_EQ(pagePath(), layout.path);
            EXPECT_EQ(keyboardPath(), expectedQueuePath());
        }
        delete window;
        window = nullptr;
        settleUi();
    }
}

// The blocker's list, in memory.
class SessionsSiteList final : public SiteBlockerStore {
public:
    QCoro::Task<QList<BlockedSite>> load() override { co_return QList<BlockedSite>(); }
    QCoro::Task<> save(QList<BlockedSite>) override { co_return; }
};

TEST_F(SessionsPageTest, everyControlHasItsKeyAnAccessibleNameAndIsReachedWithTab)
{
    UnsupportedSiteBlocker client;
    SessionsSiteList list;
    SiteBlockerController blocker(client, list, controller(), clock);
    open({.siteBlocker = &blocker}, {1200, 900});
    // The tiles' focus wells follow the tools in the keyboard's path.
    const QStringList keys{u"sessions-add-discipline"_s, u"sessions-shuffle"_s,    u"sessions-reset-all"_s,
                           u"site-blocker-lock"_s,       u"sessions-view-cards"_s, u"sessions-view-list"_s,
                           u"block-surface-A"_s};
    for (const QString &key : keys) {
        QWidget *w = find(key);
        ASSERT_NE(w, nullptr) << key.toStdString();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << key.toStdString();
    }
    QSet<QString> reached;
    find(u"sessions-add-discipline"_s)->setFocus();
    for (int i = 0; i < 60 && QApplication::focusWidget(); ++i) {
        reached.insert(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const QString &key : keys)
        EXPECT_TRUE(reached.contains(key)) << key.toStdString();
    delete window;
    window = nullptr;
    blocker.dispose();
}

// Holds every animation at its start, however long the machine takes between two checks.
class SessionsStillAnimations final : public QAnimationDriver {
public:
    SessionsStillAnimations() { install(); }
    ~SessionsStillAnimations() override { uninstall(); }
    SessionsStillAnimations(const SessionsStillAnimations &) = delete;
    SessionsStillAnimations &operator=(const SessionsStillAnimations &) = delete;
    [[nodiscard]] qint64 elapsed() const override { return 0; }
};

TEST_F(SessionsPageTest, onlyBlocksAddedAfterTheFirstBuildPlayTheirEntrance)
{
    setReducedMotion(false);
    const SessionsStillAnimations still;
    open();
    const auto reveal = [this](const QString &id) {
        auto *cell = find<SessionsCell>(u"session-order-"_s + id);
        return cell ? cell->reveal() : nullptr;
    };
    const auto playing = [&](const QString &id) {
        return reveal(id)->animation()->state() == QAbstractAnimation::Running;
    };
    for (const QString &id : test::blockIds(state()))
        EXPECT_FALSE(playing(id)) << id.toStdString();
    controller().repeatBlock(*state().blocks().first());
    settleUi();
    const QString added = state().blocks().last()->id;
    ASSERT_NE(reveal(added), nullptr);
    EXPECT_TRUE(playing(added));
    EXPECT_FALSE(playing(u"A"_s));

    // A page built again for the same controller remembers what was shown.
    delete window;
    window = nullptr;
    open();
    for (const QString &id : test::blockIds(state()))
        EXPECT_FALSE(playing(id)) << id.toStdString();
    setReducedMotion(true);
}

// The finished heading: where it stands, its count and what assistive technology reads.
struct SessionsFinishedCase {
    const char *name;
    QList<bool> finished;
    QStringList shown;
};

class SessionsFinishedTest : public test::ControllerTest,
                             public ::testing::WithParamInterface<SessionsFinishedCase> {
protected:
    static StudyStateRef stateOf(const SessionsFinishedCase &c)
    {
        QList<StudyBlockRef> blocks;
        for (int i = 0; i < c.finished.size(); ++i) {
            const QString id = QString(QChar(u'A' + i));
            blocks.append(c.finished[i] ? test::block(id, u"a"_s, 60'000, 60'000)
                                        : test::block(id, u"a"_s, 60'000));
        }
        return makeRef<StudyState>(StudyState::Fields{
            .disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA)}, .blocks = blocks});
    }
    SessionsFinishedTest()
        : ControllerTest(stateOf(GetParam()))
    {
    }
};

TEST_P(SessionsFinishedTest, headingStandsBeforeTheFinishedTail)
{
    setReducedMotion(true);
    const SessionsFinishedCase &c = GetParam();
    SessionsPageCanvas window;
    auto *page = new SessionsPage({.controller = &controller(), .clock = &clock}, &window);
    window.resize(1200, 900);
    page->resize(1200, 900);
    window.show();
    QApplication::processEvents();
    QStringList keys;
    for (const auto &item : window.findChild<SessionsWrap *>(u"sessions-queue-wrap"_s)->items()) {
        if (item.widget && !item.widget->isHidden())
            keys.append(item.widget->objectName().remove(u"session-order-"_s));
    }
    EXPECT_EQ(keys, c.shown);
    auto *heading = window.findChild<SessionsFinishedHeading *>(u"sessions-finished-heading"_s);
    if (c.shown.contains(u"sessions-finished-heading"_s)) {
        const qsizetype n = c.shown.size() - 1 - c.shown.indexOf(u"sessions-finished-heading"_s);
        EXPECT_EQ(heading->count(), n);
        EXPECT_EQ(heading->shownText(), SessionsPage::finishedHeadingText(n));
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(heading);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::Heading);
        EXPECT_EQ(spoken->text(QAccessible::Name), SessionsPage::finishedHeadingSpoken(n));
        EXPECT_EQ(spoken->childCount(), 0);
        EXPECT_EQ(heading->width(), window.findChild<SessionsWrap *>(u"sessions-queue-wrap"_s)->width());
    }
}

const QString kSessionsFinishedKey = u"sessions-finished-heading"_s;
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionsFinishedTest,
    ::testing::Values(
        SessionsFinishedCase{
            "lastTwoFinished", {false, true, true}, {u"A"_s, kSessionsFinishedKey, u"B"_s, u"C"_s}},
        SessionsFinishedCase{"allFinished", {true, true}, {kSessionsFinishedKey, u"A"_s, u"B"_s}},
        SessionsFinishedCase{"lastPending", {false, false}, {u"A"_s, u"B"_s}},
        SessionsFinishedCase{"oneFinished", {false, true}, {u"A"_s, kSessionsFinishedKey, u"B"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

class SessionsEmptyTest : public SessionsPageTest {
protected:
    SessionsEmptyTest()
        : SessionsPageTest(makeRef<StudyState>(
            StudyState::Fields{.disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA)},
                               .blocks = {test::block(u"A"_s, u"a"_s, 60'000)}}))
    {
    }
};

TEST_F(SessionsEmptyTest, anEmptyQueueShowsTheEmptyStateAndShuffleWaitsForTwoPendingBlocks)
{
    open();
    // One pending block: nothing to shuffle.
    EXPECT_FALSE(pressable(u"sessions-shuffle"_s));
    EXPECT_NE(find(u"sessions-overview"_s), nullptr);
    controller().repeatBlock(*state().blocks().first());
    settleUi();
    EXPECT_EQ(controller().shuffleableCount(), 2);
    EXPECT_TRUE(pressable(u"sessions-shuffle"_s));

    // Emptied and filled again before the event loop runs: the new block still shows.
    const StudyBlock kept = *state().blocks().first();
    for (const QString &id : test::blockIds(state()))
        controller().removeBlock(id);
    controller().repeatBlock(kept);
    settleUi();
    ASSERT_EQ(state().blocks().size(), 1);
    EXPECT_EQ(shown(), test::blockIds(state()));
    EXPECT_TRUE(find(u"session-order-"_s + state().blocks().first()->id)->isVisible());

    controller().removeBlock(state().blocks().first()->id);
    settleUi();
    ASSERT_TRUE(state().blocks().isEmpty());
    auto *empty = find(u"empty-state"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(find(u"sessions-overview"_s), nullptr);
    EXPECT_EQ(find(u"sessions-queue-wrap"_s), nullptr);
    EXPECT_FALSE(pressable(u"sessions-shuffle"_s));
    EXPECT_FALSE(pressable(u"sessions-reset-all"_s));
    EXPECT_TRUE(pressable(u"sessions-add-discipline"_s));
    EXPECT_FALSE(test::saveWidgetPng(*window, u"sessions-page-empty"_s).isEmpty());

    // The empty state's button opens the block editor.
    click(u"sessions-empty-add"_s);
    EXPECT_NE(find(u"block-editor"_s), nullptr);
}

// The side column's materials panel comes with the host's services; without them the page goes
// on with the notice board alone.
TEST_F(SessionsPageTest, theMaterialsPanelComesWithTheHostsServicesAndWorksThroughThem)
{
    {
        // No controller at all: the heading and its tools stand, and nothing they offer breaks.
        SessionsPageCanvas bare;
        auto *lone = new SessionsPage({.clock = &clock}, &bare);
        auto *layout = new QVBoxLayout(&bare);
        layout->addWidget(lone);
        bare.resize(1200, 800);
        bare.show();
        settleUi();
        EXPECT_NE(bare.findChild<QWidget *>(u"sessions-heading"_s), nullptr);
        EXPECT_EQ(bare.findChild<MaterialsPanel *>(), nullptr);
        EXPECT_EQ(bare.findChild<QWidget *>(u"sessions-queue-wrap"_s), nullptr);
        QTest::mouseClick(bare.findChild<QAbstractButton *>(u"sessions-add-discipline"_s), Qt::LeftButton);
        lone->setView(SessionView::list);
        lone->setBoundedHeight(true);
        bare.resize(800, 600);
        settleUi();
        EXPECT_EQ(bare.findChild<QWidget *>(u"block-editor"_s), nullptr);
    }

    // Neither services nor a messenger: the board alone; the queue still works.
    open();
    EXPECT_EQ(window->findChild<MaterialsPanel *>(), nullptr);
    EXPECT_NE(window->findChild<PlanningNoticeBoard *>(), nullptr);
    controller().selectDiscipline(u"a"_s);
    click(u"sessions-shuffle"_s);
    settle();
    EXPECT_EQ(notice(), u"Blocos pendentes embaralhados."_s);

    {
        // A messenger alone: the system's services over it, and the panel takes drops.
        MessengerLink link;
        delete window;
        window = nullptr;
        open({.messenger = &link.appSide()});
        auto *panel = window->findChild<MaterialsPanel *>();
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(panel->dropRegion(), nullptr);
        delete window;
        window = nullptr;
    }

    // Given services: the panel shows the selected discipline and adds through the picker.
    int picked = 0;
    const auto services = std::make_shared<const MaterialsPanelServices>(MaterialsPanelServices{
        .picker = [&picked]() -> QCoro::Task<QList<ImportedStudyMaterial>> {
            ++picked;
            co_return {};
        },
        .pdfOpener = [](StudyMaterial, QByteArray) -> QCoro::Task<> { co_return; },
        .exportFiles = FileSelectorMaterialExportFiles(
            [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }),
        .pasteReader = []() -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; },
        .fileReader = [](QStringList) -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; },
        .folderFiles =
            TemporaryMaterialFolderFiles([] { return QString(); }, [](const QString &) { return false; }),
    });
    open({.materialServices = services});
    auto *panel = window->findChild<MaterialsPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->dropRegion(), nullptr);
    controller().selectDiscipline(u"b"_s);
    settleUi();
    QWidget *subject = find(u"material-subject"_s);
    ASSERT_NE(subject, nullptr);
    QString nameOfB;
    for (const DisciplineRef &d : state().disciplines()) {
        if (d->id == u"b"_s)
            nameOfB = d->name;
    }
    ASSERT_FALSE(nameOfB.isEmpty());
    EXPECT_EQ(subject->accessibleName(), nameOfB);
    click(u"material-add"_s);
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(panel->isBusy());
}

// Pictures -------------------------------------------------------------------------------------

// One theme to a case: the pictures of a theme take seconds under the sanitizers.
class SessionsPagePictures : public SessionsPageTest, public ::testing::WithParamInterface<AppTheme> { };

TEST_P(SessionsPagePictures, bothViewsAndLayouts)
{
    const AppTheme theme = GetParam();
    controller().completeBlock(u"C"_s);
    controller().start(u"A"_s);
    controller().selectDiscipline(u"a"_s);
    clock.advance(20'000);
    // Services that find nothing: the picture shows the panel as it stands.
    const auto services = std::make_shared<const MaterialsPanelServices>(MaterialsPanelServices{
        .picker = []() -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; },
        .pdfOpener = [](StudyMaterial, QByteArray) -> QCoro::Task<> { co_return; },
        .exportFiles = FileSelectorMaterialExportFiles(
            [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }),
        .pasteReader = []() -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; },
        .fileReader = [](QStringList) -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; },
        .folderFiles =
            TemporaryMaterialFolderFiles([] { return QString(); }, [](const QString &) { return false; }),
    });
    for (const bool fixed : {false, true}) {
        for (const SessionView view : {SessionView::cards, SessionView::list}) {
            delete window;
            window = nullptr;
            open({.view = view, .boundedHeight = fixed, .materialServices = services}, {1280, 800}, theme);
            EXPECT_NE(window->findChild<MaterialsPanel *>(), nullptr);
            const QString name = u"sessions-page-"_s + nameOf(theme)
                + (fixed ? u"-bounded-"_s : u"-scrolling-"_s) + sessionViewName(view);
            const QImage image(test::saveWidgetPng(*window, name));
            ASSERT_FALSE(image.isNull());
            // The queue stands left of the side column, both inside the window.
            const QRect queue(find(u"sessions-queue-column"_s)->mapTo(window, QPoint()),
                              find(u"sessions-queue-column"_s)->size());
            const QRect side(find(u"sessions-side"_s)->mapTo(window, QPoint()),
                             find(u"sessions-side"_s)->size());
            EXPECT_LE(queue.right(), side.left()) << name.toStdString();
            EXPECT_LE(side.right(), window->width()) << name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, SessionsPagePictures, ::testing::ValuesIn(kAppThemes),
                         [](const ::testing::TestParamInfo<AppTheme> &info) {
                             return nameOf(info.param).toStdString();
                         });

} // namespace
} // namespace tirven
