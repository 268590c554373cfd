// The kit menu: a checked entry's mark is painted clear of the entry's text; menus open inside
// their window, and one with more entries than room scrolls them itself.
#include "ui/kit/tir_menu.h"

#include "ui/kit/tir_colors.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidgetAction>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(TirMenu, theCheckMarkLeavesTheTextWhole)
{
    // A short entry (the menu's minimum width) and one that sets the width by its text.
    for (const QString &text : {u"48"_s, u"Mostrar meu tempo aos amigos"_s}) {
        TirMenu menu(nullptr);
        QAction *entry = menu.addAction(text);
        entry->setCheckable(true);
        menu.resize(menu.sizeHint());
        const QImage plain = menu.grab().toImage();
        entry->setChecked(true);
        const QImage checked = menu.grab().toImage();
        ASSERT_EQ(plain.size(), checked.size());

        const QRect box = menu.actionGeometry(entry);
        const qreal scale = plain.devicePixelRatio();
        const int textEnd =
            box.left() + TirMenu::kHorizontalPadding + QFontMetrics(menu.font()).horizontalAdvance(text);
        int markLeft = -1;
        int markRight = -1;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) == checked.pixel(x, y))
                    continue;
                const int at = int(x / scale);
                markLeft = markLeft < 0 ? at : std::min(markLeft, at);
                markRight = std::max(markRight, at);
            }
        }
        ASSERT_GE(markLeft, 0) << text.toStdString() << ": no mark painted";
        EXPECT_GT(markLeft, textEnd) << text.toStdString();
        EXPECT_LT(markRight, box.right()) << text.toStdString();
    }
}

TEST(TirMenu, aMenuUnderAControlStaysInsideItsWindow)
{
    const QRect window(100, 50, 1280, 720);
    const QSize menu(240, 200);
    struct Case {
        const char *name;
        QRect anchor;
        QPoint expected;
    };
    const Case cases[] = {
        {"room on both sides: under the control, left edges aligned", {300, 100, 80, 32}, {300, 132}},
        {"a control near the right edge: moved left to end at the window's edge",
         {1300, 100, 80, 32},
         {100 + 1280 - 240, 132}},
        {"exactly fits at the right edge", {100 + 1280 - 240, 100, 40, 32}, {100 + 1280 - 240, 132}},
        {"a control near the bottom: above it", {300, 700, 80, 32}, {300, 500}},
        {"a control starting left of the window: clamped to its left edge", {50, 300, 80, 32}, {100, 332}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TirMenu::placeUnder(c.anchor, menu, window), c.expected) << c.name;
    // A menu wider than the window starts at its left edge.
    EXPECT_EQ(TirMenu::placeUnder({600, 100, 80, 32}, QSize(1400, 100), window), QPoint(100, 132));
}

TEST(TirMenu, anEntryIconIsPaintedBeforeItsText)
{
    TirMenu menu(nullptr);
    QPixmap red(12, 12);
    red.fill(Qt::red);
    QAction *plain = menu.addAction(u"Resumo"_s);
    QAction *marked = menu.addAction(QIcon(red), u"Resumo"_s);
    menu.resize(menu.sizeHint());
    const QImage shot = menu.grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    const auto redIn = [&](const QRect &box) {
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x < box.left() + TirMenu::kHorizontalPadding + 24; ++x)
                count += shot.pixelColor(int(x * scale), int(y * scale)) == QColor(Qt::red);
        return count;
    };
    EXPECT_EQ(redIn(menu.actionGeometry(plain)), 0);
    EXPECT_GE(redIn(menu.actionGeometry(marked)), 100);
    // The text moves aside for the icon, so the entry asks for more width.
    TirMenu bare(nullptr);
    bare.addAction(u"Uma entrada bem mais longa"_s);
    TirMenu withIcon(nullptr);
    withIcon.addAction(QIcon(red), u"Uma entrada bem mais longa"_s);
    EXPECT_GT(withIcon.sizeHint().width(), bare.sizeHint().width());
}

