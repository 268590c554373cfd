#include "ui/editor/note_format_toolbar.h"

#include "application/notes/note_symbol_recents.h"
#include "domain/notes/note_symbol_catalogue.h"
#include "domain/settings/app_theme.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_theme.h"

#include "support/note_describe.h"
#include "support/render.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::describe;
using Highlight = NoteFormatToolbar::Highlight;

/** A toolbar in a window, its host recording what the tools asked of it. */
struct ToolbarWindow {
    explicit ToolbarWindow(const QString &text = u"abcdef"_s, int width = 1366, qreal textScale = 1)
        : controller(NoteDocument::plain(text), nullptr)
    {
        window.resize(width, 200);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        toolbar = new NoteFormatToolbar(
            {.controller = &controller,
             .pens = &pens,
             .dense = true,
             .textScale = textScale,
             .erasing = false,
             .onToggleEraser = [this] { toolbar->setErasing(++eraserToggles % 2 == 1); },
             .onReturnFocus = [this] { ++focusReturns; },
             .onCaptureTarget = [this] { ++captures; },
             .onReleaseTarget = [this] { ++releases; },
             .onFraction = {},
             .onFormulas = {},
             .applyToTarget =
                 [this](const std::function<void()> &edit) {
                     ++applied;
                     edit();
                 },
             .onToggleScript = [this](const NoteScript &script) { controller.toggleScript(script); },
             .extraTools = {}},
            &window);
        layout->addWidget(toolbar);
        layout->addStretch(1);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QAbstractButton *tool(const QString &key) const
    {
        auto *button = toolbar->findChild<QAbstractButton *>(key);
        EXPECT_TRUE(button) << key.toStdString();
        return button;
    }
    /** Clicks the tool that opens a menu and picks the entry `key`. */
    void pick(const QString &tool, const QString &key)
    {
        click(tool);
        QMenu *menu = toolbar->openMenu();
        ASSERT_TRUE(menu && menu->isVisible()) << tool.toStdString();
        if (auto *button = menu->findChild<QAbstractButton *>(key)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QAction *entry = menu->findChild<QAction *>(key);
            ASSERT_TRUE(entry) << key.toStdString();
            entry->trigger();
        }
        QCoreApplication::processEvents();
    }
    void click(const QString &key) { QTest::mouseClick(tool(key), Qt::LeftButton); }
    QColor bar(const QString &key) const
    {
        return toolbar->findChild<QWidget *>(key)->property("barColor").value<QColor>();
    }
    [[nodiscard]] std::string doc() const { return describe(*controller.document()); }

    NoteEditingController controller;
    NotePens pens;
    // Before the window: the toolbar may report to them while it goes.
    int eraserToggles = 0;
    int focusReturns = 0;
    int captures = 0;
    int releases = 0;
    int applied = 0;
    QWidget window;
    NoteFormatToolbar *toolbar = nullptr;
};

TEST(NoteFormatToolbar, everyToolHasItsKeyAndAName)
{
    ToolbarWindow w;
    EXPECT_EQ(w.toolbar->objectName(), u"note-format-toolbar"_s);
    const QStringList keys{
        u"note-bold"_s,         u"note-italic"_s,       u"note-underline"_s,       u"note-font-size"_s,
        u"note-ink-apply"_s,    u"note-ink-color"_s,    u"note-highlight-apply"_s, u"note-highlight"_s,
        u"note-clear-format"_s, u"note-eraser"_s,       u"note-bullet-list"_s,     u"note-numbered-list"_s,
        u"note-align-left"_s,   u"note-align-center"_s, u"note-align-right"_s,     u"note-align-justify"_s,
        u"note-superscript"_s,  u"note-subscript"_s,    u"note-symbols"_s,         u"note-fractions"_s,
        u"note-formulas"_s};
    for (const QString &key : keys) {
        QAbstractButton *button = w.tool(key);
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->accessibleName().isEmpty()) << key.toStdString();
        EXPECT_TRUE(button->isEnabled()) << key.toStdString();
    }
    EXPECT_EQ(w.tool(u"note-bold"_s)->accessibleName(), u"Negrito"_s);
    EXPECT_EQ(w.tool(u"note-superscript"_s)->toolTip(), NoteScript::superscript.label());
}

