// Panel ledges, the heading's two layouts and its subtitle over the wallpaper, the profile badge
// and portrait.
#include "domain/settings/app_theme.h"
#include "domain/settings/brand_theme.h"
#include "ui/kit/context_help.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/local_profile_badge.h"
#include "ui/kit/local_profile_portrait.h"
#include "ui/kit/motion.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/panel.h"
#include "ui/kit/section_title.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/suspended_divider.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/wrap_row.h"

#include "support/render.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// A ledge starts 16 px in from each side and needs at least 60 px of length: at 92 there are 92 -
// 32 = 60, at 91 one too few.
TEST(Panel, hasALedgeOnlyWhenWideEnough)
{
    Panel panel(new QLabel(u"x"_s));
    EXPECT_TRUE(panel.ledges().isEmpty()); // before the first layout
    panel.resize(91, 40);
    EXPECT_TRUE(panel.ledges().isEmpty());
    panel.resize(92, 40);
    EXPECT_EQ(panel.ledges(), (QList<PanelLedge>{{16, 76, 0}}));
    // The free function follows the same rule without a widget: 300 - 16 = 284 for the right end.
    EXPECT_EQ(panelLedges(300), (QList<PanelLedge>{{16, 284, 0}}));
}

TEST(PageHeading, stacksTheTrailingControlWhenNarrowOrLargeText)
{
    struct Case {
        int width;
        qreal scale;
        bool wide;
    };
    // Both conditions must hold for the wide layout, a width of at least 500 and a text scale of
    // at most 1.3. The second and third cases differ in scale alone.
    for (const Case c :
         {Case{499, 1.0, false}, Case{500, 1.31, false}, Case{500, 1.3, true}, Case{900, 1.0, true}}) {
        QWidget holder;
        auto *trailing = new TirButton(u"Novo bloco"_s, TirButtonKind::filled);
        auto *heading = new PageHeading(u"Sessões"_s, u"Seu plano"_s, trailing, 20, &holder);
        heading->setTextScale(c.scale);
        // Uses the height the heading asks for at this width, or 140 if it gives none.
        heading->resize(c.width,
                        heading->heightForWidth(c.width) > 0 ? heading->heightForWidth(c.width) : 140);
        holder.resize(c.width, 200);
        test::renderWidget(holder);
        EXPECT_EQ(heading->wide(), c.wide) << c.width << " " << c.scale;
        if (c.wide) {
            EXPECT_GT(trailing->x(), heading->titleLabel()->x());
            // In the wide layout the control may take at most 65 % of the width, 325 px at 500, so
            // the title keeps some room.
            EXPECT_LE(trailing->maximumWidth(), int(c.width * 0.65));
        } else {
            EXPECT_GT(trailing->y(), heading->subtitleLabel()->y());
        }
    }
}

TEST(PageHeading, anEmptySubtitleAddsNothing)
{
    PageHeading bare(u"Título"_s);
    PageHeading with(u"Título"_s, u"Sub"_s);
    // An empty subtitle makes no label at all, so callers must expect null here.
    EXPECT_EQ(bare.subtitleLabel(), nullptr);
    // The 20 px below the title is the gap passed explicitly as the fourth argument elsewhere;
    // without a subtitle nothing else adds to the height.
    EXPECT_EQ(bare.sizeHint().height(), bare.titleLabel()->sizeHint().height() + 20);
    EXPECT_GT(with.sizeHint().height(), bare.sizeHint().height() + 8);
}

