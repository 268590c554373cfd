// The card manager: the count and the filters, the place that vanishes, the wide layout and its
// side pane, marking with Ctrl and Shift, the keys, the single and bulk actions with their
// notices and undo, the side editor let go before a reload, and the review-date dialog.
#include "ui/pages/flashcards/card_panel.h"

#include "application/flashcards/flashcard_controller.h"
#include "data/flashcards/flashcard_store.h"
#include "domain/flashcards/card_time.h"
#include "support/builders/controller_fixture.h"
#include "support/builders/flashcard_builders.h"
#include "support/wait_for.h"
#include "ui/kit/dialogs/date_picker_calendar.h"
#include "ui/kit/motion.h"
#include "ui/kit/panel.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/tir_undo_scope.h"
#include "ui/pages/flashcards/flashcards_page.h"
#include "ui/shell/flashcards_page_args.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using test::card;
using test::topic;

namespace {

// Tests a CardPanel alone over an in-memory store, then the same panel as the flashcards page
// opens it. CardPanelTest builds the controller, panel, undo scope and notice host in open();
// tests act through clicks, keys and menu values, call settleUi() so that queued work and
// deletions run, and compare rows, marks, notices and the controller's cards.
// CardManagerOnPageTest reaches the panel through the page's button and follows the way to the
// editor and back. In both fixtures the window must go before the controller its widgets point to.
FlashcardRef flagged(const QString &id, const QString &discipline, std::optional<QString> topicId,
                     std::optional<CardFlag> flag)
{
    // Works on a copy of the built card, since the flag has to be set before the card is wrapped
    // in a new ref.
    Flashcard c = *card(id, discipline, std::move(topicId));
    c.setFlag(flag);
    return makeRef<Flashcard>(std::move(c));
}

// Records when it is asked to keep its text and when it goes, in one shared log.
class FakeEditor final : public CardPanelEditor {
public:
    // The log and the answer are borrowed from the fixture and must outlive the editor. TearDown
    // deletes the window before those members go.
    FakeEditor(QString cardId, QStringList *log, bool *saves)
        : _cardId(std::move(cardId))
        , _log(log)
        , _saves(saves)
    {
    }
    // Writes to the shared log, so the order of "ask" and "gone" entries shows whether the text
    // was asked for before the editor went.
    ~FakeEditor() override { _log->append(u"gone "_s + _cardId); }
    bool saveIfChanged() override
    {
        _log->append(u"ask "_s + _cardId);
        // Read at the moment of asking, so a test can change the answer while the editor is open.
        return *_saves;
    }

private:
    QString _cardId;
    QStringList *_log;
    bool *_saves;
};

// SetUp builds no panel: a test first sets `withEditor` if it needs it and then calls open() with
// its library, width and place. A test that opens more than one panel deletes the window and sets
// it to null in between.
class CardPanelTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        // The earlier value is kept so that TearDown can put it back rather than assume it was
        // off.
        wasReduced = reducedMotion();
        setReducedMotion(true);
    }
    void TearDown() override
    {
        // Takes the panel with it while the controller and the editor log are still alive.
        // Deleting null does nothing, which covers tests that already deleted their window.
        delete window;
        settleUi();
        setReducedMotion(wasReduced);
    }

    // Biologia: a1 (critical), a2, a3 (Células, important), a4 (Mitose under Células); História: h1.
    static FlashcardLibrary sample()
    {
        // The order of the cards matters: rows() follows it until a heading is clicked, and the
        // expected lists, ranges and key steps rely on a1, a2, a3, a4, h1.
        return test::library(
            {topic(u"cel"_s, u"bio"_s, u"Células"_s), topic(u"mit"_s, u"bio"_s, u"Mitose"_s, u"cel"_s)},
            {flagged(u"a1"_s, u"bio"_s, std::nullopt, CardFlag::critical), card(u"a2"_s, u"bio"_s),
             flagged(u"a3"_s, u"bio"_s, u"cel"_s, CardFlag::important), card(u"a4"_s, u"bio"_s, u"mit"_s),
             card(u"h1"_s, u"his"_s)});
    }

    void open(FlashcardLibrary library, int width = 1280, std::optional<CardScope> place = std::nullopt)
    {
        // Replaces the controller of an earlier open(). A panel still alive would keep a pointer
        // to the old one, hence the rule to delete the window first.
        cards = std::make_unique<FlashcardController>(
            std::make_shared<MemoryFlashcardStore>(makeRef<FlashcardLibrary>(std::move(library))), clock,
            [this] { return clock.now(); });
        // Loaded before the panel is made, so the panel starts with the cards in place.
        test::syncWait(cards->load());
        window = new QWidget;
        setTirTheme(window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        panel = new CardPanel(CardPanelArgs{
            .cards = cards.get(),
            .study = nullptr,
            .readDisciplines =
                [] {
                    return QList<CardPanelDiscipline>{{u"bio"_s, u"Biologia"_s}, {u"his"_s, u"História"_s}};
                },
            .place = std::move(place),
            .onClose = [this] { ++closes; },
            .onEdit = [this](const FlashcardRef &c) { edited.append(c->id); },
            .sideEditor = withEditor
                ? std::function<CardPanelEditor *(const FlashcardRef &, std::function<void()>)>(
                    [this](const FlashcardRef &c, std::function<void()>) {
                        // Handed over as a raw pointer, while the log and the answer stay with the
                        // fixture.
                        return new FakeEditor(c->id, &editorLog, &editorSaves);
                    })
                : nullptr,
        });
        auto *outer = new QVBoxLayout(window);
        // Without margins the panel gets the full window width, so the widths the tests pass are
        // the widths it lays out at.
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(new TirUndoScope(panel));
        host = new TirNoticeHost(window, clock);
        window->resize(width, 760);
        window->show();
        settleUi();
    }
    void settleUi()
    {
        // One round can queue work for the next, such as a deletion or a repaint after a reload,
        // so four are run. advance(0) asks the clock for what is due now without moving the time.
        for (int i = 0; i < 4; ++i) {
            clock.advance(0);
            QApplication::processEvents();
            // Needed on its own because processEvents() leaves deleteLater() requests pending.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }
    bool shown(const QString &key) const
    {
        const QWidget *w = find(key);
        // Visibility is asked relative to the window, so a widget hidden by a parent inside it
        // counts as hidden, whatever the window's own state.
        return w && w->isVisibleTo(window);
    }
    QString textOf(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label && label->isVisibleTo(window) ? label->text() : u"<none>"_s;
    }
    QString notice() const { return host->current() ? host->current()->message() : u"<none>"_s; }
    QStringList rows() const
    {
        QStringList ids;
        for (const FlashcardRef &c : panel->rows())
            ids.append(c->id);
        return ids;
    }
    FlashcardRef row(const QString &id) const
    {
        for (const FlashcardRef &c : panel->rows()) {
            if (c->id == id)
                return c;
        }
        // Reports the failure without ending the test and returns a made-up card, so the caller
        // has something valid to go on with.
        ADD_FAILURE() << "no row " << id.toStdString();
        return card(id, u"bio"_s);
    }
    void click(const QString &id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Calls the panel's click handler directly, so no test depends on where a row is drawn.
        // Keys, in contrast, go to the table as real key events.
        panel->click(row(id), modifiers);
        settleUi();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(panel->table(), Qt::Key(key), modifiers);
        settleUi();
    }
    void menu(const QString &id, const QString &value)
    {
        (void)panel->menuChosen(row(id), value);
        // The result of menuChosen() is discarded and the action gets its time here. Actions that
        // open a dialog are followed by waitFor() instead.
        settleUi();
    }
    QStringList marked() const
    {
        QStringList ids(panel->marked().cbegin(), panel->marked().cend());
        // Sorted because marks are compared as a set; expected lists have to be written in id
        // order.
        ids.sort();
        return ids;
    }
    void undo()
    {
        auto *button = find<QAbstractButton>(u"notice-action"_s);
        // A fatal assertion in a helper leaves the helper and not the test, so the checks after
        // undo() still run and may fail as well.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settleUi();
    }

    bool wasReduced = false;
    // Read once inside open(), so it has to be set before that call.
    bool withEditor = false;
    bool editorSaves = true;
    QStringList editorLog;
    std::unique_ptr<FlashcardController> cards;
    // A plain pointer: whoever deletes it early must set it to null, or TearDown would delete it a
    // second time.
    QWidget *window = nullptr;
    CardPanel *panel = nullptr;
    TirNoticeHost *host = nullptr;
    int closes = 0;
    QStringList edited;
};

TEST_F(CardPanelTest, countAndFiltersFollowTheControlsAndClearTheMarks)
{
    open(sample());
    EXPECT_EQ(textOf(u"card-panel-count"_s), u"5 cards"_s);

    click(u"a2"_s, Qt::ControlModifier);
    click(u"h1"_s, Qt::ControlModifier);
    // Two Ctrl clicks give three marks, because the first one also takes the chosen card a1.
    EXPECT_EQ(textOf(u"card-panel-count"_s), u"3 de 5 selecionados"_s);
    EXPECT_TRUE(shown(u"card-panel-unmark"_s));

    find<QAbstractButton>(u"card-panel-filter-important"_s)->click();
    settleUi();
    EXPECT_EQ(rows(), QStringList{u"a3"_s});
    // The marked cards a1, a2 and h1 are no longer in view, and a bulk action must not reach cards
    // the user can't see.
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(textOf(u"card-panel-count"_s), u"1 card"_s);
    find<QAbstractButton>(u"card-panel-filter-critical"_s)->click();
    settleUi();
    // The flag filters add up: important alone shows a3, with critical added a1 comes in, in
    // library order.
    EXPECT_EQ(rows(), (QStringList{u"a1"_s, u"a3"_s}));
    find<QAbstractButton>(u"card-panel-filter-critical"_s)->click();
    find<QAbstractButton>(u"card-panel-filter-important"_s)->click();
    settleUi();

    auto *search = find<QLineEdit>(u"card-panel-search"_s);
    search->setText(u"ausente"_s);
    settleUi();
    EXPECT_EQ(textOf(u"card-panel-count"_s), u"0 cards"_s);
    EXPECT_TRUE(shown(u"card-panel-empty"_s));
    // Blanks count as no search, so the five cards return instead of an empty table.
    search->setText(u"   "_s);
    settleUi();
    EXPECT_EQ(rows().size(), 5);

    auto *place = find<QComboBox>(u"card-panel-place"_s);
    // Matched by the end of the text, because a topic's entry may carry something in front of its
    // name.
    const int cells = place->findText(u"Células"_s, Qt::MatchEndsWith);
    ASSERT_GE(cells, 0);
    place->setCurrentIndex(cells);
    // Setting the index from code does not send activated(), the signal a user's pick would send,
    // so the test sends it.
    Q_EMIT place->activated(cells);
    settleUi();
    // A place includes the topics below it: a4 sits in Mitose, which is under Células.
    EXPECT_EQ(rows(), (QStringList{u"a3"_s, u"a4"_s}));
}

TEST_F(CardPanelTest, aVanishedPlaceFallsBackToEveryDiscipline)
{
    open(sample(), 1280, CardScope{u"bio"_s, u"mit"_s});
    EXPECT_EQ(rows(), QStringList{u"a4"_s});
    auto *place = find<QComboBox>(u"card-panel-place"_s);
    // Trimmed because the entry of a nested topic may be indented.
    EXPECT_EQ(place->currentText().trimmed(), u"Mitose"_s);

    ASSERT_TRUE(cards->deleteTopic(u"mit"_s));
    settleUi();
    EXPECT_EQ(place->currentText(), u"Todas as disciplinas"_s);
    // The card of the deleted topic went with it, so a4 is missing although the place is now the
    // widest one.
    EXPECT_EQ(rows(), (QStringList{u"a1"_s, u"a2"_s, u"a3"_s, u"h1"_s}));
}

TEST_F(CardPanelTest, aNarrowPanelWrapsTheFilterRowInsteadOfPushingItOut)
{
    for (const int width : {1280, 560}) {
        open(sample(), width);
        // A top-level window can't be made narrower than its layout's minimum, so a filter row
        // that refused to wrap would show up here as a wider window.
        EXPECT_EQ(window->width(), width);
        auto *search = find(u"card-panel-search"_s);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->width(), 260);
        QWidget *last = find(u"card-panel-filter-important"_s);
        ASSERT_NE(last, nullptr);
        // Mapped to the window, because the chip's own position is relative to its parent.
        const QRect box(last->mapTo(window, QPoint(0, 0)), last->size());
        EXPECT_TRUE(window->rect().contains(box)) << width;
        // Wide, one line; narrow, the chips go under the search.
        EXPECT_EQ(last->mapTo(window, QPoint(0, 0)).y()
                      > search->mapTo(window, QPoint(0, search->height())).y(),
                  width == 560)
            << width;
        delete window;
        window = nullptr;
    }
}

TEST_F(CardPanelTest, headingsSortAndReverseWithoutReturningToLibraryOrder)
{
    open(sample());
    auto *flag = find<QAbstractButton>(u"card-panel-sort-flag"_s);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->accessibleName(), u"Ordenar por Marcador"_s);
    // Flagged cards come first, critical before important, and the three without a flag follow in
    // library order.
    const QStringList ascending{u"a1"_s, u"a3"_s, u"a2"_s, u"a4"_s, u"h1"_s};
    // The groups are reversed but not the cards within one: a2, a4, h1 keep their library order,
    // so the sort has to be stable in both directions.
    const QStringList descending{u"a2"_s, u"a4"_s, u"h1"_s, u"a3"_s, u"a1"_s};
    // The third click proves the cycle has two states: it gives the ascending order again, not the
    // library's.
    for (const QStringList &expected : {ascending, descending, ascending}) {
        QTest::mouseClick(flag, Qt::LeftButton);
        settleUi();
        EXPECT_EQ(rows(), expected);
    }
    EXPECT_EQ(flag->accessibleName(), u"Marcador, ordenado do começo ao fim"_s);
}

