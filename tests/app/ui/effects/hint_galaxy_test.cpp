// The hint galaxy on the fake clock: its box follows the 19:14 rule, the two pictures cross-fade
// over 320 ms along the ease-in-out curve and then no timer is left, reduced motion switches at
// once, the dim picture takes the icon colour (grey-blue when none is given) while the bright one
// keeps its own, and assistive technology hears nothing of it.
#include "ui/effects/hint_galaxy.h"

#include "core/asset_bundle.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_engine.h"
#include "ui/effects/ambient_beat.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_icon_button.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

class HintGalaxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasReduced = reducedMotion();
        setReducedMotion(false);
        root = AssetBundle::root();
        AssetBundle::setRoot(test::builtAssetFolder());
    }
    void TearDown() override
    {
        setReducedMotion(wasReduced);
        AssetBundle::setRoot(root);
    }

    // The galaxy painted over transparency at twice its size.
    static QImage picture(const HintGalaxy &galaxy)
    {
        const qreal side = galaxy.iconSize();
        QImage image(QSize(int(HintGalaxy::widthFor(side)), int(side)) * 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        galaxy.paintIcon(painter, side, galaxy.tint());
        return image;
    }

    // The sums of the premultiplied channels over the picture's pixels.
    struct Sums {
        double red = 0, green = 0, blue = 0, alpha = 0;
    };
    static Sums sums(const QImage &image)
    {
        Sums s;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                s.red += qRed(row[x]);
                s.green += qGreen(row[x]);
                s.blue += qBlue(row[x]);
                s.alpha += qAlpha(row[x]);
            }
        }
        return s;
    }

    bool wasReduced = false;
    QString root;
    test::FakeClock clock;
    AmbientBeat beat{clock};
};

TEST_F(HintGalaxyTest, theBoxIsNineteenWideForEveryFourteenHighAndTheButtonHoldsItWhole)
{
    const struct {
        qreal height;
        QSize box;
    } cases[] = {{28, {38, 28}}, {14, {19, 14}}, {20, {28, 20}}, {42, {57, 42}}};
    for (const auto &c : cases) {
        const HintGalaxy galaxy(false, c.height);
        EXPECT_EQ(galaxy.sizeHint(), c.box) << c.height;
    }
    EXPECT_DOUBLE_EQ(HintGalaxy::widthFor(28), 38);

    // The pictures that ship with the program keep the same proportions, so "contain" fills the box.
    for (const char16_t *name : {HintGalaxy::kOffPicture, HintGalaxy::kOnPicture}) {
        const QImage image = AssetBundle::png(QString::fromUtf16(name));
        ASSERT_FALSE(image.isNull()) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(image.width() * 14, image.height() * 19) << QString::fromUtf16(name).toStdString();
    }
}

