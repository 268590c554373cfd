// Renders every icon, button style and theme of the kit to one picture
// (test-output/ui-kit-gallery.png) for a person to look at, and checks a few
// of its pixels.
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_badge.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_card_glyph.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_date_badge.h"
#include "ui/kit/tir_dice_icon.h"
#include "ui/kit/tir_flash_icon_button.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_gem.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_nav_icon.h"
#include "ui/kit/tir_reset_icon.h"
#include "ui/kit/tir_shield_icon.h"
#include "ui/kit/tir_theme.h"

#include "support/render.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The page behind a theme's panel: its canvas tone.
class Canvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The surfaces are looked up at each paint, not in the constructor, because a row sets its
    // theme only after the canvas exists.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surfaces(this).canvas()); }
};

// Paints the kit's panel decoration over its whole area. The theme is set on the canvas around it,
// and the pixel check in the test expects the panel to show that theme's tone.
class GalleryPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        tirPanelDecoration(surfaces(this)).paint(painter, QRectF(rect()));
    }
};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TirFonts::text(12, 600));
    QPalette p = label->palette();
    // The palette is changed as a copy and set back, so only the text colour differs from what the
    // label had.
    p.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
    label->setPalette(p);
    return label;
}

// A crystal stand-in for the gallery (the real images are program assets):
// a white faceted gem and a soft highlight.
void useGalleryCrystal()
{
    // The image source is static and so shared by every gem in the process; the test must clear it
    // at the end. It is asked by path: the crystal's file name gets the gem body, any other path
    // gets the highlight.
    TirGem::setImageSource([](const QString &path) {
        QImage image(108, 172, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before anything is drawn around
        // the gem's edges.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath gem;
        gem.moveTo(54, 0);
        gem.lineTo(108, 60);
        gem.lineTo(54, 172);
        gem.lineTo(0, 60);
        gem.closeSubpath();
        if (path.endsWith(u"tirven-crystal.png"_s)) {
            p.fillPath(gem, QColor(235, 235, 235));
            // The right half, x from 54 to 108, is cut out of the gem and filled darker, so the
            // tinted picture shows two facets.
            p.fillPath(QPainterPath(gem).intersected([] {
                QPainterPath right;
                right.addRect(54, 0, 54, 172);
                return right;
            }()),
                       QColor(170, 170, 170));
        } else {
            QPainterPath glint;
            glint.moveTo(54, 8);
            glint.lineTo(80, 60);
            glint.lineTo(54, 60);
            glint.closeSubpath();
            p.fillPath(glint, QColor(255, 255, 255, 200));
        }
        return image;
    });
}

QWidget *themeRow(BrandTheme brand, AppTheme app, const QString &name, QWidget *parent)
{
    auto *canvas = new Canvas(parent);
    // The theme has to be set before the icons are made, since brandAccent(canvas) is read while
    // they are being built.
    setTirTheme(canvas, tirThemeData(brand, app));
    auto *outer = new QVBoxLayout(canvas);
    outer->setContentsMargins(12, 10, 12, 10);
    auto *panel = new GalleryPanel(canvas);
    outer->addWidget(panel);
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(10);
    rows->addWidget(caption(name, panel));

    auto *icons = new QHBoxLayout;
    icons->setSpacing(14);
    for (const auto glyph : {TirNavGlyph::sessions, TirNavGlyph::charts, TirNavGlyph::notes,
                             TirNavGlyph::flashcards, TirNavGlyph::network, TirNavGlyph::settings})
        icons->addWidget(new TirNavIcon(glyph, panel));
    icons->addWidget(new TirCardGlyph(true, brandAccent(canvas), 22, panel));
    icons->addWidget(new TirCardGlyph(false, brandAccent(canvas), 22, panel));
    icons->addWidget(new TirDiceIcon(panel));
    icons->addWidget(new TirResetIcon(panel));
    // Empty, half and full, so the three looks of the fill can be compared side by side.
    for (const qreal fill : {0.0, 0.5, 1.0}) {
        auto *shield = new TirShieldIcon(fill, panel);
        shield->setColor(brandAccent(canvas));
        icons->addWidget(shield);
    }
    icons->addWidget(new TirGhostToggle(
        false, u"Fantasma"_s, [] {}, panel));
    icons->addWidget(new TirGhostToggle(
        true, u"Fantasma"_s, [] {}, panel));
    icons->addWidget(new TirGem(brandAccent(canvas), 21, false, panel));
    icons->addWidget(new TirGem(brandAccent(canvas), 21, true, panel));
    icons->addWidget(new TirBadge(u"Hoje"_s, u"badge-today"_s, panel));
    icons->addWidget(new TirDateBadge(QDate(2026, 3, 5), brandAccent(canvas), panel));
    // The stretch keeps the icons at their own size on the left. The free space it leaves on the
    // right is also where the test reads the panel tone.
    icons->addStretch();
    rows->addLayout(icons);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(new TirButton(u"Disciplina"_s, TirButtonKind::text, panel));
    buttons->addWidget(new TirButton(u"Cancelar"_s, TirButtonKind::outlined, panel));
    buttons->addWidget(new TirButton(u"Salvar"_s, TirButtonKind::filled, panel));
    // A filled and an outlined button are shown disabled as well, next to their enabled forms.
    auto *off = new TirButton(u"Salvar"_s, TirButtonKind::filled, panel);
    off->setEnabled(false);
    buttons->addWidget(off);
    auto *offNeutral = new TirButton(u"Cancelar"_s, TirButtonKind::outlined, panel);
    offNeutral->setEnabled(false);
    buttons->addWidget(offNeutral);
    buttons->addWidget(new TirFlashIconButton(
        u"sessions-shuffle"_s, u"Embaralhar"_s, [] {}, new TirDiceIcon, TirIconMotion::roll, panel));
    buttons->addWidget(new TirFlashIconButton(
        u"sessions-reset"_s, u"Zerar"_s, [] {}, new TirResetIcon, TirIconMotion::spin, panel));
    // An empty action is passed here in place of a callback, to show how the button looks with
    // nothing to run.
    buttons->addWidget(new TirFlashIconButton(u"disabled-reset"_s, u"Zerar"_s, {}, new TirResetIcon,
                                              TirIconMotion::spin, panel));
    auto *lit = new TirFlashIconButton(
        u"lit-shuffle"_s, u"Embaralhar"_s, [] {}, new TirDiceIcon, TirIconMotion::roll, panel);
    buttons->addWidget(lit);
    buttons->addStretch();
    rows->addLayout(buttons);
    // The function returns only the canvas, so the button to be lit travels along as a property.
    // It is stored as a plain QObject pointer, and the test must read it back under the same name
    // and type.
    canvas->setProperty("litButton", QVariant::fromValue(static_cast<QObject *>(lit)));
    return canvas;
}

// Every line icon at 48 px, to judge strokes and clipping closely.
QWidget *largeRow(QWidget *parent)
{
    auto *canvas = new Canvas(parent);
    setTirTheme(canvas, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *row = new QHBoxLayout(canvas);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(16);
    // The icons are created without a parent; this helper enlarges them and makes the canvas their
    // owner.
    const auto big = [&](TirPaintedIcon *icon) {
        icon->setIconSize(48);
        icon->setParent(canvas);
        row->addWidget(icon);
    };
    for (const auto glyph : {TirNavGlyph::sessions, TirNavGlyph::charts, TirNavGlyph::notes,
                             TirNavGlyph::flashcards, TirNavGlyph::network, TirNavGlyph::settings})
        big(new TirNavIcon(glyph));
    big(new TirCardGlyph(false, QColor::fromRgba(TirColors::lightInk), 48));
    big(new TirDiceIcon);
    big(new TirResetIcon);
    big(new TirShieldIcon(0.5));
    big(new TirGhostIcon);
    row->addStretch();
    return canvas;
}

TEST(Gallery, rendersEveryIconButtonAndTheme)
{
    // Installed before any row is built, so the gems find their pictures from the start.
    useGalleryCrystal();
    QWidget gallery;
    auto *column = new QVBoxLayout(&gallery);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order matters: the pixel checks below pair rows[i] with looks[i].
    const struct {
        BrandTheme brand;
        AppTheme app;
        const char16_t *name;
    } looks[] = {
        {BrandTheme::tirven, AppTheme::navy, u"Azul-noite · Azul escuro"},
        {BrandTheme::moss, AppTheme::black, u"Verde musgo · Black"},
        {BrandTheme::kronos, AppTheme::green, u"Ouro envelhecido · Verde"},
        {BrandTheme::silver, AppTheme::white, u"Prata · Branco"},
        {BrandTheme::crimson, AppTheme::navy, u"Vermelho rubi · Azul escuro"},
        {BrandTheme::violet, AppTheme::black, u"Violeta · Black"},
    };
    QList<QWidget *> rows;
    for (const auto &look : looks) {
        rows.append(themeRow(look.brand, look.app, QString::fromUtf16(look.name), &gallery));
        column->addWidget(rows.last());
    }
    // Not added to the list of rows, because it has no lit button and no panel for the checks
    // below to look at.
    column->addWidget(largeRow(&gallery));

    // One flash button per row caught mid-flash (tinted, turned).
    for (QWidget *row : rows) {
        auto *lit = static_cast<TirFlashIconButton *>(row->property("litButton").value<QObject *>());
        // Sets the flash to a fixed 150 ms instead of letting it run, so the picture does not
        // depend on how fast the test is.
        lit->flashAnimation()->setCurrentTime(150);
    }

    // The width is fixed and the height follows from the layouts; the saved picture and the
    // checked one use the same size.
    const QSize size(1180, gallery.sizeHint().height());
    const QString path = test::saveWidgetPng(gallery, u"ui-kit-gallery"_s, size);
    EXPECT_TRUE(QFileInfo::exists(path));

    // Each row shows its canvas tone around the panel, and its panel tone inside.
    const QImage image = test::renderWidget(gallery, size);
    for (int i = 0; i < rows.size(); ++i) {
        // Row positions are read only after the gallery was rendered at its final size, because
        // the layout decides them.
        const QPoint origin = rows[i]->mapTo(&gallery, QPoint(0, 0));
        const AppSurfaces tones(looks[i].app);
        // The canvas margins are 12 and 10 pixels, so the point (4, 4) lies outside the panel.
        EXPECT_EQ(image.pixelColor(origin + QPoint(4, 4)), tones.canvas()) << i;
        // The margins at the right add up to 12 + 16 = 28 pixels, so 40 from the edge is inside
        // the panel, in the empty space after the last icon or button.
        EXPECT_EQ(image.pixelColor(origin + QPoint(rows[i]->width() - 40, rows[i]->height() / 2)),
                  tones.panel())
            << i;
    }
    // The first row's icons and buttons three times larger, pixel for pixel,
    // to judge the strokes of the sizes the pages use.
    const QPoint first = rows[0]->mapTo(&gallery, QPoint(0, 0));
    // The cut of 360 × 40 becomes 1440 × 160, so each pixel turns into a 4 × 4 block. The fast
    // transformation repeats pixels without blending them, which would blur the strokes to be
    // judged.
    const QImage zoom = image.copy(QRect(first + QPoint(20, 50), QSize(360, 40)))
                            .scaled(QSize(1440, 160), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_TRUE(zoom.save(test::testOutputFolder() + u"/ui-kit-gallery-zoom.png"_s, "PNG"));

    // The keys are on the controls.
    EXPECT_TRUE(gallery.findChild<QWidget *>(u"sessions-shuffle"_s));
    // Several rows carry this key; findChild returns one match, which is enough to show that the
    // icon names itself.
    EXPECT_TRUE(gallery.findChild<QWidget *>(u"nav-icon-settings"_s));
    EXPECT_TRUE(gallery.findChild<QLabel *>(u"badge-today"_s));
    // Clears the shared source, so that gems in later tests of the same process do not get the
    // drawn crystal.
    TirGem::setImageSource({});
}

} // namespace
} // namespace tirven
