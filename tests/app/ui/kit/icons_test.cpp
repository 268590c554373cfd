#include "core/asset_bundle.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_badge.h"
#include "ui/kit/tir_card_glyph.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_date_badge.h"
#include "ui/kit/tir_dice_icon.h"
#include "ui/kit/tir_gem.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_nav_icon.h"
#include "ui/kit/tir_reset_icon.h"
#include "ui/kit/tir_shield_icon.h"
#include "ui/kit/tir_theme.h"

#include "support/fakes/fake_engine.h"
#include "support/render.h"

#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Icons painted at 48 px (two pixels per grid unit) onto a transparent image.
QImage paintAt48(const std::function<void(QPainter &)> &paint, QColor background = Qt::transparent)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
}

// The pixel under grid point (x, y) of a 48 px icon.
QColor at(const QImage &image, qreal x, qreal y)
{
    return image.pixelColor(int(x * 2), int(y * 2));
}

const QColor iconInk(20, 200, 120);

// A widget alone, without the window background a top-level render adds.
QImage renderBare(QWidget &widget, QSize size)
{
    test::renderWidget(widget, size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(NavIcon, sizesKeysAndStrokes)
{
    for (const auto glyph : {TirNavGlyph::sessions, TirNavGlyph::charts, TirNavGlyph::notes,
                             TirNavGlyph::flashcards, TirNavGlyph::network, TirNavGlyph::settings}) {
        TirNavIcon icon(glyph);
        EXPECT_EQ(icon.objectName(), u"nav-icon-"_s + tirNavGlyphName(glyph));
        EXPECT_EQ(icon.sizeHint(), QSize(18, 18));
    }
    EXPECT_EQ(TirDiceIcon().sizeHint(), QSize(20, 20));
    EXPECT_EQ(TirResetIcon().sizeHint(), QSize(20, 20));
    EXPECT_EQ(TirShieldIcon().sizeHint(), QSize(20, 20));

    // The clock: the rim at 9 from the centre, both hands, empty between.
    const QImage clock =
        paintAt48([](QPainter &p) { TirNavIcon::paint(p, 48, TirNavGlyph::sessions, iconInk); });
    EXPECT_EQ(at(clock, 12, 3.2), iconInk); // top of the rim
    EXPECT_EQ(at(clock, 20.8, 12), iconInk); // right of the rim
    EXPECT_EQ(at(clock, 12, 9), iconInk); // the long hand
    EXPECT_EQ(at(clock, 13.5, 13), iconInk); // the short hand toward (15, 14)
    EXPECT_EQ(at(clock, 7, 12).alpha(), 0);
    EXPECT_EQ(at(clock, 12, 1).alpha(), 0);
    // Strokes are 1.5 units wide: solid on the line, gone a unit away.
    EXPECT_EQ(at(clock, 12, 21.3), iconInk);
    EXPECT_EQ(at(clock, 12, 22.2).alpha(), 0);

    const QImage chart =
        paintAt48([](QPainter &p) { TirNavIcon::paint(p, 48, TirNavGlyph::charts, iconInk); });
    EXPECT_EQ(at(chart, 4, 12), iconInk); // the upright axis
    EXPECT_EQ(at(chart, 12, 20), iconInk); // the level axis
    EXPECT_EQ(at(chart, 8, 12.75), iconInk); // on the trend line from (4, 16.5) to (12, 9)
    EXPECT_EQ(at(chart, 16, 16).alpha(), 0);

    const QImage gear =
        paintAt48([](QPainter &p) { TirNavIcon::paint(p, 48, TirNavGlyph::settings, iconInk); });
    EXPECT_EQ(at(gear, 12, 3.1), iconInk); // the top tooth
    EXPECT_EQ(at(gear, 15, 12), iconInk); // the axle hole's rim
    EXPECT_EQ(at(gear, 12, 12).alpha(), 0);
    EXPECT_EQ(at(gear, 12, 1.5).alpha(), 0);
}

TEST(CardGlyph, theRearCardStopsWhereTheFrontCardLies)
{
    EXPECT_EQ(TirCardGlyph(true, iconInk, 30).objectName(), u"card-glyph-stacked"_s);
    EXPECT_EQ(TirCardGlyph(false, iconInk, 30).objectName(), u"card-glyph-single"_s);
    EXPECT_EQ(TirCardGlyph(false, iconInk, 30).sizeHint(), QSize(30, 30));

    const QTransform front = QTransform().translate(12.75, 19).rotate(10).translate(-12.75, -19);
    const QTransform rear = QTransform().translate(12.75, 19).rotate(-16).translate(-12.75, -19);
    const QImage stacked = paintAt48([](QPainter &p) { TirCardGlyph::paint(p, 48, true, iconInk); });
    // The rear card's top edge shows left of the front card…
    EXPECT_EQ(QColor(stacked.pixel((rear.map(QPointF(7, 6.5)) * 2).toPoint())), iconInk);
    // …but not inside it, where the rear card's right edge would cross.
    const QPointF hidden = rear.map(QPointF(20.25, 11));
    ASSERT_TRUE(front.map(QRectF(5.25, 6.5, 15, 9)).containsPoint(hidden, Qt::OddEvenFill));
    EXPECT_EQ(stacked.pixelColor((hidden * 2).toPoint()).alpha(), 0);
    // The front card and its star are whole.
    EXPECT_EQ(QColor(stacked.pixel((front.map(QPointF(20.25, 11)) * 2).toPoint())), iconInk);
    EXPECT_EQ(QColor(stacked.pixel((front.map(QPointF(12.75, 7.8)) * 2).toPoint())), iconInk);

    // The single card sits 0.75 left and 1 down, unturned.
    const QImage single = paintAt48([](QPainter &p) { TirCardGlyph::paint(p, 48, false, iconInk); });
    EXPECT_EQ(at(single, 12, 7.5), iconInk); // top edge at 6.5 + 1
    EXPECT_EQ(at(single, 4.5, 12), iconInk); // left edge at 5.25 − 0.75
    EXPECT_EQ(at(single, 12, 8.7), iconInk); // the star's top point, 7.6 + 1
    EXPECT_EQ(at(single, 12, 12).alpha(), 0); // the star is an outline
    EXPECT_EQ(at(single, 6.5, 14.5).alpha(), 0);
}

TEST(ShieldIcon, fillsInsideByItsLevel)
{
    const QColor opaque(200, 40, 60);
    const auto inside = [&](qreal fill) {
        const QImage image = paintAt48([&](QPainter &p) { TirShieldIcon::paint(p, 48, opaque, fill); });
        return std::pair{at(image, 12, 12), at(image, 12, 3.2)};
    };
    const auto [empty, emptyRim] = inside(0);
    EXPECT_EQ(empty.alpha(), 0);
    EXPECT_EQ(emptyRim, opaque);
    const auto [half, halfRim] = inside(0.5);
    EXPECT_NEAR(half.alpha(), 128, 1);
    EXPECT_NEAR(half.red(), 200, 1);
    EXPECT_EQ(halfRim, opaque);
    EXPECT_EQ(inside(1).first, opaque);
    EXPECT_EQ(inside(7).first, opaque); // clamped
}

TEST(DiceIcon, theCutOutErasesOnlyTheRearDie)
{
    const QColor background(250, 0, 0);
    const QImage image = paintAt48([](QPainter &p) { TirDiceIcon::paint(p, 48, iconInk); }, background);
    const double s = 2; // pixels per grid unit
    // The rear die's rounded square, turned −16° about (9, 14.2): its right
    // edge runs inside the front die's cut-out, so it must not show there.
    const QTransform rear = QTransform().translate(9 * s, 14.2 * s).rotate(-16);
    const QTransform front = QTransform().translate(14.9 * s, 9.6 * s).rotate(14);
    const QPointF rearEdgeUnderFront = rear.map(QPointF(5.5 * s, -4 * s));
    ASSERT_LT(front.inverted().map(rearEdgeUnderFront).x(), 7.8 * s);
    ASSERT_GT(front.inverted().map(rearEdgeUnderFront).x(), -7.8 * s);
    EXPECT_EQ(image.pixelColor(rearEdgeUnderFront.toPoint()), background);
    // The rear die still shows outside the cut-out, pips included.
    EXPECT_EQ(image.pixelColor(rear.map(QPointF(-5.5 * s, 0)).toPoint()), iconInk);
    EXPECT_EQ(image.pixelColor(rear.map(QPointF(-2.7 * s, 2.7 * s)).toPoint()), iconInk);
    // The front die: its outline and its centre pip.
    EXPECT_EQ(image.pixelColor(front.map(QPointF(0, 0)).toPoint()), iconInk);
    EXPECT_EQ(image.pixelColor(front.map(QPointF(5.5 * s, 0)).toPoint()), iconInk);
    // Behind the icon nothing is erased.
    EXPECT_EQ(image.pixelColor(1, 1), background);
    EXPECT_EQ(image.pixelColor(front.map(QPointF(1.35 * s, 0)).toPoint()), background);
}

TEST(GhostIcon, eyesAreHoles)
{
    const QImage image = paintAt48([](QPainter &p) { TirGhostIcon::paint(p, QSizeF(48, 48), iconInk); });
    EXPECT_EQ(image.pixelColor(24, 14), iconInk); // the head
    EXPECT_EQ(image.pixelColor(int(0.38 * 48), int(0.45 * 48)).alpha(), 0); // left eye
    EXPECT_EQ(image.pixelColor(int(0.62 * 48), int(0.45 * 48)).alpha(), 0); // right eye
    EXPECT_EQ(image.pixelColor(24, 36), iconInk); // the body
    EXPECT_EQ(image.pixelColor(int(0.59 * 48), int(0.93 * 48)).alpha(), 0); // between two waves of the hem
    EXPECT_EQ(image.pixelColor(2, 24).alpha(), 0);
}

TEST(Badges, dateBadgeAndTextBadge)
{
    TirDateBadge date(QDate(2026, 3, 5), iconInk);
    EXPECT_EQ(date.dayText(), u"5"_s);
    EXPECT_EQ(date.monthText(), u"MAR"_s);
    EXPECT_EQ(TirDateBadge::monthAbbreviation(2), u"FEV"_s);
    EXPECT_EQ(TirDateBadge::monthAbbreviation(12), u"DEZ"_s);
    EXPECT_EQ(date.sizeHint().width(), 44);
    EXPECT_GE(date.sizeHint().height(), 46);
    const QImage picture = renderBare(date, date.sizeHint());
    const QColor tint = picture.pixelColor(22, 2);
    EXPECT_NEAR(tint.alpha(), 36, 1);
    EXPECT_NEAR(tint.green(), 200, 3);

    QWidget scope;
    setTirTheme(&scope, tirThemeData(BrandTheme::moss, AppTheme::navy));
    auto *badge = new TirBadge(u"Hoje"_s, u"today-badge"_s, &scope);
    auto *label = scope.findChild<QLabel *>(u"today-badge"_s);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), u"Hoje"_s);
    EXPECT_EQ(label->font().pixelSize(), 11);
    const QImage pill = renderBare(*badge, badge->sizeHint());
    const QColor fill = pill.pixelColor(4, pill.height() / 2);
    EXPECT_NEAR(fill.green(), 204, 3); // the accent's green channel, 14 % opaque
    EXPECT_NEAR(fill.alpha(), 36, 1);
}

