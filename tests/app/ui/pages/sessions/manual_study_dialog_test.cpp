/*
 * Drives the manual study dialog and the record removal dialog through real widgets, from mouse
 * clicks and typed keys to the entries the controller ends up holding. The dialog functions return
 * a task whose widgets already exist when the call returns, so a test opens one, acts on it, and
 * then waits for the result: true after a save or removal, false after a cancel. A shared fixture
 * supplies a settable clock, an in-memory repository, a controller with sample data and a themed
 * window. Widgets are looked up by object name, so those names are part of what is tested.
 */
#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sessions/manual_study_dialog.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/style_sheets.h"
#include "support/system_zone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Member order matters. The zone is built first and outlives the rest, the repository and
// controller are built from members above them, and the window is destroyed first, taking
// remaining child widgets with it while the controller still exists.
class ManualStudyDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasReduced = reducedMotion();
        setReducedMotion(true);
        // The 50 seconds are deliberate input: the expected start of 13:37:00 only comes out if
        // the dialog drops the seconds of the opening time.
        clock.setNow(DateTime::local(2026, 5, 4, 14, 37, 50));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 1000);
        window.show();
        QApplication::processEvents();
    }
    // Runs before the members are destroyed, so widgets waiting for deletion go while the
    // controller and clock are still alive. The motion setting lives outside the fixture and must
    // be put back for later tests.
    void TearDown() override
    {
        setReducedMotion(wasReduced);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Searches all descendants of the window by object name and returns null when the name is
    // absent or the widget is not a T.
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    // Clicks, then lets the consequences settle. Deferred deletions are sent explicitly because
    // processEvents outside a running event loop does not deliver them, and three rounds let one
    // round's work post more for the next. A failed ASSERT leaves only this helper; the calling
    // test carries on.
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Replaces the field's text with key events instead of setText, so the field reports an edit
    // by the user, which setText does not do through textEdited.
    void type(const QString &key, const QString &text)
    {
        auto *field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Yields an empty string for a missing, hidden or blank label alike, so comparing with
    // QString() means that no message can be seen.
    QString shown(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    }
    // Has no null check: the key must name an existing button.
    bool selected(const QString &key) const { return find<TirButtonBase>(key)->isSelected(); }

    test::SystemZone zone{"America/Sao_Paulo"};
    bool wasReduced = false;
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    StudyController controller{{.repository = repository}, test::sampleState(), clock};
    QWidget window;
};

// The default hour is counted back from 14:37, not from the moment of saving. After the clock
// moves on two minutes, a start taken at save time would be 13:39 instead of 13:37.
TEST_F(ManualStudyDialogTest, theDefaultsRecordTheHourThatEndedAtTheOpeningMinute)
{
    auto task = manualStudyDialog(&window, controller);
    EXPECT_EQ(find<QLineEdit>(u"manual-study-minutes"_s)->text(), u"60"_s);
    EXPECT_TRUE(selected(u"manual-study-preset-60"_s));
    EXPECT_TRUE(selected(u"manual-study-when-now"_s));
    EXPECT_EQ(shown(u"manual-study-summary"_s), u"1h 00min de Química · hoje, 13:37 → 14:37"_s);
    // Time passing while the dialog is open changes nothing: the opening moment counts.
    clock.advance(120'000);
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(task)));
    ASSERT_EQ(controller.state()->entries().size(), 1);
    const StudyEntryRef entry = controller.state()->entries().first();
    EXPECT_EQ(entry->disciplineId, u"a"_s);
    EXPECT_EQ(entry->startedAt, DateTime::local(2026, 5, 4, 13, 37));
    EXPECT_EQ(entry->durationMs, 3'600'000);
}

