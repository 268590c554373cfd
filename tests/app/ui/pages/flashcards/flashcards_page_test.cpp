// The flashcards page: the tree's rows, counts and filter, topics made, renamed, deleted and
// dragged with their undo, the place kept inside its own discipline, the read-only library after
// a failed load, the two small dialogs, and the text import and export opened from the page.
#include "ui/pages/flashcards/flashcards_page.h"

#include "data/flashcards/flashcard_codec.h"
#include "domain/flashcards/card_status.h"
#include "support/builders/controller_fixture.h"
#include "support/builders/flashcard_builders.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_painted_icon.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/tir_undo_scope.h"
#include "ui/pages/flashcards/flashcard_dialogs.h"
#include "ui/pages/flashcards/flashcard_tree.h"
#include "ui/shell/flashcards_page_args.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace tirven {
// A place as "bio" or "bio/gen" in failure messages.
void PrintTo(const CardScope &place, std::ostream *out)
{
    *out << place.disciplineId.toStdString();
    if (place.topicId)
        *out << '/' << place.topicId->toStdString();
}
} // namespace tirven

using namespace Qt::StringLiterals;
using namespace tirven;
using test::card;
using test::topic;

namespace {

// Without a topic id the scope names the discipline itself, so scopeOf(u"mit"_s) and
// scopeOf(u"mit"_s, u"cel"_s) are different places. The undo test relies on that difference to
// show that a topic has dropped out of the place.
CardScope scopeOf(const QString &discipline, std::optional<QString> topicId = std::nullopt)
{
    return CardScope{.disciplineId = discipline, .topicId = std::move(topicId)};
}

// Keeps the order of the nodes, so comparing the result with a list checks both which rows there
// are and how they follow one another.
QStringList keysOf(const QList<CardTreeNode> &rows)
{
    QStringList keys;
    for (const CardTreeNode &row : rows)
        keys.append(row.key());
    return keys;
}

// Biologia and Mitologia have a block in the queue; História has none.
StudyStateRef cardsState()
{
    // Several tests depend on these values. Removing block M1 is how they take Mitologia out of
    // the queue, and the rebuild test passes Mitologia's name and colour again unchanged so that
    // its first edit differs in the minutes alone. Change the colour here and that test has to
    // change with it.
    return makeRef<StudyState>(StudyState::Fields{
        .disciplines = {test::discipline(u"bio"_s, u"Biologia"_s, 0xFF73D2EA),
                        test::discipline(u"mit"_s, u"Mitologia"_s, 0xFFB597EE),
                        test::discipline(u"his"_s, u"História"_s, 0xFFE77F4D)},
        .blocks = {test::block(u"B1"_s, u"bio"_s, 60'000), test::block(u"M1"_s, u"mit"_s, 60'000)}});
}

// Biologia: Células (Mitose, Meiose) and Genética; Mitologia: Deuses.
QList<FlashcardTopicRef> cardsTopics()
{
    // The order of this list is the order the tests expect among siblings: Mitose before Meiose,
    // Células before Genética. The names matter too, since "mit" occurs in both Mitose and
    // Mitologia, which lets one filter text match a nested topic and a discipline at once.
    return {topic(u"cel"_s, u"bio"_s, u"Células"_s), topic(u"mitose"_s, u"bio"_s, u"Mitose"_s, u"cel"_s),
            topic(u"meiose"_s, u"bio"_s, u"Meiose"_s, u"cel"_s), topic(u"gen"_s, u"bio"_s, u"Genética"_s),
            topic(u"deuses"_s, u"mit"_s, u"Deuses"_s)};
}

// Runs the real page on a real FlashcardController over a store held in memory. A test fills
// overlays, importText or exportPath as it needs, calls open(), then acts through widgets found by
// object name and looks at the controller, the store or the notice. Helpers that act on the page
// end in settleUi(), because rows are rebuilt and old ones deleted after the event that caused it;
// code that sends events itself has to call it too.
class FlashcardsPageTest : public test::ControllerTest {
protected:
    FlashcardsPageTest()
        : ControllerTest(cardsState())
    {
    }

    void SetUp() override
    {
        // The motion setting outlives a single test, so the value found here is put back in
        // TearDown. With motion reduced, a toggled row stands at its final angle at once and no
        // test has to wait for an animation.
        wasReduced = reducedMotion();
        setReducedMotion(true);
    }
    void TearDown() override
    {
        // The order matters. The page goes first, as it works on the controller and the clock;
        // settleUi() then carries out deletions still queued; last, the base controller lets go of
        // its raw pointer to the flashcards before the fixture's members, which own them, are
        // destroyed. In a test that never called open() window is null and the delete does
        // nothing.
        delete window;
        settleUi();
        controller().setFlashcards(nullptr);
        setReducedMotion(wasReduced);
    }

