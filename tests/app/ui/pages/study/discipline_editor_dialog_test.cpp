/*
 * Drives the discipline editor dialog inside a real Qt window and checks what reaches the
 * StudyController. The fixture starts the dialog as a coroutine, and the tests click, type and
 * read widgets by object name, letting Qt's events run after each action. A test ends the dialog
 * by saving, cancelling, deleting or destroying its window, and then waits on the task. The
 * controller, its in-memory repository and a hand-driven clock are shared by the fixture, so saves
 * finish when the test moves the clock. Two groups without the fixture check the lines of the
 * removal question and the rule for stacked rows.
 */
#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/study/discipline_editor_dialog.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Bioquímica ("a", the student's own) with sessions of 30 and 45 minutes, the second one finished; Física
// ("b", a built-in name) with one session; Cálculo Avançado ("u") without sessions.
StudyStateRef editorState()
{
    // The queue order is A, C, B: the two sessions of "a" are not neighbours, and the finished one
    // stands last. B is finished because its 45 planned minutes are matched by 45 spent ones.
    // Tests that count on a new session landing at index 2 rest on this order.
    return makeRef<StudyState>(StudyState::Fields{
        .disciplines = {test::discipline(u"a"_s, u"Bioquímica"_s, 0xFF73D2EA),
                        test::discipline(u"b"_s, u"Física"_s, 0xFFB597EE),
                        test::discipline(u"u"_s, u"Cálculo Avançado"_s, 0xFFE77F4D)},
        .blocks = {test::block(u"A"_s, u"a"_s, 30 * 60'000), test::block(u"C"_s, u"b"_s, 60 * 60'000),
                   test::block(u"B"_s, u"a"_s, 45 * 60'000, 45 * 60'000)}});
}

