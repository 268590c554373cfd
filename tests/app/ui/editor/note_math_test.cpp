// Inline formulas: their layout (scripts, squeezing, fraction and binomial columns, highlight) and
// the dialog that writes and edits them, driven with real keys and clicks.
#include "ui/editor/note_math_dialog.h"
#include "ui/editor/note_math_view.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"

#include "support/sync_wait.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks inline formulas at two levels. The layout tests call layoutNoteMath directly and measure
// the boxes, fonts and bar it returns for a given width; one of them paints the result to read
// pixels back. The dialog tests share a fixture that shows a themed, active window with reduced
// motion: each opens the dialog, finds widgets by object name, drives them with keys and clicks,
// and waits on the returned task last. That wait has to follow the step that closes the dialog,
// because the task yields the formula when applied and nothing when cancelled.
const QColor kMathInk(Qt::white);

TEST(NoteMathLayout, aSuperscriptRaisesASmallerExponentAboveAShiftedBase)
{
    // With an empty style the base size works out at 16, so the script is 0.7 * 16 = 11.2 and the
    // shift 0.45 * 16 = 7.2.
    const NoteMathLayout sup = layoutNoteMath({NoteMathKind::superscript, u"x"_s, u"2"_s}, {}, 360, kMathInk);
    ASSERT_EQ(sup.pieces.size(), 2);
    EXPECT_DOUBLE_EQ(sup.scriptSize, 11.2);
    EXPECT_DOUBLE_EQ(sup.shift, 7.2);
    // y grows downwards, so the raised exponent has the smaller top and the difference is taken as
    // base minus script; the subscript below swaps the two.
    EXPECT_DOUBLE_EQ(sup.pieces[0].box.top() - sup.pieces[1].box.top(), 7.2);
    EXPECT_DOUBLE_EQ(sup.pieces[1].font.pointSizeF() / sup.pieces[0].font.pointSizeF(), 0.7);

    const NoteMathLayout sub = layoutNoteMath({NoteMathKind::subscript, u"P"_s, u"i"_s}, {}, 360, kMathInk);
    EXPECT_DOUBLE_EQ(sub.pieces[1].box.top() - sub.pieces[0].box.top(), 7.2);
}

TEST(NoteMathLayout, aTooWideScriptIsSqueezedKeepingTheBaseBetweenAFifthAndFourFifths)
{
    struct Case {
        QString base;
        QString script;
    };
    // The excess width sits in the base, then in the script, then equally in both, so each limit
    // of the base's share is pressed from its own side.
    for (const Case &c : {Case{QString(40, u'm'), u"2"_s}, Case{u"x"_s, QString(40, u'm')},
                          Case{QString(20, u'm'), QString(20, u'm')}}) {
        const NoteMathLayout layout =
            layoutNoteMath({NoteMathKind::superscript, c.base, c.script}, {}, 100, kMathInk);
        const qreal base = layout.pieces[0].box.width();
        const qreal script = layout.pieces[1].box.width();
        // Of the 100 available, 8 go to horizontal padding; the two squeezed boxes must fill the
        // remaining 92 exactly.
        EXPECT_NEAR(base + script, 92, 1e-9) << c.base.size();
        // The base may take from 0.2 * 92 = 18.4 to 0.8 * 92 = 73.6; the 1e-9 only absorbs
        // rounding at the limits.
        EXPECT_GE(base, 0.2 * 92 - 1e-9);
        EXPECT_LE(base, 0.8 * 92 + 1e-9);
        EXPECT_NEAR(layout.size.width(), 100, 1e-9);
    }
}

