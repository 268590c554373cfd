/*
 * Drives the dialogs for adding and editing a study block with simulated mouse and key input, then
 * compares the controller's state with what was entered. An opened dialog is a pending task: the
 * test works on its widgets, found by object name under one shared window, ends it by saving,
 * cancelling, closing or deleting, and only then waits for the task. A subject picker opens from
 * the editor and a discipline draft from the picker; a drafted discipline reaches the state only
 * when the block is saved. The last test saves pictures of all three in each theme.
 */
#include "application/study/study_controller.h"
#include "domain/disciplines/discipline_palette.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sessions/block_editor_dialog.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class BlockEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reduced motion is not tied to this window, so the earlier value is kept and put back in
        // TearDown.
        wasReduced = reducedMotion();
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 900);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        setReducedMotion(wasReduced);
        // Runs while the window and the controller still exist, so widgets waiting for deletion
        // are destroyed before the fixture's members.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Searches all descendants of the window and gives nullptr when neither name nor type fits. A
    // widget waiting for its deferred deletion is still found, so checks that a dialog is gone
    // need the events flushed first.
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    static void settle()
    {
        // One round is not enough when handling an event or a deletion posts further ones, as when
        // a nested dialog closes and hands control back. Three rounds let such chains run out.
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void type(const QString &key, const QString &text)
    {
        auto *field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setFocus();
        // Replaces the old text by real key presses. The Backspace is what empties the field when
        // the new text is empty, as in the case with no hours, because keyClicks() then sends
        // nothing.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QApplication::processEvents();
    }
    QString error() const
    {
        const auto *label = find<QLabel>(u"block-editor-error"_s);
        // A missing or hidden label counts as no error, even if the label still holds an old text.
        // isVisibleTo() asks about the label relative to the window.
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    }
    // The button must exist, since the result of find() is used directly.
    bool enabled(const QString &key) const { return find<QAbstractButton>(key)->isEnabled(); }

    bool wasReduced = false;
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    // The tests count from this sample: three blocks, A, B and C in that order, and three
    // disciplines.
    StudyController controller{{.repository = repository}, test::sampleState(), clock};
    // Declared last and so destroyed first, while the controller used by its dialogs is still
    // alive.
    QWidget window;
};

TEST_F(BlockEditorTest, aValidAddAppendsATwoHourBlockOfTheChosenDiscipline)
{
    auto task = addBlockDialog(&window, controller);
    EXPECT_EQ(find<QLineEdit>(u"block-hours"_s)->text(), u"2"_s);
    EXPECT_EQ(find<QLineEdit>(u"block-minutes"_s)->text(), u"00"_s);
    EXPECT_EQ(find<QLabel>(u"block-subject-name"_s)->text(), u"Escolher ou cadastrar disciplina"_s);

    // Saving without a discipline keeps the dialog open and writes nothing; the same task goes on
    // below. Choosing a discipline later clears the message.
    click(u"block-editor-save"_s);
    EXPECT_EQ(error(), u"Escolha ou cadastre uma disciplina."_s);
    EXPECT_EQ(controller.state()->blocks().size(), 3);

    click(u"block-subject"_s);
    ASSERT_NE(find(u"block-subject-picker"_s), nullptr);
    click(u"block-subject-option-b"_s);
    EXPECT_EQ(find<QLabel>(u"block-subject-name"_s)->text(), u"Física"_s);
    EXPECT_EQ(error(), QString());

    // Enter in a duration field saves.
    QTest::keyClick(find<QLineEdit>(u"block-minutes"_s), Qt::Key_Return);
    // The task is finished before the state is read, so the checks see the completed save.
    test::syncWait(std::move(task));
    ASSERT_EQ(controller.state()->blocks().size(), 4);
    const StudyBlockRef added = controller.state()->blocks().last();
    EXPECT_EQ(added->disciplineId, u"b"_s);
    // Two hours: 2 * 60 * 60 * 1,000 = 7,200,000 ms, the untouched default of the dialog.
    EXPECT_EQ(added->plannedMs, 7'200'000);
    // Choosing an existing discipline must not create another one.
    EXPECT_EQ(controller.state()->disciplines().size(), 3);
}