// 02:30 UTC is 23:30 at UTC-3, and one real hour earlier is 01:30 UTC, which was also 23:30 but at
// UTC-2. Subtracting the hour from the wall clock would give 22:30 and a record that starts an
// hour too early.
TEST_F(ManualStudyDialogTest, finishedNowCountsBackFromTheOpeningInstantWhenTheHourRepeats)
{
    // 23:30:10 of the second 23:00 hour, after the clocks went back at midnight of 17/02/2019.
    clock.setNow(DateTime::utc(2019, 2, 17, 2, 30, 10));
    auto task = manualStudyDialog(&window, controller);
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(task)));
    ASSERT_EQ(controller.state()->entries().size(), 1);
    EXPECT_EQ(controller.state()->entries().first()->startedAt, DateTime::utc(2019, 2, 17, 1, 30));
}

// The first save covers 13:07 to 14:37. The second dialog proposes 13:37 to 14:37 on the same
// unmoved clock, which lies wholly inside it.
TEST_F(ManualStudyDialogTest, anOverlapShowsTheControllersMessageAndRecordsNothing)
{
    auto task = manualStudyDialog(&window, controller);
    click(u"manual-study-preset-90"_s);
    EXPECT_EQ(find<QLineEdit>(u"manual-study-minutes"_s)->text(), u"90"_s);
    EXPECT_TRUE(selected(u"manual-study-preset-90"_s));
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(task)));
    ASSERT_EQ(controller.state()->entries().size(), 1);
    const StudyStateRef before = controller.state();

    auto second = manualStudyDialog(&window, controller);
    click(u"manual-study-save"_s);
    EXPECT_EQ(
        shown(u"manual-study-error"_s),
        u"Já existe estudo nesse horário. Escolha um intervalo sem sobreposição para não contar tempo duas "
        "vezes."_s);
    EXPECT_TRUE(same(controller.state(), before));
    // Any change clears the refusal; a field check stops before the controller.
    type(u"manual-study-minutes"_s, u"0"_s);
    EXPECT_EQ(shown(u"manual-study-error"_s), QString());
    EXPECT_EQ(shown(u"manual-study-summary"_s), u"Informe de 1 a 1440 minutos."_s);
    click(u"manual-study-save"_s);
    EXPECT_EQ(shown(u"manual-study-minutes-error"_s), u"Use de 1 a 1440 minutos."_s);
    click(u"manual-study-cancel"_s);
    EXPECT_FALSE(test::syncWait(std::move(second)));
    EXPECT_TRUE(same(controller.state(), before));
}

TEST_F(ManualStudyDialogTest, dataThatMovedWhileOpenIsRefusedWithoutWriting)
{
    auto task = manualStudyDialog(&window, controller);
    ASSERT_TRUE(controller.clearDisciplineHistory(u"b"_s, controller.dataRevision()));
    // Taken after the history was cleared, so the later comparison covers only what the refused
    // save did.
    const StudyStateRef before = controller.state();
    click(u"manual-study-save"_s);
    EXPECT_EQ(shown(u"manual-study-error"_s), u"Os dados mudaram. Feche e abra o formulário novamente."_s);
    EXPECT_TRUE(same(controller.state(), before));
    click(u"manual-study-cancel"_s);
    EXPECT_FALSE(test::syncWait(std::move(task)));
}

// At 00:30 on 1 January, 60 minutes back is 23:30 on 31 December, so the day choice, month and
// year must all roll back together.
TEST_F(ManualStudyDialogTest, choosingDayAndHourAfterMidnightStartsYesterday)
{
    clock.setNow(DateTime::local(2026, 1, 1, 0, 30, 10));
    auto task = manualStudyDialog(&window, controller);
    click(u"manual-study-when-custom"_s);
    EXPECT_TRUE(selected(u"manual-study-yesterday"_s));
    EXPECT_FALSE(selected(u"manual-study-today"_s));
    EXPECT_EQ(find<QAbstractButton>(u"manual-study-date"_s)->text(), u"31/12/2025"_s);
    EXPECT_EQ(find<QAbstractButton>(u"manual-study-time"_s)->text(), u"Início: 23:30"_s);
    EXPECT_EQ(shown(u"manual-study-summary"_s), u"1h 00min de Química · ontem, 23:30 → 00:30"_s);
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(task)));
    EXPECT_EQ(controller.state()->entries().first()->startedAt, DateTime::local(2025, 12, 31, 23, 30));
}