TEST_F(HintGalaxyTest, theTwoPicturesCrossFadeOver320MillisecondsAlongTheEaseInOutCurveAndLeaveNoTimer)
{
    HintGalaxy galaxy(false, 28, nullptr, &beat);
    EXPECT_EQ(galaxy.shown(), 0);
    EXPECT_EQ(galaxy.hidden(), 1);
    EXPECT_EQ(clock.pendingTimers(), 0) << "nothing ticks while the galaxy rests";

    galaxy.setOn(true);
    EXPECT_TRUE(galaxy.fading());
    EXPECT_EQ(clock.pendingTimers(), 1);
    EXPECT_EQ(galaxy.shown(), 0) << "0 ms";
    // The beat steps in 33 ms; each value is the curve at the time of the last beat.
    const struct {
        qint64 at;
        double shown;
    } steps[] = {{99, 0.1994}, {165, 0.5269}, {297, 0.9899}};
    qint64 now = 0;
    for (const auto &s : steps) {
        clock.advance(s.at - now);
        now = s.at;
        EXPECT_NEAR(galaxy.shown(), s.shown, 0.003) << s.at << " ms";
        EXPECT_NEAR(galaxy.hidden(), 1 - s.shown, 0.003) << s.at << " ms";
    }
    EXPECT_TRUE(galaxy.fading());
    clock.advance(330 - now);
    EXPECT_EQ(galaxy.shown(), 1) << "330 ms: the tenth beat ends the fade";
    EXPECT_EQ(galaxy.hidden(), 0);
    EXPECT_FALSE(galaxy.fading());
    EXPECT_FALSE(beat.isRunning());
    EXPECT_EQ(clock.pendingTimers(), 0) << "no timer once the fade ends";

    // Back to dim by the same curve, mirrored.
    galaxy.setOn(false);
    clock.advance(165);
    EXPECT_NEAR(galaxy.hidden(), 0.5269, 0.003);
    clock.advance(165);
    EXPECT_EQ(galaxy.hidden(), 1);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Turning back halfway goes back from where the picture is, not from the end.
    galaxy.setOn(true);
    clock.advance(99);
    const qreal halfway = galaxy.value();
    galaxy.setOn(false);
    clock.advance(33);
    EXPECT_LT(galaxy.value(), halfway);
    EXPECT_GT(galaxy.value(), 0);
    clock.advance(330);
    EXPECT_EQ(galaxy.value(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(HintGalaxyTest, withReducedMotionTheHintSwitchesThePictureAtOnce)
{
    setReducedMotion(true);
    HintGalaxy galaxy(false, 28, nullptr, &beat);
    galaxy.setOn(true);
    EXPECT_EQ(galaxy.shown(), 1);
    EXPECT_FALSE(galaxy.fading());
    EXPECT_EQ(clock.pendingTimers(), 0);
    galaxy.setOn(false);
    EXPECT_EQ(galaxy.hidden(), 1);

    // Motion reduced in the middle of a fade: the picture lands where it was going.
    setReducedMotion(false);
    galaxy.setOn(true);
    clock.advance(99);
    ASSERT_TRUE(galaxy.fading());
    setReducedMotion(true);
    beat.refresh();
    EXPECT_EQ(galaxy.value(), 1);
    EXPECT_FALSE(galaxy.fading());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(HintGalaxyTest, theDimPictureTakesTheIconColourAndTheBrightOneKeepsItsOwn)
{
    HintGalaxy dim(false, 28);
    EXPECT_EQ(dim.tint(), QColor::fromRgba(HintGalaxy::kDefaultTint)) << "no icon colour given";
    const Sums grey = sums(picture(dim));
    ASSERT_GT(grey.alpha, 0);
    // Multiplied by 0xA9B1C0 the white and greys keep that colour's order and proportions.
    EXPECT_NEAR(grey.red / grey.blue, 0xA9 / double(0xC0), 0.02);
    EXPECT_NEAR(grey.green / grey.blue, 0xB1 / double(0xC0), 0.02);

    dim.setColor(QColor(255, 0, 0));
    const Sums red = sums(picture(dim));
    EXPECT_GT(red.red, 0);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(red.blue, 0);

    // Lit, the same red icon colour leaves the bright picture's own colours alone.
    HintGalaxy lit(true, 28);
    lit.setColor(QColor(255, 0, 0));
    const Sums bright = sums(picture(lit));
    EXPECT_GT(bright.blue, bright.red * 0.5);
    EXPECT_GT(bright.green, 0);

    // In a button the galaxy takes the button's icon colour.
    TirIconButton button(new HintGalaxy(false, 28));
    button.setIconColor(QColor(0, 200, 0));
    auto *inside = button.findChild<HintGalaxy *>(u"hint-galaxy"_s);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->tint(), QColor(0, 200, 0));
}

TEST_F(HintGalaxyTest, assistiveTechnologyHearsTheButtonAndNotThePicture)
{
    TirIconButton button(new HintGalaxy(false, 28));
    button.setAccessibleName(u"Mostrar dica"_s);
    auto *galaxy = button.findChild<HintGalaxy *>(u"hint-galaxy"_s);
    ASSERT_NE(galaxy, nullptr);
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(galaxy);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->state().invisible);
    EXPECT_TRUE(picture->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(picture->role(), QAccessible::NoRole);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), u"Mostrar dica"_s);
}

} // namespace
} // namespace tirven