TEST_F(CardPanelTest, theSidePaneShowsFromAWideBodyOn)
{
    open(sample());
    QWidget *body = find(u"card-panel-body"_s);
    ASSERT_NE(body, nullptr);
    // What the window adds around the body. Adding it to 859 or 860 gives the body exactly that
    // width, on either side of the limit.
    const int frame = window->width() - body->width();
    for (const int w : {859, 860}) {
        window->resize(w + frame, 760);
        settleUi();
        // Without this a wrong frame width would test the limit at some other size.
        ASSERT_EQ(body->width(), w);
        EXPECT_EQ(panel->isWide(), w >= 860) << w;
        EXPECT_EQ(shown(u"card-panel-split"_s), w >= 860) << w;
    }
    // No card was clicked: a wide panel chooses the first row by itself.
    EXPECT_EQ(panel->chosenId(), u"a1"_s);
    EXPECT_TRUE(find<QAbstractButton>(u"card-panel-flag-critical"_s)->isChecked());

    // The splitter keeps the table between 30 % and 75 % of the body.
    panel->dragSplitter(-2000);
    // The drag is longer than the 860 pixel body, so the share stops at the limit, about 258
    // pixels of table.
    EXPECT_DOUBLE_EQ(panel->tableShare(), 0.3);
    panel->dragSplitter(5000);
    EXPECT_DOUBLE_EQ(panel->tableShare(), 0.75);

    // A chip of the flag the card has takes it off.
    find<QAbstractButton>(u"card-panel-flag-critical"_s)->click();
    settleUi();
    EXPECT_FALSE(cards->cardById(u"a1"_s)->flag());
    // A flag changed in the side pane shows no notice, unlike the bulk flags of the row menu.
    EXPECT_EQ(notice(), u"<none>"_s);

    // Deleted through the controller and not the panel, as a change from elsewhere would be. The
    // pane then asks for a choice instead of moving on to the next card.
    ASSERT_TRUE(cards->deleteCard(u"a1"_s));
    settleUi();
    EXPECT_EQ(textOf(u"card-panel-pick"_s), u"Escolha um card na tabela."_s);
}