// A tool reached by Tab shows it at a glance in every theme, a selected one too (its ring alone
// must not pass for the focus): a line just inside the edge that contrasts 3:1 with the pixels
// beside it and with what the same pixels show without the focus.
TEST(NoteFormatToolbar, theKeyboardFocusOnAToolStandsOutInEveryTheme)
{
    for (const AppTheme app : kAppThemes) {
        ToolbarWindow w;
        setTirTheme(&w.window, tirThemeData(BrandTheme::tirven, app));
        w.window.setFocusPolicy(Qt::StrongFocus);
        QApplication::setActiveWindow(&w.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        for (const QString &key : {u"note-bold"_s, u"note-align-left"_s}) {
            SCOPED_TRACE(nameOf(app).toStdString() + " " + key.toStdString());
            QAbstractButton *tool = w.tool(key);
            ASSERT_TRUE(tool);
            const QRect area(tool->mapTo(&w.window, QPoint()), tool->size());
            w.window.setFocus();
            QApplication::processEvents();
            ASSERT_FALSE(tool->hasFocus());
            const QImage plain = w.window.grab(area).toImage();
            tool->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(tool->hasFocus());
            const QImage focused = w.window.grab(area).toImage();

            const int y = focused.height() / 2;
            const QColor line = focused.pixelColor(3, y);
            EXPECT_GE(test::contrast(line, focused.pixelColor(6, y)), 3)
                << qPrintable(line.name()) << " by " << qPrintable(focused.pixelColor(6, y).name());
            EXPECT_GE(test::contrast(line, plain.pixelColor(3, y)), 3)
                << qPrintable(line.name()) << " unfocused " << qPrintable(plain.pixelColor(3, y).name());
        }
    }
}

TEST(NoteFormatToolbar, plainToolsActOnTheSelectionAndGiveTheKeyboardBack)
{
    struct Case {
        QString tool;
        std::string after;
    };
    const std::vector<Case> cases{
        {u"note-bold"_s, "a | bcd{b} | ef"},      {u"note-italic"_s, "a | bcd{i} | ef"},
        {u"note-underline"_s, "a | bcd{u} | ef"}, {u"note-align-center"_s, "abcdef{center}"},
        {u"note-bullet-list"_s, "• abcdef"},      {u"note-numbered-list"_s, "1. abcdef"},
    };
    for (const Case &c : cases) {
        ToolbarWindow w;
        w.controller.setSelection(NoteTextSelection::range(1, 4));
        w.click(c.tool);
        EXPECT_EQ(w.doc(), c.after) << c.tool.toStdString();
        EXPECT_EQ(w.focusReturns, 1) << c.tool.toStdString();
    }
    // Clearing takes every format off the selection.
    ToolbarWindow w;
    w.controller.setSelection(NoteTextSelection::range(0, 6));
    w.click(u"note-bold"_s);
    w.click(u"note-clear-format"_s);
    EXPECT_EQ(w.doc(), "abcdef");

    // A toolbar its host disabled shows its tools faded and acts on nothing.
    w.toolbar->setEnabled(false);
    for (const Case &c : cases) {
        auto *tool = qobject_cast<NoteToolButton *>(w.tool(c.tool));
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->foreground(), TirColors::withAlpha(QColor::fromRgba(0xFFA9B1C0), 0.4));
        w.click(c.tool);
        EXPECT_EQ(w.doc(), "abcdef") << c.tool.toStdString();
    }
    EXPECT_EQ(w.focusReturns, 2);
}

