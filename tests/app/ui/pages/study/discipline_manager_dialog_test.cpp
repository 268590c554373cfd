/*
 * Drives the discipline manager dialog, with its list, its detail view and the questions it asks,
 * in a real Qt window over a StudyController with an in-memory repository. The fixture starts the
 * dialog as a coroutine; tests act on widgets found by object name, compare the texts shown with
 * the controller's state, close the dialog and wait on its task. List and detail live in the
 * window together with one of them hidden, so lookups prefer the visible widget. Several tests
 * change the controller behind an open question to see that a stale answer is refused. Two groups
 * of rules, for search, heights and day labels, are checked without a window.
 */
#include "application/study/study_controller.h"
#include "domain/disciplines/discipline_palette.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/study/discipline_manager_dialog.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

StudyMaterialRef managerMaterial(int n, const QString &disciplineId)
{
    // The id is 31 letters and one digit, 32 characters long. It stays unique for the 1 to 9 used
    // here; 11 would repeat the id of 1. The mock category is what the detail view lists as
    // "Simulados".
    return makeRef<StudyMaterial>(StudyMaterial{.id = QString(31, u'a') + QString::number(n % 10),
                                                .name = u"Lista %1.pdf"_s.arg(n),
                                                .extension = u"pdf"_s,
                                                .disciplineId = disciplineId,
                                                .scope = MaterialScope::discipline,
                                                .size = 10,
                                                .category = MaterialCategory::mock,
                                                .addedAt = DateTime::utc(2026, 5, 1)});
}