    /** Loads `library` (or fails to load it when `unreadable`) and opens the page on it. */
    void open(FlashcardLibrary library, bool unreadable = false, QSize size = {1280, 800})
    {
        // The fixture shares the store with the controller so that tests can look at what was
        // saved and how often.
        store = std::make_shared<PageStore>(makeRef<FlashcardLibrary>(std::move(library)), unreadable);
        cards = std::make_unique<FlashcardController>(store, clock, [this] { return clock.now(); });
        // The load is finished before the page exists, so the page opens on a settled library.
        // With `unreadable` the store throws and the controller keeps the message as its
        // loadError(), which the page then shows.
        test::syncWait(cards->load());
        controller().setFlashcards(cards.get());
        window = new QWidget;
        setTirTheme(window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        FlashcardsPageArgs args = flashcardsPageArgs(controller(), &clock);
        // Copied here, so a test that wants its own overlay has to set it before calling open().
        // The import text and the export path are read through `this` when the page asks for them
        // and may be set later.
        args.overlays = overlays;
        args.chooseExportFile = [this](QString) -> QCoro::Task<std::optional<QString>> {
            co_return exportPath.isEmpty() ? std::nullopt : std::optional<QString>(exportPath);
        };
        // The page's own argument builder is kept aside before the member is overwritten. The
        // wrapper below calls this copy and then replaces the clock and the file picker, so the
        // destination still comes from the app's code while time and file come from the test.
        const auto importArgs = args.importArgs;
        args.importArgs = [this, importArgs](std::optional<CardScope> destination) {
            FlashcardImportArgs a = importArgs(std::move(destination));
            a.clock = &clock;
            // An importText left unset answers as if no file had been picked.
            a.pickFile = [this]() -> QCoro::Task<std::optional<QString>> { co_return importText; };
            return a;
        };
        page = new FlashcardsPage(std::move(args));
        auto *outer = new QVBoxLayout(window);
        outer->setContentsMargins(0, 0, 0, 0);
        // The undo scope wraps the page, and the layout makes both children of the window.
        // Deleting the window is therefore enough to free them.
        outer->addWidget(new TirUndoScope(page));
        host = new TirNoticeHost(window, clock);
        window->resize(size);
        window->show();
        settleUi();
    }

    // Runs due timers without moving the time, handles pending events and then sends the deferred
    // deletes, which processEvents() alone leaves queued when no event loop is running. One round
    // can queue work for the next, for instance a change that schedules a rebuild that in turn
    // drops old rows, hence the repetition.
    void settleUi()
    {
        for (int i = 0; i < 4; ++i) {
            clock.advance(0);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The key is the object name. The search goes through all descendants of the window and finds
    // hidden widgets as well, and it returns null when nothing has that name and type. T can be
    // any QObject class, which is how the tests reach a QAction.
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }
    bool shown(const QString &key) const
    {
        // isVisibleTo() asks whether the widget would show if the window did, so the answer
        // depends on the widget and its parents up to the window and not on the desktop the test
        // runs on.
        const QWidget *w = find(key);
        return w && w->isVisibleTo(window);
    }
    // A failed ASSERT leaves this helper but not the test that called it, so later failures in the
    // same test may be mere consequences of the first. The enabled check is there because a click
    // sent to a disabled button would do nothing and say nothing.
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settleUi();
    }
    QString textOf(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label && label->isVisibleTo(window) ? label->text() : u"<none>"_s;
    }
    QString notice() const { return host->current() ? host->current()->message() : u"<none>"_s; }
    /** The rows of the tree, top to bottom, by their node keys. */
    QStringList rows() const
    {
        // Hidden rows are left out before sorting. The search yields rows in the order of the
        // object tree, which says nothing about their place on the screen once rows are kept
        // across rebuilds.
        QList<const CardTreeRow *> shown;
        for (const CardTreeRow *row : window->findChildren<CardTreeRow *>()) {
            if (row->isVisibleTo(window))
                shown.append(row);
        }
        // Where they stand, not the order they were made in: a kept row may stand below a new one.
        std::stable_sort(shown.begin(), shown.end(), [this](const CardTreeRow *a, const CardTreeRow *b) {
            // Rows may sit in different parents, such as drag sources and drop targets, so their
            // heights compare only after both are mapped to the window.
            return a->mapTo(window, QPoint()).y() < b->mapTo(window, QPoint()).y();
        });
        QStringList keys;
        for (const CardTreeRow *row : shown)
            keys.append(row->node().key());
        return keys;
    }
    // The prefix is followed by a node key: "d:bio" for a discipline, "t:cel" for a topic. A row
    // that is not built, such as one under a collapsed parent, gives null.
    CardTreeRow *row(const QString &key) const { return find<CardTreeRow>(u"card-tree-"_s + key); }
    /** The keys Tab walks through inside the tree card, from its search button. */
    QStringList tabOrder() const
    {
        // The focus chain is a ring, so the walk ends when it is back at the search button; the
        // limit of 40 keys ends it should the ring not lead back. Widgets outside the card, hidden
        // or disabled are passed over, as Tab would pass over them. The policy is tested by its
        // bit: StrongFocus (11) & TabFocus (1) is 1, while ClickFocus (2) & TabFocus is 0.
        QStringList keys;
        QWidget *tree = find(u"cards-tree"_s);
        QWidget *start = find(u"cards-tree-search"_s);
        QWidget *w = start;
        do {
            if (tree->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled()
                && (w->focusPolicy() & Qt::TabFocus))
                keys.append(w->objectName());
            w = w->nextInFocusChain();
        } while (w != start && keys.size() < 40);
        return keys;
    }
    /** Picks `value` in the row's context menu. */
    void menuPick(const QString &key, const QString &value)
    {
        auto *menu = find<SessionContextMenu>(u"menu-"_s + key);
        ASSERT_NE(menu, nullptr) << key.toStdString();
        // The QMenu is asked for after opening and checked, since its actions are what the pick
        // looks through.
        menu->open();
        ASSERT_NE(menu->menu(), nullptr);
        QAction *action = menu->menu()->findChild<QAction *>(value);
        ASSERT_NE(action, nullptr) << value.toStdString();
        action->trigger();
        // Triggering an action from code does not close the menu the way a click would, so it is
        // closed by hand before the page settles.
        menu->menu()->close();
        settleUi();
    }
    /** Types into the open topic name dialog and saves it. */
    void nameTopic(const QString &name)
    {
        // The dialog may come up some event rounds after the click that asked for it, so the
        // helper waits for its field before touching it.
        ASSERT_TRUE(test::waitFor([&] { return find(u"card-topic-name"_s) != nullptr; }));
        auto *field = find<QLineEdit>(u"card-topic-name"_s);
        // In a rename the field already holds the old name. Selecting it first makes the insertion
        // replace it: "Células" becomes "Célula" and not the two joined.
        field->selectAll();
        field->insert(name); // keyClicks types ASCII only
        click(u"card-topic-save"_s);
    }
    /** Drops the dragged topic on the row's drop target, as the drag of the tree does. */
    bool drop(const QString &topicId, const QString &onKey)
    {
        // The payload is the topic id as UTF-8 under the tree's own mime type, the same form a
        // drag carries. The result is what the target answered, not whether the library changed:
        // while a restore runs the target accepts and nothing moves.
        QMimeData data;
        data.setData(QString::fromLatin1(kCardTopicMime), topicId.toUtf8());
        const bool dropped = dropData(data, onKey);
        settleUi();
        return dropped;
    }
    /** Carries `data` over the drop target of the row `onKey` and lets it go there. */
    bool dropData(const QMimeData &data, const QString &onKey)
    {
        // The target is looked up at the moment of the drop, so a row rebuilt while the topic
        // travels is met in its new form. A row without a drop target counts as a refusal.
        auto *target = find<CardTreeDropTarget>(u"cards-drop-"_s + onKey);
        if (!target)
            return false;
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Qt delivers no drop to a widget that turned the drag away on entering, so the helper
        // stops here as well. The highlight is checked at each stage: off after a refusal, on
        // while an accepted topic hovers, off again after the drop.
        if (!enter.isAccepted()) {
            EXPECT_FALSE(target->highlighted()) << "a refused topic draws no border";
            return false;
        }
        EXPECT_TRUE(target->highlighted()) << "an acceptable topic draws the border";
        QDropEvent dropped(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        EXPECT_FALSE(target->highlighted());
        return dropped.isAccepted();
    }
    // Looks in the library as it is now, so a ref taken earlier and the result here can differ
    // after an edit. An unknown id gives an empty ref, which lets tests use the call as a
    // question: EXPECT_FALSE(topicOf(id)) means the topic is gone.
    FlashcardTopicRef topicOf(const QString &id) const
    {
        for (const FlashcardTopicRef &t : cards->library()->topics) {
            if (t->id == id)
                return t;
        }
        return {};
    }
    /** The library as saved, read back the way the app reads it at the next start. */
    void expectSavedLibraryReadsBack()
    {
        // Saves may still be pending, and the flush makes the store hold the latest library before
        // it is read. The round trip through text then shows that the edits left a library the
        // decoder accepts, which the state in memory alone would not prove.
        test::syncWait(cards->flush());
        ASSERT_TRUE(store->saved);
        EXPECT_NO_THROW((void)decodeFlashcards(flashcardsText(*store->saved)));
    }

    // Keeps the library in memory. Saving does not change what load() returns; the last saved
    // library and the number of saves stand in public members for the tests to read.
    class PageStore final : public FlashcardStore {
    public:
        PageStore(FlashcardLibraryRef library, bool unreadable)
            : _library(std::move(library))
            , _unreadable(unreadable)
        {
        }
        QCoro::Task<FlashcardLibraryRef> load() override
        {
            // Thrown inside a coroutine, the error reaches the caller when it awaits the task, not
            // at the call itself.
            if (_unreadable)
                throw FormatError(u"Arquivo ilegível."_s);
            co_return FlashcardLibraryRef(_library);
        }
        QCoro::Task<> save(FlashcardLibraryRef library) override
        {
            saved = std::move(library);
            // The count shows a write even when the saved library equals the one before, which
            // comparing `saved` could not.
            ++saves;
            co_return;
        }
        FlashcardLibraryRef saved;
        int saves = 0;

    private:
        FlashcardLibraryRef _library;
        bool _unreadable;
    };

    bool wasReduced = false;
    // Declared before the controller, so it is destroyed after it.
    std::shared_ptr<PageStore> store;
    std::unique_ptr<FlashcardController> cards;
    FlashcardsOverlays overlays;
    std::optional<QString> importText;
    QString exportPath;
    // Owned by the fixture and deleted in TearDown. `page` and `host` are plain pointers to
    // objects inside this window and must not be used once it is gone.
    QWidget *window = nullptr;
    FlashcardsPage *page = nullptr;
    TirNoticeHost *host = nullptr;
};

} // namespace

// --- rows

TEST(CardTreeRows, showExpandedNodesAndFilterByFoldedNames)
{
    // The function is tested without a page. "Ação" and "A B" are added to cover folding of
    // accents and of blanks; the other names are those of the shared fixture.
    const QList<CardTreeDiscipline> disciplines{{u"bio"_s, u"Biologia"_s}, {u"mit"_s, u"Mitologia"_s}};
    QList<FlashcardTopicRef> topics = cardsTopics();
    topics.append(topic(u"acao"_s, u"mit"_s, u"Ação"_s));
    topics.append(topic(u"ab"_s, u"mit"_s, u"A B"_s));
    struct Case {
        const char *name;
        QSet<QString> expanded;
        QString filter;
        QStringList keys;
    } const cases[] = {
        {"collapsed", {}, {}, {u"d:bio"_s, u"d:mit"_s}},
        {"a child's expansion needs its parent open", {u"t:cel"_s}, {}, {u"d:bio"_s, u"d:mit"_s}},
        {"open down two levels",
         {u"d:bio"_s, u"t:cel"_s},
         {},
         {u"d:bio"_s, u"t:cel"_s, u"t:mitose"_s, u"t:meiose"_s, u"t:gen"_s, u"d:mit"_s}},
        {"mit keeps Mitose with its ancestors and Mitologia alone",
         {},
         u"mit"_s,
         {u"d:bio"_s, u"t:cel"_s, u"t:mitose"_s, u"d:mit"_s}},
        {"accents and case fold", {}, u"ACAO"_s, {u"d:mit"_s, u"t:acao"_s}},
        {"blanks collapse and trim", {}, u"  a    b  "_s, {u"d:mit"_s, u"t:ab"_s}},
        {"nothing matches", {}, u"zzz"_s, {}},
    };
    // The expanded set holds node keys, and a filter does without it: with nothing expanded, "mit"
    // still yields four rows, since a match brings its ancestors along. It does not bring its
    // children, so Mitologia matches by its own name and Deuses stays out.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(cardTreeRows(disciplines, topics, c.expanded, c.filter)), c.keys);
    }
    // With Biologia alone open the rows are d:bio, t:cel, t:gen, d:mit, so index 1 is Células and
    // index 2 Genética. Células says it has children although it is closed itself, which is what
    // gives its row a chevron. The size is asserted first because the indexing below needs it.
    const QList<CardTreeNode> open = cardTreeRows(disciplines, topics, {u"d:bio"_s}, {});
    ASSERT_GE(open.size(), 3);
    EXPECT_EQ(open[1].depth, 1);
    EXPECT_TRUE(open[1].hasChildren) << "Células";
    EXPECT_FALSE(open[2].hasChildren) << "Genética";
}

TEST(CardCountPills, capAtNineThousandNineHundredNinetyNineAndReadAsOneLabel)
{
    // 9999 is the last count written out in full; 12345 is cut to "9999+".
    EXPECT_EQ(cardPillText(0), u"0"_s);
    EXPECT_EQ(cardPillText(9999), u"9999"_s);
    EXPECT_EQ(cardPillText(12'345), u"9999+"_s);
    // Zero is spoken like any other count, so the label always names the three kinds in the same
    // order.
    const CardCountPills pills(CardCounts{.fresh = 0, .learning = 2, .review = 5});
    EXPECT_EQ(pills.accessibleName(), u"0 novos, 2 aprendendo, 5 para revisar"_s);
}

TEST(CardTreeRow, theChevronOfAToggledRowTurnsAQuarterFromItsOldPosition)
{
    // This test runs without the fixture and turns motion on, so it saves and restores the setting
    // itself.
    const bool wasReduced = reducedMotion();
    setReducedMotion(false);
    const CardTreeNode node{
        .place = CardScope{u"bio"_s, std::nullopt}, .name = u"Biologia"_s, .hasChildren = true};
    const auto angleOf = [](const CardTreeRow &row) {
        // The cast holds because the toggle's icon is a painted one. The angle is read back from
        // the rotation matrix, where m11 is the cosine and m12 the sine: a quarter turn gives
        // atan2(1, 0), which is 90 degrees, and no turn gives atan2(0, 1), which is 0. Rounding
        // takes away the floating point remainder.
        const auto *chevron = static_cast<const TirPaintedIcon *>(row.toggle()->icon());
        return qRound(qRadiansToDegrees(std::atan2(chevron->motion().m12(), chevron->motion().m11())));
    };
    for (const bool expanded : {true, false}) {
        SCOPED_TRACE(expanded);
        const CardTreeRow built(CardTreeRowArgs{.node = node, .expanded = expanded});
        EXPECT_EQ(angleOf(built), expanded ? 90 : 0);
        EXPECT_EQ(built.findChild<QVariantAnimation *>(u"card-tree-turn"_s), nullptr)
            << "a row built anew stands still";

        // `expanded` is the new state and `turning` says that the row replaces one in the opposite
        // state. A row that is now expanded therefore starts at 0 and ends at 90, and a collapsed
        // one goes from 90 to 0.
        const CardTreeRow toggled(CardTreeRowArgs{.node = node, .expanded = expanded, .turning = true});
        EXPECT_EQ(angleOf(toggled), expanded ? 0 : 90) << "it starts where the old row stood";
        auto *turn = toggled.findChild<QVariantAnimation *>(u"card-tree-turn"_s);
        ASSERT_NE(turn, nullptr);
        EXPECT_EQ(turn->duration(), 160);
        // Setting the time by hand takes the animation to its end without waiting for real time to
        // pass.
        turn->setCurrentTime(160);
        EXPECT_EQ(angleOf(toggled), expanded ? 90 : 0);
    }
    setReducedMotion(true);
    const CardTreeRow still(CardTreeRowArgs{.node = node, .expanded = true, .turning = true});
    EXPECT_EQ(angleOf(still), 90) << "reduced motion: no turn";
    setReducedMotion(wasReduced);
}

// --- the page

// The tree's rows scroll over the glass card without a box of the window's colour behind them.
TEST_F(FlashcardsPageTest, theTreeRowsStandOnTheCardWithoutABoxBehindThem)
{
    open(test::library(cardsTopics(), {card(u"c1"_s, u"bio"_s)}));
    auto *scroll = find<QScrollArea>(u"cards-tree-scroll"_s);
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->widget(), nullptr);
    // QScrollArea switches background filling on for a widget given to it, so the page has to
    // switch it off again after setWidget(). The viewport is a separate widget and can paint a box
    // of its own, hence the second check.
    EXPECT_FALSE(scroll->widget()->autoFillBackground()) << "the rows' page paints a box";
    EXPECT_FALSE(scroll->viewport()->autoFillBackground()) << "the view paints a box";
}

TEST_F(FlashcardsPageTest, theTreeCountsNewLearningAndReviewCardsPerPlace)
{
    // The same moment serves as the base for the studied cards and for the page, since both take
    // it from the test clock. Both cards' times lie before it.
    const DateTime now = clock.now();
    open(test::library(cardsTopics(),
                       {card(u"n1"_s, u"bio"_s, u"mitose"_s), card(u"n2"_s, u"bio"_s),
                        test::studied(card(u"l1"_s, u"bio"_s, u"mitose"_s), CardPhase::learning,
                                      now - Duration::fromMinutes(5)),
                        test::studied(card(u"r1"_s, u"bio"_s, u"gen"_s), CardPhase::review,
                                      now - Duration::fromHours(1), 3)}));
    EXPECT_EQ(rows(), (QStringList{u"d:bio"_s, u"d:mit"_s})) << "História has no block in the queue";
    EXPECT_FALSE(shown(u"cards-suspended-divider"_s));
    const auto spoken = [&](const QString &key) {
        const auto *pills = row(key)->findChild<CardCountPills *>();
        return pills ? pills->accessibleName() : u"<none>"_s;
    };
    // A discipline adds up its own cards and those of its topics at every depth: n1 in Mitose and
    // n2 directly in Biologia are the two new ones, l1 is the one in learning and r1 in Genética
    // the one to be reviewed.
    EXPECT_EQ(spoken(u"d:bio"_s), u"2 novos, 1 aprendendo, 1 para revisar"_s);
    EXPECT_EQ(spoken(u"d:mit"_s), u"0 novos, 0 aprendendo, 0 para revisar"_s);
    EXPECT_TRUE(row(u"d:bio"_s)->selected()) << "the first shown discipline is the place";
    EXPECT_EQ(textOf(u"cards-place-title"_s), u"Biologia"_s);
    EXPECT_EQ(textOf(u"cards-left-today"_s), u"<none>"_s) << "no daily limit";

    click(u"card-tree-toggle-d:bio"_s);
    click(u"card-tree-toggle-t:cel"_s);
    EXPECT_EQ(rows(),
              (QStringList{u"d:bio"_s, u"t:cel"_s, u"t:mitose"_s, u"t:meiose"_s, u"t:gen"_s, u"d:mit"_s}));
    // Células holds no card itself. Its counts come from n1 and l1 in Mitose below it, while r1
    // counts for Genética and for Biologia above both.
    EXPECT_EQ(spoken(u"t:cel"_s), u"1 novos, 1 aprendendo, 0 para revisar"_s);
    EXPECT_EQ(spoken(u"t:gen"_s), u"0 novos, 0 aprendendo, 1 para revisar"_s);
    // Collapsing Biologia keeps Células open for the next time.
    click(u"card-tree-toggle-d:bio"_s);
    click(u"card-tree-toggle-d:bio"_s);
    // Mitose can show again without another click on Células because the expansion of a topic is
    // remembered apart from that of its parent.
    EXPECT_TRUE(rows().contains(u"t:mitose"_s));

    // The ghost shows the disciplines outside the queue under the divider.
    click(u"cards-session-ghost"_s);
    EXPECT_TRUE(rows().contains(u"d:his"_s));
    EXPECT_TRUE(shown(u"cards-suspended-divider"_s));
}

TEST_F(FlashcardsPageTest, theFilterKeepsMatchesWithTheirAncestorsAndSaysWhenNothingMatches)
{
    open(test::library(cardsTopics(), {}));
    click(u"cards-tree-search"_s);
    auto *filter = find<QLineEdit>(u"cards-tree-filter"_s);
    ASSERT_TRUE(filter && filter->isVisibleTo(window));
    // Nothing was expanded by hand here, so the rows under Biologia are open because of the
    // filter. Células has to report itself expanded below, or its chevron would contradict the
    // Mitose row under it.
    QTest::keyClicks(filter, u"mit"_s);
    settleUi();
    EXPECT_EQ(rows(), (QStringList{u"d:bio"_s, u"t:cel"_s, u"t:mitose"_s, u"d:mit"_s}));
    EXPECT_TRUE(row(u"t:cel"_s)->expanded());
    // Were the field built again with the rows, the next keystroke would go to a deleted widget
    // and the user would lose focus and cursor while typing.
    EXPECT_EQ(find<QLineEdit>(u"cards-tree-filter"_s), filter) << "the field lives on while the rows change";
    QTest::keyClicks(filter, u"zz"_s);
    settleUi();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(textOf(u"cards-tree-none"_s), u"Nada com esse nome."_s);
    // Closing the filter forgets its text.
    click(u"cards-tree-search"_s);
    // The tree is back to two collapsed rows: what the filter opened was not stored as expanded.
    EXPECT_EQ(rows(), (QStringList{u"d:bio"_s, u"d:mit"_s}));
}

TEST_F(FlashcardsPageTest, aFilterKeystrokeKeepsTheRowsThatStayAndBringsBackTheOthersInOrder)
{
    // "Mitos gregos" stands one level under Deuses, so a single text can match in both disciplines
    // and a longer one in Mitologia alone.
    QList<FlashcardTopicRef> topics = cardsTopics();
    topics.append(topic(u"mitos"_s, u"mit"_s, u"Mitos gregos"_s, u"deuses"_s));
    open(test::library(topics, {}));
    click(u"cards-tree-search"_s);
    auto *filter = find<QLineEdit>(u"cards-tree-filter"_s);
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, u"mi"_s);
    settleUi();
    // "mi" occurs in Mitose, Mitologia and Mitos gregos. Células and Deuses are here as ancestors,
    // and Meiose is missing because its name has "me" and "ei" but no "mi".
    const QStringList wide{u"d:bio"_s, u"t:cel"_s, u"t:mitose"_s, u"d:mit"_s, u"t:deuses"_s, u"t:mitos"_s};
    ASSERT_EQ(rows(), wide);
    // QPointer turns null when its row is deleted. A plain pointer could not tell a kept row from
    // a new one that happened to get the same address.
    QHash<QString, QPointer<CardTreeRow>> built;
    for (const QString &key : wide)
        built.insert(key, row(key));

    // Narrowing: every row that still shows is the row that was there.
    QTest::keyClicks(filter, u"tos g"_s);
    // The text is now "mitos g", which leaves Mitos gregos as the one match. Mitologia no longer
    // matches by name but stays as an ancestor, so its row has to be the same object although the
    // reason for showing it has changed.
    settleUi();
    EXPECT_EQ(rows(), (QStringList{u"d:mit"_s, u"t:deuses"_s, u"t:mitos"_s}));
    for (const QString &key : rows()) {
        EXPECT_TRUE(built.value(key)) << key.toStdString() << " was built anew";
        EXPECT_EQ(built.value(key), row(key)) << key.toStdString();
    }
    EXPECT_FALSE(built.value(u"t:mitose"_s)) << "a row the filter leaves out goes";
    EXPECT_EQ(row(u"t:mitose"_s), nullptr);

    // Widening brings the rows back in the tree's order, the kept ones among them.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(filter, Qt::Key_Backspace);
    // Five backspaces take off the five characters of "tos g" and leave "mi". Rows built again for
    // Biologia have to go in above the kept rows of Mitologia and not after them.
    settleUi();
    EXPECT_EQ(rows(), wide);
    EXPECT_EQ(built.value(u"t:mitos"_s), row(u"t:mitos"_s));
    EXPECT_EQ(find<QLineEdit>(u"cards-tree-filter"_s), filter);
    EXPECT_EQ(filter->text(), u"mi"_s);
}

TEST_F(FlashcardsPageTest, aKeptRowStillFollowsItsCountsNameAndSelection)
{
    open(test::library(cardsTopics(), {card(u"c1"_s, u"bio"_s, u"mitose"_s)}));
    click(u"card-tree-toggle-d:bio"_s);
    click(u"card-tree-toggle-t:cel"_s);
    // Two rows are watched: Genética, which is tapped later and drawn anew, and Mitologia, which
    // nothing here touches. The pointers show which of them survived.
    const QPointer<CardTreeRow> genetics = row(u"t:gen"_s);
    const QPointer<CardTreeRow> myths = row(u"d:mit"_s);
    const auto spoken = [&](const QString &key) {
        const auto *pills = row(key)->findChild<CardCountPills *>();
        return pills ? pills->accessibleName() : u"<none>"_s;
    };

    // The cases share one page and run in order, each on what the last one left. `key` is looked
    // up after the change and not before, because the change may have replaced the row that
    // `holds` is to judge.
    struct Case {
        const char *name;
        std::function<void()> change;
        QString key;
        std::function<bool(const CardTreeRow &)> holds;
    } const cases[] = {
        {"a card added under Mitose counts up to Biologia",
         [&] {
             ASSERT_TRUE(cards->addCard(CardScope{u"bio"_s, u"mitose"_s}, NoteDocument::plain(u"Fase"_s),
                                        NoteDocument::plain(u"Prófase"_s), emptyCardSide(), {}));
         },
         u"d:bio"_s,
         [&](const CardTreeRow &) {
             return spoken(u"d:bio"_s) == u"2 novos, 0 aprendendo, 0 para revisar"_s;
         }},
        {"a renamed topic shows its new name",
         [&] { ASSERT_TRUE(cards->renameTopic(u"cel"_s, u"Célula"_s)); }, u"t:cel"_s,
         [](const CardTreeRow &r) {
             return r.node().name == u"Célula"_s && r.accessibleName() == u"Célula"_s;
         }},
        {"a tap moves the selection", [&] { QTest::mouseClick(row(u"t:gen"_s), Qt::LeftButton); }, u"t:gen"_s,
         [](const CardTreeRow &r) { return r.selected(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        settleUi();
        ASSERT_NE(row(c.key), nullptr);
        EXPECT_TRUE(c.holds(*row(c.key)));
    }
    EXPECT_FALSE(row(u"d:bio"_s)->selected());
    // c1 and the card added in the first case both lie in Mitose, so Células counts two, and its
    // new name has not cost it the count.
    EXPECT_EQ(spoken(u"t:cel"_s), u"2 novos, 0 aprendendo, 0 para revisar"_s);
    EXPECT_TRUE(myths) << "a row none of the changes touched stays";
    EXPECT_EQ(myths, row(u"d:mit"_s));
    EXPECT_FALSE(genetics) << "the newly selected row is drawn anew";
}

TEST_F(FlashcardsPageTest, tabWalksTheTreeInItsOrderAndAToggledRowKeepsTheFocus)
{
    open(test::library(cardsTopics(), {}));
    // A widget has the keyboard focus only in the active window, so the focus checks below would
    // fail without this.
    QApplication::setActiveWindow(window);
    // Biologia's row is built again on expanding and its topics after Mitologia's row.
    click(u"card-tree-toggle-d:bio"_s);
    // Each row is followed by its own toggle. Genética has no topics below it and so no toggle to
    // stop at.
    EXPECT_EQ(tabOrder(),
              (QStringList{u"cards-tree-search"_s, u"cards-session-ghost"_s, u"card-tree-d:bio"_s,
                           u"card-tree-toggle-d:bio"_s, u"card-tree-t:cel"_s, u"card-tree-toggle-t:cel"_s,
                           u"card-tree-t:gen"_s, u"card-tree-d:mit"_s, u"card-tree-toggle-d:mit"_s,
                           u"cards-add-topic"_s, u"cards-transfer"_s}));

    // Space on a toggle turns its row; the focus stays on the toggle of the row drawn anew.
    auto *toggle = find<QAbstractButton>(u"card-tree-toggle-t:cel"_s);
    toggle->setFocus();
    ASSERT_TRUE(toggle->hasFocus());
    QTest::keyClick(toggle, Qt::Key_Space);
    settleUi();
    EXPECT_TRUE(rows().contains(u"t:mitose"_s));
    // The row is built again, so `toggle` may point to a deleted button by now. The focus is asked
    // for anew and compared by name.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"card-tree-toggle-t:cel"_s);
}

TEST_F(FlashcardsPageTest, tabFollowsKeptRowsThatChangePlaceWithoutAnyRowBuilt)
{
    open(test::library(cardsTopics(), {}));
    click(u"cards-session-ghost"_s);
    ASSERT_EQ(rows(), (QStringList{u"d:bio"_s, u"d:mit"_s, u"d:his"_s}));
    const QPointer<CardTreeRow> myths = row(u"d:mit"_s);

    // Mitologia leaves the queue: its row, unchanged, moves below the divider after História.
    controller().removeBlock(u"M1"_s);
    settleUi();
    ASSERT_EQ(rows(), (QStringList{u"d:bio"_s, u"d:his"_s, u"d:mit"_s}));
    ASSERT_TRUE(myths) << "the row was kept, so nothing was built";
    // Qt's focus chain follows the order in which widgets were made unless it is set. Nothing was
    // made here, so a page that renewed the chain just when it builds rows would still send Tab to
    // Mitologia before História. História has no topics and so no toggle.
    EXPECT_EQ(tabOrder(),
              (QStringList{u"cards-tree-search"_s, u"cards-session-ghost"_s, u"card-tree-d:bio"_s,
                           u"card-tree-toggle-d:bio"_s, u"card-tree-d:his"_s, u"card-tree-d:mit"_s,
                           u"card-tree-toggle-d:mit"_s, u"cards-add-topic"_s, u"cards-transfer"_s}));
}

TEST_F(FlashcardsPageTest, topicsAreMadeRenamedAndDeletedWithUndo)
{
    // Three of the cards lie in Células or below it and c4 directly in Biologia. Deleting Células
    // has to take c1, c2 and c3 and leave c4.
    open(test::library(cardsTopics(),
                       {card(u"c1"_s, u"bio"_s, u"mitose"_s), card(u"c2"_s, u"bio"_s, u"meiose"_s),
                        card(u"c3"_s, u"bio"_s, u"cel"_s), card(u"c4"_s, u"bio"_s)}));
    // "Novo assunto" under the collapsed Biologia opens it and selects the new topic.
    click(u"cards-add-topic"_s);
    nameTopic(u"  Ecologia  "_s);
    // A new topic stands last in the library's list. The ref is kept because its id is needed
    // again at the end, after other topics were deleted and brought back.
    const FlashcardTopicRef made = cards->library()->topics.back();
    EXPECT_EQ(made->name, u"Ecologia"_s);
    EXPECT_EQ(made->disciplineId, u"bio"_s);
    EXPECT_EQ(made->parentId, std::nullopt);
    EXPECT_TRUE(page->expanded().contains(u"d:bio"_s));
    EXPECT_EQ(page->place(), scopeOf(u"bio"_s, made->id));
    EXPECT_EQ(textOf(u"cards-place-title"_s), u"Biologia > Ecologia"_s);

    click(u"card-tree-toggle-t:cel"_s);
    menuPick(u"t:cel"_s, u"rename"_s);
    // The dialog starts with the present name, so a rename can be a small correction.
    EXPECT_EQ(find<QLineEdit>(u"card-topic-name"_s)->text(), u"Células"_s);
    nameTopic(u"Célula"_s);
    EXPECT_EQ(topicOf(u"cel"_s)->name, u"Célula"_s);

    // Three cards lie in Célula and below it: the question names them, and cancelling keeps all.
    menuPick(u"t:cel"_s, u"delete"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"confirm-ok"_s) != nullptr; }));
    EXPECT_EQ(textOf(u"confirm-message"_s), u"\"Célula\" e 3 cards serão excluídos."_s);
    // Closing the question without agreement must leave the topics below Células alone as well, so
    // Mitose is looked up and not just Células.
    click(u"confirm-cancel"_s);
    EXPECT_TRUE(topicOf(u"mitose"_s));
    menuPick(u"t:cel"_s, u"delete"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"confirm-ok"_s) != nullptr; }));
    click(u"confirm-ok"_s);
    EXPECT_FALSE(topicOf(u"cel"_s));
    EXPECT_FALSE(topicOf(u"mitose"_s));
    // The one card left is c4. Undoing brings back the topics and the three cards together, which
    // makes four again.
    EXPECT_EQ(cards->library()->cards.size(), 1);
    EXPECT_EQ(notice(), u"Assunto excluído."_s);
    click(u"notice-action"_s);
    EXPECT_TRUE(topicOf(u"mitose"_s));
    EXPECT_EQ(cards->library()->cards.size(), 4);

    // A topic tree without cards goes at once.
    ASSERT_TRUE(test::waitFor([&] { return find(u"confirm-ok"_s) == nullptr; }));
    menuPick(u"t:"_s + made->id, u"delete"_s);
    // Ecologia has no cards under it, so the topic is deleted by the menu pick itself and the undo
    // in the notice is its safeguard.
    EXPECT_EQ(find(u"confirm-ok"_s), nullptr);
    EXPECT_FALSE(topicOf(made->id));
    EXPECT_EQ(notice(), u"Assunto excluído."_s);
    expectSavedLibraryReadsBack();
}