TEST(NoteMathLayout, fractionAndBinomialColumnsStayWithinTheirLimits)
{
    const NoteMathLayout small = layoutNoteMath({NoteMathKind::fraction, u"1"_s, u"2"_s}, {}, 360, kMathInk);
    // A part as narrow as one digit still gets a column of at least 16.
    EXPECT_GE(small.pieces[0].box.width(), 16);
    ASSERT_TRUE(small.bar.has_value());
    EXPECT_DOUBLE_EQ(small.bar->height(), 1);

    // The spaces between the twenty groups give the text places to wrap.
    const QString wide = QStringList(20, u"mmm"_s).join(u' ');
    const NoteMathLayout fraction = layoutNoteMath({NoteMathKind::fraction, wide, u"2"_s}, {}, 100, kMathInk);
    EXPECT_DOUBLE_EQ(fraction.pieces[0].box.width(), 100 - 12);
    // The part wraps inside the column instead of overflowing it.
    EXPECT_GT(fraction.pieces[0].box.height(), 1.25 * 16);

    const NoteMathLayout binomial = layoutNoteMath({NoteMathKind::binomial, wide, u"k"_s}, {}, 100, kMathInk);
    // Two parentheses of 0.7 * 16 = 11.2 each and 12 of fixed space leave 100 - 22.4 - 12 = 65.6
    // for the column.
    EXPECT_DOUBLE_EQ(binomial.pieces[0].box.width(), 100 - 2 * 0.7 * 16 - 12);
    EXPECT_FALSE(binomial.bar.has_value());
    // The order is fixed: the two parts come first, then the opening and closing parentheses at
    // indexes 2 and 3.
    ASSERT_EQ(binomial.pieces.size(), 4);
    EXPECT_EQ(binomial.pieces[2].text, u"("_s);
    EXPECT_EQ(binomial.pieces[3].text, u")"_s);
    EXPECT_DOUBLE_EQ(binomial.pieces[2].box.height(), 2.8 * 16);

    // A width of 10 less 12 would be negative, so the minimum column of 16 wins and the layout
    // ends up wider than it was asked to be.
    const NoteMathLayout narrow = layoutNoteMath({NoteMathKind::fraction, wide, u"2"_s}, {}, 10, kMathInk);
    EXPECT_DOUBLE_EQ(narrow.pieces[0].box.width(), 16);
}

TEST(NoteMathLayout, aHighlightFillsThePaddingToo)
{
    NoteStyle style;
    style.highlight = 0xFFFF0000;
    const NoteMathLayout layout =
        layoutNoteMath({NoteMathKind::fraction, u"1"_s, u"2"_s}, style, 360, kMathInk);
    // The 4 extra pixels leave a transparent border of 2 on each side, matching the paint offset
    // (2, 2).
    QImage image(layout.size.toSize() + QSize(4, 4), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        paintNoteMath(painter, layout, QPointF(2, 2));
    }
    // Pixel (3, 3) is one pixel inside the layout's corner, where there is padding and no glyph;
    // (1, 1) lies outside and must stay untouched.
    EXPECT_EQ(image.pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(1, 1), 0u);
}

TEST(NoteFormulaPreview, largeTextLaysFormulasOutInAShareOfTheWidth)
{
    NoteFormulaPreview preview(NoteDocument::plain(u"x"_s));
    // The width is divided by the scale only above 1: 400 / 2.0 = 200, while 0.5 and 1.0 both keep
    // 400.
    for (const auto &[scale, expected] : {std::pair{2.0, 200.0}, {0.5, 400.0}, {1.0, 400.0}}) {
        preview.setTextScale(scale);
        EXPECT_DOUBLE_EQ(preview.mathWidthFor(400), expected) << scale;
    }
}

// Turns reduced motion on for its lifetime. The old setting is read in the initialiser, before the
// constructor body changes it, so the destructor can put it back for later tests.
struct MathMotion {
    MathMotion()
        : was(reducedMotion())
    {
        setReducedMotion(true);
    }
    ~MathMotion() { setReducedMotion(was); }
    bool was;
};

class MathDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 700);
        window.show();
        // The tests read QApplication::focusWidget and send keys, so the window has to be active
        // before a dialog opens.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Returns null when no descendant has that name and type, which a test below uses to show that
    // a button is absent.
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    QLineEdit *top() const { return find<QLineEdit>(u"math-top"_s); }
    QLineEdit *bottom() const { return find<QLineEdit>(u"math-bottom"_s); }
    QString title() const { return find<QLabel>(u"dialog-title"_s)->text(); }
    // Replaces the text through key events, as a user would, so the dialog sees an edit; setText
    // would not emit textEdited.
    void retype(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void click(const QString &key) { QTest::mouseClick(find(key), Qt::LeftButton); }

    // Declared before the window, so it is destroyed after it and reduced motion lasts until the
    // window is gone.
    MathMotion motion;
    QWidget window;
};

TEST_F(MathDialogTest, aNewFormulaFollowsTheKindButOnlyWhereThePartsWereNotTyped)
{
    auto task = showNoteMathDialog(&window, NoteMathKind::fraction, std::nullopt);
    EXPECT_EQ(title(), u"Inserir fração"_s);
    EXPECT_EQ(top()->text(), u"1"_s);
    EXPECT_EQ(bottom()->text(), u"2"_s);
    EXPECT_EQ(QApplication::focusWidget(), top());
    EXPECT_EQ(find<TirButton>(u"math-apply"_s)->text(), u"Inserir"_s);
    EXPECT_TRUE(find<TirButton>(u"math-kind-fraction"_s)->isSelected());

    // Neither field has been typed in yet, so both take the new kind's defaults: 1 and 2 become n
    // and k.
    click(u"math-kind-binomial"_s);
    EXPECT_EQ(title(), u"Inserir binomial"_s);
    EXPECT_EQ(top()->text(), u"n"_s);
    EXPECT_EQ(bottom()->text(), u"k"_s);
    EXPECT_TRUE(find<TirButton>(u"math-kind-binomial"_s)->isSelected());
    EXPECT_FALSE(find<TirButton>(u"math-kind-fraction"_s)->isSelected());

    click(u"math-kind-fraction"_s);
    // From here the bottom part counts as typed: the next change of kind replaces the top with x
    // but leaves 10 alone.
    retype(bottom(), u"10"_s);
    click(u"math-kind-superscript"_s);
    EXPECT_EQ(top()->text(), u"x"_s);
    EXPECT_EQ(bottom()->text(), u"10"_s);

    click(u"math-apply"_s);
    EXPECT_EQ(test::syncWait(std::move(task)), (NoteMath{NoteMathKind::superscript, u"x"_s, u"10"_s}));
}

TEST_F(MathDialogTest, anEditedFormulaKeepsItsKindAndSavesWithEnter)
{
    // The kind passed second is fraction, but the formula being edited is a superscript, and its
    // kind decides the title and the result.
    auto task = showNoteMathDialog(&window, NoteMathKind::fraction,
                                   NoteMath{NoteMathKind::superscript, u"e"_s, u"x"_s});
    EXPECT_EQ(title(), u"Editar expoente"_s);
    EXPECT_EQ(find(u"math-kind-fraction"_s), nullptr);
    EXPECT_EQ(find<TirButton>(u"math-apply"_s)->text(), u"Salvar"_s);
    EXPECT_EQ(top()->text(), u"e"_s);

    // The outer spaces are trimmed when saving and the inner ones kept, giving "a + b".
    retype(top(), u"  a + b "_s);
    // Enter in the top field only moves to the bottom one; the route must still exist afterwards,
    // and the second Enter saves.
    QTest::keyClick(top(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), bottom());
    ASSERT_NE(TirDialogRoute::of(top()), nullptr);
    QTest::keyClick(bottom(), Qt::Key_Return);
    EXPECT_EQ(test::syncWait(std::move(task)), (NoteMath{NoteMathKind::superscript, u"a + b"_s, u"x"_s}));
}