TEST(NoteFormatToolbar, atACaretTheToolsShowThePendingStyleAtOnce)
{
    ToolbarWindow w;
    w.controller.setSelection(NoteTextSelection::caret(3));
    QAbstractButton *bold = w.tool(u"note-bold"_s);
    EXPECT_FALSE(bold->isChecked());
    w.click(u"note-bold"_s);
    EXPECT_TRUE(bold->isChecked());
    EXPECT_EQ(w.doc(), "abcdef"); // nothing changes until text is typed
    EXPECT_TRUE(w.tool(u"note-align-left"_s)->isChecked());
    w.click(u"note-superscript"_s);
    EXPECT_TRUE(w.tool(u"note-superscript"_s)->isChecked());
    EXPECT_FALSE(w.tool(u"note-subscript"_s)->isChecked());
    w.controller.setSelection(NoteTextSelection::caret(1)); // a caret move drops what was pending
    EXPECT_FALSE(bold->isChecked());
    EXPECT_FALSE(w.tool(u"note-superscript"_s)->isChecked());

    // While an input method composes, the commands refuse and nothing changes.
    NoteTextValue composing = w.controller.value();
    composing.text = u"abxcdef"_s;
    composing.selection = NoteTextSelection::caret(3);
    composing.composing = {2, 3};
    w.controller.setValue(composing);
    const std::string before = w.doc();
    w.click(u"note-align-right"_s);
    EXPECT_EQ(w.doc(), before);

    QAbstractButton *eraser = w.tool(u"note-eraser"_s);
    w.click(u"note-eraser"_s);
    EXPECT_TRUE(eraser->isChecked());
    w.click(u"note-eraser"_s);
    EXPECT_FALSE(eraser->isChecked());
}

TEST(NoteFormatToolbar, pensApplyTheirColoursAndTheMenusChangeThem)
{
    ToolbarWindow w;
    EXPECT_EQ(w.tool(u"note-ink-apply"_s)->toolTip(), u"Aplicar cor do texto: Dourado"_s);
    EXPECT_EQ(w.bar(u"note-ink-indicator"_s), QColor::fromRgba(0xFFEAC759));
    EXPECT_EQ(w.tool(u"note-highlight-apply"_s)->toolTip(), u"Aplicar marca-texto: Amarelo"_s);
    EXPECT_EQ(w.bar(u"note-highlight-indicator"_s), QColor::fromRgba(0xFF5E4D16));

    w.controller.setSelection(NoteTextSelection::range(0, 2));
    w.click(u"note-ink-apply"_s);
    EXPECT_EQ(w.captures, 1);
    EXPECT_EQ(w.applied, 1);
    EXPECT_EQ(w.controller.document()->styleAt(0).color, 0xFFEAC759u);

    // "Cor padrão": the ink becomes 0, its bar light grey, and applying takes the colour away.
    w.pick(u"note-ink-color"_s, u"note-ink-0"_s);
    EXPECT_EQ(w.pens.ink(), 0u);
    EXPECT_EQ(w.bar(u"note-ink-indicator"_s), QColor::fromRgba(0xFFEEECF1));
    EXPECT_EQ(w.tool(u"note-ink-apply"_s)->toolTip(), u"Aplicar cor do texto: Cor padrão"_s);
    EXPECT_EQ(w.controller.document()->styleAt(0).color, std::nullopt);
    EXPECT_EQ(w.releases, 0);

    w.pick(u"note-highlight"_s, u"note-highlight-"_s + QString::number(0xFF234B6Cu));
    EXPECT_EQ(w.pens.mark(), 0xFF234B6Cu);
    EXPECT_EQ(w.controller.document()->styleAt(0).highlight, 0xFF234B6Cu);
    EXPECT_EQ(w.tool(u"note-highlight-apply"_s)->toolTip(), u"Aplicar marca-texto: Azul"_s);
    // "Sem destaque" removes the highlight and keeps the pen's colour.
    w.pick(u"note-highlight"_s, u"note-highlight-0"_s);
    EXPECT_EQ(w.controller.document()->styleAt(0).highlight, std::nullopt);
    EXPECT_EQ(w.pens.mark(), 0xFF234B6Cu);
    EXPECT_EQ(NoteFormatToolbar::markLabel(0xFF123456), u"Cor personalizada"_s);

    // Dismissing a menu changes nothing and forgets the target.
    const std::string before = w.doc();
    w.click(u"note-highlight"_s);
    ASSERT_TRUE(w.toolbar->openMenu());
    w.toolbar->openMenu()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.releases, 1);
    EXPECT_EQ(w.doc(), before);
}