// GoogleTest builds this fixture anew for each test, so a test starts from a fresh editorState().
// The helpers look widgets up by object name under the window, which makes those names part of
// what the tests fix: renaming one in the dialog breaks the lookups here.
class DisciplineEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The motion setting outlives the fixture, so the old value is kept here and put back in
        // TearDown; otherwise later tests in the same process would run with it changed.
        wasReduced = reducedMotion();
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 1000);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        setReducedMotion(wasReduced);
        // Widgets waiting on deleteLater() are destroyed now, while the window, the controller and
        // the clock are still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QCoro::Task<> open(const QString &id) { return open(id, controller); }
    QCoro::Task<> open(const QString &id, StudyController &c)
    {
        // A QCoro task starts running at the call and goes on to its first suspension, so the
        // dialog is being built before settle() runs. The discipline is dereferenced unchecked:
        // the id must exist in the controller's state.
        QCoro::Task<> task = editDisciplineDialog(&window, c, *c.state()->discipline(id));
        settle();
        return task;
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        // Searches the whole tree below the window and also finds hidden widgets, so a non-null
        // result does not prove that something is visible. Null means that no widget has both this
        // name and this type.
        return window.findChild<T *>(key);
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        // ASSERT leaves only this helper, not the calling test: the failure is recorded and the
        // test goes on with the button unpressed.
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // The removal's saves wait on the clock.
    void letSavesLand()
    {
        // The clock moves by zero, so no study time passes. Each round is followed by settle(), so
        // that work woken by one round can queue what the next round picks up.
        for (int round = 0; round < 5; ++round) {
            clock.advance(0);
            settle();
        }
    }
    static void settle()
    {
        // processEvents() does not carry out deleteLater(), so those deletions are sent by hand.
        // Handling one event may post another, hence several rounds.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void type(const QString &key, const QString &text)
    {
        // The old text is selected and erased first, so the field ends up holding just the new
        // text. An empty text therefore leaves the field empty, which the cases with an emptied
        // row use.
        auto *field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Typed as one edit: the test key table knows no letters beyond ASCII.
        field->insert(text);
        QApplication::processEvents();
    }
    QString text(const QString &key) const
    {
        const auto *field = find<QLineEdit>(key);
        return field ? field->text() : u"<none>"_s;
    }
    QString shown(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        // Missing, hidden and empty labels all come out as an empty string. Comparing with
        // QString() therefore means "nothing to read here", whichever of the three is the cause.
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    }
    // Null when no editor stands under the fixture's window. Editors from deleteInOwnWindow() have
    // another window and are not found here.
    DisciplineEditor *editor() const { return find<DisciplineEditor>(u"discipline-editor"_s); }
    struct OwnWindow {
        QWidget *window;
        QCoro::Task<> editing;
    };
    // An editor of "a" in a window of its own, its delete pressed; the test deletes the window.
    OwnWindow deleteInOwnWindow()
    {
        // Has no parent and is not a member, so it can be destroyed in the middle of a dialog
        // without touching the fixture's window.
        auto *other = new QWidget;
        setTirTheme(other, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        other->resize(900, 900);
        other->show();
        settle();
        QCoro::Task<> editing =
            editDisciplineDialog(other, controller, *controller.state()->discipline(u"a"_s));
        settle();
        // A missing button is passed over here, since a function that returns a value cannot use
        // ASSERT. The callers assert that the removal question is there, which catches it.
        if (auto *remove = other->findChild<QAbstractButton *>(u"discipline-editor-delete"_s))
            QTest::mouseClick(remove, Qt::LeftButton);
        settle();
        return {other, std::move(editing)};
    }
    bool isOpen() const
    {
        const DisciplineEditor *e = editor();
        // The widgets of a dialog can outlive the decision to close it, so an existing editor
        // whose route is closing counts as closed.
        return e && !TirDialogRoute::of(e)->isClosing();
    }

    bool wasReduced = false;
    // The order of these members matters: the repository takes the clock, and the controller takes
    // both. Members are destroyed in reverse, so the window and the dialogs in it go before the
    // controller they were given.
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    StudyController controller{{.repository = repository}, editorState(), clock};
    QWidget window;
};

TEST_F(DisciplineEditorTest, theTotalSplitsEvenlyOverTheRowsAndStepsMoveEveryRowByFive)
{
    auto task = open(u"a"_s);
    // Session C stands between A and B in the queue but belongs to "b", so it gets no row here.
    EXPECT_EQ(editor()->rows(), (QStringList{u"A"_s, u"B"_s}));
    // 30 + 45 = 75 minutes, which also gives the "1h 15min" on the next line.
    EXPECT_EQ(text(u"discipline-minutes-total"_s), u"75"_s);
    EXPECT_EQ(shown(u"discipline-minutes-total-study"_s), u"1h 15min"_s);
    // At 45 minutes a row shows no study time beside its field; a session of 60 does, as the test
    // of the built-in discipline checks.
    EXPECT_EQ(shown(u"discipline-minutes-B-study"_s), QString());
    EXPECT_EQ(shown(u"discipline-editor-info"_s),
              u"Mude o total para dividir igualmente entre as sessões, ou mude cada sessão."_s);

    struct Case {
        const char *name;
        std::function<void()> act;
        const char *first, *second, *total;
    };
    // The cases run in order in one open dialog, each from the values the one before left, so
    // moving or dropping one changes what the later ones must expect. When a total does not divide
    // evenly the first row takes the odd minute: 101 gives 51 and 50, 75 gives 38 and 37. A step
    // on the total moves it by five per row, so with two rows 75 becomes 85, split as 43 and 42.
    const Case cases[] = {
        {"typed 100", [&] { type(u"discipline-minutes-total"_s, u"100"_s); }, "50", "50", "100"},
        {"typed 101", [&] { type(u"discipline-minutes-total"_s, u"101"_s); }, "51", "50", "101"},
        {"back to 75", [&] { type(u"discipline-minutes-total"_s, u"75"_s); }, "38", "37", "75"},
        {"plus on 75", [&] { click(u"discipline-minutes-total-plus"_s); }, "43", "42", "85"},
        {"minus", [&] { click(u"discipline-minutes-total-minus"_s); }, "38", "37", "75"},
        {"rows typed",
         [&] {
             // Typing in a row leaves the other row alone and turns the total into their sum, 20 +
             // 1440 = 1460. The split becomes uneven, which the next case needs to show that a
             // step on the total evens it out.
             type(u"discipline-minutes-A"_s, u"20"_s);
             type(u"discipline-minutes-B"_s, u"1440"_s);
         },
         "20", "1440", "1460"},
        // 1470 lies within 2 to 2880: the rows become equal.
        {"plus on 1460", [&] { click(u"discipline-minutes-total-plus"_s); }, "735", "735", "1470"},
        // 2880 + 10 is past two full days: nothing moves.
        {"total at the top", [&] { type(u"discipline-minutes-total"_s, u"2880"_s); }, "1440", "1440", "2880"},
        {"plus past the top", [&] { click(u"discipline-minutes-total-plus"_s); }, "1440", "1440", "2880"},
        // A row's own step: the plus on 1440 and the minus on 5 change nothing, an empty row steps to 5.
        {"row plus on 1440", [&] { click(u"discipline-minutes-A-plus"_s); }, "1440", "1440", "2880"},
        {"row typed 5", [&] { type(u"discipline-minutes-A"_s, u"5"_s); }, "5", "1440", "1445"},
        {"row minus on 5", [&] { click(u"discipline-minutes-A-minus"_s); }, "5", "1440", "1445"},
        {"row emptied", [&] { type(u"discipline-minutes-A"_s, QString()); }, "", "1440", "1445"},
        {"row plus on empty", [&] { click(u"discipline-minutes-A-plus"_s); }, "5", "1440", "1445"},
    };
    // The total is compared as text as well, which matters for the emptied row: the total keeps
    // its 1445 and does not fall to 1440. Stepping the empty row to 5 then agrees with it again,
    // as 5 + 1440 = 1445.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(text(u"discipline-minutes-A"_s), QString::fromUtf8(c.first));
        EXPECT_EQ(text(u"discipline-minutes-B"_s), QString::fromUtf8(c.second));
        EXPECT_EQ(text(u"discipline-minutes-total"_s), QString::fromUtf8(c.total));
    }
    // The arrow keys step a row like its buttons; the live study time follows the field.
    QTest::keyClick(find<QLineEdit>(u"discipline-minutes-B"_s), Qt::Key_Down);
    // One step down from the 1440 the cases left in B. 1435 minutes are 23 hours and 55 minutes.
    EXPECT_EQ(text(u"discipline-minutes-B"_s), u"1435"_s);
    EXPECT_EQ(shown(u"discipline-minutes-B-study"_s), u"23h 55min"_s);
    EXPECT_EQ(shown(u"discipline-minutes-A-study"_s), QString());

    click(u"discipline-editor-cancel"_s);
    test::syncWait(std::move(task));
    // Cancelling drops what was typed and stepped: A keeps the 30 minutes it had at the start.
    EXPECT_EQ(test::blockOf(*controller.state(), u"A"_s)->plannedMs, 30 * 60'000);
}

// Starts from a discipline with no rows, adds one and follows it into the queue. It also covers
// the texts that depend on the number of rows: none, then one.
TEST_F(DisciplineEditorTest, aDisciplineWithoutSessionsGetsItsFirstOneOnSave)
{
    auto task = open(u"u"_s);
    EXPECT_EQ(shown(u"discipline-editor-info"_s),
              u"Esta disciplina não tem sessões. Adicione uma para ela entrar no planejamento."_s);
    // The total row is hidden with no rows and, further down, with one, since a total says nothing
    // more than a single row does. It is hidden and not missing, or find() would give null here.
    EXPECT_FALSE(find(u"discipline-row-total"_s)->isVisibleTo(&window));
    click(u"discipline-editor-add-session"_s);
    EXPECT_EQ(editor()->rows(), QStringList{u"new-1"_s});
    // With no earlier row to copy, a new session starts at 60 minutes.
    EXPECT_EQ(text(u"discipline-minutes-new-1"_s), u"60"_s);
    const QList<QLabel *> labels = find(u"discipline-row-new-1"_s)->findChildren<QLabel *>();
    QStringList texts;
    // Hidden and empty labels are left out, so the checks below see just what can be read in the
    // row. The joined texts are printed if a check fails.
    for (const QLabel *label : labels) {
        if (label->isVisibleTo(&window) && !label->text().isEmpty())
            texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(u"Sessão 1"_s)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(u"nova"_s)) << texts.join(u'|').toStdString();
    EXPECT_EQ(shown(u"discipline-editor-info"_s), u"O planejamento é o tempo desta sessão."_s);
    EXPECT_FALSE(find(u"discipline-row-total"_s)->isVisibleTo(&window));
    // The new field takes the focus after the frame.
    settle();
    EXPECT_TRUE(find<QLineEdit>(u"discipline-minutes-new-1"_s)->hasFocus());

    click(u"discipline-editor-save"_s);
    test::syncWait(std::move(task));
    const QList<StudyBlockRef> &blocks = controller.state()->blocks();
    // Three sessions from the fixture and the new one. The size is asserted first because the
    // lines below index into the list.
    ASSERT_EQ(blocks.size(), 4);
    // Appended, then placed before the finished session that stood last.
    EXPECT_EQ(blocks.at(2)->disciplineId, u"u"_s);
    EXPECT_EQ(blocks.at(2)->plannedMs, 60 * 60'000);
    EXPECT_EQ(blocks.last()->id, u"B"_s);
}

// Follows added rows through their default minutes, the limit on their number, their removal and
// their ids. B stays at 0 throughout, so that the save at the end has something to refuse.
TEST_F(DisciplineEditorTest, addedRowsCopyTheLastRowStopAtTwentyAndCanBeTakenOut)
{
    auto task = open(u"a"_s);
    type(u"discipline-minutes-B"_s, u"0"_s);
    click(u"discipline-editor-add-session"_s);
    // The last row reads 0, outside 1..1440: the new one starts at 60.
    EXPECT_EQ(text(u"discipline-minutes-new-1"_s), u"60"_s);
    type(u"discipline-minutes-new-1"_s, u"25"_s);
    // Starts at 2 because new-1 is already there. Each new row copies the one above it, so the 25
    // typed into new-1 is carried down to new-20.
    for (int i = 2; i <= DisciplineEditor::kMaxAdded; ++i)
        click(u"discipline-editor-add-session"_s);
    EXPECT_EQ(text(u"discipline-minutes-new-20"_s), u"25"_s);
    EXPECT_FALSE(find<QAbstractButton>(u"discipline-editor-add-session"_s)->isEnabled());
    // 30 from A, 0 from B and 20 times 25 make 530. A row of 0 still counts in the sum, though it
    // could not be saved.
    EXPECT_EQ(text(u"discipline-minutes-total"_s), QString::number(30 + 0 + 20 * 25));

    click(u"discipline-minutes-new-3-remove"_s);
    // The limit is on the added rows present, so taking one out makes room for another.
    EXPECT_TRUE(find<QAbstractButton>(u"discipline-editor-add-session"_s)->isEnabled());
    EXPECT_EQ(find(u"discipline-row-new-3"_s), nullptr);
    EXPECT_EQ(editor()->rows().size(), 2 + 19);
    EXPECT_EQ(text(u"discipline-minutes-total"_s), QString::number(30 + 0 + 19 * 25));
    // Ids of taken-out rows are not given again.
    click(u"discipline-editor-add-session"_s);
    // Twenty added rows are present again, but the last is new-21: the number in the id counts on
    // and is not the position. Reusing new-3 would give a later row the name of one already taken
    // out.
    EXPECT_EQ(editor()->rows().last(), u"new-21"_s);

    // The row of 0 minutes refuses the save.
    const StudyStateRef before = controller.state();
    click(u"discipline-editor-save"_s);
    EXPECT_EQ(shown(u"discipline-editor-error"_s), u"Cada sessão precisa ter de 1 a 1440 minutos."_s);
    EXPECT_TRUE(same(controller.state(), before));
    click(u"discipline-editor-cancel"_s);
    test::syncWait(std::move(task));
}

TEST_F(DisciplineEditorTest, refusalsStayInTheDialogWithTheInputIntact)
{
    // The typed texts serve twice: they go into the fields, and after the refusal they must still
    // be there unchanged, spaces included.
    struct Case {
        const char *name;
        QString discipline;
        QString nameText;
        QString minutesA;
        QString message;
    };
    // Shared by the first three cases: 0 lies just below the range, 1441 just above it, and an
    // empty field is no number at all.
    const QString rows = u"Cada sessão precisa ter de 1 a 1440 minutos."_s;
    // "  CALCULO   avançado" clashes with "Cálculo Avançado" because names are compared without
    // regard to case, accents or extra spaces. The name made of spaces counts as blank.
    const Case cases[] = {
        {"zero minutes", u"a"_s, u"Bioquímica"_s, u"0"_s, rows},
        {"a day and a minute", u"a"_s, u"Bioquímica"_s, u"1441"_s, rows},
        {"empty row", u"a"_s, u"Bioquímica"_s, QString(), rows},
        {"blank name", u"a"_s, u"   "_s, u"30"_s, u"Digite um nome."_s},
        {"the key of another name", u"a"_s, u"  CALCULO   avançado"_s, u"30"_s,
         u"Já existe uma disciplina com esse nome."_s},
        // 41 characters fit the field, but they take 82 UTF-16 units.
        {"long name", u"a"_s, u"\U0001F4DA"_s.repeated(41), u"30"_s, u"Use um nome de até 80 caracteres."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto task = open(c.discipline);
        type(u"discipline-editor-name"_s, c.nameText);
        type(u"discipline-minutes-A"_s, c.minutesA);
        // Taken after the typing and just before the save, so the comparison shows that the
        // refused save itself changed nothing.
        const StudyStateRef before = controller.state();
        click(u"discipline-editor-save"_s);
        EXPECT_EQ(shown(u"discipline-editor-error"_s), c.message);
        EXPECT_TRUE(same(controller.state(), before));
        EXPECT_TRUE(isOpen());
        EXPECT_EQ(text(u"discipline-editor-name"_s), c.nameText);
        EXPECT_EQ(text(u"discipline-minutes-A"_s), c.minutesA);
        // Typing clears the message.
        QTest::keyClicks(find<QLineEdit>(u"discipline-editor-name"_s), u"x"_s);
        EXPECT_EQ(shown(u"discipline-editor-error"_s), QString());
        // The dialog is closed within the round because the next one opens another in the same
        // window, and a lookup by name could otherwise find the old fields.
        click(u"discipline-editor-cancel"_s);
        test::syncWait(std::move(task));
    }
    // The field stops at 80 characters.
    auto task = open(u"u"_s);
    // The field cuts the text at 80, so plain letters cannot reach the message about long names.
    // That is why the case above uses characters that take two units each.
    type(u"discipline-editor-name"_s, QString(90, u'x'));
    EXPECT_EQ(text(u"discipline-editor-name"_s), QString(80, u'x'));
    click(u"discipline-editor-cancel"_s);
    test::syncWait(std::move(task));
}

// Changes the name, the colour, the minutes of two sessions and the number of sessions in one
// dialog, then checks that a single save carries them over together.
TEST_F(DisciplineEditorTest, aSaveWritesNameColourAndMinutesInOneGo)
{
    auto task = open(u"a"_s);
    // The spaces around the name are dropped on saving, as the check of the stored name shows.
    type(u"discipline-editor-name"_s, u"  Bioquímica Celular "_s);
    // "Lilás" is Física's: it cannot be chosen.
    EXPECT_FALSE(find<QAbstractButton>(u"edit-subject-color-1"_s)->isEnabled());
    click(u"edit-subject-color-4"_s);
    // Splits into 45 and 45. The row added next copies the last one and so also starts at 45.
    type(u"discipline-minutes-total"_s, u"90"_s);
    click(u"discipline-editor-add-session"_s);
    // Return in a minutes field saves the dialog just as the save button does; nothing else closes
    // it in this test.
    QTest::keyClick(find<QLineEdit>(u"discipline-minutes-new-1"_s), Qt::Key_Return);
    test::syncWait(std::move(task));
    const DisciplineRef a = controller.state()->discipline(u"a"_s);
    EXPECT_EQ(a->name, u"Bioquímica Celular"_s);
    EXPECT_EQ(a->color, 0xFF7377E7u);
    const StudyState &state = *controller.state();
    EXPECT_EQ(test::blockOf(state, u"A"_s)->plannedMs, 45 * 60'000);
    EXPECT_EQ(test::blockOf(state, u"B"_s)->plannedMs, 45 * 60'000);
    // The new session of 45 minutes goes before the finished one.
    EXPECT_EQ(test::blockIds(state).size(), 4);
    // The queue is now A, C, the new session, B.
    EXPECT_EQ(state.blocks().at(2)->disciplineId, u"a"_s);
    EXPECT_EQ(state.blocks().at(2)->plannedMs, 45 * 60'000);
    EXPECT_EQ(state.blocks().last()->id, u"B"_s);
}

// The editor compares what it opened with against the controller when saving. Any of these changes
// made behind its back must refuse the whole save, while study time that merely runs on must not.
TEST_F(DisciplineEditorTest, sessionsChangedElsewhereMakeTheSaveStale)
{
    const QString message =
        u"As sessões mudaram enquanto esta janela estava aberta. Feche e abra novamente."_s;
    struct Case {
        const char *name;
        std::function<void(StudyController &)> change;
    };
    // The last case clears the history of another discipline, which has none. No session differs
    // afterwards, but the data revision has moved, and that alone makes the save stale.
    const Case cases[] = {
        {"replanned",
         [](StudyController &c) {
             c.setSessionMinutes(u"a"_s, {{u"A"_s, 31}}, {}, c.dataRevision());
         }},
        {"added", [](StudyController &c) { c.addStudyBlock(10, u"a"_s, c.dataRevision(), std::nullopt); }},
        {"removed", [](StudyController &c) { c.removeBlock(u"A"_s); }},
        {"data revision moved",
         [](StudyController &c) { c.clearDisciplineHistory(u"u"_s, c.dataRevision()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a controller of its own with a fresh state, so one case's change cannot
        // make the next one stale.
        StudyController local{{.repository = repository}, editorState(), clock};
        auto task = open(u"a"_s, local);
        type(u"discipline-editor-name"_s, u"Bioquímica Nova"_s);
        c.change(local);
        const StudyStateRef before = local.state();
        click(u"discipline-editor-save"_s);
        EXPECT_EQ(shown(u"discipline-editor-error"_s), message);
        EXPECT_TRUE(same(local.state(), before));
        // The new name is held back along with the minutes: a stale save does not go through in
        // part.
        EXPECT_EQ(local.state()->discipline(u"a"_s)->name, u"Bioquímica"_s);
        EXPECT_TRUE(isOpen());
        click(u"discipline-editor-cancel"_s);
        test::syncWait(std::move(task));
        // Lets the closed dialog's widgets be deleted before `local`, which they were given by
        // reference, goes out of scope at the end of the round.
        settle();
    }
    // Time spent meanwhile does not count as a change.
    auto task = open(u"a"_s);
    // Five seconds of running time are added to A while the editor is open. Its planned minutes
    // stay the same, so the save below is accepted.
    controller.start(u"A"_s);
    clock.advance(5'000);
    click(u"discipline-editor-save"_s);
    test::syncWait(std::move(task));
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(controller.state()->discipline(u"a"_s)->name, u"Bioquímica"_s);
}

TEST_F(DisciplineEditorTest, aBuiltInDisciplineKeepsItsNameAndCannotBeDeleted)
{
    auto task = open(u"b"_s);
    EXPECT_TRUE(find<QLineEdit>(u"discipline-editor-name"_s)->isReadOnly());
    EXPECT_EQ(shown(u"discipline-editor-master-note"_s),
              u"Disciplina do app: o nome não muda e ela não é excluída."_s);
    // The button is not made at all; find() would have returned a hidden one.
    EXPECT_EQ(find(u"discipline-editor-delete"_s), nullptr);
    // A session of an hour shows its study time from the start.
    EXPECT_EQ(shown(u"discipline-minutes-C-study"_s), u"1h 00min"_s);
    click(u"discipline-editor-cancel"_s);
    test::syncWait(std::move(task));

    // A finished session is marked, an open one is not.
    auto own = open(u"a"_s);
    // Collects the readable texts of one row. The row must exist, as the result of find() is used
    // unchecked.
    const auto statusOf = [&](const QString &row) {
        QStringList texts;
        for (const QLabel *label : find(u"discipline-row-"_s + row)->findChildren<QLabel *>()) {
            if (label->isVisibleTo(&window))
                texts.append(label->text());
        }
        return texts;
    };
    EXPECT_TRUE(statusOf(u"B"_s).contains(u"concluída"_s));
    EXPECT_FALSE(statusOf(u"A"_s).contains(u"concluída"_s));
    EXPECT_NE(find(u"discipline-editor-delete"_s), nullptr);
    click(u"discipline-editor-cancel"_s);
    test::syncWait(std::move(own));
}

// Needs no window or controller, since the lines are worked out from the counts alone.
TEST(DisciplineRemovalLines, sayWhatGoesWithTheDiscipline)
{
    struct Case {
        const char *name;
        DisciplineFootprint footprint;
        qint64 flashcards;
        QStringList lines;
    };
    const QString folder = u"•  a pasta da disciplina, com tudo o que estiver nela"_s;
    // The sessions line and the folder line stand even when nothing else does; the other kinds
    // drop out at zero. One takes the singular, and zero the plural. 3'900'000 ms are 65 minutes,
    // shown as 1h 05min, while a single millisecond reads "< 1min" and is not lost as zero.
    const Case cases[] = {
        {"one of each kind that shows",
         {.sessions = 1, .historyMs = 0, .notePages = 2, .materials = 0},
         1,
         {u"•  1 sessão da fila"_s, u"•  2 páginas de anotações"_s, u"•  1 flashcard"_s, folder}},
        {"nothing at all", {}, 0, {u"•  0 sessões da fila"_s, folder}},
        {"plurals and history",
         {.sessions = 3, .historyMs = 3'900'000, .notePages = 1, .materials = 9},
         12,
         {u"•  3 sessões da fila"_s, u"•  1h 05min de histórico de estudo"_s, u"•  1 página de anotações"_s,
          u"•  9 materiais"_s, u"•  12 flashcards"_s, folder}},
        {"one material",
         {.sessions = 0, .historyMs = 1, .notePages = 0, .materials = 1},
         0,
         {u"•  0 sessões da fila"_s, u"•  < 1min de histórico de estudo"_s, u"•  1 material"_s, folder}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(disciplineRemovalLines(c.footprint, c.flashcards), c.lines);
    }
}

// Goes through the removal question three times: cancelled, accepted after the data moved, and
// accepted from a fresh editor. Only the last one may remove anything.
TEST_F(DisciplineEditorTest, deletingAsksFirstAndAStaleRevisionKeepsTheDiscipline)
{
    auto task = open(u"a"_s);
    click(u"discipline-editor-delete"_s);
    ASSERT_NE(find(u"discipline-removal-confirm"_s), nullptr);
    EXPECT_EQ(find<QLabel>(u"discipline-removal-list"_s)->text(),
              u"•  2 sessões da fila\n•  a pasta da disciplina, com tudo o que estiver nela"_s);
    // Belongs to this first question; the later ones are new, and their buttons are looked up
    // again by click().
    auto *accept = find<QAbstractButton>(u"discipline-removal-accept"_s);
    EXPECT_FALSE(accept->isEnabled());
    click(u"discipline-removal-sure"_s);
    EXPECT_TRUE(accept->isEnabled());
    click(u"discipline-removal-sure"_s);
    EXPECT_FALSE(accept->isEnabled());
    click(u"discipline-removal-cancel"_s);
    EXPECT_NE(controller.state()->discipline(u"a"_s), nullptr);
    EXPECT_TRUE(isOpen());

    // The library moved while the question was open: nothing is removed.
    click(u"discipline-editor-delete"_s);
    // The new question starts unticked, so one click on the box is what enables accept.
    click(u"discipline-removal-sure"_s);
    // "u" has no history to lose; the call is there to move the data revision past the one the
    // editor knows.
    controller.clearDisciplineHistory(u"u"_s, controller.dataRevision());
    click(u"discipline-removal-accept"_s);
    settle();
    EXPECT_EQ(shown(u"discipline-editor-error"_s),
              u"As sessões mudaram enquanto esta janela estava aberta. Feche e abra novamente."_s);
    EXPECT_NE(controller.state()->discipline(u"a"_s), nullptr);
    // After the refusal the editor is usable again and not left locked as it would be during a
    // removal.
    EXPECT_TRUE(find<QAbstractButton>(u"discipline-editor-save"_s)->isEnabled());
    click(u"discipline-editor-cancel"_s);
    test::syncWait(std::move(task));

    // A fresh editor removes it.
    auto again = open(u"a"_s);
    click(u"discipline-editor-delete"_s);
    click(u"discipline-removal-sure"_s);
    click(u"discipline-removal-accept"_s);
    // This must come before syncWait(): the clock moves only by hand, so the task would otherwise
    // wait for a save that does not land.
    letSavesLand();
    test::syncWait(std::move(again));
    EXPECT_EQ(controller.state()->discipline(u"a"_s), nullptr);
    // A and B went with their discipline; C belongs to "b" and stays.
    EXPECT_EQ(test::blockIds(*controller.state()), QStringList{u"C"_s});
}

// Destroys the window while the question is still unanswered. The suspended dialog code must wake
// up, notice that its widgets are gone and end without removing.
TEST_F(DisciplineEditorTest, aWindowClosedUnderTheRemovalQuestionRemovesNothing)
{
    auto [other, task] = deleteInOwnWindow();
    ASSERT_NE(other->findChild<QWidget *>(u"discipline-removal-confirm"_s), nullptr);
    // The editor and its question go with the window; the waiting removal wakes to nothing.
    delete other;
    settle();
    // Also checks that the task ends at all: a removal still waiting for its answer would keep
    // this call from returning.
    test::syncWait(std::move(task));
    EXPECT_NE(controller.state()->discipline(u"a"_s), nullptr);
    EXPECT_EQ(test::blockIds(*controller.state()).size(), 3);
}

// Destroys the window one step later than the test above, after the removal was accepted and while
// its save is pending.
TEST_F(DisciplineEditorTest, aWindowClosedWhileTheRemovalSavesIsLeftAlone)
{
    auto [other, task] = deleteInOwnWindow();
    ASSERT_NE(other->findChild<QWidget *>(u"discipline-removal-confirm"_s), nullptr);
    QTest::mouseClick(other->findChild<QAbstractButton *>(u"discipline-removal-sure"_s), Qt::LeftButton);
    QTest::mouseClick(other->findChild<QAbstractButton *>(u"discipline-removal-accept"_s), Qt::LeftButton);
    // settle() does not move the clock here, so the save stays pending and the window can be
    // deleted in the middle of it.
    settle();
    // The discipline is dropped and the removal waits for its save; the editor goes meanwhile.
    ASSERT_EQ(controller.state()->discipline(u"a"_s), nullptr);
    // Makes sure the editor is still there during the save; if it had already closed, deleting the
    // window would test nothing.
    ASSERT_NE(other->findChild<QWidget *>(u"discipline-editor-save"_s), nullptr);
    delete other;
    letSavesLand();
    test::syncWait(std::move(task));
    // The removal still ends in the controller; nothing of the gone editor is touched (ASan).
    EXPECT_EQ(controller.state()->discipline(u"a"_s), nullptr);
    EXPECT_EQ(test::blockIds(*controller.state()), QStringList{u"C"_s});
}

// Saves pictures of the editor and the removal question in the themes of kAppThemes, then checks
// the narrow layout by position.
TEST_F(DisciplineEditorTest, picturesInEveryTheme)
{
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        auto task = open(u"a"_s);
        click(u"discipline-editor-add-session"_s);
        // An empty name makes the save fail on purpose, so that the picture includes the error
        // message and the dialog stays open.
        type(u"discipline-editor-name"_s, QString());
        click(u"discipline-editor-save"_s);
        // Checks only that saving the picture gave a result; its looks are not compared with
        // anything.
        EXPECT_FALSE(test::saveWidgetPng(window, u"discipline-editor-"_s + nameOf(theme)).isEmpty());
        click(u"discipline-editor-delete"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"discipline-removal-confirm-"_s + nameOf(theme)).isEmpty());
        click(u"discipline-removal-cancel"_s);
        click(u"discipline-editor-cancel"_s);
        test::syncWait(std::move(task));
    }
    // A narrow window puts each row's field under its label.
    window.resize(480, 900);
    settle();
    auto narrow = open(u"a"_s);
    const QWidget *row = find(u"discipline-row-A"_s);
    const QWidget *field = find(u"discipline-minutes-A"_s);
    // The offset is measured inside the row. Beside the label the field would start near the top;
    // more than 20 pixels down means that it stands below.
    EXPECT_GT(field->mapTo(row, QPoint(0, 0)).y(), 20);
    EXPECT_FALSE(test::saveWidgetPng(window, u"discipline-editor-narrow"_s).isEmpty());
    click(u"discipline-editor-cancel"_s);
    test::syncWait(std::move(narrow));
}

} // namespace

namespace {

TEST(DisciplineEditorRows, standUnderTheLabelInNarrowWindowsOrLargeText)
{
    EXPECT_TRUE(DisciplineEditor::stackedRows(519, 1));
    EXPECT_FALSE(DisciplineEditor::stackedRows(520, 1));
    EXPECT_FALSE(DisciplineEditor::stackedRows(900, 1.3));
    EXPECT_TRUE(DisciplineEditor::stackedRows(900, 1.31));
}

} // namespace