TEST_F(BlockEditorTest, theTotalAndTheStepButtonsFollowTheTwoTexts)
{
    // One pair of texts, the total in minutes they stand for (nullopt when they give none), and
    // which of the four step buttons must then be enabled.
    struct Case {
        const char *hours;
        const char *minutes;
        std::optional<int> total;
        bool hoursMinus, hoursPlus, minutesMinus, minutesPlus;
    };
    // The limit is 24 hours, or 1,440 minutes. At 24:00 both plus buttons are off. At 23:30 the
    // total is 23 * 60 + 30 = 1,410: an hour more would make 1,470, so only the minute plus stays
    // on. Texts without a total, such as 24:01 or 00:60, switch off all four. A single minute
    // digit is accepted: 1 and 5 give 65.
    const Case cases[] = {
        {"24", "00", 1'440, true, false, true, false},
        {"24", "01", std::nullopt, false, false, false, false},
        {"00", "60", std::nullopt, false, false, false, false},
        {"", "30", std::nullopt, false, false, false, false},
        {"23", "30", 1'410, true, false, true, true},
        {"0", "00", 0, false, true, false, true},
        {"1", "5", 65, true, true, true, true},
    };
    auto task = addBlockDialog(&window, controller);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.hours) + ":" + c.minutes);
        EXPECT_EQ(BlockEditor::totalOf(QString::fromLatin1(c.hours), QString::fromLatin1(c.minutes)),
                  c.total);
        // The two fields are filled one after the other, so the pair in between may be invalid;
        // the buttons are checked only once both are in place.
        type(u"block-hours"_s, QString::fromLatin1(c.hours));
        type(u"block-minutes"_s, QString::fromLatin1(c.minutes));
        EXPECT_EQ(enabled(u"block-hours-minus"_s), c.hoursMinus);
        EXPECT_EQ(enabled(u"block-hours-plus"_s), c.hoursPlus);
        EXPECT_EQ(enabled(u"block-minutes-minus"_s), c.minutesMinus);
        EXPECT_EQ(enabled(u"block-minutes-plus"_s), c.minutesPlus);
        // 0:00 does have a total, 0, but it is below the one-minute minimum and is refused on
        // saving just like a pair without a total.
        if (!c.total || *c.total < 1) {
            click(u"block-editor-save"_s);
            EXPECT_EQ(error(),
                      u"Use de 0 a 24 horas e de 0 a 59 minutos, com total entre 1 minuto e 24 horas."_s);
        }
    }
    // A minute step carries into the hours, and an arrow key steps like the button.
    type(u"block-hours"_s, u"1"_s);
    type(u"block-minutes"_s, u"59"_s);
    // 1:59 is 119 minutes and the result 120, shown as 2 and 00: the minutes are padded to two
    // digits, the hours are not. The error left by the refused cases must be gone as well.
    click(u"block-minutes-plus"_s);
    EXPECT_EQ(find<QLineEdit>(u"block-hours"_s)->text(), u"2"_s);
    EXPECT_EQ(find<QLineEdit>(u"block-minutes"_s)->text(), u"00"_s);
    EXPECT_EQ(error(), QString());
    QTest::keyClick(find<QLineEdit>(u"block-hours"_s), Qt::Key_Down);
    EXPECT_EQ(find<QLineEdit>(u"block-hours"_s)->text(), u"1"_s);
    click(u"block-editor-cancel"_s);
    test::syncWait(std::move(task));
    EXPECT_EQ(controller.state()->blocks().size(), 3);
}

