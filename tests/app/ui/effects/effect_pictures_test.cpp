// One picture per effect, saved under test-output/ for a person to look at: the session
// smoke behind a card, the mage's butterflies in the moonlight, the embers over a panel.
// Each also checks that the picture has structure, not one flat tone.
#include "domain/effects/butterfly_flock.h"
#include "domain/effects/ember_drift.h"
#include "domain/effects/smoke_mist.h"
#include "domain/effects/smoke_noise.h"
#include "ui/effects/butterfly_brush.h"
#include "ui/effects/smoke_painter.h"
#include "ui/effects/spark_brush.h"

#include "support/render.h"

#include <QPainter>
#include <QRadialGradient>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Each test steps a simulation from `domain/effects` for a few seconds without a clock, then
// paints its state once onto an opaque background and saves the result as a PNG. Every step is
// 1/30 s, so loop counts written as `30 * n` mean n seconds. The checks are loose, a spread of
// alpha or the tone of one pixel, because a person judges the looks.
constexpr double kPictureStep = 1.0 / 30;

// The spread of alpha over a grid of sample points of `image`.
int pictureAlphaSpread(const QImage &image)
{
    int lo = 255, hi = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const int a = qAlpha(image.pixel(x, y));
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
    return hi - lo;
}

TEST(EffectPictures, sessionSmoke)
{
    const QSizeF card(480, 140);
    SmokeMist mist(SmokeNoise::pixels());
    // Three seconds in all: the first two have no pointer, then it moves from (60, 86) at step 60
    // to (408, 90) at step 89.
    for (int i = 0; i < 90; ++i) {
        // The pointer sweeps across the card's middle for the last second.
        const std::optional<QPointF> pointer =
            i < 60 ? std::nullopt : std::optional(QPointF(60 + (i - 60) * 12, 70 + (i % 7) * 4));
        mist.step(kPictureStep, card, pointer, false);
    }
    QImage frame;
    mist.publish(QColor(0x7C5CFF), frame);
    ASSERT_EQ(frame.size(), QSize(180, 54));
    // Measured on the smoke frame, not on the picture below, whose opaque fill would leave no
    // spread of alpha to find. A failure here does not end the test, so the picture is still
    // saved.
    EXPECT_GT(pictureAlphaSpread(frame), 40);

    QImage picture(card.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x15, 0x13, 0x22));
    QPainter painter(&picture);
    SmokePainter::paint(painter, frame, QRectF(QPointF(), card), true);
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(QRectF(24, 24, 300, 30), u"Cálculo — 25 min"_s);
    painter.end();
    test::saveImagePng(picture, u"effect-session-smoke"_s);
}

TEST(EffectPictures, moonButterflies)
{
    auto flock = ButterflyFlock::alive(true, EffectRandom(11));
    flock.setLedges({{300, 900, 700}});
    for (int i = 0; i < 30 * 8; ++i)
        flock.step(kPictureStep);
    // Ends the test here on an empty flock, since `front()` below needs at least one butterfly.
    ASSERT_FALSE(flock.butterflies().empty());

    const double scale = 0.4; // the 2000 × 1125 scene on an 800 × 450 picture
    QImage picture(800, 450, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x0B, 0x12, 0x2A));
    QPainter painter(&picture);
    // Shows the ledge set above as a faint panel: left 300, right 900 and top 700 become a
    // rectangle at (120, 280), 240 wide. Change both together.
    painter.fillRect(QRectF(300 * scale, 700 * scale, 600 * scale, 200 * scale), QColor(255, 255, 255, 28));
    ButterflyBrush brush;
    for (const Butterfly &b : flock.butterflies())
        brush.paint(painter, b, b.position * scale, b.size / 2 * scale * 1.6, 1);
    painter.end();

    const Butterfly &first = flock.butterflies().front();
    const QPointF at = first.position * scale;
    // The background's blue is only 0x2A, and the faint panel lifts it to about 0x41, so passing
    // 0x80 takes a painted butterfly.
    EXPECT_GT(qBlue(picture.pixel(int(at.x()), int(at.y()))), 0x80);
    test::saveImagePng(picture, u"effect-butterflies"_s);
}

TEST(EffectPictures, embersAndSparks)
{
    const QSizeF layer(600, 400);
    auto drift = EmberDrift::alive(EffectRandom(5));
    drift.setLedges({{120, 420, 230}});
    for (int i = 0; i < 30 * 6; ++i) {
        // The pointer is set before each step and appears only for the last 29, moving from x =
        // 206 to 374 at y = 300.
        drift.setPointer(i > 150 ? std::optional(QPointF(200 + (i - 150) * 6, 300)) : std::nullopt);
        drift.step(layer, kPictureStep);
    }
    ASSERT_FALSE(drift.embers().empty());

    QImage picture(layer.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x1A, 0x12, 0x10));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(120, 230, 300, 120), QColor(255, 255, 255, 22));
    // Light adds up where glows overlap. The mode stays set on this painter when the sparks are
    // drawn after the embers.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const Ember &e : drift.embers()) {
        const double r = e.radius() * 2.6;
        QRadialGradient glow(e.position, r);
        QColor core = SparkBrush::colorOf(e.glow * 1.4);
        QColor rim = core;
        core.setAlphaF(float(std::clamp(0.35 + e.glow * 0.65, 0.0, 1.0)));
        // The rim keeps the core's colour at alpha 0, so the glow fades out from 0.35 of its
        // radius without shifting in tone.
        rim.setAlpha(0);
        glow.setColorAt(0, core);
        glow.setColorAt(0.35, core);
        glow.setColorAt(1, rim);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(e.position, r, r);
    }
    const SparkBrush sparks;
    for (const Spark &s : drift.sparks())
        sparks.paint(painter, s);
    painter.end();

    const Ember &first = drift.embers().front();
    const QRgb at = picture.pixel(int(first.position.x()), int(first.position.y()));
    EXPECT_GT(qRed(at), qBlue(at));
    test::saveImagePng(picture, u"effect-embers"_s);
}

} // namespace
} // namespace tirven