TEST_F(MathDialogTest, refusedPartsShowWhyAndKeepTheDialogOpen)
{
    auto task = showNoteMathDialog(&window, NoteMathKind::fraction, std::nullopt);
    EXPECT_TRUE(find(u"math-preview"_s)->isVisibleTo(&window));
    // Spaces alone count as an empty part, so the preview goes away before anything is applied.
    retype(top(), u"   "_s);
    EXPECT_FALSE(find(u"math-preview"_s)->isVisibleTo(&window));
    click(u"math-apply"_s);
    EXPECT_EQ(find<QLabel>(u"math-error"_s)->text(),
              u"Preencha as duas partes com até 240 caracteres, sem quebras de linha."_s);
    EXPECT_TRUE(find(u"math-error"_s)->isVisibleTo(&window));
    ASSERT_NE(TirDialogRoute::of(top()), nullptr);
    EXPECT_FALSE(TirDialogRoute::of(top())->isClosing());

    // A lone surrogate has its own message; typing clears the error and brings the preview back.
    top()->setText(QString(QChar(0xD800)) + u"a"_s);
    // The high surrogate is followed by a plain letter instead of its low half, so the text is not
    // valid UTF-16 although it is neither empty nor too long.
    click(u"math-apply"_s);
    EXPECT_EQ(find<QLabel>(u"math-error"_s)->text(), u"Texto matemático inválido."_s);
    retype(top(), u"3"_s);
    EXPECT_FALSE(find(u"math-error"_s)->isVisibleTo(&window));
    EXPECT_TRUE(find(u"math-preview"_s)->isVisibleTo(&window));

    QTest::keyClick(top(), Qt::Key_Escape);
    EXPECT_EQ(test::syncWait(std::move(task)), std::nullopt);
}

TEST_F(MathDialogTest, commandsConvertUntilTheNextKeystrokeAndNeverWhileComposing)
{
    auto task = showNoteMathDialog(&window, NoteMathKind::fraction, std::nullopt);
    auto *status = find<QLabel>(u"math-conversion-status"_s);
    retype(top(), u"\\alpha + \\beta"_s);
    click(u"math-convert-commands"_s);
    EXPECT_EQ(top()->text(), u"α + β"_s);
    // The converted text has five characters, so the cursor is at its end.
    EXPECT_EQ(top()->cursorPosition(), 5);
    EXPECT_EQ(status->text(), u"Comandos convertidos. Confira a prévia antes de salvar."_s);
    EXPECT_TRUE(status->isVisibleTo(&window));

    retype(top(), u"\\foo"_s);
    EXPECT_FALSE(status->isVisibleTo(&window));
    click(u"math-convert-commands"_s);
    EXPECT_EQ(top()->text(), u"\\foo"_s);
    EXPECT_EQ(status->text(), u"Nenhum comando reconhecido. O texto foi mantido."_s);

    // An input method still composing in the bottom field.
    QInputMethodEvent composing(u"ã"_s, {});
    // Sends preedit text without a commit, which leaves the composition open. It blocks conversion
    // for the dialog as a whole, even though the command is in the top field.
    QApplication::sendEvent(bottom(), &composing);
    retype(top(), u"\\alpha"_s);
    click(u"math-convert-commands"_s);
    EXPECT_EQ(top()->text(), u"\\alpha"_s);
    EXPECT_EQ(find<QLabel>(u"math-error"_s)->text(), u"Conclua a digitação antes de converter."_s);
    QInputMethodEvent committed;
    committed.setCommitString(u"ã"_s);
    // The commit string with an empty preedit ends the composition, and the same click now
    // converts.
    QApplication::sendEvent(bottom(), &committed);
    click(u"math-convert-commands"_s);
    EXPECT_EQ(top()->text(), u"α"_s);

    click(u"math-cancel"_s);
    EXPECT_EQ(test::syncWait(std::move(task)), std::nullopt);
}

TEST_F(MathDialogTest, aDoubleClickOnApplyClosesOnceWithTheFirstFormula)
{
    auto task = showNoteMathDialog(&window, NoteMathKind::fraction, std::nullopt);
    auto *apply = find(u"math-apply"_s);
    QPointer<QWidget> guard(apply);
    QTest::mouseClick(apply, Qt::LeftButton);
    // The first click must not delete the button at once, since the second click goes to the same
    // pointer; the guard stops the test if it did.
    ASSERT_TRUE(guard);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(test::syncWait(std::move(task)), (NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s}));
}

} // namespace
} // namespace tirven