TEST_F(ManualStudyDialogTest, editingKeepsSecondsAndFractionsUnlessTheTimeIsPicked)
{
    // A record of 2 h 30 min 20.5 s that started at 08:00:07.250.
    StudyState::Fields fields{
        .disciplines = controller.state()->disciplines(),
        .entries = {test::entry(u"b"_s, DateTime::local(2026, 5, 3, 8, 0, 7, 250), 9'020'500)}};
    // A separate controller holds the prepared record; the fixture's own controller keeps its
    // state.
    StudyController edited{{.repository = repository}, makeRef<StudyState>(fields), clock};
    const StudyEntryRef entry = edited.state()->entries().first();

    auto task = manualStudyDialog(&window, edited, entry);
    // 9,020,500 ms splits into 150 minutes (9,000,000), 20 seconds (20,000) and 500 ms. The two
    // fields show the first two parts; the fraction has no field here and must survive the save by
    // itself.
    EXPECT_EQ(find<QLineEdit>(u"manual-study-minutes"_s)->text(), u"150"_s);
    EXPECT_EQ(find<QLineEdit>(u"study-record-seconds"_s)->text(), u"20"_s);
    EXPECT_EQ(find<QAbstractButton>(u"manual-study-time"_s)->text(), u"Início: 08:00:07"_s);
    // An edited record already has its own start, so the "now" choice is not offered.
    EXPECT_EQ(find(u"manual-study-when-now"_s), nullptr);
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(task)));
    EXPECT_TRUE(same(edited.state()->entries().first(), entry));

    auto dayOnly = manualStudyDialog(&window, edited, entry);
    click(u"manual-study-today"_s);
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(dayOnly)));
    // Read again from the state, since the next dialog must be opened on the record as it now
    // stands.
    const StudyEntryRef moved = edited.state()->entries().first();
    EXPECT_EQ(moved->startedAt, DateTime::local(2026, 5, 4, 8, 0, 7, 250));
    EXPECT_EQ(moved->durationMs, 9'020'500);

    auto timePicked = manualStudyDialog(&window, edited, moved);
    auto *form = dynamic_cast<ManualStudyDialog *>(find(u"manual-study-dialog"_s));
    ASSERT_NE(form, nullptr);
    // Sets the time directly on the form, without going through the picker. A picked time replaces
    // the whole start, so the 7.250 seconds disappear, while the duration keeps its 500 ms: 45
    // minutes and 0 seconds give 2,700,500 ms.
    form->setTime(QTime(9, 15));
    type(u"study-record-seconds"_s, u"0"_s);
    type(u"manual-study-minutes"_s, u"45"_s);
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(timePicked)));
    EXPECT_EQ(edited.state()->entries().first()->startedAt, DateTime::local(2026, 5, 4, 9, 15));
    EXPECT_EQ(edited.state()->entries().first()->durationMs, 45 * 60'000 + 500);
}

