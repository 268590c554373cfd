// The ready-formula catalogue: areas, search across areas, the empty result, the selector's place
// by window width, the content height and the choice of a formula.
#include "ui/editor/note_formula_dialog.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"

#include "support/sync_wait.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Drives the ready-formula dialog through simulated clicks and keys on a real window, reading the
// result back from visible widgets and from the coroutine task that opened it. The fixture's
// open() shows the window, then stores the task, and closing the dialog or choosing a row lets
// that task finish. Each test looks widgets up again after an action, since lists and selectors
// can be rebuilt under the same dialog. Reduced motion is switched on by the fixture's first
// member, so it is still on while the task and window are destroyed, and the former setting then
// comes back.
struct FormulaMotion {
    FormulaMotion()
        : was(reducedMotion())
    {
        setReducedMotion(true);
    }
    ~FormulaMotion() { setReducedMotion(was); }
    bool was;
};

class FormulaDialogTest : public ::testing::Test {
protected:
    // The size is set before the dialog opens, because its layout and initial focus are checked
    // against the window it opens in. A failed assertion here leaves only this helper; the calling
    // test goes on.
    void open(QSize size)
    {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        task.emplace(showNoteFormulaDialog(&window));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // A test that has already taken the result must reset the task, or this would click and
        // await a second time: moving from the task leaves the optional engaged. Closing without a
        // choice yields nullopt.
        if (task && route()) {
            QTest::mouseClick(window.findChild<QWidget *>(u"note-formula-close"_s), Qt::LeftButton);
            EXPECT_EQ(test::syncWait(std::move(*task)), std::nullopt);
        }
    }

    TirDialogRoute *route() const { return window.findChild<TirDialogRoute *>(); }
    QLineEdit *search() const { return window.findChild<QLineEdit *>(u"note-formula-search"_s); }
    NoteFormulaDialog *form() const { return window.findChild<NoteFormulaDialog *>(); }
    // What is on show now (the list of a former query is on its way out).
    QStringList headings() const
    {
        QStringList texts;
        for (QScrollArea *list : form()->findChildren<QScrollArea *>()) {
            if (!list->isVisibleTo(form()))
                continue;
            for (QLabel *label : list->widget()->findChildren<QLabel *>()) {
                // Headings are recognised by their DemiBold weight alone, so giving another label
                // in the list that weight would add it to the result.
                if (label->font().weight() == QFont::DemiBold && label->isVisibleTo(form()))
                    texts.append(label->text());
            }
        }
        return texts;
    }
    QWidget *visible(const QString &key) const
    {
        // Several widgets can carry the same object name while an old list is leaving, so a plain
        // findChild could return the hidden one.
        for (QWidget *w : form()->findChildren<QWidget *>(key)) {
            if (w->isVisibleTo(form()))
                return w;
        }
        return nullptr;
    }
    void type(const QString &text)
    {
        search()->setFocus();
        search()->selectAll();
        // Backspace on the selected text empties the field first, so an empty argument simply
        // clears the query.
        QTest::keyClick(search(), Qt::Key_Backspace);
        QTest::keyClicks(search(), text);
        settle();
    }
    void click(QWidget *target)
    {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        settle();
    }
    // A list or selector built again joins a shown dialog hidden: its layout shows it from the
    // event loop, so nothing on it can be seen before the queued show has run.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    FormulaMotion motion;
    QWidget window;
    std::optional<QCoro::Task<std::optional<NoteFormula>>> task;
};

