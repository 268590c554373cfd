// Renders the planning page (wide and narrow) and the notice board in the four app themes to
// test-output/ for a person to look at; checks that the pieces landed where the layout puts them.
#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/planning/planning_notice_board.h"
#include "ui/pages/planning/planning_page.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/system_zone.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Fills its whole rectangle with the themed canvas colour, so the margins around the page or board
// are painted too. The colour is looked up from the widget itself at paint time, which is why the
// tests set the theme on the canvas before showing it.
class PicturesCanvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surfaces(this).canvas()); }
};

QString picturesThemeName(AppTheme theme)
{
    // There is no default branch; a value outside the four themes falls through to the null string
    // below, and a picture name would then end in its dash.
    switch (theme) {
    case AppTheme::black:
        return u"black"_s;
    case AppTheme::navy:
        return u"navy"_s;
    case AppTheme::green:
        return u"green"_s;
    case AppTheme::white:
        return u"white"_s;
    }
    return {};
}

StudyStateRef picturesState()
{
    const auto m = [](const QString &id, const QString &title, const DateTime &date, bool done = false) {
        return makeRef<Milestone>(
            Milestone{.id = id, .title = title, .date = milestoneDay(date), .done = done});
    };
    // Works on the sample state's fields, so the additions below come on top of its own
    // disciplines and blocks.
    StudyState::Fields fields = test::sampleState()->fields();
    fields.disciplines.append(test::discipline(u"h"_s, u"História do Brasil"_s, 0xFF7FD19B));
    // Planned times are in milliseconds: 50 * 60'000 is 3,000,000, or 50 minutes.
    fields.blocks.append(test::block(u"D"_s, u"u"_s, 50 * 60'000));
    // This block points at the discipline "h" appended above; the two ids must stay equal.
    fields.blocks.append(test::block(u"E"_s, u"h"_s, 25 * 60'000));
    fields.goal = u"Aprovação em Medicina"_s;
    fields.goalDate = DateTime::local(2026, 11, 8);
    // The assignment replaces the whole milestone list. The entries are deliberately easy to tell
    // apart: m4 has the earliest date but stands last, and it alone is done.
    fields.milestones = {m(u"m1"_s, u"Inscrição do ENEM"_s, DateTime::local(2026, 3, 5)),
                         m(u"m2"_s, u"Simulado geral"_s, DateTime::local(2026, 3, 10)),
                         m(u"m3"_s, u"Revisão de Química"_s, DateTime::local(2026, 3, 28)),
                         m(u"m4"_s, u"Matrícula no cursinho"_s, DateTime::local(2026, 2, 20), true)};
    return makeRef<StudyState>(std::move(fields));
}

class PlanningPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { setReducedMotion(true); }
    void TearDown() override { setReducedMotion(false); }

    // Member order matters. The zone comes first because picturesState() runs while the controller
    // is being built and calls DateTime::local(). The clock and the repository precede the
    // controller, which is given both.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    StudyController controller{{.repository = repository}, picturesState(), clock};
};

TEST_F(PlanningPicturesTest, planningPageWideAndNarrowInTheFourThemes)
{
    for (const AppTheme theme : kAppThemes) {
        for (const bool wide : {true, false}) {
            // The canvas lives for one round and owns the layout and the page, so both are gone
            // before the next round and before the fixture's controller and clock.
            PicturesCanvas canvas;
            setTirTheme(&canvas, tirThemeData(BrandTheme::tirven, theme));
            auto *layout = new QVBoxLayout(&canvas);
            layout->setContentsMargins(24, 24, 24, 24);
            auto *page =
                new PlanningPage({.controller = &controller, .clock = &clock, .boundedHeight = wide});
            layout->addWidget(page);
            const QSize size = wide ? QSize(1180, 820) : QSize(520, 1500);
            canvas.resize(size);
            canvas.show();
            QApplication::processEvents();
            // processEvents() called outside a running event loop does not deliver deferred
            // deletes, so they are sent by hand. Otherwise a widget already given to deleteLater()
            // could still be found or painted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(page->placement(),
                      wide ? PlanningPage::Placement::fixedColumns : PlanningPage::Placement::stacked);
            const QWidget *goal = page->findChild<QWidget *>(u"planning-objective-panel"_s);
            const QWidget *legend = page->findChild<QWidget *>(u"planning-allocation-panel"_s);
            ASSERT_TRUE(goal && legend);
            // Both rectangles are mapped into the page's coordinates, since the panels may have
            // different parents. QRect::right() is left + width - 1, so panels that merely touch
            // still pass: a right edge of 399 is less than a left edge of 400.
            const QRect g(goal->mapTo(page, QPoint()), goal->size());
            const QRect l(legend->mapTo(page, QPoint()), legend->size());
            if (wide)
                EXPECT_LT(g.right(), l.left());
            else
                EXPECT_LT(g.bottom(), l.top());
            // The layout and the theme are both in the name, for example planning-page-wide-navy,
            // so no round overwrites another's picture.
            const QString name =
                u"planning-page-"_s + (wide ? u"wide-"_s : u"narrow-"_s) + picturesThemeName(theme);
            EXPECT_FALSE(test::saveWidgetPng(canvas, name).isEmpty());
        }
    }
}

TEST_F(PlanningPicturesTest, noticeBoardInTheFourThemes)
{
    for (const AppTheme theme : kAppThemes) {
        for (const int width : {760, 420}) {
            PicturesCanvas canvas;
            setTirTheme(&canvas, tirThemeData(BrandTheme::tirven, theme));
            auto *layout = new QVBoxLayout(&canvas);
            layout->setContentsMargins(24, 24, 24, 24);
            auto *board = new PlanningNoticeBoard({.controller = &controller, .clock = &clock});
            layout->addWidget(board);
            // The stretch can take the height the board does not need, so the board is not forced
            // to fill all 720 pixels.
            layout->addStretch(1);
            canvas.resize(width, 720);
            canvas.show();
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            (void)test::renderWidget(canvas);
            // Read only after a render whose image is thrown away. The count is the same for both
            // widths, so a narrower board may neither gain nor lose a string.
            EXPECT_EQ(board->strings().strings().size(), 4);
            const QString name =
                u"notice-board-"_s + QString::number(width) + u"-"_s + picturesThemeName(theme);
            EXPECT_FALSE(test::saveWidgetPng(canvas, name).isEmpty());
        }
    }
}

} // namespace
} // namespace tirven