TEST_F(CardPanelTest, ctrlAndShiftClicksMark)
{
    // `clicks` run in order on a fresh panel, and `marked` lists the ids in sorted order, as
    // marked() returns them.
    struct Case {
        const char *name;
        QList<std::pair<QString, Qt::KeyboardModifiers>> clicks;
        QStringList marked;
    };
    // The panel starts wide with a1 chosen, which the first four cases depend on. For the second:
    // the first Ctrl click marks a1 and a3, the next takes a3 away, and a1 remains. In the fifth
    // the range runs from a4 back to a2 in row order.
    const Case cases[] = {
        {"ctrl with nothing marked takes the chosen card too",
         {{u"a3"_s, Qt::ControlModifier}},
         {u"a1"_s, u"a3"_s}},
        {"a second ctrl click unmarks",
         {{u"a3"_s, Qt::ControlModifier}, {u"a3"_s, Qt::ControlModifier}},
         {u"a1"_s}},
        {"ctrl on the chosen card itself", {{u"a1"_s, Qt::ControlModifier}}, {}},
        {"shift without an earlier click starts at the chosen card",
         {{u"a3"_s, Qt::ShiftModifier}},
         {u"a1"_s, u"a2"_s, u"a3"_s}},
        {"shift from the last click, either way",
         {{u"a4"_s, Qt::NoModifier}, {u"a2"_s, Qt::ShiftModifier}},
         {u"a2"_s, u"a3"_s, u"a4"_s}},
        {"a plain click clears the marks", {{u"a3"_s, Qt::ControlModifier}, {u"h1"_s, Qt::NoModifier}}, {}},
    };
    for (const Case &c : cases) {
        open(sample());
        for (const auto &[id, modifiers] : c.clicks)
            click(id, modifiers);
        EXPECT_EQ(marked(), c.marked) << c.name;
        delete window;
        window = nullptr;
        settleUi();
    }

    // In the narrow layout a shift click without an anchor edits the card.
    open(sample(), 700);
    // A narrow panel chooses no card on opening, so there is no row for a range to start from.
    click(u"a3"_s, Qt::ShiftModifier);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(edited, QStringList{u"a3"_s});
}