TEST_F(BlockEditorTest, thePickerFiltersWithTheSharedFoldingAndHidesTakenBuiltInNames)
{
    auto task = addBlockDialog(&window, controller);
    click(u"block-subject"_s);
    // The count covers only the disciplines already in the state. Built-in names are offered as
    // well but not counted.
    EXPECT_EQ(find<QLabel>(u"block-subject-count"_s)->text(), u"3 de 3 disciplinas"_s);
    // "Física" is a discipline already: its built-in name is not offered again.
    EXPECT_EQ(find(u"block-subject-master-Física"_s), nullptr);
    EXPECT_NE(find(u"block-subject-master-Matemática"_s), nullptr);

    // The search ignores outer spaces, case and accents: "  FISICA " finds Física, which is option
    // b, and hides option a.
    type(u"block-subject-search"_s, u"  FISICA "_s);
    EXPECT_EQ(find<QLabel>(u"block-subject-count"_s)->text(), u"1 de 3 disciplinas"_s);
    EXPECT_NE(find(u"block-subject-option-b"_s), nullptr);
    EXPECT_EQ(find(u"block-subject-option-a"_s), nullptr);

    type(u"block-subject-search"_s, u"mate"_s);
    EXPECT_NE(find(u"block-subject-master-Matemática"_s), nullptr);
    EXPECT_NE(find(u"block-subject-master-Matemática Financeira"_s), nullptr);
    // Two built-in names match: Enter chooses nothing.
    QTest::keyClick(find<QLineEdit>(u"block-subject-search"_s), Qt::Key_Return);
    // The picker still being open shows that Enter made no choice.
    EXPECT_NE(find(u"block-subject-picker"_s), nullptr);

    type(u"block-subject-search"_s, u"xyz"_s);
    const auto *empty = find<QLabel>(u"block-subject-empty"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(&window));
    EXPECT_EQ(empty->text(), u"Nenhuma disciplina encontrada."_s);
    EXPECT_EQ(empty->height(), 100);
    EXPECT_EQ(find<QLabel>(u"block-subject-count"_s)->text(), u"0 de 3 disciplinas"_s);

    // One built-in name alone: Enter chooses it as a draft with the next free colour.
    type(u"block-subject-search"_s, u"historia"_s);
    QTest::keyClick(find<QLineEdit>(u"block-subject-search"_s), Qt::Key_Return);
    // keyClick() does not flush events as click() does, so the picker's closing has to be worked
    // off before the labels are read.
    settle();
    EXPECT_EQ(find<QLabel>(u"block-subject-name"_s)->text(), u"História"_s);
    // The hint marks the discipline as a draft: nothing is stored until the block is saved.
    EXPECT_EQ(find<QLabel>(u"block-subject-hint"_s)->text(),
              u"Nova disciplina · será cadastrada ao confirmar o bloco."_s);
    click(u"block-editor-save"_s);
    test::syncWait(std::move(task));
    // New disciplines are appended, so the created one is the last.
    const DisciplineRef history = controller.state()->disciplines().last();
    EXPECT_EQ(history->name, u"História"_s);
    EXPECT_EQ(history->color, 0xFF96BC44u);
}

TEST_F(BlockEditorTest, aDisciplineDraftedFromThePickerIsCreatedOnceWithTheNextFreeColour)
{
    auto task = addBlockDialog(&window, controller);
    click(u"block-subject"_s);
    type(u"block-subject-search"_s, u"  Calculo I "_s);
    click(u"block-subject-new"_s);
    auto *name = find<QLineEdit>(u"block-new-subject-name"_s);
    ASSERT_NE(name, nullptr);
    // The draft dialog takes over the search text without its outer spaces but leaves case and
    // accents as typed. The New button is disabled while that dialog is open.
    EXPECT_EQ(name->text(), u"Calculo I"_s);
    EXPECT_FALSE(enabled(u"block-subject-new"_s));
    // With these three colours taken, the next free one is 0xFF96BC44, and the colour button
    // numbered 3 is preselected. The same value is expected in the stored discipline below.
    const quint32 free = nextDisciplineColor(QSet<quint32>{0xFF73D2EA, 0xFFB597EE, 0xFFE77F4D});
    EXPECT_TRUE(find<QAbstractButton>(u"block-new-subject-color-3"_s)->isChecked());
    EXPECT_EQ(free, 0xFF96BC44);
    // Enter in the name field accepts the draft and closes the picker along with the draft dialog,
    // going straight back to the editor.
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_EQ(find<QLabel>(u"block-subject-name"_s)->text(), u"Calculo I"_s);
    EXPECT_EQ(find(u"block-subject-picker"_s), nullptr);

    click(u"block-editor-save"_s);
    test::syncWait(std::move(task));
    const QList<DisciplineRef> &disciplines = controller.state()->disciplines();
    // Four, not five: the draft is created once, by the save. The new block must carry the id
    // given to it, which the test can only read back from the state.
    ASSERT_EQ(disciplines.size(), 4);
    EXPECT_EQ(disciplines.last()->name, u"Calculo I"_s);
    EXPECT_EQ(disciplines.last()->color, free);
    EXPECT_EQ(controller.state()->blocks().size(), 4);
    EXPECT_EQ(controller.state()->blocks().last()->disciplineId, disciplines.last()->id);
}