TEST(NoteFormatToolbar, theKeyboardMovesThroughAColourMenuAndChooses)
{
    // The keyboard starts on the current colour (the first); the last button is "Sem destaque".
    const QList<Highlight> &colors = NoteFormatToolbar::highlightColors();
    const struct {
        QList<Qt::Key> keys;
        quint32 chosen;
    } cases[] = {
        {{Qt::Key_Space}, colors[0].value},
        {{Qt::Key_Right, Qt::Key_Return}, colors[1].value},
        {{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Enter}, colors[2].value},
        {{Qt::Key_Down, Qt::Key_Left, Qt::Key_Return}, colors[0].value},
        {{Qt::Key_Up, Qt::Key_Return}, 0},
    };
    for (const auto &c : cases) {
        ToolbarWindow w;
        w.controller.setSelection(NoteTextSelection::range(0, 2));
        w.click(u"note-highlight"_s);
        QMenu *menu = w.toolbar->openMenu();
        ASSERT_TRUE(menu && menu->isVisible());
        for (const Qt::Key key : c.keys) {
            QWidget *focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && menu->isAncestorOf(focused)) << c.chosen;
            QTest::keyClick(focused, key);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(w.applied, 1) << c.chosen;
        EXPECT_EQ(w.releases, 0) << c.chosen;
        const std::optional<quint32> expected = c.chosen == 0 ? std::nullopt : std::optional(c.chosen);
        EXPECT_EQ(w.controller.document()->styleAt(0).highlight, expected) << c.chosen;
    }
}

TEST(NoteFormatToolbar, aMenuGoneWithItsToolbarForgetsTheTarget)
{
    // Still open, or dismissed in the same turn as the host rebuilds its toolbar.
    for (const QString &tool : {u"note-highlight"_s, u"note-font-size"_s, u"note-symbols"_s}) {
        for (const bool hiddenFirst : {false, true}) {
            ToolbarWindow w;
            w.click(tool);
            QMenu *menu = w.toolbar->openMenu();
            ASSERT_TRUE(menu && menu->isVisible()) << tool.toStdString();
            if (hiddenFirst)
                menu->hide();
            delete w.toolbar;
            QCoreApplication::processEvents();
            EXPECT_EQ(w.captures, 1) << tool.toStdString() << hiddenFirst;
            EXPECT_EQ(w.releases, 1) << tool.toStdString() << hiddenFirst;
        }
    }
}

TEST(NoteFormatToolbar, theColourMenusSetTheirChoicesTwoToARowInsideTheWindow)
{
    EXPECT_EQ(NoteColorMenu::menuWidth(200), 184);
    EXPECT_EQ(NoteColorMenu::menuWidth(1366), 260);
    EXPECT_EQ(NoteColorMenu::menuWidth(1366, 1.5), 390);
    const struct {
        int field, overlay, menu, left;
    } lefts[] = {
        {300, 1366, 260, 300}, // room enough: under the field
        {1200, 1366, 260, 1098}, // near the right edge: ends 8 px before it
        {-40, 1366, 260, 8}, // scrolled past the left edge
        {150, 200, 184, 8}, // a window narrower than the menu and its margins
        {150, 100, 260, 8},
    };
    for (const auto &c : lefts)
        EXPECT_EQ(NotePenField::menuLeft(c.field, c.overlay, c.menu), c.left) << c.field << " " << c.overlay;

    // Five highlight colours: rows of two, two and one, the last beside an empty half.
    ToolbarWindow wide;
    wide.click(u"note-highlight"_s);
    QMenu *menu = wide.toolbar->openMenu();
    ASSERT_TRUE(menu);
    QList<QAbstractButton *> cells;
    for (const Highlight &color : NoteFormatToolbar::highlightColors()) {
        cells.append(menu->findChild<QAbstractButton *>(u"note-highlight-"_s + QString::number(color.value)));
        ASSERT_TRUE(cells.last());
        EXPECT_EQ(cells.last()->accessibleName(), color.label);
    }
    EXPECT_TRUE(cells[0]->isChecked());
    EXPECT_EQ(cells[0]->y(), cells[1]->y());
    EXPECT_LT(cells[1]->y(), cells[2]->y());
    EXPECT_LT(cells[3]->y(), cells[4]->y());
    EXPECT_EQ(cells[4]->width(), cells[0]->width());
    EXPECT_LT(cells[1]->x() + cells[1]->width(), menu->width());
    auto *none = menu->findChild<QAbstractButton *>(u"note-highlight-0"_s);
    ASSERT_TRUE(none);
    EXPECT_GT(none->width(), cells[0]->width() * 2);
    EXPECT_GT(none->y(), cells[4]->y());
    EXPECT_EQ(menu->width(), 260);
    menu->hide();
    QCoreApplication::processEvents();

    // A pen scrolled past the window's left edge, or a window narrower than the menu: the menu
    // starts 8 px inside the window and ends inside it.
    for (const int width : {420, 200}) {
        ToolbarWindow w(u"ab"_s, width);
        w.window.move(100, 50);
        QCoreApplication::processEvents();
        auto *scroll = w.toolbar->findChild<QScrollArea *>(u"note-format-scroll"_s);
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        ASSERT_LT(w.tool(u"note-ink-apply"_s)->mapTo(&w.window, QPoint()).x(), 8) << width;
        w.tool(u"note-ink-color"_s)->click();
        QMenu *open = w.toolbar->openMenu();
        ASSERT_TRUE(open && open->isVisible()) << width;
        const QRect inWindow(w.window.mapFromGlobal(open->pos()), open->size());
        EXPECT_EQ(inWindow.left(), 8) << width;
        EXPECT_LE(inWindow.right(), width - 8) << width;
        open->hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.releases, 1);
        if (width < 420)
            continue;
        // The symbol menu, opened from the row's far end, also ends inside the window.
        w.tool(u"note-symbols"_s)->click();
        open = w.toolbar->openMenu();
        ASSERT_TRUE(open && open->isVisible());
        const QRect symbols(w.window.mapFromGlobal(open->pos()), open->size());
        EXPECT_GE(symbols.left(), 8);
        EXPECT_LE(symbols.right(), width - 8);
        open->hide();
        QCoreApplication::processEvents();
    }
}