TEST_F(CardPanelTest, keysStepMarkAllAndCloseAfterClearing)
{
    open(sample());
    // Already on the first row, so the choice stays where it is and does not wrap round to h1.
    key(Qt::Key_Up);
    EXPECT_EQ(panel->chosenId(), u"a1"_s);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(panel->chosenId(), u"a3"_s);
    // Two steps reach h1 from a3, and the other two must leave it there.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(panel->chosenId(), u"h1"_s);

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(marked().size(), 5);
    // Escape works in two stages: with marks it clears them, and without marks it closes. That
    // keeps one key press from losing a selection and the panel together.
    key(Qt::Key_Escape);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(closes, 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(CardPanelTest, editingGoesToTheEditorOverThePanelWhenNarrowAndToTheSidePaneWhenWide)
{
    struct Case {
        const char *name;
        int width;
        QStringList edited;
        std::optional<QString> chosen;
    };
    // The last two fields exclude each other: narrow reports h1 through onEdit and chooses
    // nothing, wide chooses h1 and reports nothing.
    const Case cases[] = {
        {"narrow: the editor over the panel, nothing chosen", 700, {u"h1"_s}, std::nullopt},
        {"wide: the side pane's card", 1280, {}, u"h1"_s},
    };
    for (const Case &c : cases) {
        // The list belongs to the fixture and survives from one case to the next.
        edited.clear();
        open(sample(), c.width);
        // h1 is left unmarked on purpose, so its menu speaks for h1 alone, and the marks have to
        // be dropped when editing starts.
        click(u"a2"_s, Qt::ControlModifier);
        click(u"a3"_s, Qt::ControlModifier);
        ASSERT_FALSE(marked().isEmpty()) << c.name;
        const auto entries = panel->menuEntries(row(u"h1"_s));
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.first(), (std::pair{u"edit"_s, u"Editar"_s})) << c.name;
        menu(u"h1"_s, u"edit"_s);
        EXPECT_EQ(edited, c.edited) << c.name;
        EXPECT_EQ(panel->chosenId(), c.chosen) << c.name;
        EXPECT_TRUE(marked().isEmpty()) << c.name;
        delete window;
        window = nullptr;
        settleUi();
    }
}

TEST_F(CardPanelTest, narrowKeysEditTheRowsAroundTheCardLastChosenWhenWide)
{
    open(sample(), 700);
    // Nothing is chosen yet, so Return has no card to edit, while Down starts at the first row.
    key(Qt::Key_Return);
    EXPECT_TRUE(edited.isEmpty());
    key(Qt::Key_Down);
    EXPECT_EQ(edited, QStringList{u"a1"_s});

    window->resize(1280, 760);
    settleUi();
    // The choice is made while wide and must survive the change to the narrow layout, where the
    // keys use it as their starting point.
    click(u"a3"_s);
    ASSERT_EQ(panel->chosenId(), u"a3"_s);
    window->resize(700, 760);
    settleUi();
    ASSERT_FALSE(panel->isWide());
    edited.clear();
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    // The three keys all count from a3: Down gives a4, Up gives a2 and Return a3 itself. Had Down
    // moved the choice to a4, Up would have given a3.
    EXPECT_EQ(edited, (QStringList{u"a4"_s, u"a2"_s, u"a3"_s}));
    // The narrow table shows no chosen row: editing does not move the choice.
    EXPECT_EQ(panel->chosenId(), u"a3"_s);
}

TEST_F(CardPanelTest, aRowMenuOpenedNearTheBottomStaysInsideTheWindow)
{
    open(sample(), 1280, std::nullopt);
    window->resize(1280, 700);
    settleUi();
    QTableView *table = panel->table();
    // The last row is the critical one, because a menu placed below it would run past the window's
    // lower edge.
    const QRect last = table->visualRect(table->model()->index(int(panel->rows().size()) - 1, 0));
    ASSERT_TRUE(last.isValid());
    // Sent by hand with a point from visualRect(), which is in the table's viewport coordinates.
    Q_EMIT table->customContextMenuRequested(last.center());
    settleUi();
    auto *menu = window->findChild<QWidget *>(u"card-panel-menu-h1"_s);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    // Given in screen coordinates, because the menu is a popup whose geometry is relative to the
    // screen.
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(inside.contains(menu->geometry())) << menu->geometry().y() << " " << menu->height();
    menu->close();
    settleUi();
}

TEST_F(CardPanelTest, deletesAreUndoneOnlyWhileNothingChangedSince)
{
    open(sample());
    click(u"a2"_s, Qt::ControlModifier); // with the chosen a1
    ASSERT_EQ(marked(), (QStringList{u"a1"_s, u"a2"_s}));
    // On a marked row the menu speaks for the marked cards together, and its last entry names
    // their number.
    EXPECT_EQ(panel->menuEntries(row(u"a2"_s)).last().second, u"Excluir 2 cards"_s);
    menu(u"a2"_s, u"delete"_s);
    EXPECT_EQ(notice(), u"2 cards excluídos."_s);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(rows(), (QStringList{u"a3"_s, u"a4"_s, u"h1"_s}));
    undo();
    // One undo brings back both cards, not just the last one deleted.
    EXPECT_EQ(rows().size(), 5);

    // An answer or edit made while the notice shows is not wiped by its undo.
    menu(u"h1"_s, u"delete"_s);
    EXPECT_EQ(notice(), u"Card excluído."_s);
    // Changed through the controller while the undo notice is still up. Putting the library back
    // as it was before the delete would lose this flag.
    ASSERT_TRUE(cards->setFlag(u"a4"_s, CardFlag::important));
    undo();
    EXPECT_EQ(notice(), u"Os cards mudaram depois disso. Nada foi desfeito, para manter suas alterações."_s);
    EXPECT_EQ(cards->cardById(u"a4"_s)->flag(), CardFlag::important);
    // The refused undo does nothing at all: h1 stays deleted and a4 keeps its flag.
    EXPECT_FALSE(cards->cardById(u"h1"_s));

    // A card already gone is not reported as deleted: the last notice stays.
    const QString before = notice();
    (void)panel->menuChosen(card(u"h1"_s, u"his"_s), u"delete"_s);
    // The ref was built by hand because h1 has no row any more for row() to return.
    settleUi();
    EXPECT_EQ(notice(), before);
}

TEST_F(CardPanelTest, bulkFlagsAndMovesCountWhatChanged)
{
    FlashcardLibrary library = sample();
    // A cloze group of two: moving one card moves its sibling too.
    for (const QString &id : {u"z1"_s, u"z2"_s}) {
        // Both cards carry the same front with two cloze runs and differ in the number they hide:
        // z1 hides run 1 and z2 run 2. The shared group "g" ties them together.
        Flashcard c = *card(id, u"bio"_s);
        NoteStyle one;
        one.cloze = 1;
        NoteStyle two;
        two.cloze = 2;
        c.front = NoteDocument::make({NoteRun(u"x"_s, one), NoteRun(u"y"_s, two)});
        c.setCloze(id == u"z1"_s ? 1 : 2);
        c.setGroup(u"g"_s);
        library.cards.append(makeRef<Flashcard>(std::move(c)));
    }
    open(library);
    click(u"a1"_s);
    click(u"a3"_s, Qt::ShiftModifier);
    ASSERT_EQ(marked(), (QStringList{u"a1"_s, u"a2"_s, u"a3"_s}));
    menu(u"a2"_s, u"flag-none"_s);
    // The count covers the three marked cards, including a2, which had no flag to lose.
    EXPECT_EQ(notice(), u"Marcador tirado de 3 cards."_s);
    // Flagging keeps the marks, so a second bulk action can follow at once. Deleting and editing
    // clear them.
    EXPECT_EQ(marked().size(), 3);
    menu(u"a2"_s, u"flag-veryImportant"_s);
    EXPECT_EQ(notice(), u"3 cards marcados: Muito importante."_s);
    EXPECT_EQ(cards->cardById(u"a3"_s)->flag(), CardFlag::veryImportant);

    // One card into its own place: the dialog closes and nothing new is said.
    click(u"h1"_s);
    (void)panel->menuChosen(row(u"h1"_s), u"move"_s);
    ASSERT_TRUE(test::waitFor([&] { return find(u"card-move-dialog"_s) != nullptr; }));
    // The name is made of the discipline and the topic between bars. The topic is empty here,
    // because h1 sits directly in its discipline, and "here" stands for the card's present place.
    QTest::mouseClick(find<QAbstractButton>(u"card-move-here|his|"_s), Qt::LeftButton);
    settleUi();
    // Still the notice from the flags, so a move that changes nothing does not replace it.
    EXPECT_EQ(notice(), u"3 cards marcados: Muito importante."_s);

    click(u"z1"_s);
    (void)panel->menuChosen(row(u"z1"_s), u"move"_s);
    ASSERT_TRUE(test::waitFor([&] { return shown(u"card-move-to|bio|cel"_s); }));
    QTest::mouseClick(find<QAbstractButton>(u"card-move-to|bio|cel"_s), Qt::LeftButton);
    settleUi();
    // One card was chosen but the count is 2: the sibling z2 moved with it and is counted.
    EXPECT_EQ(notice(), u"2 cards movidos para Células."_s);
    EXPECT_EQ(cards->cardById(u"z2"_s)->topicId, u"cel"_s);
}

TEST_F(CardPanelTest, bulkActionsAskTheSideEditorBeforeStartingItOver)
{
    // Has to come before open(), which decides there whether the panel gets an editor factory.
    withEditor = true;
    open(sample());
    ASSERT_EQ(panel->chosenId(), u"a1"_s);
    ASSERT_NE(panel->sideEditor(), nullptr);
    // Mark a2 and a3 but not the chosen a1, whose editor holds text.
    click(u"a2"_s, Qt::ControlModifier);
    // The first Ctrl click marked a1 along with a2. This one takes a1 out again while it stays the
    // chosen card, and a3 is added next.
    click(u"a1"_s, Qt::ControlModifier);
    click(u"a3"_s, Qt::ControlModifier);
    ASSERT_EQ(marked(), (QStringList{u"a2"_s, u"a3"_s}));

    editorSaves = false;
    editorLog.clear();
    menu(u"a2"_s, u"flag-critical"_s);
    // One question and nothing more: the editor was not destroyed, and the refusal stopped the
    // flags before a card changed.
    EXPECT_EQ(editorLog, QStringList{u"ask a1"_s});
    EXPECT_FALSE(cards->cardById(u"a2"_s)->flag());
    EXPECT_EQ(notice(), u"<none>"_s);

    editorSaves = true;
    editorLog.clear();
    menu(u"a2"_s, u"flag-critical"_s);
    ASSERT_FALSE(editorLog.isEmpty());
    // Just the first entry is fixed: the question must come before whatever the reload does to the
    // editor.
    EXPECT_EQ(editorLog.first(), u"ask a1"_s);
    EXPECT_EQ(cards->cardById(u"a2"_s)->flag(), CardFlag::critical);
}

TEST_F(CardPanelTest, reviewDateDialogStartsOnTheCardsDayWithinTenYears)
{
    open(sample());
    // Taken once, so the cases, the dialog and the expected dates share the same moment.
    const DateTime now = clock.now();
    struct Case {
        const char *name;
        std::function<void(Flashcard &)> change;
        QString selected;
        QString summary;
    };
    // The dialog opens on the day the card would return, but not before today: a card that fell
    // due in the past selects today as well.
    const Case cases[] = {
        {"a new card", [](Flashcard &) {}, u"card-due-today"_s, u"O card volta hoje."_s},
        {"waiting until tomorrow",
         [now](Flashcard &c) { c.setNotBefore(startOfLocalDay(now).addDays(1).toUtc()); },
         u"card-due-tomorrow"_s, u"O card volta amanhã."_s},
        {"due in the past",
         [now](Flashcard &c) {
             // Replaces the whole card by a studied one with the same id and discipline, dated
             // four days back.
             c = *test::studied(card(c.id, c.disciplineId), CardPhase::review, now.addDays(-4));
         },
         u"card-due-today"_s, u"O card volta hoje."_s},
    };
    for (const Case &c : cases) {
        Flashcard changed = *card(u"x"_s, u"bio"_s);
        c.change(changed);
        // Two layers: the outer one says that the dialog has answered, the inner one is the
        // answer, which may hold no date.
        std::optional<std::optional<DateTime>> result;
        // A named lambda, because a coroutine's captures live in the closure object. A temporary
        // would be gone while the dialog is still waiting.
        auto asking = [&]() -> QCoro::Task<> {
            result = co_await askReviewDate(panel, makeRef<Flashcard>(changed), now);
        };
        (void)asking();
        ASSERT_TRUE(test::waitFor([&] { return shown(u"card-due-dialog"_s); })) << c.name;
        EXPECT_TRUE(find<QAbstractButton>(c.selected)->isChecked()) << c.name;
        EXPECT_EQ(textOf(u"card-due-summary"_s), c.summary) << c.name;
        auto *calendar = find<DatePickerCalendar>(u"card-due-calendar"_s);
        EXPECT_EQ(calendar->firstDate(), now.toLocal().date());
        // The save below stays inside this range: a week from today is well before the last day,
        // ten years on.
        EXPECT_EQ(calendar->lastDate(), now.toLocal().date().addYears(10));
        QTest::mouseClick(find<QAbstractButton>(u"card-due-week"_s), Qt::LeftButton);
        QTest::mouseClick(find<QAbstractButton>(u"card-due-save"_s), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([&] { return result.has_value(); })) << c.name;
        // The answer is the start of the local day, not the present time plus seven days.
        EXPECT_EQ(*result, DateTime::startOfDay(now.toLocal().date().addDays(7))) << c.name;
        // Lets the closed dialog go before the next case looks up the same names.
        settleUi();
    }
}

// The page hands its "Painel" button the manager, which opens on the selected place.
class CardManagerOnPageTest : public test::ControllerTest {
protected:
    // The page needs a discipline to show cards under, so the state has "bio", the one both cards
    // belong to.
    CardManagerOnPageTest()
        : ControllerTest(makeRef<StudyState>(
            StudyState::Fields{.disciplines = {test::discipline(u"bio"_s, u"Biologia"_s, 0xFF73D2EA)},
                               .blocks = {test::block(u"B1"_s, u"bio"_s, 60'000)}}))
    {
    }
    void SetUp() override
    {
        wasReduced = reducedMotion();
        setReducedMotion(true);
        // Loaded before the controller learns of it, so the page starts with the cards present.
        test::syncWait(cards.load());
        controller().setFlashcards(&cards);
    }
    void TearDown() override
    {
        // The order matters: first the page that uses both controllers, then its pending
        // deletions, and then the link to `cards`. That link must be cut here because this
        // fixture's members are destroyed before those of its base.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        controller().setFlashcards(nullptr);
        setReducedMotion(wasReduced);
    }
    // The page in a window `width` wide, with the manager opened by its button.
    CardPanel *openManager(int width)
    {
        window = std::make_unique<QWidget>();
        // The window owns the page through the layout, so `page` is valid only until the window is
        // reset.
        page = new FlashcardsPage(flashcardsPageArgs(controller(), &clock));
        auto *outer = new QVBoxLayout(window.get());
        outer->addWidget(page);
        new TirNoticeHost(window.get(), clock);
        window->resize(width, 800);
        window->show();
        settle();
        auto *button = window->findChild<QAbstractButton *>(u"cards-panel"_s);
        // Null tells the caller that the way to the manager is closed, so the tests assert on the
        // result before using it.
        if (!button || !button->isEnabled())
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        return window->findChild<CardPanel *>(u"card-panel"_s);
    }

    bool wasReduced = false;
    // Two cards and no topics. The order a, b decides which card the tests mean by the first or
    // second row.
    FlashcardController cards{std::make_shared<MemoryFlashcardStore>(makeRef<FlashcardLibrary>(
                                  test::library({}, {card(u"a"_s, u"bio"_s), card(u"b"_s, u"bio"_s)}))),
                              clock, [this] { return clock.now(); }};
    std::unique_ptr<QWidget> window;
    FlashcardsPage *page = nullptr;
};

TEST_F(CardManagerOnPageTest, thePanelButtonOpensTheManager)
{
    CardPanel *panel = openManager(1280);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rows().size(), 2);
    QTest::mouseClick(window->findChild<QAbstractButton *>(u"card-panel-close"_s), Qt::LeftButton);
    settle();
    // The closed manager may still be waiting for its deletion, so this is delivered before the
    // page is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->managing());
}

TEST_F(CardManagerOnPageTest, editInANarrowManagerOpensTheEditorOverItAndComesBackToIt)
{
    CardPanel *panel = openManager(700);
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->isWide());
    // The second row, so that an editor opened on the first card by default would be noticed.
    const FlashcardRef second = panel->rows().at(1);
    (void)panel->menuChosen(second, u"edit"_s);
    settle();
    ASSERT_TRUE(page->editing().has_value());
    EXPECT_EQ(page->editing()->card->id, u"b"_s);
    auto *editor = window->findChild<QWidget *>(u"card-editor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // Hidden, not destroyed: the same pointer is used again after the editor closes.
    EXPECT_FALSE(panel->isVisible());

    auto *back = window->findChild<QAbstractButton *>(u"card-editor-close"_s);
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    // Delivered before the comparison below, so a manager that was thrown away and built again
    // would not pass for the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->editing().has_value());
    EXPECT_TRUE(page->managing());
    // The same manager, not a fresh one.
    EXPECT_EQ(window->findChild<CardPanel *>(u"card-panel"_s), panel);
    EXPECT_TRUE(panel->isVisible());
}

// Panel and StudySideCard carry no meta-object of their own: found by their C++ type. (Named
// apart from the card editor test's helper: the two tests may share a unity batch.)
template<class T>
QList<T *> surfacesOfType(const QWidget *root, Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    QList<T *> found;
    // findChildren<T>() filters by meta-object, and a type without its own would match through its
    // base class and let other widgets in. So the widgets are taken in general and sorted out by
    // dynamic_cast.
    for (QWidget *child : root->findChildren<QWidget *>(QString(), options)) {
        if (auto *typed = dynamic_cast<T *>(child))
            found.append(typed);
    }
    return found;
}

// The cards-glass preference decides the surface of the manager and of the editor opened over it:
// the glass side card over the wallpaper, or the plain panel.
TEST_F(CardManagerOnPageTest, theManagerAndItsEditorStandOnGlassWhenTheCardsGlassPreferenceIsOn)
{
    for (const bool glass : {true, false}) {
        SCOPED_TRACE(glass ? "glass" : "plain");
        // Set before the page is built, so the manager is made with the preference already in
        // place.
        controller().setCardsGlass(glass);
        CardPanel *panel = openManager(700);
        ASSERT_NE(panel, nullptr);
        // Needs exactly one side card, its glass argument, and the widget that draws the glass;
        // the argument alone would not prove that anything is drawn.
        const auto onGlass = [](const QWidget *surface) {
            const QList<StudySideCard *> cards = surfacesOfType<StudySideCard>(surface);
            return cards.size() == 1 && cards.first()->args().glass
                && cards.first()->findChild<QWidget *>(u"side-card-glass"_s) != nullptr;
        };
        // Looks at direct children alone, because a Panel deeper in the content would say nothing
        // about the surface itself.
        const auto onPanel = [](const QWidget *surface) {
            return surfacesOfType<Panel>(surface, Qt::FindDirectChildrenOnly).size() == 1;
        };
        EXPECT_EQ(onGlass(panel), glass) << "manager";
        // Both tests run in both rounds, so a manager with two surfaces, or with none, fails too.
        EXPECT_EQ(onPanel(panel), !glass) << "manager";

        (void)panel->menuChosen(panel->rows().at(0), u"edit"_s);
        settle();
        auto *editor = window->findChild<QWidget *>(u"card-editor"_s);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(onGlass(editor), glass) << "editor";
        EXPECT_EQ(onPanel(editor), !glass) << "editor";
        // The next round needs a new page for the other preference, and `page` and `panel` must
        // not be used after this.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
