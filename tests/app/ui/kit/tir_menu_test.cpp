// The kit menu: a checked entry's mark is painted clear of the entry's text.
#include "ui/kit/tir_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QImage>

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

} // namespace
} // namespace tirven
