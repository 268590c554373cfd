// The kit menu: a checked entry's mark is painted clear of the entry's text.
#include "ui/kit/tir_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPixmap>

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

} // namespace
} // namespace tirven