// The subtitle's grey stands right on the wallpaper: over the brightest picture the pixels next
// to its glyphs still give it 4.5:1, in every theme. The glyphs are found over black (where only
// they are light); the pixels beside them that hold no ink at all are read over white.
TEST(PageHeading, theSubtitleReadsOverABrightWallpaperInEveryTheme)
{
    for (const AppTheme theme : kAppThemes) {
        SCOPED_TRACE(nameOf(theme).toStdString());
        QWidget scope;
        setTirTheme(&scope, tirThemeData(BrandTheme::tirven, theme));
        auto *heading =
            new PageHeading(u"Configurações"_s, u"Seu espaço de estudo, com dados separados e seguros."_s,
                            nullptr, 20, &scope);
        heading->setGeometry(0, 0, 640, 120);
        test::renderWidget(scope, QSize(640, 120));
        // Paints the heading over a plain colour. Passing DrawChildren alone leaves out the
        // widget's own background, so the fill shows through where the heading paints nothing.
        const auto over = [&](const QColor &behind) {
            QImage image(scope.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(behind);
            heading->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        // Both pictures come from the same layout, so a pixel found in the dark one is the same
        // spot in the light one.
        const QImage dark = over(Qt::black);
        const QImage light = over(Qt::white);
        const QColor ink = QColor::fromRgba(TirColors::muted);
        // Kept one pixel inside the image, because the search below looks at all eight neighbours
        // of each pixel.
        const QRect text =
            heading->subtitleLabel()->geometry().intersected(light.rect().adjusted(1, 1, -1, -1));
        ASSERT_FALSE(text.isEmpty());
        const auto lit = [&](int x, int y) { return test::luminance(dark.pixelColor(x, y)); };
        int glyphs = 0;
        int beside = 0;
        // 21 is the highest contrast ratio there is, black against white: 1.05 / 0.05. Any real
        // pixel can only lower it.
        double worst = 21;
        QPoint where;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x) {
                // Half the ink's own luminance is enough to count as glyph, which takes in strokes
                // softened by antialiasing.
                if (lit(x, y) >= test::luminance(ink) / 2)
                    ++glyphs;
                // A pixel with some ink in it is not background, so the faint edges of glyphs are
                // left out of the contrast.
                if (lit(x, y) > 0.02)
                    continue;
                // Looks for a glyph pixel within one step in any direction; background further
                // away does not decide how the text reads.
                bool next = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        next = next || lit(x + dx, y + dy) >= test::luminance(ink) / 2;
                if (!next)
                    continue;
                ++beside;
                // The ink is compared with what the light picture shows right beside the glyph,
                // and the lowest ratio is kept with its place for the failure message.
                if (const double c = test::contrast(ink, light.pixelColor(x, y)); c < worst) {
                    worst = c;
                    where = QPoint(x, y);
                }
            }
        // These two counts keep the contrast check from passing on nothing: with no text found,
        // the worst value would still be 21.
        EXPECT_GT(glyphs, 200);
        EXPECT_GT(beside, 100);
        EXPECT_GE(worst, 4.5) << "at " << where.x() << "," << where.y() << " of " << text.x() << ","
                              << text.y() << " " << text.width() << "x" << text.height();
    }
}

// A square of one flat colour, encoded as PNG in memory. Being flat, it keeps the same colour at
// its centre however it is scaled.
QByteArray piecesPng(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(0xFF, 0x80, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(LocalProfileBadge, namesDescriptionAndSizes)
{
    LocalProfileBadge badge(LocalProfile{});
    // A profile without a name shows this default text, and its empty description is hidden
    // instead of leaving a blank line.
    EXPECT_EQ(badge.nameLabel()->text(), u"Seu perfil"_s);
    EXPECT_TRUE(badge.descriptionLabel()->isHidden());
    EXPECT_FALSE(badge.isInteractive());
    // Without an action the portrait is 32 wide; with one, as below, it is 40 and also gets an
    // object name.
    EXPECT_EQ(badge.portraitBox()->width(), 32);
    EXPECT_TRUE(badge.portraitBox()->objectName().isEmpty());

    LocalProfileBadge named(LocalProfile{u"Ana"_s, u"3º ano"_s, std::nullopt}, [] {});
    EXPECT_EQ(named.nameLabel()->text(), u"Ana"_s);
    EXPECT_FALSE(named.descriptionLabel()->isHidden());
    EXPECT_EQ(named.portraitBox()->objectName(), u"sidebar-profile-photo"_s);
    EXPECT_EQ(named.portraitBox()->width(), 40);
    // Both insets checked in this test fit (48 - side) / 2: 4 for a side of 40 and 7 for 34.
    EXPECT_EQ(LocalProfileBadge::inset(40), 4);

    EXPECT_EQ(LocalProfileBadge::gearSide(), 40);
    // An adjustment of -8 takes off just 6: the side stops at 34 and does not reach 32.
    EXPECT_EQ(LocalProfileBadge::gearSide(-8), 34);
    EXPECT_EQ(LocalProfileBadge::portraitSide(true, -8), 34);
    EXPECT_EQ(LocalProfileBadge::inset(34), 7);
    // The badge without an action keeps its 32, whatever adjustment is passed here.
    EXPECT_EQ(LocalProfileBadge::portraitSide(false, 4), 32);
    LocalProfileBadge compact(
        LocalProfile{}, [] {}, -8);
    EXPECT_EQ(compact.portraitBox()->width(), 34);
}

TEST(LocalProfileBadge, clickRunsTheActionAndPressHighlights)
{
    const bool was = reducedMotion();
    // Without motion the press colour is at its final value as soon as the button goes down.
    setReducedMotion(true);
    int taps = 0;
    LocalProfileBadge badge(LocalProfile{u"Ana"_s, {}, std::nullopt}, [&] { ++taps; });
    badge.resize(240, 56);
    badge.show();
    // Press and release are sent apart so that the highlighted state in between can be read.
    QTest::mousePress(&badge, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(badge.pressed());
    EXPECT_EQ(badge.boxColor(), TirColors::withAlpha(Qt::white, 0.10));
    QTest::mouseRelease(&badge, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(badge.pressed());
    // There is no fixture here, so the test restores the setting itself.
    setReducedMotion(was);
}

TEST(LocalProfilePortrait, showsThePhotoOrThePersonIcon)
{
    LocalProfilePortrait good(ProfilePhoto::fromPng(piecesPng(8)), 16);
    EXPECT_TRUE(good.showsPhoto());
    QImage image = test::renderWidget(good, QSize(32, 32));
    // The centre of the 32 px circle (radius 16) shows the photo's flat colour.
    EXPECT_EQ(image.pixelColor(16, 16), QColor(0xFF, 0x80, 0));

    LocalProfilePortrait none(std::nullopt, 16);
    EXPECT_FALSE(none.showsPhoto());
    image = test::renderWidget(none, QSize(32, 32));
    // This point is 14 px below the centre, still inside the radius of 16 but near the rim, clear
    // of the icon.
    EXPECT_EQ(image.pixelColor(16, 30), surfaces(&none).highest()); // the circle, no photo
}

TEST(SuspendedDivider, keyLabelAndTooltip)
{
    SuspendedDivider divider(u"notes-suspended-divider"_s);
    EXPECT_EQ(divider.objectName(), u"notes-suspended-divider"_s);
    EXPECT_EQ(divider.height(), 32);
    EXPECT_EQ(divider.toolTip(), u"Disciplinas fora das sessões de concentração"_s);
}

TEST(ContextHelp, opensItsHelpAndCloses)
{
    const bool was = reducedMotion();
    setReducedMotion(true);
    QWidget window;
    ContextHelp *help = ContextHelp::backup(&window);
    window.resize(700, 600);
    help->resize(600, 60);
    window.show();
    EXPECT_EQ(help->helpTitle(), u"Cópia de segurança"_s);
    EXPECT_EQ(help->button()->text(), u"Ajuda"_s);
    // At least 48 px tall, which leaves a comfortable target for touch.
    EXPECT_GE(help->button()->minimumSizeHint().height(), 48);
    QTest::mouseClick(help->button(), Qt::LeftButton);
    auto *route = window.findChild<TirDialogRoute *>();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(window.findChild<QLabel *>(u"dialog-title"_s)->text(), u"Cópia de segurança"_s);
    QTest::mouseClick(window.findChild<TirButton *>(u"context-help-ok"_s), Qt::LeftButton);
    // The route is closing but still exists at this point; its removal comes later, so the next
    // line waits for it.
    EXPECT_TRUE(route->isClosing());
    EXPECT_TRUE(test::waitFor([&] { return window.findChild<TirDialogRoute *>() == nullptr; }));
    setReducedMotion(was);
}

TEST(WrapRow, controlsRunOnToANewLineWhenTheWidthRunsOut)
{
    // Three controls 100, 60 and 30 wide, 10 apart; the middle one is taller, so lines centre them.
    const struct {
        int width;
        QList<QPoint> places;
        int height;
    } cases[] = {
        {300, {{0, 4}, {110, 0}, {180, 4}}, 28},
        {209, {{0, 4}, {110, 0}, {0, 34}}, 54},
        {169, {{0, 0}, {0, 26}, {70, 30}}, 54},
        {60, {{0, 0}, {0, 26}, {0, 60}}, 80},
    };
    // One line needs 100 + 10 + 60 + 10 + 30 = 210, so 209 sends the last control down to 28 + 6 =
    // 34. The first two need 170, so at 169 the first stands alone and the others start at 20 + 6
    // = 26. At 60 each has its own line: 20 + 6 + 28 + 6 + 20 = 80.
    for (const auto &c : cases) {
        // The first number is the gap between controls on a line, the second the gap between
        // lines.
        WrapRow row(10, 6);
        const QSize sizes[] = {{100, 20}, {60, 28}, {30, 20}};
        QList<QWidget *> controls;
        for (const QSize size : sizes) {
            auto *control = new QWidget;
            control->setFixedSize(size);
            row.add(control);
            controls.append(control);
        }
        EXPECT_EQ(row.heightForWidth(c.width), c.height) << c.width;
        row.resize(c.width, c.height);
        row.show();
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(controls[i]->pos(), c.places[i]) << c.width << " " << i;
    }
}

TEST(WrapRow, hiddenControlsTakeNoRoomAndAWiderControlIsCutToTheWidth)
{
    WrapRow row(8, 8);
    auto *wide = new QLabel(u"Um texto bem mais largo que a linha estreita"_s);
    wide->setFixedHeight(20);
    auto *hidden = new QWidget;
    hidden->setFixedSize(40, 40);
    auto *last = new QWidget;
    last->setFixedSize(30, 20);
    row.add(hidden);
    row.add(wide);
    row.add(last);
    // Hidden after being added, so the row has to skip it when measuring, not just when it is
    // added.
    hidden->hide();
    const int w = wide->sizeHint().width();
    // Makes sure the label really is wider than the 100 px row further down, whatever the font.
    ASSERT_GT(w, 100);
    // The hidden control neither takes a line nor moves the others.
    EXPECT_EQ(row.heightForWidth(w + 8 + 30), 20);
    // One pixel less than the line needs moves the last control down: 20 + 8 + 20 = 48.
    EXPECT_EQ(row.heightForWidth(w + 8 + 29), 20 + 8 + 20);
    EXPECT_EQ(row.sizeHint(), QSize(w + 8 + 30, 20));
    // At least the widest control and one line: the height follows the width given.
    EXPECT_EQ(row.minimumSizeHint(), QSize(w, 20));
    row.resize(100, row.heightForWidth(100));
    row.show();
    QApplication::processEvents();
    // The label is cut to the row's 100 px instead of sticking out, and the last control goes to
    // the next line at 20 + 8 = 28.
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(last->pos(), QPoint(0, 28));
    EXPECT_EQ(row.height(), 48);
}

} // namespace
} // namespace tirven
