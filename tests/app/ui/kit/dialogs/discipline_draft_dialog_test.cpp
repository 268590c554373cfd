/*
 * Drives the new-subject dialog and its colour picker through real widgets, with simulated clicks
 * and keys. The dialog tests share a fixture that hosts a visible window and finds controls by
 * object name. Each opens a dialog as a task, acts on the widgets, then hands the task to syncWait
 * to read the outcome, so the closing action has to come before the wait. The picker test needs no
 * window and inspects the swatches directly.
 */
#include "ui/kit/dialogs/discipline_draft_dialog.h"
#include "ui/kit/discipline_color_picker.h"
#include "ui/kit/discipline_color_swatch.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"

#include "support/failures.h"
#include "support/style_sheets.h"
#include "support/sync_wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class DisciplineDraftDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reduced motion is global state, so the previous value is kept here and put back in
        // TearDown for tests that run later.
        wasReduced = reducedMotion();
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(800, 800);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        setReducedMotion(wasReduced);
        // Deferred deletions are delivered by hand, as no event loop runs between tests, and while
        // the window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        // A fatal assertion in a helper leaves only the helper, so the calling test carries on
        // after a missing button.
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Gives an empty string both when the label does not exist and when it is hidden.
    QString error() const
    {
        const auto *label = find<QLabel>(u"block-new-subject-error"_s);
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    }

    bool wasReduced = false;
    QWidget window;
};

TEST_F(DisciplineDraftDialogTest, theNameIsCheckedOnSubmitAndReturnedTrimmedWithTheChosenColour)
{
    auto task = disciplineDraftDialog(&window, 0xFF73D2EA, u"  "_s, {0xFFE77F4D});
    auto *field = find<QLineEdit>(u"block-new-subject-name"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(test::widgetsWithStyleSheets(window), QStringList{});
    click(u"block-new-subject-use"_s);
    EXPECT_EQ(error(), u"Digite o nome."_s);

    // Eighty characters that each take two code units fit the field but not the name.
    QString wide;
    // The character lies outside the basic plane, so the text is 80 × 2 = 160 UTF-16 units long.
    for (int i = 0; i < 80; ++i)
        wide += u"\U0001D4D0"_s;
    field->setText(wide);
    click(u"block-new-subject-use"_s);
    EXPECT_EQ(error(), u"Use até 80 caracteres."_s);
    // Typing stops at 80 characters.
    field->clear();
    // Of 85 typed letters the last five are dropped.
    QTest::keyClicks(field, QString(85, u'x'));
    EXPECT_EQ(field->text().size(), 80);

    field->setText(u"  Cálculo  "_s);
    click(u"block-new-subject-color-2"_s); // used elsewhere: nothing happens
    click(u"block-new-subject-color-4"_s);
    // Return in the field submits like the button, which completes the task awaited next.
    QTest::keyClick(field, Qt::Key_Return);
    const std::optional<DisciplineDraft> draft = test::syncWait(std::move(task));
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->name, u"Cálculo"_s);
    EXPECT_EQ(draft->color, 0xFF7377E7);
}

TEST_F(DisciplineDraftDialogTest, cancellingOrDismissingGivesNothing)
{
    auto cancelled = disciplineDraftDialog(&window, 0xFF73D2EA, u"Física"_s, {});
    click(u"block-new-subject-cancel"_s);
    EXPECT_FALSE(test::syncWait(std::move(cancelled)).has_value());
    // The next dialog reuses the same object names, so leftovers of the first must go before
    // find() could return one of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto dismissed = disciplineDraftDialog(&window, 0xFF73D2EA, u"Física"_s, {});
    QTest::keyClick(find<QLineEdit>(u"block-new-subject-name"_s), Qt::Key_Escape);
    EXPECT_FALSE(test::syncWait(std::move(dismissed)).has_value());
}

TEST_F(DisciplineDraftDialogTest, aDialogOpenedOverAnotherStaysOnTop)
{
    const TirDialogRoute::Builder below = [](TirDialogRoute &) -> QWidget * {
        auto *label = new QLabel(u"Embaixo"_s);
        label->setObjectName(u"below"_s);
        // At 600 of the window's 800 pixels, the label covers the window's centre wherever it sits
        // inside it.
        label->setFixedSize(600, 600);
        return label;
    };
    auto first = showTirDialog(below, &window);
    auto second = disciplineDraftDialog(&window, 0xFF73D2EA, u"Física"_s, {});
    // One pass can post events for the next, so several run before the stacking order is checked.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    auto *field = find<QLineEdit>(u"block-new-subject-name"_s);
    ASSERT_NE(field, nullptr);
    const QPoint centre = field->mapTo(&window, field->rect().center());
    // childAt returns the topmost widget at that point, so a covered field would yield something
    // else.
    EXPECT_EQ(window.childAt(centre), field);
    click(u"block-new-subject-cancel"_s);
    EXPECT_FALSE(test::syncWait(std::move(second)).has_value());
    // Popping without a value ends the first task with an invalid result.
    TirDialogRoute::of(find(u"below"_s))->pop();
    EXPECT_FALSE(test::syncWait(std::move(first)).isValid());
}

TEST(DisciplineColorPicker, marksTheSelectionFadesUsedColoursAndAddsACustomOne)
{
    quint32 picked = 0;
    DisciplineColorPicker presets(u"edit-subject-color"_s, 0xFFFFD8A8, {0xFFFFD8A8, 0xFF1E88E5},
                                  [&](quint32 color) { picked = color; });
    ASSERT_EQ(presets.swatches().size(), 23);
    const DisciplineColorSwatch *peach = presets.swatches()[22];
    EXPECT_EQ(peach->objectName(), u"edit-subject-color-22"_s);
    // The selected colour is never shown as used, even when it is in the used set.
    EXPECT_TRUE(peach->isSelected());
    EXPECT_FALSE(peach->isUsed());
    EXPECT_EQ(peach->toolTip(), u"Cor: Pêssego"_s);
    const DisciplineColorSwatch *ocean = presets.swatches()[15];
    EXPECT_TRUE(ocean->isUsed());
    EXPECT_FALSE(ocean->isEnabled());
    EXPECT_EQ(ocean->toolTip(), u"Cor: Azul-oceano · já usada"_s);
    EXPECT_EQ(DisciplineColorSwatch::iconColorFor(0xFFFFD8A8), QColor::fromRgbF(0, 0, 0, 0.87f));
    EXPECT_EQ(DisciplineColorSwatch::iconColorFor(0xFF1E88E5), QColor(Qt::white));

    // This colour matches no preset, so an extra swatch is appended: 23 + 1 = 24.
    DisciplineColorPicker custom(u"c"_s, 0xFF123456, {}, [&](quint32 color) { picked = color; });
    ASSERT_EQ(custom.swatches().size(), 24);
    EXPECT_TRUE(custom.swatches().last()->isSelected());
    EXPECT_EQ(custom.swatches().last()->toolTip(), u"Cor: Personalizada"_s);
    QTest::mouseClick(custom.swatches().first(), Qt::LeftButton);
    EXPECT_EQ(picked, 0xFF73D2EA);
    // Selecting a preset removes the custom swatch, bringing the count back to 23.
    custom.setSelected(0xFF73D2EA);
    EXPECT_EQ(custom.swatches().size(), 23);
    EXPECT_TRUE(custom.swatches().first()->isSelected());
}

} // namespace