TEST_F(FlashcardsPageTest, aTopicDraggedToAnotherDisciplineMovesWithItsCardsAndComesBackOnUndo)
{
    open(test::library(cardsTopics(),
                       {card(u"c1"_s, u"bio"_s, u"mitose"_s), card(u"c2"_s, u"bio"_s, u"cel"_s)}));
    click(u"card-tree-toggle-d:bio"_s);
    click(u"card-tree-toggle-t:cel"_s);
    // Refused: on itself, on a row below it, on the row it already stands under.
    EXPECT_FALSE(drop(u"cel"_s, u"t:cel"_s));
    EXPECT_FALSE(drop(u"cel"_s, u"t:mitose"_s));
    EXPECT_FALSE(drop(u"cel"_s, u"d:bio"_s));
    // A refused drop is settled between the pointer and the row: the page is not told and shows no
    // message.
    EXPECT_EQ(notice(), u"<none>"_s);

    ASSERT_TRUE(drop(u"cel"_s, u"d:mit"_s));
    // The move takes the whole branch along. Mitose below Células and the card c1 in Mitose have
    // to change discipline too, or they would point to a parent in another one.
    EXPECT_EQ(topicOf(u"cel"_s)->disciplineId, u"mit"_s);
    EXPECT_EQ(topicOf(u"mitose"_s)->disciplineId, u"mit"_s);
    EXPECT_EQ(cards->cardById(u"c1"_s)->disciplineId, u"mit"_s);
    EXPECT_TRUE(page->expanded().contains(u"d:mit"_s));
    EXPECT_EQ(page->place(), scopeOf(u"mit"_s, u"cel"_s));
    EXPECT_EQ(notice(), u"Assunto movido para Mitologia."_s);

    click(u"notice-action"_s);
    EXPECT_EQ(topicOf(u"cel"_s)->disciplineId, u"bio"_s);
    EXPECT_EQ(cards->cardById(u"c1"_s)->disciplineId, u"bio"_s);
    // The place chosen by the move names Mitologia with a topic that is back in Biologia: it is
    // no place of Mitologia, so what is made next lands in Mitologia itself.
    EXPECT_EQ(page->place(), scopeOf(u"mit"_s));
    click(u"cards-add-topic"_s);
    nameTopic(u"Titãs"_s);
    const FlashcardTopicRef made = cards->library()->topics.back();
    EXPECT_EQ(made->name, u"Titãs"_s);
    EXPECT_EQ(made->disciplineId, u"mit"_s);
    EXPECT_EQ(made->parentId, std::nullopt);
    expectSavedLibraryReadsBack();
}