TEST(NoteFormatToolbar, theSizeMenuChecksTheCurrentSizeOnly)
{
    ToolbarWindow w;
    w.controller.setSelection(NoteTextSelection::range(0, 3));
    w.controller.applyAttribute(u"fontSize", 15.0);
    w.click(u"note-font-size"_s);
    QMenu *menu = w.toolbar->openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().size(), 21);
    for (QAction *entry : menu->actions())
        EXPECT_FALSE(entry->isChecked()) << entry->objectName().toStdString();
    menu->hide();
    QCoreApplication::processEvents();
    w.pick(u"note-font-size"_s, u"note-size-24"_s);
    EXPECT_EQ(w.controller.document()->styleAt(0).fontSize, 24);
    EXPECT_EQ(w.tool(u"note-font-size"_s)->accessibleDescription(), u"24"_s);
    w.click(u"note-font-size"_s);
    EXPECT_TRUE(w.toolbar->openMenu()->findChild<QAction *>(u"note-size-24"_s)->isChecked());
    w.toolbar->openMenu()->hide();
    QCoreApplication::processEvents();
}

TEST(NoteFormatToolbar, theSymbolMenuSearchesInsertsAndRemembers)
{
    EXPECT_EQ(NoteFormatToolbar::symbolColumns(200), 4);
    EXPECT_EQ(NoteFormatToolbar::symbolColumns(300), 6);
    EXPECT_EQ(NoteFormatToolbar::symbolColumns(2000), 12);

    ToolbarWindow w(u"ab"_s);
    w.controller.setSelection(NoteTextSelection::caret(1));
    w.click(u"note-symbols"_s);
    QMenu *menu = w.toolbar->openMenu();
    ASSERT_TRUE(menu);
    auto *symbols = menu->findChild<NoteSymbolMenu *>();
    ASSERT_TRUE(symbols);
    // The search field starts with its 18 px magnifying glass.
    auto *glass = symbols->search()->findChild<QAction *>(u"note-symbol-search-icon"_s);
    ASSERT_TRUE(glass);
    EXPECT_TRUE(symbols->search()->actions().contains(glass));
    // 18 px, drawn at twice the size for dense screens.
    EXPECT_EQ(glass->icon().availableSizes(), QList<QSize>{QSize(36, 36)});
    QTest::keyClicks(symbols->search(), u"desvio"_s);
    QAbstractButton *sigma = symbols->findChild<QAbstractButton *>(u"note-symbol-σ"_s);
    ASSERT_TRUE(sigma);
    EXPECT_EQ(sigma->accessibleName(), u"Desvio padrão populacional"_s);
    QTest::mouseClick(sigma, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.text(), u"aσb"_s);
    EXPECT_EQ(noteSymbolRecents().symbols().value(0), u"σ"_s);
    EXPECT_EQ(w.releases, 0);

    // Enter takes the first result; without results it leaves the menu open.
    w.click(u"note-symbols"_s);
    symbols = w.toolbar->openMenu()->findChild<NoteSymbolMenu *>();
    QTest::keyClicks(symbols->search(), u"zzz"_s);
    EXPECT_TRUE(symbols->findChild<QLabel *>(u"note-symbol-none"_s));
    QTest::keyClick(symbols->search(), Qt::Key_Return);
    EXPECT_TRUE(w.toolbar->openMenu()->isVisible());
    symbols->search()->setText(u"∑"_s);
    QTest::keyClick(symbols->search(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.controller.text(), u"aσ∑b"_s);
    // The recents row, most recent first, holds at most one row of cells.
    w.click(u"note-symbols"_s);
    symbols = w.toolbar->openMenu()->findChild<NoteSymbolMenu *>();
    EXPECT_TRUE(symbols->findChild<QAbstractButton *>(u"note-symbol-recent-∑"_s));
    EXPECT_TRUE(symbols->findChild<QAbstractButton *>(u"note-symbol-recent-σ"_s));
    w.toolbar->openMenu()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.releases, 1);
}