TEST_F(FormulaDialogTest, opensOnTheFirstAreaAndSearchesEveryAreaByWords)
{
    open({1000, 800});
    EXPECT_EQ(window.findChild<QLabel *>(u"dialog-title"_s)->text(), u"Fórmulas prontas"_s);
    EXPECT_EQ(QApplication::focusWidget(), search());
    auto *basic = qobject_cast<TirButton *>(visible(u"note-formula-area-Matemática básica"_s));
    ASSERT_NE(basic, nullptr);
    EXPECT_TRUE(basic->isSelected());
    ASSERT_FALSE(headings().isEmpty());
    EXPECT_EQ(headings().first(), u"Porcentagem"_s);
    // The list lies on the dialog's surface, not on a darker block of its own.
    auto *list = qobject_cast<QScrollArea *>(visible(u"note-formula-list-Matemática básica-"_s));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->widget()->autoFillBackground());
    EXPECT_FALSE(list->viewport()->autoFillBackground());

    click(visible(u"note-formula-area-Geometria"_s));
    // Looked up afresh, since the press may have built the selector again and left the earlier
    // pointer stale.
    auto *geometryArea = qobject_cast<TirButton *>(visible(u"note-formula-area-Geometria"_s));
    ASSERT_NE(geometryArea, nullptr);
    EXPECT_TRUE(geometryArea->isSelected());
    // Kept for the end of the test, where clearing the query must give exactly these headings
    // again.
    const QStringList geometry = headings();
    EXPECT_NE(geometry, (QStringList{}));
    EXPECT_NE(geometry.first(), u"Porcentagem"_s);

    type(u"juros"_s);
    EXPECT_EQ(visible(u"note-formula-area-Geometria"_s), nullptr);
    // While searching, a heading carries its area's name in front, as matches come from areas
    // other than the chosen one.
    EXPECT_TRUE(headings().contains(u"Matemática financeira · Juros simples"_s))
        << headings().join(u'|').toStdString();
    // The list's name joins the chosen area and the query, so Geometria stays in it although the
    // match is financial. With no query the name ends in a bare hyphen.
    EXPECT_NE(visible(u"note-formula-list-Geometria-juros"_s), nullptr);

    type(u"xyzxyz palavra"_s);
    auto *none = qobject_cast<QLabel *>(visible(u"note-formula-none"_s));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), u"Nenhuma fórmula com essas palavras."_s);
    EXPECT_EQ(visible(u"note-formula-area-Geometria"_s), nullptr);

    // Clearing the query brings back the area chosen before.
    type({});
    geometryArea = qobject_cast<TirButton *>(visible(u"note-formula-area-Geometria"_s));
    ASSERT_NE(geometryArea, nullptr);
    EXPECT_TRUE(geometryArea->isSelected());
    EXPECT_EQ(headings(), geometry);
}

TEST_F(FormulaDialogTest, aNarrowWindowScrollsTheSelectorWithTheListAndLeavesTheSearchUnfocused)
{
    struct Case {
        QSize window;
        bool selectorInList;
        bool searchFocused;
        int contentHeight;
    };
    // The middle case separates two changes: at 800 wide the selector has already left the list,
    // yet the search still gets no focus.
    for (const Case &c : {Case{{650, 400}, true, false, 220}, Case{{800, 700}, false, false, 440},
                          Case{{900, 1000}, false, true, 520}}) {
        open(c.window);
        QWidget *selector = visible(u"note-formula-area-Geometria"_s);
        ASSERT_NE(selector, nullptr);
        const auto *list = qobject_cast<QScrollArea *>(visible(u"note-formula-list-Matemática básica-"_s));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->widget()->isAncestorOf(selector), c.selectorInList) << c.window.width();
        EXPECT_EQ(QApplication::focusWidget() == search(), c.searchFocused) << c.window.width();
        EXPECT_EQ(form()->height(), c.contentHeight);
        // Called by hand to close this round's dialog; the reset then keeps the fixture's own
        // TearDown from awaiting the spent task.
        TearDown();
        task.reset();
        // The route outlives the task's result for a while, and the next round's lookups from the
        // window could otherwise find the old dialog.
        EXPECT_TRUE(test::waitFor([&] { return route() == nullptr; }));
    }
}

TEST_F(FormulaDialogTest, twoQuickPressesChooseTheFirstFormulaOnce)
{
    open({1000, 800});
    QList<NoteFormulaRow *> rows;
    for (NoteFormulaRow *row : form()->findChildren<NoteFormulaRow *>()) {
        if (row->isVisibleTo(form()))
            rows.append(row);
    }
    ASSERT_GE(rows.size(), 2);
    // Copied before the press, because choosing a formula may destroy the row.
    const NoteFormula first = rows[0]->formula();
    EXPECT_TRUE(rows[0]->objectName().startsWith(u"note-formula-Matemática básica/Porcentagem/"_s));
    EXPECT_EQ(rows[0]->accessibleName(), u"Inserir "_s + first.name);
    // The guarded pointer turns null if the first press already deletes the rows. If the row
    // survives, pressing it must not replace the first choice, which is why a different row is
    // used.
    QPointer<NoteFormulaRow> second(rows[1]);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    if (second)
        QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(test::syncWait(std::move(*task)), first);
    task.reset();
}

} // namespace
} // namespace tirven