TEST_F(FlashcardsPageTest, aTopicRowPressedAndMovedOnItsDragLandsOnTheRowLetGoOver)
{
    open(test::library(cardsTopics(), {card(u"c1"_s, u"bio"_s, u"mitose"_s)}));
    click(u"card-tree-toggle-d:bio"_s);
    // Only topic rows can be dragged; every row takes drops; the controls are named for
    // assistive technology.
    EXPECT_EQ(find(u"cards-drag-d:bio"_s), nullptr);
    // Section 2 onwards of the name split at '-' is the node key: "cards-drop-t:cel" gives
    // "t:cel". The drag source and the drop target both wrap the row, so the row has to be found
    // inside each.
    for (const QString &key : {u"cards-drop-d:bio"_s, u"cards-drop-t:cel"_s, u"cards-drag-t:cel"_s}) {
        const QWidget *w = find(key);
        ASSERT_NE(w, nullptr) << key.toStdString();
        EXPECT_TRUE(w->isAncestorOf(row(key.section(u'-', 2)))) << key.toStdString() << " holds its row";
        EXPECT_FALSE(w->accessibleName().isEmpty()) << key.toStdString();
    }

    // The pointer, standing in for the platform's drag: each drag goes over `onKey` and is let
    // go there.
    struct Case {
        // The case that moves the topic comes last, since the ones before it expect Células under
        // Biologia and the checks after the loop look at the moved state.
        const char *name;
        QString dragKey;
        QString onKey;
        bool moves;
    } const cases[] = {
        {"onto its own row", u"t:cel"_s, u"t:cel"_s, false},
        {"onto the row it stands under", u"t:cel"_s, u"d:bio"_s, false},
        {"onto a row below it", u"t:cel"_s, u"t:mitose"_s, false},
        {"onto another discipline", u"t:cel"_s, u"d:mit"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *drag = find<CardTreeDragSource>(u"cards-drag-"_s + c.dragKey);
        ASSERT_NE(drag, nullptr);
        CardTreeRow *held = row(c.dragKey);
        const std::optional<CardScope> placeBefore = page->place();
        int runs = 0;
        bool landed = false;
        double faded = 1;
        auto *menu = find<SessionContextMenu>(u"menu-"_s + c.dragKey);
        // Stands in for the platform's own drag loop, which would wait for a real pointer. It is
        // called while the mouse move is still being handled, so whatever holds only during a
        // drag, such as the faded row, has to be read in here.
        drag->setDragLoop([&](QDrag &d) {
            ++runs;
            // The drag holds the pointer: the row's menu never opens however long it takes.
            clock.advance(SessionContextMenu::kLongPressMs + 100);
            QApplication::processEvents();
            EXPECT_FALSE(menu->isOpen()) << "a press that became a drag opens no menu";
            const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(drag->graphicsEffect());
            faded = fade ? fade->opacity() : 1;
            EXPECT_FALSE(d.pixmap().isNull()) << "a picture travels with the topic";
            // dropData() and not drop(), because drop() would settle the page and could delete the
            // held row, which the release further down still needs.
            landed = dropData(*d.mimeData(), c.onKey);
            return landed ? Qt::MoveAction : Qt::IgnoreAction;
        });
        const QPoint from = held->rect().center();
        // The press goes to the row itself, and the drag source around it has to see the moves
        // that follow. In a move event no button is the cause, so the event has NoButton with the
        // left one reported as held.
        QTest::mousePress(held, Qt::LeftButton, Qt::NoModifier, from);
        // A move shorter than the start distance is still a press on the row.
        const QPoint near = from + QPoint(1, 0);
        QMouseEvent shortMove(QEvent::MouseMove, near, held->mapToGlobal(near), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(held, &shortMove);
        EXPECT_EQ(runs, 0);
        // The distance is asked of Qt and exceeded by 4 pixels, so the test holds whatever the
        // platform sets: with a start distance of 10 the pointer moves 14.
        const QPoint far = from + QPoint(0, QApplication::startDragDistance() + 4);
        QMouseEvent longMove(QEvent::MouseMove, far, held->mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(held, &longMove);
        ASSERT_EQ(runs, 1);
        EXPECT_DOUBLE_EQ(faded, 0.4) << "the row left behind is drawn faded";
        // By now the drag loop has returned, so the effect that drew the row at 0.4 has to be off
        // again, whether the topic landed or not.
        EXPECT_EQ(drag->graphicsEffect(), nullptr) << "and comes back whole when the drag ends";
        QTest::mouseRelease(held, Qt::LeftButton, Qt::NoModifier, far);
        settleUi();
        EXPECT_EQ(landed, c.moves);
        EXPECT_EQ(page->studying(), std::nullopt);
        if (!c.moves) {
            EXPECT_EQ(page->place(), placeBefore) << "the release that ends a drag is no tap on the row";
        }
        // After the refused cases Células is still in Biologia, which also shows that the next
        // case starts from the same state.
        EXPECT_EQ(topicOf(u"cel"_s)->disciplineId, c.moves ? u"mit"_s : u"bio"_s);
    }
    EXPECT_EQ(topicOf(u"mitose"_s)->disciplineId, u"mit"_s);
    EXPECT_EQ(cards->cardById(u"c1"_s)->disciplineId, u"mit"_s);
    EXPECT_EQ(page->place(), scopeOf(u"mit"_s, u"cel"_s));
    EXPECT_EQ(notice(), u"Assunto movido para Mitologia."_s);
    expectSavedLibraryReadsBack();
}

TEST_F(FlashcardsPageTest, aDraggedTopicWhoseRowIsBuiltAnewMidDragStillLandsAndLeavesNoFadedRow)
{
    open(test::library(cardsTopics(), {}));
    click(u"card-tree-toggle-d:bio"_s);
    auto *drag = find<CardTreeDragSource>(u"cards-drag-t:cel"_s);
    ASSERT_NE(drag, nullptr);
    CardTreeRow *held = row(u"t:cel"_s);
    // Shows at the end that the drag source was deleted in the middle of its own drag. Without
    // that proof the test could pass without reaching the situation it is about.
    QPointer<CardTreeDragSource> oldDrag(drag);
    bool landed = false;
    // While the topic travels the library changes under it (another window renames it): its row,
    // drag and target are built anew and the old ones deleted before the pointer lets go.
    drag->setDragLoop([this, &landed](QDrag &d) {
        // Everything the loop needs is taken now: the old drag goes away with what it holds.
        bool &result = landed;
        auto *self = this;
        // The payload is copied into data that lives in this call, so the drop no longer depends
        // on the QDrag once the page has settled and the old source is gone.
        QMimeData data;
        data.setData(QString::fromLatin1(kCardTopicMime),
                     d.mimeData()->data(QString::fromLatin1(kCardTopicMime)));
        EXPECT_TRUE(self->cards->renameTopic(u"cel"_s, u"Célula"_s));
        // Settling here sends the deferred deletes while the old source is still inside its mouse
        // move. Code that runs after the drag loop returns must therefore not touch that source
        // unless it knows it still exists.
        self->settleUi();
        result = self->dropData(data, u"d:mit"_s);
        return result ? Qt::MoveAction : Qt::IgnoreAction;
    });
    const QPoint from = held->rect().center();
    QTest::mousePress(held, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint far = from + QPoint(0, QApplication::startDragDistance() + 4);
    QMouseEvent move(QEvent::MouseMove, far, held->mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(held, &move);
    // From here `held` and `drag` may point to deleted objects. That is why no mouse release is
    // sent and why the source and the menu are looked up by name below.
    settleUi();
    EXPECT_TRUE(landed);
    EXPECT_TRUE(oldDrag.isNull()) << "the old drag was really taken away mid-drag";
    EXPECT_EQ(topicOf(u"cel"_s)->disciplineId, u"mit"_s);
    EXPECT_EQ(notice(), u"Assunto movido para Mitologia."_s);
    auto *now = find<CardTreeDragSource>(u"cards-drag-t:cel"_s);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->graphicsEffect(), nullptr) << "no row is left faded";
    EXPECT_FALSE(find<SessionContextMenu>(u"menu-t:cel"_s)->isOpen());
    expectSavedLibraryReadsBack();
}

// While the library cannot be written (a restore runs over it) a drop the row takes moves
// nothing, changes no view state and says so; once it can be written, the same drop moves.
TEST_F(FlashcardsPageTest, aDropWhileTheLibraryCannotBeWrittenMovesNothingAndSaysSo)
{
    open(test::library(cardsTopics(), {card(u"c1"_s, u"bio"_s, u"mitose"_s)}));
    click(u"card-tree-toggle-d:bio"_s);
    // Writes still pending from opening the page are carried out first, so the count taken next is
    // a firm base and a later rise can come from the drop alone.
    test::syncWait(cards->flush());
    const int saves = store->saves;
    const FlashcardLibraryRef before = cards->library();
    const std::optional<CardScope> placeBefore = page->place();

    cards->setRestoring(true);
    // The target judges whether the topic may stand there and knows nothing of the library's
    // state. The refusal comes later, from the controller, and the page has to turn it into a
    // notice without opening or selecting Mitologia.
    EXPECT_TRUE(drop(u"cel"_s, u"d:mit"_s)) << "the row takes the topic, as it would at any time";
    EXPECT_EQ(cards->library(), before) << "nothing moved";
    EXPECT_EQ(topicOf(u"cel"_s)->disciplineId, u"bio"_s);
    EXPECT_EQ(notice(), u"Não foi possível mover o assunto."_s);
    EXPECT_FALSE(page->expanded().contains(u"d:mit"_s));
    EXPECT_EQ(page->place(), placeBefore);
    // A save put off until later would not show in the count yet. The flush brings it out before
    // the numbers are compared.
    test::syncWait(cards->flush());
    EXPECT_EQ(store->saves, saves) << "nothing was written";

    cards->setRestoring(false);
    ASSERT_TRUE(drop(u"cel"_s, u"d:mit"_s));
    EXPECT_EQ(topicOf(u"cel"_s)->disciplineId, u"mit"_s);
    EXPECT_EQ(notice(), u"Assunto movido para Mitologia."_s);
}

// The place's title stays on one line: cut with an ellipsis at the width the card gives it, whole
// again when the card widens, and always whole for assistive technology.
TEST_F(FlashcardsPageTest, thePlaceTitleIsCutWithAnEllipsisAtTheWidthItGets)
{
    QList<FlashcardTopicRef> topics = cardsTopics();
    topics.append(topic(u"ciclo"_s, u"bio"_s, u"Divisão celular e ciclo da célula eucariótica"_s, u"cel"_s));
    // The window is narrow on purpose. The topic stands two levels below Biologia, so the title is
    // made of three names joined by " > ".
    open(test::library(topics, {}), false, QSize(400, 800));
    page->study(scopeOf(u"bio"_s, u"ciclo"_s));
    settleUi();
    const QString full = u"Biologia > Células > Divisão celular e ciclo da célula eucariótica"_s;
    auto *title = find<QLabel>(u"cards-place-title"_s);
    ASSERT_NE(title, nullptr);
    const auto fits = [&] { return title->fontMetrics().horizontalAdvance(title->text()) <= title->width(); };
    // Guards the test itself: with a font in which the full title fitted, nothing would be cut and
    // the checks below would say nothing.
    ASSERT_GT(title->fontMetrics().horizontalAdvance(full), title->width())
        << "the fixture needs a long title";
    EXPECT_TRUE(title->text().endsWith(u'…')) << title->text().toStdString();
    EXPECT_TRUE(fits()) << title->text().toStdString() << " in " << title->width() << " px";
    // The visible text is cut, so the name for assistive technology and the tooltip have to be set
    // from the full title and not from the label's text.
    EXPECT_EQ(title->accessibleName(), full);
    EXPECT_EQ(title->toolTip(), full);

    window->resize(1280, 800);
    settleUi();
    // Looked up again, because the label may have been replaced when the window was resized. Its
    // width has to be checked before the text for the same reason as above, this time that the
    // whole title does fit.
    title = find<QLabel>(u"cards-place-title"_s);
    ASSERT_LE(title->fontMetrics().horizontalAdvance(full), title->width()) << "wide, the title has room";
    EXPECT_EQ(title->text(), full);
}

// In a card too narrow for the place actions on one line the card grows to hold them, and it
// still holds them whole once another place is chosen and the actions are built anew.
TEST_F(FlashcardsPageTest, aNewPlaceInANarrowCardKeepsItsActionsWhole)
{
    open(test::library(cardsTopics(), {}), false, QSize(300, 400));
    QWidget *card = find(u"cards-tree"_s);
    ASSERT_NE(card, nullptr);
    // The part of each place action that stands inside the card, against the whole button.
    const auto expectWhole = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const QString &key : {u"cards-add"_s, u"cards-add-topic"_s, u"cards-panel"_s}) {
            QWidget *button = find(key);
            ASSERT_NE(button, nullptr) << key.toStdString();
            // The button's rectangle is carried up parent by parent into the card's coordinates
            // and clipped at each step. A button 100 wide at x 250 in a parent 300 wide comes out
            // 50 wide, and the size no longer matches. The walk needs the button to be a
            // descendant of the card.
            QRect r = button->rect();
            for (QWidget *at = button; at != card; at = at->parentWidget()) {
                r.translate(at->pos());
                r &= at->parentWidget()->rect();
            }
            EXPECT_EQ(r.size(), button->size())
                << key.toStdString() << " in a card " << card->height() << " px tall";
            // A button can lie wholly inside the card and still be pressed flatter than its text
            // needs, which the clipping above would not notice.
            EXPECT_GE(button->height(), button->sizeHint().height()) << key.toStdString() << " is squeezed";
        }
    };
    expectWhole("as the page opens");
    // Kept to show that the card neither shrinks nor grows when the same actions are built for
    // another place.
    const int tall = card->height();

    page->study(scopeOf(u"bio"_s, u"gen"_s));
    settleUi();
    ASSERT_EQ(page->place(), scopeOf(u"bio"_s, u"gen"_s));
    expectWhole("once another place is chosen");
    EXPECT_EQ(card->height(), tall) << "the same actions need the same card";
}

TEST_F(FlashcardsPageTest, theTreeListFillsNothingSoTheCardShowsThroughItsRows)
{
    open(test::library(cardsTopics(), {}));
    const auto *scroll = find<QScrollArea>(u"cards-tree-scroll"_s);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->viewport()->autoFillBackground());
    EXPECT_FALSE(scroll->widget()->autoFillBackground()) << scroll->widget()->objectName().toStdString();
}

TEST_F(FlashcardsPageTest, anUndoAfterLaterEditsKeepsThemAndChangesNothing)
{
    open(test::library(cardsTopics(),
                       {card(u"c1"_s, u"bio"_s, u"mitose"_s), card(u"c2"_s, u"bio"_s, u"cel"_s)}));
    click(u"card-tree-toggle-d:bio"_s);
    ASSERT_TRUE(drop(u"cel"_s, u"d:mit"_s));
    EXPECT_EQ(notice(), u"Assunto movido para Mitologia."_s);
    // A topic made after the move, while its undo is still offered.
    const std::optional<QString> made = cards->addTopic(u"mit"_s, u"Titãs"_s, std::nullopt);
    ASSERT_TRUE(made.has_value());
    // Undoing would mean going back to the library from before the move, and that one has no
    // Titãs. The undo is refused as a whole, so Células stays in Mitologia too.
    click(u"notice-action"_s);
    EXPECT_TRUE(topicOf(*made)) << "an undo never takes later edits with it";
    EXPECT_EQ(topicOf(u"cel"_s)->disciplineId, u"mit"_s);
    EXPECT_EQ(notice(), u"Os cards mudaram depois disso. Nada foi desfeito, para manter suas alterações."_s);
    expectSavedLibraryReadsBack();
}

TEST_F(FlashcardsPageTest, aFailedLoadLeavesTheLibraryReadOnlyWithTheErrorShown)
{
    // The topics passed here never reach the page: the store throws before handing them over, and
    // the controller's library is empty, as the check after the dialog shows.
    open(test::library(cardsTopics(), {}), /*unreadable=*/true);
    ASSERT_TRUE(cards->loadError().has_value());
    EXPECT_EQ(textOf(u"flashcards-error"_s), *cards->loadError());
    // The box around the message is identified by a dynamic property, not by its object name, so
    // find() could not reach it directly.
    EXPECT_EQ(find(u"flashcards-error"_s)->parentWidget()->property("key").toString(), u"cards-load-error"_s);

    click(u"cards-add-topic"_s);
    // The dialog opens and takes a name as usual. The refusal comes on saving, with the load error
    // as the notice.
    nameTopic(u"Ecologia"_s);
    EXPECT_TRUE(cards->library()->topics.isEmpty());
    EXPECT_EQ(notice(), *cards->loadError());
    EXPECT_FALSE(page->expanded().contains(u"d:bio"_s)) << "nothing is shown as made";

    click(u"cards-transfer"_s);
    auto *exporting = find<QAction>(u"cards-export"_s);
    ASSERT_NE(exporting, nullptr);
    EXPECT_FALSE(exporting->isEnabled());
    test::syncWait(cards->flush());
    EXPECT_EQ(store->saves, 0) << "nothing is ever written over the unread file";
}

TEST_F(FlashcardsPageTest, theDisciplinesRebuildThePageOnlyWhenNameColourOrQueueChange)
{
    open(test::library({}, {}));
    // Gives the difference in the page's rebuild counter around one change. The settling is part
    // of the measurement, since a rebuild may be scheduled and not run at once.
    const auto rebuildsAfter = [&](const std::function<void()> &change) {
        const qint64 before = page->rebuilds();
        change();
        settleUi();
        return page->rebuilds() - before;
    };
    EXPECT_EQ(rebuildsAfter([&] { controller().editDiscipline(u"mit"_s, u"Mitologia"_s, 90, 0xFFB597EE); }),
              0)
        << "planned minutes only";
    // The app's own disciplines keep their names: a recolour stands for the signature's change.
    EXPECT_EQ(rebuildsAfter([&] { controller().editDiscipline(u"mit"_s, u"Mitologia"_s, 90, 0xFF405060); }),
              1);
    ASSERT_NE(row(u"d:mit"_s), nullptr);
    EXPECT_EQ(rebuildsAfter([&] { controller().removeBlock(u"M1"_s); }), 1) << "Mitologia left the queue";
    EXPECT_EQ(row(u"d:mit"_s), nullptr);
}

TEST_F(FlashcardsPageTest, theLimitButtonOpensTheDialogAndShowsTheLimit)
{
    open(test::library({}, {}));
    auto *limit = find<QAbstractButton>(u"cards-limit"_s);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->toolTip(), u"Limite diário de cards novos (sem limite)"_s);
    click(u"cards-limit"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-limit-switch"_s) != nullptr; }));
    EXPECT_FALSE(find<QCheckBox>(u"cards-limit-switch"_s)->isChecked());
    find<QCheckBox>(u"cards-limit-switch"_s)->click();
    EXPECT_TRUE(shown(u"cards-limit-input"_s));
    // With no limit set, switching it on proposes 20 instead of an empty field.
    EXPECT_EQ(find<QLineEdit>(u"cards-limit-input"_s)->text(), u"20"_s);

    // The refused entries come first because they leave the dialog open for the next one. "007" is
    // accepted as 7 and closes the dialog, so it has to stay last.
    struct Case {
        QString typed;
        std::optional<qint64> saved;
    } const cases[] = {
        {u"0"_s, std::nullopt}, {u"10000"_s, std::nullopt}, {u""_s, std::nullopt}, {u"007"_s, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto *input = find<QLineEdit>(u"cards-limit-input"_s);
        ASSERT_NE(input, nullptr);
        // The field still holds the entry before, so it is emptied first. For the empty case
        // nothing is typed afterwards and the blank field itself is what gets saved.
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, c.typed);
        click(u"cards-limit-save"_s);
        if (!c.saved) {
            EXPECT_EQ(textOf(u"cards-limit-error"_s), u"Use de 1 a 9999 cards."_s);
            EXPECT_EQ(cards->library()->newPerDay, std::nullopt);
        }
    }
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-limit-switch"_s) == nullptr; }));
    EXPECT_EQ(cards->library()->newPerDay, 7);
    settleUi();
    // `limit` is the button found at the start, so the page has to keep it and change its tooltip
    // when the limit changes.
    EXPECT_EQ(limit->toolTip(), u"Limite diário de cards novos (7 por dia)"_s);
    // The number is what the limit leaves for today, not the cards at hand: the library is empty
    // and the line still says 7.
    EXPECT_EQ(textOf(u"cards-left-today"_s), u"Restam 7 cards novos hoje."_s);

    // Switched off and saved, the limit goes.
    click(u"cards-limit"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-limit-switch"_s) != nullptr; }));
    EXPECT_EQ(find<QLineEdit>(u"cards-limit-input"_s)->text(), u"7"_s);
    find<QCheckBox>(u"cards-limit-switch"_s)->click();
    // Switching off hides the number field, and saving then clears the limit although the field
    // held a valid 7.
    EXPECT_FALSE(shown(u"cards-limit-input"_s));
    click(u"cards-limit-save"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-limit-switch"_s) == nullptr; }));
    settleUi();
    EXPECT_EQ(cards->library()->newPerDay, std::nullopt);
    EXPECT_EQ(limit->toolTip(), u"Limite diário de cards novos (sem limite)"_s);
}

TEST_F(FlashcardsPageTest, theTopicNameDialogRefusesABlankNameAndTrimsTheRest)
{
    open(test::library({}, {}));
    click(u"cards-add-topic"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"card-topic-name"_s) != nullptr; }));
    auto *field = find<QLineEdit>(u"card-topic-name"_s);
    QTest::keyClicks(field, u"   "_s);
    // Return in the field saves just as the button does, so the blank name is refused by the same
    // check.
    QTest::keyClick(field, Qt::Key_Return);
    settleUi();
    EXPECT_EQ(textOf(u"card-topic-error"_s), u"Use um nome."_s);
    QTest::keyClicks(field, u"x"_s);
    // The error goes with the first keystroke after it, without waiting for another save.
    EXPECT_EQ(textOf(u"card-topic-error"_s), u"<none>"_s);
    field->setText(QString(130, u'a'));
    // The field has a maximum length, so 130 characters are cut to 120 even when they are set from
    // code.
    EXPECT_EQ(field->text().size(), 120);
    click(u"card-topic-cancel"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"card-topic-name"_s) == nullptr; }));
    EXPECT_TRUE(cards->library()->topics.isEmpty());
}