// Inside the pop-up the keys would go to the menu itself: the arrows walk the grids, from the
// recents row through the groups, and Enter inserts the symbol under the keyboard.
TEST(NoteFormatToolbar, theArrowsWalkTheSymbolGridsAndEnterInserts)
{
    // Six columns at 300 px. Recents row: × ± √ ∫ ∏ ∑; "Operações": ∑ ∏ ∫ √ ± × / ÷ ∞ Δ;
    // "Relações": ≤ ≥ ≠ ≈ →.
    const auto rememberSix = [] {
        for (const QString &symbol : {u"∑"_s, u"∏"_s, u"∫"_s, u"√"_s, u"±"_s, u"×"_s})
            noteSymbolRecents().remember(symbol);
    };
    ASSERT_EQ(NoteFormatToolbar::symbolColumns(300), 6);
    using K = Qt::Key;
    const struct {
        QList<Qt::Key> keys;
        QString inserted; // empty: the keyboard is back in the search field
    } cases[] = {
        {{K::Key_Down, K::Key_Return}, u"×"_s},
        {{K::Key_Tab, K::Key_Right, K::Key_Right, K::Key_Enter}, u"√"_s},
        {{K::Key_Down, K::Key_Down, K::Key_Return}, u"∑"_s},
        {{K::Key_Down, K::Key_Right, K::Key_Down, K::Key_Down, K::Key_Return}, u"∞"_s},
        // Down from a column the short last row lacks lands on that row's last cell.
        {{K::Key_Down, K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Right, K::Key_Down, K::Key_Down,
          K::Key_Return},
         u"Δ"_s},
        // Up from the next group lands on the last row above, in the same column or its end.
        {{K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Right, K::Key_Right, K::Key_Right,
          K::Key_Up, K::Key_Return},
         u"Δ"_s},
        {{K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Left, K::Key_Return}, u"×"_s},
        {{K::Key_Down, K::Key_Down, K::Key_Up, K::Key_Right, K::Key_Return}, u"±"_s},
        {{K::Key_Down, K::Key_Up}, {}},
        {{K::Key_Down, K::Key_Left}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inserted.toStdString());
        rememberSix(); // each insertion below goes to the front of the recents
        ToolbarWindow w(u"ab"_s, 300);
        w.controller.setSelection(NoteTextSelection::caret(1));
        w.click(u"note-symbols"_s);
        QMenu *menu = w.toolbar->openMenu();
        ASSERT_TRUE(menu && menu->isVisible());
        auto *symbols = menu->findChild<NoteSymbolMenu *>();
        ASSERT_TRUE(symbols);
        ASSERT_EQ(QApplication::focusWidget(), symbols->search());
        // One row of recents, most recent first, whatever else the recents still hold.
        QStringList recentRow;
        for (QAbstractButton *cell : symbols->findChildren<QAbstractButton *>()) {
            if (cell->objectName().startsWith(u"note-symbol-recent-"_s))
                recentRow.append(cell->objectName().mid(19));
        }
        EXPECT_EQ(recentRow, (QStringList{u"×"_s, u"±"_s, u"√"_s, u"∫"_s, u"∏"_s, u"∑"_s}));
        for (const Qt::Key key : c.keys) {
            QWidget *focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && menu->isAncestorOf(focused));
            QTest::keyClick(focused, key);
        }
        QCoreApplication::processEvents();
        if (c.inserted.isEmpty()) {
            EXPECT_EQ(QApplication::focusWidget(), symbols->search());
            EXPECT_TRUE(menu->isVisible());
            EXPECT_EQ(w.controller.text(), u"ab"_s);
            menu->hide();
            QCoreApplication::processEvents();
            continue;
        }
        EXPECT_EQ(w.controller.text(), u"a"_s + c.inserted + u"b"_s);
        EXPECT_EQ(w.applied, 1);
    }
}