// Química ("a", which fills the built-in row of its name, holding nothing) and Cálculo Avançado
// ("u", the student's own) with nine materials, three entries on two days and one session.
StudyStateRef managerState()
{
    // Nine materials are one more than the detail view lists by name, so its "e mais 1" line comes
    // into play.
    QList<StudyMaterialRef> materials;
    for (int i = 1; i <= 9; ++i)
        materials.append(managerMaterial(i, u"u"_s));
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA),
                                           test::discipline(u"u"_s, u"Cálculo Avançado"_s, 0xFFE77F4D)},
                           .blocks = {test::block(u"U"_s, u"u"_s, 30 * 60'000)},
                           .entries = {test::entry(u"u"_s, DateTime::local(2026, 5, 7, 8, 5), 65 * 60'000),
                                       test::entry(u"u"_s, DateTime::local(2026, 5, 8, 7, 0), 30 * 60'000),
                                       test::entry(u"u"_s, DateTime::local(2026, 5, 8, 9, 0), 20 * 60'000)},
                           .materials = materials});
}

// GoogleTest builds the fixture anew for each test. settle() moves the clock by zero as well as
// running events, so work that waits on the clock can finish within a click, with no separate step
// for saves.
class DisciplineManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The motion setting outlives the fixture: it is kept here and restored in TearDown, so
        // that other tests in the process are not affected.
        wasReduced = reducedMotion();
        setReducedMotion(true);
        // Puts "now" in the evening of 8 May, so the entries of that day read as today and the one
        // of the 7th as yesterday. The controller was built before this, together with the other
        // members.
        clock.setNow(DateTime::local(2026, 5, 8, 18, 0));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 900);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        setReducedMotion(wasReduced);
        // Deletes what still waits on deleteLater() while the window and the controller are alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QCoro::Task<> open(StudyController &c)
    {
        // The coroutine runs at once up to its first wait, and settle() lets the dialog appear.
        // The caller keeps the task and waits on it after closing the dialog.
        QCoro::Task<> task = disciplineManagerDialog(&window, c);
        settle();
        return task;
    }
    // The shown control of that key when there is one (the list and the detail both have a close
    // button), else any.
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        const QList<T *> all = window.findChildren<T *>(key);
        for (T *widget : all) {
            if (widget->isVisibleTo(&window))
                return widget;
        }
        // Falls back to a hidden widget, so a non-null result shows that the widget exists, not
        // that it can be seen; visible() answers that.
        return all.isEmpty() ? nullptr : all.first();
    }
    bool visible(const QString &key) const
    {
        const QWidget *w = find(key);
        // False for a missing widget as well as for a hidden one. Where a test needs to know that
        // something was not made at all, it compares find() with null.
        return w && w->isVisibleTo(&window);
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // find() may have returned a hidden button. Pressing one the user could not reach would
        // hide a mistake in the test, so it fails here instead.
        ASSERT_TRUE(button->isVisibleTo(&window)) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void settle()
    {
        // The clock is advanced before the events, so what wakes up can still be handled in the
        // same round. Deletions are sent by hand because processEvents() leaves deleteLater()
        // undone.
        for (int round = 0; round < 3; ++round) {
            clock.advance(0);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void type(const QString &key, const QString &text)
    {
        // Selecting and erasing the old text first means that the field ends with just the new
        // one, whatever an earlier search left there.
        auto *field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Typed as one edit: the test key table knows no letters beyond ASCII.
        field->insert(text);
        QApplication::processEvents();
    }
    QString shown(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        // Missing, hidden and empty labels all give an empty string, so comparing with QString()
        // means that no text is shown.
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    }
    bool enabled(const QString &key) const
    {
        const auto *button = find<QAbstractButton>(key);
        // Also false when the button does not exist, so a false result alone does not prove that a
        // disabled button is there.
        return button && button->isEnabled();
    }
    // Tells whether the manager is still up; the overload with a controller is the one that opens
    // it. A dialog on its way out may still have its widgets, so a closing route counts as closed.
    bool open() const
    {
        const QWidget *list = find(u"discipline-manager-content"_s);
        return list && !TirDialogRoute::of(list)->isClosing();
    }

    bool wasReduced = false;
    // Construction runs downwards: the repository needs the clock, and the controller needs both.
    // Destruction runs upwards, so the window and its dialogs go before the controller they work
    // on.
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    StudyController controller{{.repository = repository}, managerState(), clock};
    QWidget window;
};

TEST(DisciplineManagerRules, searchAndHeights)
{
    // With nothing in the state the catalogue holds just the built-in names, 52 of them. The
    // lambda answers 0 whatever id it is asked about.
    const StudyState empty;
    const QList<CatalogDiscipline> catalog = disciplineCatalog(empty, [](const QString &) { return 0; });
    ASSERT_EQ(catalog.size(), 52);
    // Keeps only the names, in the order visibleRows() gives them, so the comparisons check the
    // order as well as the matches.
    const auto names = [&](const QString &query) {
        QStringList found;
        for (const CatalogDiscipline &row : DisciplineManager::visibleRows(catalog, query))
            found.append(row.name);
        return found;
    };
    EXPECT_EQ(names(u"matemát"_s), (QStringList{u"Matemática"_s, u"Matemática Financeira"_s}));
    // Spaces around the query, case and accents make no difference. An empty query keeps the whole
    // catalogue, and one that matches nothing gives an empty list.
    EXPECT_EQ(names(u"  MATEMAT "_s), names(u"matemát"_s));
    EXPECT_EQ(names(QString()).size(), 52);
    EXPECT_TRUE(names(u"xyz"_s).isEmpty());

    // The height follows the space given, 360 for 800, but does not go below 160 in a small window
    // or above 420 in a tall one.
    EXPECT_EQ(DisciplineManager::listHeight(200), 160);
    EXPECT_EQ(DisciplineManager::listHeight(800), 360);
    EXPECT_EQ(DisciplineManager::listHeight(2000), 420);
    // Two days and three entries: 144 + 66, below 0.7 of a 420 list.
    EXPECT_EQ(DisciplineManager::historyHeight(420, 2, 3), 210);
    // 0.7 of a list of 160 is 112, less than the 210 the same rows would take, so the history
    // stays at 112 and its contents have to scroll.
    EXPECT_EQ(DisciplineManager::historyHeight(160, 2, 3), 112);
}

TEST(DisciplineManagerRules, historyDayLabels)
{
    // Half past midnight is chosen on purpose: the 7th ended just thirty minutes ago and must
    // still be yesterday. The labels go by calendar days, not by hours passed.
    const DateTime now = DateTime::local(2026, 5, 8, 0, 30); // a Friday
    struct Case {
        DateTime day;
        const char *label;
    };
    // Days other than today and yesterday carry the weekday and the full date. That holds for the
    // 9th too, which lies in the future, and for a day of the year before.
    const Case cases[] = {
        {DateTime::local(2026, 5, 8), "Hoje"},
        {DateTime::local(2026, 5, 7), "Ontem"},
        {DateTime::local(2026, 5, 6), "quarta, 06/05/2026"},
        {DateTime::local(2026, 5, 4), "segunda, 04/05/2026"},
        {DateTime::local(2026, 5, 3), "domingo, 03/05/2026"},
        {DateTime::local(2026, 5, 9), "sábado, 09/05/2026"},
        {DateTime::local(2025, 12, 30), "terça, 30/12/2025"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(historyDayLabel(c.day, now), QString::fromUtf8(c.label)) << c.label;
}

// Checks the counts and subtitles of the full list, then Enter in the search with two matches,
// with none and with one. Enter opens a row only when there is no doubt which one is meant.
TEST_F(DisciplineManagerTest, theListFiltersAndEnterOpensTheOnlyRow)
{
    auto task = open(controller);
    EXPECT_TRUE(find<QLineEdit>(u"discipline-manager-search"_s)->hasFocus());
    // 52 built-in rows (Química among them) and one own row.
    EXPECT_EQ(shown(u"discipline-manager-count"_s), u"53 de 53 disciplinas"_s);
    // Química is in the state but holds nothing, so only Cálculo Avançado counts, and Química gets
    // no mark of use on the next lines.
    EXPECT_EQ(shown(u"discipline-manager-in-use"_s), u"1 com algo seu"_s);
    EXPECT_TRUE(visible(u"discipline-manager-used-Cálculo Avançado"_s));
    EXPECT_EQ(find(u"discipline-manager-used-Química"_s), nullptr);
    // 65 + 30 + 20 minutes make 115, shown as 1h 55min.
    EXPECT_EQ(shown(u"discipline-manager-subtitle-Cálculo Avançado"_s),
              u"Sua · 1h 55min · 9 materiais · 1 sessão"_s);
    EXPECT_EQ(shown(u"discipline-manager-subtitle-Química"_s), u"Do app · sem nada seu ainda"_s);

    type(u"discipline-manager-search"_s, u"MATEMÁT"_s);
    EXPECT_EQ(shown(u"discipline-manager-count"_s), u"2 de 53 disciplinas"_s);
    EXPECT_TRUE(visible(u"discipline-manager-clear"_s));
    QTest::keyClick(find<QLineEdit>(u"discipline-manager-search"_s), Qt::Key_Return);
    settle();
    // Two rows match, so Enter chose neither and the list is still there.
    EXPECT_TRUE(visible(u"discipline-manager"_s));

    type(u"discipline-manager-search"_s, u"zzz"_s);
    EXPECT_EQ(shown(u"discipline-manager-empty"_s), u"Nenhuma disciplina encontrada."_s);
    QTest::keyClick(find<QLineEdit>(u"discipline-manager-search"_s), Qt::Key_Return);
    settle();
    EXPECT_TRUE(visible(u"discipline-manager"_s));

    // Typed without its accent, this leaves a single match, and Enter opens it.
    type(u"discipline-manager-search"_s, u"calculo"_s);
    QTest::keyClick(find<QLineEdit>(u"discipline-manager-search"_s), Qt::Key_Return);
    settle();
    EXPECT_FALSE(visible(u"discipline-manager"_s));
    EXPECT_TRUE(visible(u"discipline-manager-detail"_s));
    EXPECT_EQ(shown(u"discipline-manager-title"_s), u"Cálculo Avançado"_s);

    click(u"discipline-manager-back"_s);
    EXPECT_TRUE(visible(u"discipline-manager"_s));
    // The search text survived the visit to the detail view: the clear button is still visible, or
    // click() would fail here.
    click(u"discipline-manager-clear"_s);
    EXPECT_EQ(shown(u"discipline-manager-count"_s), u"53 de 53 disciplinas"_s);
    click(u"discipline-manager-done"_s);
    test::syncWait(std::move(task));
}

// Tab walks the list view as it stands, top to bottom: from the search (and its clear button) into
// the rows, then the buttons under the list, then the close button of the title row and back to the
// search; Shift+Tab the other way. Also once a search has made the rows anew.
TEST_F(DisciplineManagerTest, tabWalksTheListInTheOrderItStands)
{
    // Qt gives the keyboard focus only to widgets of the active window, so the walk means nothing
    // before this window is active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto task = open(controller);
    auto *search = find<QLineEdit>(u"discipline-manager-search"_s);
    ASSERT_EQ(QApplication::focusWidget(), search);
    // Presses the key until the focus is back at the search and returns the names passed on the
    // way. Ten presses are the limit, so a broken cycle or the long full list cannot keep it
    // running.
    const auto walk = [&](Qt::Key key) {
        QStringList walked;
        for (int i = 0; i < 10; ++i) {
            // The key goes to the window and not to a widget, so Qt hands it to whatever has the
            // focus, as with a real keyboard.
            QTest::keyClick(window.windowHandle(), key);
            const QWidget *stop = QApplication::focusWidget();
            if (!stop || stop == search)
                break;
            walked.append(stop->objectName());
        }
        return walked;
    };
    const QStringList afterTheRows{u"discipline-manager-new"_s, u"discipline-manager-done"_s,
                                   u"discipline-manager-close"_s};

    // The whole catalogue: the first row comes right after the search, the title's close button last.
    const QWidget *rows = find<QScrollArea>(u"discipline-manager-list"_s)->widget();
    ASSERT_NE(rows, nullptr);
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The first row is taken from the layout, since the order on screen is what counts and not the
    // order in which the rows were made.
    EXPECT_EQ(QApplication::focusWidget(), rows->layout()->itemAt(0)->widget());
    search->setFocus(Qt::TabFocusReason);
    // Only the first three stops are compared. After them come the 53 rows, where the walk stops
    // at its limit; type() below brings the focus back to the search.
    EXPECT_EQ(walk(Qt::Key_Backtab).mid(0, 3),
              (QStringList{u"discipline-manager-close"_s, u"discipline-manager-done"_s,
                           u"discipline-manager-new"_s}));

    type(u"discipline-manager-search"_s, u"matemát"_s);
    ASSERT_EQ(shown(u"discipline-manager-count"_s), u"2 de 53 disciplinas"_s);
    // Six stops in all, below the limit of ten, so this walk can come full circle. The clear
    // button appears because the search now holds text.
    const QStringList down =
        QStringList{u"discipline-manager-clear"_s, u"discipline-manager-row-Matemática"_s,
                    u"discipline-manager-row-Matemática Financeira"_s}
        + afterTheRows;
    // Ends with the focus at the search again, which is where the walk the other way has to start.
    EXPECT_EQ(walk(Qt::Key_Tab), down);
    QStringList up = down;
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(walk(Qt::Key_Backtab), up);

    click(u"discipline-manager-done"_s);
    test::syncWait(std::move(task));
}

// Opens a built-in name the student has not used: there is no discipline behind it in the state,
// so nothing can be edited, cleared or deleted.
TEST_F(DisciplineManagerTest, theDetailOfAnUnchosenBuiltInNameOffersNothingToDo)
{
    auto task = open(controller);
    type(u"discipline-manager-search"_s, u"Matemática Financeira"_s);
    click(u"discipline-manager-row-Matemática Financeira"_s);
    EXPECT_EQ(shown(u"discipline-manager-kind"_s), u"Disciplina do app: não pode ser excluída."_s);
    EXPECT_EQ(
        shown(u"discipline-manager-history-empty"_s),
        u"Você ainda não usou esta disciplina. Ela entra no seu estudo quando você a escolhe numa sessão."_s);
    EXPECT_FALSE(visible(u"discipline-manager-materials"_s));
    // The two clearing buttons stand there disabled, while delete and edit below are not made at
    // all.
    EXPECT_FALSE(enabled(u"discipline-manager-clear-history"_s));
    EXPECT_FALSE(enabled(u"discipline-manager-clear-materials"_s));
    EXPECT_EQ(find(u"discipline-manager-delete"_s), nullptr);
    EXPECT_EQ(find(u"discipline-manager-edit"_s), nullptr);
    EXPECT_EQ(shown(u"discipline-manager-stat-value-0"_s), u"0min"_s);
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

// Reads the whole detail view of the discipline that has entries, materials and a session, with
// numbers that can be traced back to managerState().
TEST_F(DisciplineManagerTest, theDetailShowsStatisticsHistoryAndTheFirstEightMaterials)
{
    auto task = open(controller);
    click(u"discipline-manager-row-Cálculo Avançado"_s);
    EXPECT_EQ(shown(u"discipline-manager-kind"_s), u"Disciplina sua."_s);
    EXPECT_EQ(shown(u"discipline-manager-used"_s), u"Em uso"_s);
    // The first value is the sum of the three entries, 115 minutes, and the fourth is the nine
    // materials.
    const QStringList stats{u"1h 55min"_s, u"2"_s, u"1"_s, u"9"_s, u"0"_s, u"0"_s};
    for (int i = 0; i < stats.size(); ++i)
        EXPECT_EQ(shown(u"discipline-manager-stat-value-"_s + QString::number(i)), stats[i]) << i;

    auto *history = find<QScrollArea>(u"discipline-manager-history"_s);
    ASSERT_NE(history, nullptr);
    // The expected height comes from the same two rules, fed with the window's height of 900 and
    // the two days and three entries of the fixture.
    EXPECT_EQ(history->height(), DisciplineManager::historyHeight(DisciplineManager::listHeight(900), 2, 3));
    QStringList lines;
    for (const QLabel *label : history->widget()->findChildren<QLabel *>())
        lines.append(label->text());
    // Days run from the newest back, and so do the entries within a day, although the fixture
    // lists them oldest first. Each day is followed by its sum: 20 + 30 makes the 50 minutes of
    // today.
    EXPECT_EQ(lines,
              (QStringList{u"Hoje"_s, u"50min"_s, u"09:00–09:20 · 20min"_s, u"07:00–07:30 · 30min"_s,
                           u"Ontem"_s, u"1h 05min"_s, u"08:05–09:10 · 1h 05min"_s}));

    // The first eight of nine materials are named, and 9 - 8 = 1 gives the last line. They are
    // joined by line breaks because one label shows them together.
    QStringList materials;
    for (int i = 1; i <= 8; ++i)
        materials.append(u"•  Lista %1.pdf · Simulados"_s.arg(i));
    materials.append(u"e mais 1"_s);
    EXPECT_EQ(shown(u"discipline-manager-materials"_s), materials.join(u'\n'));
    EXPECT_TRUE(enabled(u"discipline-manager-clear-history"_s));
    EXPECT_TRUE(enabled(u"discipline-manager-clear-materials"_s));
    EXPECT_TRUE(enabled(u"discipline-manager-delete"_s));
    EXPECT_TRUE(enabled(u"discipline-manager-edit"_s));
    click(u"discipline-manager-list-back"_s);
    EXPECT_TRUE(visible(u"discipline-manager"_s));
    click(u"discipline-manager-done"_s);
    test::syncWait(std::move(task));
}

// Goes through both clearing questions: cancelled, accepted, refused because the data moved, and
// accepted on a second try.
TEST_F(DisciplineManagerTest, dangerConfirmsSayWhatIsLostAndNeedTheBoxTicked)
{
    auto task = open(controller);
    click(u"discipline-manager-row-Cálculo Avançado"_s);

    click(u"discipline-manager-clear-history"_s);
    ASSERT_TRUE(visible(u"discipline-manager-clear-history-confirm"_s));
    EXPECT_EQ(shown(u"dialog-title"_s), u"Apagar o histórico de estudo de \"Cálculo Avançado\"?"_s);
    EXPECT_EQ(
        shown(u"discipline-manager-confirm-message"_s),
        u"Sai 1h 55min de estudo, em 3 registros, dos gráficos e relatórios. A disciplina, as sessões da "
        "fila, as anotações, os materiais e os flashcards continuam. Não dá para desfazer."_s);
    EXPECT_FALSE(enabled(u"discipline-manager-accept"_s));
    click(u"discipline-manager-sure"_s);
    EXPECT_TRUE(enabled(u"discipline-manager-accept"_s));
    // Taking the tick out again disables accept; it follows the box and does not stay enabled once
    // it has been.
    click(u"discipline-manager-sure"_s);
    EXPECT_FALSE(enabled(u"discipline-manager-accept"_s));
    click(u"discipline-manager-cancel"_s);
    // Cancelling leaves the three entries as they were.
    EXPECT_EQ(controller.state()->entries().size(), 3);

    click(u"discipline-manager-clear-history"_s);
    click(u"discipline-manager-sure"_s);
    click(u"discipline-manager-accept"_s);
    EXPECT_TRUE(controller.state()->entries().isEmpty());
    EXPECT_EQ(shown(u"discipline-manager-history-empty"_s), u"Nenhum registro de estudo."_s);
    // With no entries left there is nothing to clear, so the button is disabled without the detail
    // view being opened again.
    EXPECT_FALSE(enabled(u"discipline-manager-clear-history"_s));
    EXPECT_EQ(shown(u"discipline-manager-error"_s), QString());

    click(u"discipline-manager-clear-materials"_s);
    EXPECT_EQ(shown(u"dialog-title"_s), u"Apagar os materiais de \"Cálculo Avançado\"?"_s);
    EXPECT_EQ(
        shown(u"discipline-manager-confirm-message"_s),
        u"Saem 9 materiais da disciplina. A disciplina, o histórico de estudo, as anotações e os flashcards "
        "continuam. Não dá para desfazer."_s);
    click(u"discipline-manager-sure"_s);
    // The library moves while the question is open: nothing is cleared.
    controller.clearDisciplineHistory(u"a"_s, controller.dataRevision());
    click(u"discipline-manager-accept"_s);
    EXPECT_EQ(shown(u"discipline-manager-error"_s),
              u"Algo mudou enquanto esta janela estava aberta. Tente de novo."_s);
    // The box was ticked and accept was pressed, yet the nine materials are still there: the
    // question holds for the data it was asked about.
    EXPECT_EQ(controller.state()->materials().size(), 9);

    // The manager stays usable after the refusal. Asking again goes by the current data, so the
    // same steps now succeed without reopening it.
    click(u"discipline-manager-clear-materials"_s);
    click(u"discipline-manager-sure"_s);
    click(u"discipline-manager-accept"_s);
    EXPECT_TRUE(controller.state()->materials().isEmpty());
    EXPECT_FALSE(visible(u"discipline-manager-materials"_s));
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

// Deletes from the detail view twice: first with the data moved under the question, then
// undisturbed.
TEST_F(DisciplineManagerTest, removalIsRefusedAfterARestoreLikeChangeAndDoneOtherwise)
{
    auto task = open(controller);
    click(u"discipline-manager-row-Cálculo Avançado"_s);
    click(u"discipline-manager-delete"_s);
    ASSERT_TRUE(visible(u"discipline-removal-confirm"_s));
    EXPECT_EQ(shown(u"dialog-title"_s), u"Excluir a disciplina \"Cálculo Avançado\"?"_s);
    // Kinds with nothing in them, here notes and flashcards, have no line of their own. The folder
    // line closes the list.
    EXPECT_EQ(shown(u"discipline-removal-list"_s),
              u"•  1 sessão da fila\n•  1h 55min de histórico de estudo\n•  9 materiais\n"
              "•  a pasta da disciplina, com tudo o que estiver nela"_s);
    click(u"discipline-removal-sure"_s);
    // "a" has no history; the call serves to move the data revision after the question was opened.
    controller.clearDisciplineHistory(u"a"_s, controller.dataRevision());
    click(u"discipline-removal-accept"_s);
    EXPECT_EQ(shown(u"discipline-manager-error"_s),
              u"Algo mudou enquanto esta janela estava aberta. Tente de novo."_s);
    EXPECT_NE(controller.state()->discipline(u"u"_s), nullptr);

    click(u"discipline-manager-delete"_s);
    click(u"discipline-removal-sure"_s);
    click(u"discipline-removal-accept"_s);
    settle();
    EXPECT_EQ(controller.state()->discipline(u"u"_s), nullptr);
    // The discipline on show no longer exists, so the manager falls back to its list.
    EXPECT_TRUE(visible(u"discipline-manager"_s));
    EXPECT_EQ(find(u"discipline-manager-row-Cálculo Avançado"_s), nullptr);
    // The student's own row is gone and the 52 built-in names remain. The error from the refused
    // first try is cleared as well.
    EXPECT_EQ(shown(u"discipline-manager-count"_s), u"52 de 52 disciplinas"_s);
    EXPECT_EQ(shown(u"discipline-manager-error"_s), QString());
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(DisciplineManagerTest, aDisciplineRemovedUnderADangerQuestionIsReportedNotCleared)
{
    auto task = open(controller);
    click(u"discipline-manager-row-Cálculo Avançado"_s);
    click(u"discipline-manager-clear-materials"_s);
    click(u"discipline-manager-sure"_s);
    // Removed elsewhere while the question is open: the manager redraws its list under it.
    auto gone = controller.removeDiscipline(u"u"_s, controller.dataRevision());
    // Lets the removal finish and the manager react to it. The question opened earlier stays on
    // top with its box ticked.
    settle();
    ASSERT_EQ(controller.state()->discipline(u"u"_s), nullptr);
    EXPECT_TRUE(visible(u"discipline-manager"_s));
    // Accept still works as a button, but the discipline it was asked about is gone: the answer
    // must end in a message, with the manager still open.
    click(u"discipline-manager-accept"_s);
    EXPECT_EQ(shown(u"discipline-manager-error"_s),
              u"Algo mudou enquanto esta janela estava aberta. Tente de novo."_s);
    EXPECT_TRUE(open());
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(DisciplineManagerTest, aNameThatLooksLikeMarkupIsShownAsTypedInTheQuestions)
{
    // Qt labels can take such a text for rich text and would then show a bold word without the
    // tags. The questions must show the name letter by letter.
    const QString name = u"<b>Direito</b>"_s;
    // A controller of its own with just this discipline. The one material is needed because the
    // button that clears materials is disabled without any.
    StudyController local{
        {.repository = repository},
        makeRef<StudyState>(StudyState::Fields{.disciplines = {test::discipline(u"m"_s, name, 0xFF73D2EA)},
                                               .materials = {managerMaterial(1, u"m"_s)}}),
        clock};
    auto task = open(local);
    click(u"discipline-manager-row-"_s + name);
    // What the title shows, as a screen reader gets it: markup would lose the tags.
    const auto title = [&] {
        // A label's accessible name is its text as read out, not its source. Comparing the label's
        // text() instead would pass even if the tags were swallowed on screen.
        QAccessibleInterface *shownTitle = QAccessible::queryAccessibleInterface(find(u"dialog-title"_s));
        return shownTitle ? shownTitle->text(QAccessible::Name) : QString();
    };
    // Both questions put the name in the title, but they are separate dialogs with cancel buttons
    // of different names.
    const struct {
        const char *button, *cancel;
        QString title;
    } questions[] = {
        {"discipline-manager-delete", "discipline-removal-cancel",
         u"Excluir a disciplina \""_s + name + u"\"?"_s},
        {"discipline-manager-clear-materials", "discipline-manager-cancel",
         u"Apagar os materiais de \""_s + name + u"\"?"_s},
    };
    for (const auto &q : questions) {
        SCOPED_TRACE(q.button);
        click(QString::fromUtf8(q.button));
        EXPECT_EQ(title(), q.title);
        click(QString::fromUtf8(q.cancel));
    }
    // Both questions were cancelled, so the material is still there.
    EXPECT_EQ(local.state()->materials().size(), 1);
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

// A running session saves checkpoints, and the manager redraws at each one. The keyboard focus
// must come back to the same place, in the list as in the detail view.
TEST_F(DisciplineManagerTest, aRunningSessionsRedrawsKeepTheKeyboardPlace)
{
    auto task = open(controller);
    controller.start(u"U"_s);
    const auto focusAfterACheckpoint = [&](const QString &key) {
        QWidget *widget = find(key);
        EXPECT_NE(widget, nullptr) << key.toStdString();
        // ASSERT cannot be used in a lambda that returns a value, so the missing widget is
        // reported by EXPECT and left here by hand.
        if (!widget)
            return QString();
        widget->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(widget->hasFocus()) << key.toStdString();
        // Moves the clock by one full checkpoint interval, which is what sets off the redraw.
        clock.advance(StudyController::kCheckpointMs);
        settle();
        const QWidget *focused = QApplication::focusWidget();
        // The names are compared and not the pointers: a redraw may replace the widget, and the
        // old pointer would then lead nowhere.
        return focused && focused->isVisibleTo(&window) ? focused->objectName() : QString();
    };
    // A row of the list, then a button of the detail.
    EXPECT_EQ(focusAfterACheckpoint(u"discipline-manager-row-Biologia"_s),
              u"discipline-manager-row-Biologia"_s);
    click(u"discipline-manager-row-Cálculo Avançado"_s);
    EXPECT_EQ(focusAfterACheckpoint(u"discipline-manager-edit"_s), u"discipline-manager-edit"_s);
    // Stops the session before the dialog is closed, so no further checkpoints come due.
    controller.pause();
    settle();
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

// Creates a discipline from the search text, once with a built-in name still free and once with a
// name already in the state.
TEST_F(DisciplineManagerTest, creatingOpensTheNewDisciplineAndShowsRefusals)
{
    auto task = open(controller);
    type(u"discipline-manager-search"_s, u"  matemática "_s);
    click(u"discipline-manager-new"_s);
    ASSERT_NE(find(u"block-new-subject-dialog"_s), nullptr);
    // The search text is handed on as the name, without the spaces around it.
    EXPECT_EQ(find<QLineEdit>(u"block-new-subject-name"_s)->text(), u"matemática"_s);
    click(u"block-new-subject-use"_s);
    // The new discipline is appended, so it is the last one.
    const DisciplineRef created = controller.state()->disciplines().last();
    // Typed in small letters, the name takes the spelling of the built-in one it matches.
    EXPECT_EQ(created->name, u"Matemática"_s);
    // The expected colour is worked out from the two the fixture already uses, so the new
    // discipline does not repeat either.
    EXPECT_EQ(created->color, nextDisciplineColor(QSet<quint32>{0xFF73D2EA, 0xFFE77F4D}));
    EXPECT_TRUE(visible(u"discipline-manager-detail"_s));
    EXPECT_EQ(shown(u"discipline-manager-title"_s), u"Matemática"_s);
    EXPECT_EQ(shown(u"discipline-manager-kind"_s), u"Disciplina do app: não pode ser excluída."_s);
    // Unlike an unchosen built-in name, this one now stands in the state and can be edited, though
    // still not deleted.
    EXPECT_TRUE(enabled(u"discipline-manager-edit"_s));
    EXPECT_EQ(find<QLineEdit>(u"discipline-manager-search"_s)->text(), QString());

    click(u"discipline-manager-back"_s);
    type(u"discipline-manager-search"_s, u"QUIMICA"_s);
    click(u"discipline-manager-new"_s);
    click(u"block-new-subject-use"_s);
    EXPECT_EQ(shown(u"discipline-manager-error"_s), u"Já existe uma disciplina com esse nome."_s);
    EXPECT_TRUE(visible(u"discipline-manager"_s));
    // Two from the fixture and the one created above; "QUIMICA" matches Química despite case and
    // accent and adds nothing.
    EXPECT_EQ(controller.state()->disciplines().size(), 3);
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

// Opens the editor from inside the manager, renames the discipline there and checks where the
// manager stands afterwards.
TEST_F(DisciplineManagerTest, theEditorOpensFromTheDetailAndTheDetailFollowsItsSave)
{
    auto task = open(controller);
    click(u"discipline-manager-row-Cálculo Avançado"_s);
    click(u"discipline-manager-edit"_s);
    ASSERT_TRUE(visible(u"discipline-editor"_s));
    type(u"discipline-editor-name"_s, u"Cálculo Avançado II"_s);
    click(u"discipline-editor-save"_s);
    // The key changed: the manager goes back to the list, which shows the new name.
    EXPECT_TRUE(visible(u"discipline-manager"_s));
    // The row's object name is built from the discipline's name, so finding it under the new one
    // shows that the list was redrawn after the save.
    EXPECT_TRUE(visible(u"discipline-manager-row-Cálculo Avançado II"_s));
    click(u"discipline-manager-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(DisciplineManagerTest, picturesInEveryTheme)
{
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        auto task = open(controller);
        // One letter narrows the list for the picture but keeps Cálculo Avançado in it, which is
        // clicked next.
        type(u"discipline-manager-search"_s, u"c"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"discipline-manager-"_s + nameOf(theme)).isEmpty());
        click(u"discipline-manager-row-Cálculo Avançado"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"discipline-manager-detail-"_s + nameOf(theme)).isEmpty());
        click(u"discipline-manager-clear-materials"_s);
        click(u"discipline-manager-sure"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"discipline-manager-confirm-"_s + nameOf(theme)).isEmpty());
        // The question is cancelled and not accepted because the rounds share one controller:
        // without its materials, the next theme would find the clearing button disabled.
        click(u"discipline-manager-cancel"_s);
        click(u"discipline-manager-close"_s);
        test::syncWait(std::move(task));
    }
}

} // namespace