TEST(TirMenu, aMenuWithoutRoomOnEitherSideIsCutToTheLargerOne)
{
    const QRect window(0, 0, 1280, 720);
    struct Case {
        const char *name;
        QRect anchor;
        int height;
        QRect expected;
    };
    const Case cases[] = {
        {"fits below: whole, under the control", {300, 100, 32, 32}, 420, {300, 132, 240, 420}},
        {"fits only above: whole, above it", {300, 600, 32, 32}, 420, {300, 180, 240, 420}},
        {"fits on neither side, more room below: cut to the room below",
         {300, 250, 32, 32},
         600,
         {300, 282, 240, 720 - 282}},
        {"fits on neither side, more room above: cut to the room above",
         {300, 400, 32, 32},
         600,
         {300, 0, 240, 400}},
        {"exactly the room below", {300, 100, 32, 32}, 720 - 132, {300, 132, 240, 720 - 132}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TirMenu::fitUnder(c.anchor, QSize(240, c.height), window), c.expected) << c.name;
}

class ScrollingMenu : public ::testing::Test {
protected:
    // Thirty entries (1456 px with the padding) in a menu no taller than 420.
    void SetUp() override
    {
        for (int i = 0; i < 30; ++i)
            entries.append(menu.addAction(u"Capítulo %1"_s.arg(i)));
        menu.setMaximumHeight(420);
        menu.popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }
    void TearDown() override { menu.close(); }
    /** The entry's shown rectangle lies whole in the band the entries scroll in. */
    bool shownWhole(int i)
    {
        const QRect band = menu.rect().adjusted(0, TirMenu::kVerticalPadding, 0, -TirMenu::kVerticalPadding);
        return band.contains(menu.entryRect(entries[i]));
    }
    void turnWheel(int notches)
    {
        const QPointF at = menu.entryRect(entries[0]).center();
        QWheelEvent turn(at, menu.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&menu, &turn);
    }

    TirMenu menu;
    QList<QAction *> entries;
};

TEST_F(ScrollingMenu, theWheelMovesTheEntriesAndAClickChoosesTheOneShownThere)
{
    EXPECT_EQ(menu.height(), 420);
    EXPECT_EQ(menu.contentHeight(), 30 * 48 + 16);
    EXPECT_TRUE(shownWhole(0));
    EXPECT_FALSE(shownWhole(12));

    // Two notches down move two entries; the ends hold.
    turnWheel(-2);
    EXPECT_EQ(menu.scrollOffset(), 2 * 48);
    EXPECT_EQ(menu.entryRect(entries[2]).top(), TirMenu::kVerticalPadding);
    turnWheel(-100);
    EXPECT_EQ(menu.scrollOffset(), menu.contentHeight() - 420);
    EXPECT_TRUE(shownWhole(29));
    turnWheel(100);
    EXPECT_EQ(menu.scrollOffset(), 0);

    // A click lands on the entry painted under the pointer, not on the one that would lie
    // there unscrolled.
    turnWheel(-10);
    ASSERT_TRUE(shownWhole(15));
    QSignalSpy chosen(&menu, &QMenu::triggered);
    const QPoint at = menu.entryRect(entries[15]).center();
    QTest::mouseMove(&menu, at);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QAction *>(), entries[15]);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(ScrollingMenu, theKeysKeepTheActiveEntryInViewAndItIsPaintedThere)
{
    QTest::keyClick(&menu, Qt::Key_End);
    EXPECT_EQ(menu.activeAction(), entries[29]);
    EXPECT_TRUE(shownWhole(29));
    QTest::keyClick(&menu, Qt::Key_Home);
    EXPECT_EQ(menu.activeAction(), entries[0]);
    EXPECT_EQ(menu.scrollOffset(), 0);
    // Down past the last shown entry brings the next one in by the least.
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), entries[9]);
    EXPECT_TRUE(shownWhole(9));
    EXPECT_EQ(menu.entryRect(entries[9]).bottom() + 1, 420 - TirMenu::kVerticalPadding);

    // The active entry's light is painted where the entry is shown.
    const QImage shot = menu.grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    const auto tone = [&](int i) {
        const QPoint at = menu.entryRect(entries[i]).topLeft() + QPoint(4, 4);
        return shot.pixelColor(int(at.x() * scale), int(at.y() * scale));
    };
    EXPECT_NE(tone(9), tone(8));
    EXPECT_EQ(tone(8), tone(7));

    // Enter chooses it and closes the menu.
    QSignalSpy chosen(&menu, &QMenu::triggered);
    QTest::keyClick(&menu, Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QAction *>(), entries[9]);
}

TEST(TirMenu, aMenuUnderAControlIsCutToTheRoomInItsWindow)
{
    QWidget window;
    window.resize(600, 400);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(20, 100, 32, 32);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TirMenu menu(&window);
    QList<QAction *> entries;
    for (int i = 0; i < 12; ++i)
        entries.append(menu.addAction(u"Página %1"_s.arg(i)));
    menu.setMaximumHeight(420);
    menu.popupUnder(anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // 268 px from the control's foot to the window's: less than 420, more than the 100 above.
    const QRect inWindow(window.mapToGlobal(QPoint()), window.size());
    EXPECT_EQ(menu.geometry(), QRect(anchor->mapToGlobal(QPoint(0, 32)), QSize(menu.width(), 268)));
    EXPECT_TRUE(inWindow.contains(menu.geometry()));
    QTest::keyClick(&menu, Qt::Key_End);
    EXPECT_TRUE(menu.rect().contains(menu.entryRect(entries[11])));
    menu.close();

    // A menu whose entries fit opens whole and does not scroll.
    TirMenu small(&window);
    small.addAction(u"Só uma"_s);
    small.popupUnder(anchor);
    EXPECT_EQ(small.height(), small.contentHeight());
    EXPECT_EQ(small.entryRect(small.actions().first()), small.actionGeometry(small.actions().first()));
    small.close();
}

TEST(TirMenu, aMenuOfWidgetEntriesThatFitsTakesTheClickWhereEachEntrySits)
{
    // Entries drawn by widgets of their own height (shorter than a plain entry); the menu takes
    // the pointer for them. All of them fit, so the menu neither scrolls nor moves them.
    TirMenu menu;
    QList<QAction *> entries;
    for (int i = 0; i < 4; ++i) {
        if (i == 3)
            menu.addSeparator();
        auto *action = new QWidgetAction(&menu);
        auto *look = new QWidget(&menu);
        look->setFixedSize(160, i == 3 ? 30 : 40);
        look->setAttribute(Qt::WA_TransparentForMouseEvents);
        action->setDefaultWidget(look);
        menu.addAction(action);
        entries.append(action);
    }
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.contentHeight(), menu.height());
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect sits = menu.actionGeometry(entries[i]);
        EXPECT_EQ(menu.entryRect(entries[i]), sits);
        // The entry's first and last rows of pixels both choose it.
        for (const QPoint &at : {sits.topLeft() + QPoint(8, 0), sits.bottomLeft() + QPoint(8, 0)}) {
            if (!menu.isVisible()) {
                menu.popup(QPoint(40, 40));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
            }
            QSignalSpy chosen(&menu, &QMenu::triggered);
            QTest::mouseMove(&menu, at);
            QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_EQ(chosen.size(), 1);
            EXPECT_EQ(chosen.at(0).at(0).value<QAction *>(), entries[i]);
        }
    }
    menu.close();
}

} // namespace
} // namespace tirven
