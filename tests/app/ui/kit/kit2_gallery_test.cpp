// Renders a page built from the page pieces, with a donut, an undo notice and a
// goal dialog over it, to test-output/ui-kit-2-gallery.png for a person to look
// at; checks a few of its pixels.
#include "ui/kit/context_help.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/goal_dialog.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/local_profile_badge.h"
#include "ui/kit/motion.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/panel.h"
#include "ui/kit/section_title.h"
#include "ui/kit/study_donut.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/suspended_divider.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/tir_undo_scope.h"

#include "support/fakes/fake_clock.h"
#include "support/render.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Builds one page from the kit's pieces, opens a notice and a dialog over it, and compares pixels
// of the result. Kit2Canvas paints the theme's canvas colour behind everything; pageOf assembles
// the page, which the test puts inside a TirUndoScope in a themed window. The theme and the notice
// host are in place before the notice is asked for, and the dialog comes last because it covers
// the page. Each stage is saved as its own picture, and the lightness checks read a final render.
class Kit2Canvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surfaces(this).canvas()); }
};

// Layouts hand the widgets added to them to the widget they lay out, so the bare `new` calls here
// end up owned by the page. The page itself has no owner when the parent is null; the test then
// passes it to the undo scope.
QWidget *pageOf(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(14);
    column->addWidget(new PageHeading(u"Progresso"_s, u"Como seu estudo se distribui nesta semana."_s,
                                      new TirButton(u"Definir objetivo"_s, TirButtonKind::filled), 4));

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *chart = new QWidget;
    auto *chartColumn = new QVBoxLayout(chart);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(12);
    chartColumn->addWidget(new SectionTitle(u"Distribuição"_s, new TirLineIcon(TirLineGlyph::calendar),
                                            new TirButton(u"Foco"_s, TirButtonKind::text)));
    auto *donut = new StudyDonut;
    // The parts are milliseconds: 5, 3 and 2 hours plus one minute make 36,060,000, which the
    // value below spells out as 10h 01min. That text is not computed from the parts, so change
    // both together. The last part is under 0.2% of the ring, about 0.6 degrees, and shows how a
    // sliver is drawn.
    donut->setParts({{5 * 3'600'000.0, QColor(0xFF79BAFF)},
                     {3 * 3'600'000.0, QColor(0xFFF2CA66)},
                     {2 * 3'600'000.0, QColor(0xFF7ED6A7)},
                     {60'000.0, QColor(0xFFE58FB8)}});
    donut->setValue(u"10h 01min"_s);
    donut->setCaption(u"ESTA SEMANA"_s);
    chartColumn->addWidget(donut, 0, Qt::AlignHCenter);
    chartColumn->addWidget(new SuspendedDivider(u"cards-suspended-divider"_s));
    chartColumn->addWidget(new LocalProfileBadge(
        LocalProfile{u"Ana Beatriz"_s, u"3º ano · foco em exatas"_s, std::nullopt}, [] {}));
    row->addWidget(new Panel(chart, 20), 1);
    // Both columns have stretch 1 and so share the width. Top alignment keeps this one at its own
    // height instead of growing to match the taller chart panel.
    row->addWidget(
        new EmptyState(u"Nenhum material ainda"_s,
                       u"Adicione PDFs e links às suas disciplinas para tê-los à mão durante o estudo."_s,
                       new TirButton(u"Adicionar material"_s, TirButtonKind::filled)),
        1, Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(new Panel(ContextHelp::backup(), 16));
    column->addStretch();
    return page;
}

TEST(KitTwoGallery, pageWithNoticeAndDialog)
{
    const bool was = reducedMotion();
    // Set before any piece is built; the old value is kept for the last line to put back.
    setReducedMotion(true);
    test::FakeClock clock;
    Kit2Canvas window;
    const TirThemeRef theme = tirThemeData(BrandTheme::tirven, AppTheme::navy);
    // The 1100 matches the width the window is resized to below.
    setTirTheme(&window, tirNoticeInCorner(*theme, 1100));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *page = pageOf(nullptr);
    auto *scope = new TirUndoScope(page);
    layout->addWidget(scope);
    // Locals are destroyed in reverse order, so the host goes before the window and before the
    // clock it was given.
    TirNoticeHost host(page, clock);
    window.resize(1100, 860);
    test::renderWidget(window);

    showUndoNotice(page, u"Bloco \"Física\" removido."_s, [] {});
    test::saveWidgetPng(window, u"ui-kit-2-page"_s);

    // Not awaited: the test carries on with the dialog open and pops its route at the end.
    auto dialog = goalDialog(
        page,
        GoalDialogArgs{.goal = u"Passar em Medicina na federal"_s, .goalDate = DateTime::local(2026, 11, 8)});
    const QString path = test::saveWidgetPng(window, u"ui-kit-2-gallery"_s);
    EXPECT_TRUE(QFileInfo::exists(path));
    const QImage image = test::renderWidget(window);
    // The barrier darkens the page; the dialog's card is lighter than the barrier around it.
    const QColor corner = image.pixelColor(5, 5);
    // The point (5, 5) lies within the page's margins of 28 and 24, where no piece is drawn, so
    // only the canvas and what the dialog lays over it count.
    EXPECT_LT(corner.lightness(), surfaces(&window).canvas().lightness());
    auto *route = window.findChild<TirDialogRoute *>();
    ASSERT_NE(route, nullptr);
    // The frame's geometry is relative to its parent but is used here as a position in the
    // window's image, which holds while that parent starts at the window's corner. Going 40 pixels
    // inwards clears the card's edge.
    const QPoint inCard = route->frame()->geometry().topLeft() + QPoint(40, 40);
    EXPECT_GT(image.pixelColor(inCard).lightness(), corner.lightness());
    route->pop();
    QApplication::processEvents();
    setReducedMotion(was);
}

} // namespace
} // namespace tirven