TEST_F(BlockEditorTest, cancellingTheDraftDialogLeavesThePickerOpenWithNewEnabledAgain)
{
    auto task = addBlockDialog(&window, controller);
    click(u"block-subject"_s);
    // Nothing was typed into the search, so the draft dialog starts without a name.
    click(u"block-subject-new"_s);
    ASSERT_NE(find(u"block-new-subject-name"_s), nullptr);
    // A blank name is refused in the draft dialog itself.
    click(u"block-new-subject-use"_s);
    EXPECT_EQ(find<QLabel>(u"block-new-subject-error"_s)->text(), u"Digite o nome."_s);
    click(u"block-new-subject-cancel"_s);
    // Makes sure the cancelled draft dialog is really destroyed, or find() below could still
    // return it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find(u"block-new-subject-name"_s), nullptr);
    ASSERT_NE(find(u"block-subject-picker"_s), nullptr);
    EXPECT_TRUE(enabled(u"block-subject-new"_s));
    click(u"block-subject-close"_s);
    EXPECT_TRUE(enabled(u"block-subject"_s));
    // Closing works like cancelling here: the task ends and no discipline is added.
    click(u"block-editor-close"_s);
    test::syncWait(std::move(task));
    EXPECT_EQ(controller.state()->disciplines().size(), 3);
}

// By keyboard alone (keys go where a real key goes, to the focused control): Tab walks the
// controls in the order they stand, and the subject button, pressed with Space, has the focus
// again once the picker closes, whether Esc closed it or a discipline was chosen.
TEST_F(BlockEditorTest, theKeyboardWalksTheControlsAsTheyStandAndComesBackFromThePicker)
{
    const auto focusedKey = [] {
        const QWidget *w = QApplication::focusWidget();
        // The placeholder keeps a lost focus from dereferencing null and makes it readable in the
        // failed comparison.
        return w ? w->objectName() : u"<none>"_s;
    };
    const auto press = [](Qt::Key key) {
        // Asks for the focused widget on every press, so each key follows the focus moved by the
        // one before. Some widget must have the focus.
        QTest::keyClick(QApplication::focusWidget(), key);
        settle();
    };
    auto task = addBlockDialog(&window, controller);
    settle();
    find(u"block-subject"_s)->setFocus(Qt::TabFocusReason);
    // The starting control is recorded first, so six Tab presses give the seven names compared
    // below.
    QStringList walked{focusedKey()};
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        walked.append(focusedKey());
    }
    EXPECT_EQ(
        walked,
        (QStringList{u"block-subject"_s, u"block-hours-minus"_s, u"block-hours"_s, u"block-hours-plus"_s,
                     u"block-minutes-minus"_s, u"block-minutes"_s, u"block-minutes-plus"_s}));

    find(u"block-subject"_s)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_NE(find(u"block-subject-picker"_s), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(focusedKey(), u"block-subject"_s);
    // Sent to whatever has the focus, so this reopens the picker only because Esc gave the focus
    // back to the subject button.
    press(Qt::Key_Space);
    type(u"block-subject-search"_s, u"fisica"_s);
    // type() left the focus in the search field, and "fisica" leaves one match, so Enter chooses
    // it.
    press(Qt::Key_Return);
    EXPECT_EQ(find<QLabel>(u"block-subject-name"_s)->text(), u"Física"_s);
    EXPECT_EQ(focusedKey(), u"block-subject"_s);
    click(u"block-editor-cancel"_s);
    test::syncWait(std::move(task));
}