// With larger text the pop-ups grow with it: fewer, larger symbol cells and wider colour menus
// with taller buttons, still inside the window.
TEST(NoteFormatToolbar, theMenusGrowWithTheTextScale)
{
    EXPECT_EQ(NoteFormatToolbar::symbolColumns(300, 1.5), 4); // 268 / 66
    EXPECT_EQ(NoteFormatToolbar::symbolColumns(2000, 2), 12);
    const struct {
        qreal scale;
        int columns, cell, colourWidth, colourHeight;
    } cases[] = {{1, 8, 44, 260, 36}, {1.5, 5, 66, 390, 54}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        ToolbarWindow w(u"ab"_s, 420, c.scale);
        w.click(u"note-symbols"_s);
        QMenu *menu = w.toolbar->openMenu();
        ASSERT_TRUE(menu);
        auto *symbols = menu->findChild<NoteSymbolMenu *>();
        ASSERT_TRUE(symbols);
        QAbstractButton *sum = symbols->findChild<QAbstractButton *>(u"note-symbol-∑"_s);
        ASSERT_TRUE(sum);
        EXPECT_EQ(sum->size(), QSize(c.cell, c.cell));
        EXPECT_EQ(symbols->width(), c.columns * c.cell + 16);
        // The first group's row holds `columns` cells side by side.
        const QList<NoteSymbol> &operations = noteSymbolGroups().first().symbols;
        QAbstractButton *rowEnd =
            symbols->findChild<QAbstractButton *>(u"note-symbol-"_s + operations[c.columns - 1].symbol);
        QAbstractButton *nextRow =
            symbols->findChild<QAbstractButton *>(u"note-symbol-"_s + operations[c.columns].symbol);
        ASSERT_TRUE(rowEnd && nextRow);
        EXPECT_EQ(rowEnd->y(), sum->y());
        EXPECT_GT(nextRow->y(), sum->y());
        menu->hide();
        QCoreApplication::processEvents();

        w.tool(u"note-ink-color"_s)->click();
        QMenu *colours = w.toolbar->openMenu();
        ASSERT_TRUE(colours && colours->isVisible());
        auto *none = colours->findChild<QAbstractButton *>(u"note-ink-0"_s);
        ASSERT_TRUE(none);
        EXPECT_GE(none->height(), c.colourHeight);
        EXPECT_EQ(colours->width(), std::min(c.colourWidth, 420 - 16));
        colours->hide();
        QCoreApplication::processEvents();
    }
}

TEST(NoteFormatToolbar, aNarrowWindowScrollsTheRowSideways)
{
    for (const int width : {1366, 800}) {
        ToolbarWindow w(u"ab"_s, width);
        auto *scroll = w.toolbar->findChild<QScrollArea *>(u"note-format-scroll"_s);
        ASSERT_TRUE(scroll);
        // The row lies on its host's surface, not on a block of its own.
        EXPECT_FALSE(scroll->widget()->autoFillBackground());
        EXPECT_LE(w.toolbar->width(), width);
        const bool scrolls = scroll->horizontalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, width == 800) << width;
        // The last tool is reached by scrolling, never cut off for good.
        QWidget *formulas = w.tool(u"note-formulas"_s);
        scroll->ensureWidgetVisible(formulas);
        const QPoint end = formulas->mapTo(scroll->viewport(), QPoint(formulas->width(), 0));
        EXPECT_LE(end.x(), scroll->viewport()->width()) << width;
    }
}

} // namespace
} // namespace tirven