TEST(Gem, tintsTheCrystalAndFadesToANewColour)
{
    QImage crystal(27, 43, QImage::Format_ARGB32);
    crystal.fill(Qt::white);
    QImage light(27, 43, QImage::Format_ARGB32);
    light.fill(Qt::transparent);
    TirGem::setImageSource([&](const QString &path) {
        return path == u"assets/branding/tirven-crystal.png"_s ? crystal : light;
    });
    TirGem gem(QColor(0, 0, 200));
    EXPECT_EQ(gem.objectName(), u"tir-gem"_s);
    EXPECT_EQ(gem.sizeHint(), QSize(14, 21));
    const QImage plain = renderBare(gem, gem.sizeHint());
    EXPECT_EQ(plain.pixelColor(7, 10), QColor(0, 0, 200));
    gem.setBright(true);
    const QImage bright = renderBare(gem, gem.sizeHint());
    EXPECT_EQ(bright.pixelColor(7, 10), QColor(115, 115, 225)); // 45 % toward white

    gem.setBright(false);
    const bool wasReduced = reducedMotion();
    setReducedMotion(false);
    gem.setColor(QColor(200, 0, 0));
    ASSERT_EQ(gem.colorAnimation()->state(), QAbstractAnimation::Running);
    gem.colorAnimation()->setCurrentTime(260); // halfway along an ease in-out
    EXPECT_EQ(gem.shownColor(), QColor(100, 0, 100));
    gem.colorAnimation()->setCurrentTime(520);
    EXPECT_EQ(gem.shownColor(), QColor(200, 0, 0));
    // With reduced motion the colour changes at once.
    setReducedMotion(true);
    gem.setColor(QColor(0, 200, 0));
    EXPECT_EQ(gem.shownColor(), QColor(0, 200, 0));
    setReducedMotion(wasReduced);
    TirGem::setImageSource({});
}

// The crystal and its highlight are made with the program's other pictures and read from its
// asset bundle, the one in use: a gem drawn before from a folder without them leaves nothing
// behind.
TEST(Gem, drawsTheCrystalShippedWithTheProgram)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] {
        AssetBundle::setRoot(root);
        TirGem::setImageSource({});
    });
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    AssetBundle::setRoot(empty.path());
    TirGem::setImageSource({});
    {
        TirGem bare(QColor(0, 0, 200), 43);
        const QImage nothing = renderBare(bare, bare.sizeHint());
        EXPECT_EQ(qAlpha(nothing.pixel(nothing.width() / 2, nothing.height() * 2 / 3)), 0);
    }
    AssetBundle::setRoot(test::builtAssetFolder());
    TirGem gem(QColor(0, 0, 200), 43);
    const QImage picture = renderBare(gem, gem.sizeHint());
    int solid = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            solid += qAlpha(picture.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(solid, picture.width() * picture.height() / 4) << "a crystal fills much of its box";
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() * 2 / 3);
    EXPECT_GT(middle.blue(), middle.red() + 60) << "tinted in its colour";
}

} // namespace
} // namespace tirven