TEST_F(BlockEditorTest, editingKeepsWholeMinutesAndStaleDataIsRefusedWithoutWriting)
{
    // A second controller whose only block lasts 5,430,000 ms, which is 1 hour, 30 minutes and 30
    // seconds. The editor shows 1 and 30, and saving without a change writes 90 * 60,000 =
    // 5,400,000 ms, dropping the 30 seconds.
    StudyController odd{
        {.repository = repository},
        makeRef<StudyState>(StudyState::Fields{.disciplines = {test::discipline(u"a"_s, u"Química"_s)},
                                               .blocks = {test::block(u"A"_s, u"a"_s, 5'430'000)}}),
        clock};
    auto task = editBlockDialog(&window, odd, *odd.state()->blocks().first());
    EXPECT_EQ(find<QLineEdit>(u"block-hours"_s)->text(), u"1"_s);
    EXPECT_EQ(find<QLineEdit>(u"block-minutes"_s)->text(), u"30"_s);
    EXPECT_EQ(find<QLabel>(u"block-subject-name"_s)->text(), u"Química"_s);
    click(u"block-editor-save"_s);
    test::syncWait(std::move(task));
    EXPECT_EQ(odd.state()->blocks().first()->plannedMs, 5'400'000);

    // A copy, so the block handed to the dialog stays as it was while the controller's data
    // changes underneath.
    const StudyBlock block = *controller.state()->blocks().first();
    auto second = editBlockDialog(&window, controller, block);
    // Enters 1:30 without saving, so there is a real change that the refused save must not write.
    type(u"block-minutes"_s, u"30"_s);
    type(u"block-hours"_s, u"1"_s);
    // Changes the data while the editor is open, which makes its block stale. From here both
    // opening the picker and saving must be refused.
    ASSERT_TRUE(controller.clearDisciplineHistory(u"b"_s, controller.dataRevision()));
    const StudyStateRef before = controller.state();
    click(u"block-subject"_s);
    EXPECT_EQ(error(), u"Este bloco mudou. Feche e abra a edição novamente."_s);
    EXPECT_EQ(find(u"block-subject-picker"_s), nullptr);
    click(u"block-editor-save"_s);
    EXPECT_EQ(error(), u"Este bloco mudou. Feche e abra a edição novamente."_s);
    // The state was kept after the clearing, so this shows that neither refused action wrote
    // anything.
    EXPECT_TRUE(same(controller.state(), before));
    click(u"block-editor-cancel"_s);
    test::syncWait(std::move(second));
    // Still the original one minute, not the 5,400,000 ms typed into the dialog.
    EXPECT_EQ(controller.state()->blocks().first()->plannedMs, 60'000);
}

TEST_F(BlockEditorTest, editOpensNothingForAGoneBlockOrUnderAnotherDialog)
{
    StudyBlock gone = *controller.state()->blocks().first();
    gone.id = u"gone"_s;
    // No button is clicked: for an id the controller does not hold, the task must end by itself,
    // or this wait would not return.
    test::syncWait(editBlockDialog(&window, controller, gone));
    EXPECT_EQ(find(u"block-editor"_s), nullptr);

    auto first = addBlockDialog(&window, controller);
    ASSERT_NE(find(u"block-editor"_s), nullptr);
    // The page is a child of the window, so the search below would also find an editor opened from
    // it. The unique_ptr deletes the page before the fixture's window goes.
    auto page = std::make_unique<QWidget>(&window);
    // With an editor already open, the second call also ends by itself, leaving just the first
    // one.
    test::syncWait(editBlockDialog(page.get(), controller, *controller.state()->blocks().first()));
    EXPECT_EQ(window.findChildren<QWidget *>(u"block-editor"_s).size(), 1);
    click(u"block-editor-cancel"_s);
    test::syncWait(std::move(first));
}

TEST_F(BlockEditorTest, deletingAsksFirstAndRemovesOnlyThatBlock)
{
    auto task = editBlockDialog(&window, controller, *controller.state()->blocks().first());
    click(u"block-editor-delete"_s);
    click(u"confirm-cancel"_s);
    EXPECT_EQ(controller.state()->blocks().size(), 3);
    // Declining the question returns to the open editor, from which the deletion can be asked for
    // again.
    ASSERT_NE(find(u"block-editor"_s), nullptr);
    click(u"block-editor-delete"_s);
    click(u"confirm-ok"_s);
    // Confirming also ends the editor, so no further click is needed before the wait.
    test::syncWait(std::move(task));
    // The remaining blocks keep their order, and the deleted block's discipline stays in the
    // state.
    EXPECT_EQ(test::blockIds(*controller.state()), (QStringList{u"B"_s, u"C"_s}));
    EXPECT_EQ(controller.state()->disciplines().size(), 3);
}

TEST_F(BlockEditorTest, picturesOfTheEditorPickerAndDraftDialogInEveryTheme)
{
    // A dialog takes the theme of the page that opens it: each theme opens its own.
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        auto task = editBlockDialog(&window, controller, *controller.state()->blocks().first());
        // 61 minutes is out of range, so the save is refused and the editor stays open with its
        // error message for the picture.
        type(u"block-minutes"_s, u"61"_s);
        click(u"block-editor-save"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"block-editor-"_s + nameOf(theme)).isEmpty());
        click(u"block-subject"_s);
        // Filters the list for the picker's picture; the draft dialog opened next starts from this
        // text.
        type(u"block-subject-search"_s, u"ci"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"block-subject-picker-"_s + nameOf(theme)).isEmpty());
        click(u"block-subject-new"_s);
        EXPECT_FALSE(test::saveWidgetPng(window, u"discipline-draft-"_s + nameOf(theme)).isEmpty());
        // The dialogs are cancelled from the innermost outwards, so each theme starts with none
        // open and the block unchanged.
        click(u"block-new-subject-cancel"_s);
        click(u"block-subject-cancel"_s);
        click(u"block-editor-cancel"_s);
        test::syncWait(std::move(task));
    }
}

} // namespace