TEST_F(FlashcardsPageTest, importHereStartsAtThePlaceAndEndsWithTheUndoNotice)
{
    open(test::library(cardsTopics(), {card(u"old"_s, u"bio"_s)}));
    // Two pairs of question and answer with a blank line between them, which the import reads as
    // two cards.
    importText = u"P: Um\nR: 1\n\nP: Dois\nR: 2\n"_s;
    click(u"card-tree-toggle-d:bio"_s);
    menuPick(u"t:gen"_s, u"import"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-import-file"_s) != nullptr; }));
    EXPECT_EQ(find<QComboBox>(u"cards-import-destination"_s)->currentText(), u"Biologia > Genética"_s);
    click(u"cards-import-file"_s);
    // open() gave the import dialog the test clock, so whatever it puts off after the file is
    // picked waits until the test moves the time.
    clock.advance(250);
    settleUi();
    click(u"cards-import-apply"_s);
    ASSERT_TRUE(test::waitFor([&] { return notice() != u"<none>"_s; }));
    EXPECT_EQ(notice(), u"2 cards importados."_s);
    EXPECT_EQ(cards->cardsIn(scopeOf(u"bio"_s, u"gen"_s)).size(), 2);
    click(u"notice-action"_s);
    // The undo takes the two imported cards away and leaves "old", which was there before.
    EXPECT_EQ(cards->library()->cards.size(), 1);

    // From the transfer menu the import starts without a place.
    click(u"cards-transfer"_s);
    find<QAction>(u"cards-import"_s)->trigger();
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-import-file"_s) != nullptr; }));
    // Index 0 is what the box shows when no destination was handed over, in contrast to the import
    // from the row's menu, which came with Genética chosen.
    EXPECT_EQ(find<QComboBox>(u"cards-import-destination"_s)->currentIndex(), 0);
    click(u"cards-import-cancel"_s);
}

TEST_F(FlashcardsPageTest, theExportWritesTheLibraryAndTheButtonWaitsForIt)
{
    test::TempDir dir;
    exportPath = dir.file(u"cards.txt"_s);
    open(test::library(cardsTopics(), {card(u"a"_s, u"bio"_s, u"gen"_s)}));
    click(u"cards-transfer"_s);
    auto *exporting = find<QAction>(u"cards-export"_s);
    ASSERT_TRUE(exporting && exporting->isEnabled());
    EXPECT_FALSE(exporting->icon().isNull()) << "the upload icon";
    EXPECT_FALSE(find<QAction>(u"cards-import"_s)->icon().isNull()) << "the download icon";
    exporting->trigger();
    settleUi();
    // The export has asked its question and not written anything yet, and the button is already
    // off. It comes back at the end of the test, after the notice that the file was saved.
    EXPECT_FALSE(find<QAbstractButton>(u"cards-transfer"_s)->isEnabled()) << "one export at a time";
    ASSERT_TRUE(test::waitFor([&] { return find(u"confirm-ok"_s) != nullptr; }));
    click(u"confirm-ok"_s);
    ASSERT_TRUE(test::waitFor([&] { return notice() == u"Arquivo de flashcards salvo."_s; }));
    settleUi();
    // The exact bytes are compared. Topics without cards leave no heading: Genética is named,
    // while Células, its children and Mitologia do not appear.
    EXPECT_EQ(dir.read(u"cards.txt"_s),
              QByteArray("#DISCIPLINA: Biologia\n#ASSUNTO: Genética\nP: Frente a\nR: Verso a\n\n"));
    EXPECT_TRUE(find<QAbstractButton>(u"cards-transfer"_s)->isEnabled());
}

TEST_F(FlashcardsPageTest, withoutDisciplinesTheEmptyStateOffersTheImport)
{
    // Done before open(), so the page is built without disciplines from the start. The library
    // still has a card whose discipline does not exist, and that alone must not bring up the tree.
    controller().removeDisciplinesWithoutFolder({u"bio"_s, u"mit"_s, u"his"_s});
    open(test::library({}, {card(u"x"_s, u"gone"_s)}));
    EXPECT_TRUE(shown(u"cards-empty"_s));
    EXPECT_TRUE(shown(u"cards-limit"_s));
    click(u"cards-import-empty"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-import-file"_s) != nullptr; }));
    click(u"cards-import-cancel"_s);
}

TEST_F(FlashcardsPageTest, aReviewRequestOpensTheReviewOnlyForAPlaceWithCards)
{
    QList<CardScope> reviewed;
    // Stands in for the review screen: it notes the place it is asked for and returns a plain
    // widget for the page to show. It has to be set before open(), which copies the overlays.
    overlays.review = [&](FlashcardsOverlayArgs a) {
        reviewed.append(a.place);
        auto *review = new QWidget;
        review->setObjectName(u"test-review"_s);
        return review;
    };
    open(test::library(cardsTopics(), {card(u"c1"_s, u"bio"_s)}));
    cards->requestReview(scopeOf(u"bio"_s));
    settleUi();
    // The page takes the request off the controller once it has dealt with it. A request left
    // there could open the review again on a later change.
    EXPECT_FALSE(cards->reviewRequest().has_value());
    EXPECT_EQ(page->studying(), scopeOf(u"bio"_s));
    EXPECT_EQ(reviewed, QList<CardScope>{scopeOf(u"bio"_s)});
    EXPECT_TRUE(shown(u"test-review"_s));
    EXPECT_FALSE(shown(u"cards-limit"_s)) << "the limit belongs to the tree";

    // A request for an empty place closes the review and selects the place on the tree.
    cards->requestReview(scopeOf(u"mit"_s));
    settleUi();
    EXPECT_EQ(page->studying(), std::nullopt);
    EXPECT_EQ(page->place(), scopeOf(u"mit"_s));
    EXPECT_TRUE(shown(u"cards-tree"_s));
    EXPECT_TRUE(shown(u"cards-limit"_s));
}

TEST_F(FlashcardsPageTest, theCardListShowsAtMostTwoHundredRowsWithTheirTopicPaths)
{
    // Biologia gets 2 + 248 = 250 cards, above the limit of the list, and Mitologia exactly 200,
    // which just fits. "deep" and "top" stand first, so they are among the 200 rows built.
    QList<FlashcardRef> all{card(u"deep"_s, u"bio"_s, u"mitose"_s), card(u"top"_s, u"bio"_s, u"cel"_s)};
    for (int i = 0; i < 248; ++i)
        all.append(card(u"n"_s + QString::number(i), u"bio"_s));
    for (int i = 0; i < 200; ++i)
        all.append(card(u"m"_s + QString::number(i), u"mit"_s));
    open(test::library(cardsTopics(), all));
    const auto listed = [&] {
        // Each listed card has one context menu named after its id, so counting the menus counts
        // the rows.
        return window->findChildren<SessionContextMenu *>(QRegularExpression(u"^card-menu-"_s)).size();
    };

    menuPick(u"d:bio"_s, u"cards"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-list"_s) != nullptr; }));
    EXPECT_EQ(textOf(u"dialog-title"_s), u"Biologia"_s);
    EXPECT_EQ(listed(), 200);
    EXPECT_EQ(textOf(u"cards-list-more"_s),
              u"Mostrando 200 de 250. Escolha um assunto para ver os outros."_s);
    // The path is told relative to the listed place: in Biologia's list a card in Mitose reads
    // "Células > Mitose", without the discipline, and a card lying directly in Biologia has no
    // path label.
    const auto pathOf = [&](const QString &id) {
        const auto *path = find(u"card-line-"_s + id)->findChild<QLabel *>(u"card-line-path"_s);
        return path ? path->text() : u"<none>"_s;
    };
    EXPECT_EQ(pathOf(u"deep"_s), u"Células > Mitose"_s);
    EXPECT_EQ(pathOf(u"n0"_s), u"<none>"_s) << "directly in the listed place";
    // The list follows the library while it is open.
    (void)cards->deleteCard(u"deep"_s);
    settleUi();
    EXPECT_EQ(find(u"card-line-deep"_s), nullptr);
    click(u"cards-list-close"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-list"_s) == nullptr; }));

    menuPick(u"d:mit"_s, u"cards"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-list"_s) != nullptr; }));
    EXPECT_EQ(listed(), 200);
    // Exactly 200 cards are all on show, so the line about the others has to stay away. It would
    // be wrong if the limit were compared with "at least" instead of "more than".
    EXPECT_EQ(textOf(u"cards-list-more"_s), u"<none>"_s);
    // "Editar" closes the list and selects the listed place.
    auto *menu = find<SessionContextMenu>(u"card-menu-m0"_s);
    menu->open();
    menu->menu()->findChild<QAction *>(u"edit"_s)->trigger();
    settleUi();
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-list"_s) == nullptr; }));
    EXPECT_EQ(page->place(), scopeOf(u"mit"_s));

    click(u"card-tree-toggle-d:bio"_s);
    menuPick(u"t:gen"_s, u"cards"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-list"_s) != nullptr; }));
    EXPECT_EQ(textOf(u"cards-list-empty"_s), u"Nenhum card aqui ainda. Crie um ou importe um texto da IA."_s);
}

TEST_F(FlashcardsPageTest, theCardListMenuFlagsAndDeletesACardWithUndoFromThePage)
{
    open(test::library(cardsTopics(), {card(u"a"_s, u"bio"_s), card(u"b"_s, u"bio"_s)}));
    menuPick(u"d:bio"_s, u"cards"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"cards-list"_s) != nullptr; }));
    // The entries that act on one card carry the prefix "card-manage-" before their value. The
    // menu is looked up on each pick, since the row may have been built anew after the last
    // change.
    const auto pick = [&](const QString &id, const QString &value) {
        auto *menu = find<SessionContextMenu>(u"card-menu-"_s + id);
        ASSERT_NE(menu, nullptr) << id.toStdString();
        menu->open();
        QAction *action = menu->menu()->findChild<QAction *>(u"card-manage-"_s + value);
        ASSERT_NE(action, nullptr) << value.toStdString();
        action->trigger();
        menu->menu()->close();
        settleUi();
    };

    pick(u"a"_s, u"flag-critical"_s);
    ASSERT_EQ(cards->cardById(u"a"_s)->flag(), CardFlag::critical);
    EXPECT_EQ(notice(), u"Marcado: "_s + flagLabel(CardFlag::critical) + u"."_s);
    {
        // The flags are on/off entries: the card's own is checked, its label left as it is.
        auto *holder = find<SessionContextMenu>(u"card-menu-a"_s);
        holder->open();
        for (const CardFlag flag : kCardFlags) {
            const QAction *action =
                holder->menu()->findChild<QAction *>(u"card-manage-flag-"_s + nameOf(flag));
            ASSERT_NE(action, nullptr);
            EXPECT_TRUE(action->isCheckable());
            // Exactly the flag set above may carry the tick, so a menu that kept an older state
            // would fail here.
            EXPECT_EQ(action->isChecked(), flag == CardFlag::critical) << action->text().toStdString();
            EXPECT_EQ(action->text(), flagLabel(flag));
        }
        // Taking the flag off and deleting are plain commands without an on or off state, and a
        // tick box beside them would mislead.
        EXPECT_FALSE(holder->menu()->findChild<QAction *>(u"card-manage-flag-none"_s)->isCheckable());
        EXPECT_FALSE(holder->menu()->findChild<QAction *>(u"card-manage-delete"_s)->isCheckable());
        holder->menu()->close();
        settleUi();
    }
    // The card's own flag is offered to be taken off.
    pick(u"a"_s, u"flag-none"_s);
    EXPECT_FALSE(cards->cardById(u"a"_s)->flag());

    pick(u"a"_s, u"delete"_s);
    EXPECT_EQ(cards->cardById(u"a"_s), nullptr);
    EXPECT_EQ(find(u"card-line-a"_s), nullptr) << "the row goes at once";
    ASSERT_TRUE(test::waitFor([&] { return notice() == u"Card excluído."_s; }));
    click(u"notice-action"_s);
    settleUi();
    // The list is still open during the undo, so the card has to return to the library and its row
    // to the list as well.
    EXPECT_NE(cards->cardById(u"a"_s), nullptr);
    EXPECT_NE(find(u"card-line-a"_s), nullptr);
}

TEST_F(FlashcardsPageTest, cardsAddedUnderATopicWhileItsDeleteIsAskedAreAskedAboutAgain)
{
    open(test::library(cardsTopics(), {card(u"c1"_s, u"bio"_s, u"mitose"_s)}));
    click(u"card-tree-toggle-d:bio"_s);
    menuPick(u"t:cel"_s, u"delete"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"confirm-ok"_s) != nullptr; }));
    EXPECT_EQ(textOf(u"confirm-message"_s), u"\"Células\" e 1 card serão excluídos."_s);
    // Added through the controller while the question is open, to stand for a change from
    // elsewhere. Meiose lies under Células, so the number in the question, 1, is out of date.
    ASSERT_TRUE(cards->addCard(CardScope{u"bio"_s, u"meiose"_s}, NoteDocument::plain(u"Fases"_s),
                               NoteDocument::plain(u"Quatro"_s), emptyCardSide(), {}));
    // The first agreement was given for one card. The page counts again before deleting, finds two
    // and asks once more with the new number.
    click(u"confirm-ok"_s);
    ASSERT_TRUE(test::waitFor([&] { return textOf(u"confirm-message"_s).contains(u"2 cards"_s); }));
    EXPECT_TRUE(topicOf(u"cel"_s)) << "nothing goes before the larger count is agreed to";
    click(u"confirm-ok"_s);
    ASSERT_TRUE(test::waitFor([&] { return !topicOf(u"cel"_s); }));
    // Both cards went with the branch: c1 from Mitose and the one added to Meiose in between.
    EXPECT_TRUE(cards->library()->cards.isEmpty());
}
