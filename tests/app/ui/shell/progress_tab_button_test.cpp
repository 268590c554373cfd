#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/shell/progress_tab_button.h"

#include "support/render.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The keyboard's focus on the selected tab must read apart from the accent-tinted frame that marks
// the selection, in every theme and accent: the focused tab shows a line, a few pixels inside the
// frame, that contrasts 3:1 with the frame and with what the same pixels show without the focus.
TEST(ProgressTabButtonTest, theKeyboardFocusStandsApartFromTheSelectedFrameInEveryTheme)
{
    const bool wasReduced = reducedMotion();
    setReducedMotion(true);
    const auto restore = qScopeGuard([wasReduced] { setReducedMotion(wasReduced); });
    for (const AppTheme app : kAppThemes) {
        for (const BrandTheme brand : kBrandThemes) {
            SCOPED_TRACE(nameOf(app).toStdString() + " " + std::to_string(int(brand)));
            QWidget window;
            setTirTheme(&window, tirThemeData(brand, app));
            auto *row = new QHBoxLayout(&window);
            auto *selected = new ProgressTabButton(u"tab-studied"_s, u"Tempo estudado"_s);
            auto *other = new ProgressTabButton(u"tab-planning"_s, u"Planejamento"_s);
            row->addWidget(selected);
            row->addWidget(other);
            selected->setSelected(true);
            window.resize(600, 80);
            window.show();
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            window.setFocus();
            QApplication::processEvents();
            ASSERT_FALSE(selected->hasFocus());
            const QImage plain = selected->grab().toImage();
            selected->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(selected->hasFocus());
            const QImage focused = selected->grab().toImage();

            // Along the left edge at mid-height: the frame's column, then the ring's.
            const int y = focused.height() / 2;
            const QColor frame = focused.pixelColor(0, y);
            const QColor ring = focused.pixelColor(3, y);
            EXPECT_GE(test::contrast(ring, frame), 3)
                << qPrintable(ring.name()) << " by " << qPrintable(frame.name());
            EXPECT_GE(test::contrast(ring, plain.pixelColor(3, y)), 3) << qPrintable(ring.name());
            // The frame itself stays as the selection draws it.
            EXPECT_EQ(frame, plain.pixelColor(0, y));
        }
    }
}

// A click selects a tab without leaving a focus ring on it; Tab still reaches it.
TEST(ProgressTabButtonTest, aClickLeavesNoFocusButTabReachesTheTab)
{
    QWidget window;
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *row = new QHBoxLayout(&window);
    auto *first = new ProgressTabButton(u"tab-studied"_s, u"Tempo estudado"_s);
    auto *second = new ProgressTabButton(u"tab-planning"_s, u"Planejamento"_s);
    row->addWidget(first);
    row->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setFocus();
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(second->hasFocus());
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
}

} // namespace
} // namespace tirven