TEST_F(ManualStudyDialogTest, aRecordOfARemovedDisciplineShowsNoDisciplineUntilOneIsChosen)
{
    StudyState::Fields fields{
        .disciplines = controller.state()->disciplines(),
        .entries = {test::entry(u"gone"_s, DateTime::local(2026, 5, 3, 8, 0), 1'800'000)}};
    StudyController edited{{.repository = repository}, makeRef<StudyState>(fields), clock};
    const StudyEntryRef entry = edited.state()->entries().first();

    auto task = manualStudyDialog(&window, edited, entry);
    auto *discipline = find<QComboBox>(u"manual-study-discipline"_s);
    ASSERT_NE(discipline, nullptr);
    // What the drop-down shows is what a save sends: no discipline of the list.
    EXPECT_EQ(discipline->currentIndex(), -1);
    type(u"manual-study-minutes"_s, u"20"_s);
    click(u"manual-study-save"_s);
    EXPECT_EQ(shown(u"manual-study-error"_s), u"Escolha uma disciplina que ainda exista."_s);
    EXPECT_TRUE(same(edited.state()->entries().first(), entry));
    discipline->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
    // the test emits it to stand for that choice.
    Q_EMIT discipline->activated(1);
    click(u"manual-study-save"_s);
    EXPECT_TRUE(test::syncWait(std::move(task)));
    EXPECT_EQ(edited.state()->entries().first()->disciplineId, edited.state()->disciplines()[1]->id);
    EXPECT_EQ(edited.state()->entries().first()->durationMs, 20 * 60'000);
}

// The task finishes with false without any click, and no form is left in the window.
TEST_F(ManualStudyDialogTest, withoutDisciplinesNothingOpens)
{
    StudyController empty{{.repository = repository}, makeRef<StudyState>(), clock};
    EXPECT_FALSE(test::syncWait(manualStudyDialog(&window, empty)));
    EXPECT_EQ(find(u"manual-study-minutes"_s), nullptr);
}

TEST_F(ManualStudyDialogTest, removalWhileTheTimerRunsStaysOpenWithTheControllersMessage)
{
    const StudyEntryRef entry =
        controller.addManualStudy(u"a"_s, controller.dataRevision(), 30, DateTime::local(2026, 5, 4, 8, 0));
    controller.start(u"C"_s);
    // The start time is written in the user's locale.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto task = removeStudyRecordDialog(&window, controller, entry);
    // The default locale is process-wide, so it is restored at once. The summary text is already
    // composed when the dialog call returns, and the check below still sees the Brazilian date.
    QLocale::setDefault(previous);
    EXPECT_EQ(shown(u"study-record-delete-summary"_s),
              u"Química · 04/05/2026 · 08:00\n30min no registro completo."_s);
    click(u"study-record-delete-confirm"_s);
    EXPECT_EQ(shown(u"study-record-delete-error"_s), u"Pause o cronômetro antes de excluir um registro."_s);
    EXPECT_EQ(controller.state()->entries().size(), 1);
    // The same open dialog succeeds on a second confirm once the timer is paused. The clock has
    // not moved since the start, and the list ends empty: the pause adds no record of its own.
    controller.pause();
    click(u"study-record-delete-confirm"_s);
    EXPECT_TRUE(test::syncWait(std::move(task)));
    EXPECT_TRUE(controller.state()->entries().isEmpty());
}

// Every dialog in the loop is cancelled, so the entry stays unchanged and can be reused for the
// next theme. The theme name in each picture's name keeps the themes apart.
TEST_F(ManualStudyDialogTest, picturesOfBothDialogsInEveryTheme)
{
    const StudyEntryRef entry =
        controller.addManualStudy(u"u"_s, controller.dataRevision(), 45, DateTime::local(2026, 5, 4, 8, 0));
    // A dialog takes the theme of the page that opens it: each theme opens its own.
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        auto task = manualStudyDialog(&window, controller);
        click(u"manual-study-when-custom"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"manual-study-"_s + nameOf(theme)).isEmpty());
        EXPECT_EQ(test::widgetsWithStyleSheets(window), QStringList{});
        click(u"manual-study-time"_s);
        ASSERT_NE(find(u"time-picker-field"_s), nullptr);
        EXPECT_FALSE(test::saveWidgetPng(window, u"time-picker-"_s + nameOf(theme)).isEmpty());
        EXPECT_EQ(test::widgetsWithStyleSheets(window), QStringList{});
        // The picker lies over the form and is closed first; the form's own cancel then ends the
        // task.
        click(u"time-picker-cancel"_s);
        click(u"manual-study-cancel"_s);
        EXPECT_FALSE(test::syncWait(std::move(task)));
        auto editing = manualStudyDialog(&window, controller, entry);
        EXPECT_FALSE(test::saveWidgetPng(window, u"manual-study-edit-"_s + nameOf(theme)).isEmpty());
        click(u"manual-study-cancel"_s);
        EXPECT_FALSE(test::syncWait(std::move(editing)));
        auto removing = removeStudyRecordDialog(&window, controller, entry);
        EXPECT_FALSE(test::saveWidgetPng(window, u"study-record-delete-"_s + nameOf(theme)).isEmpty());
        click(u"study-record-delete-cancel"_s);
        EXPECT_FALSE(test::syncWait(std::move(removing)));
    }
}

} // namespace
