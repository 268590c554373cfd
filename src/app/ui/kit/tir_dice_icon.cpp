/*
 * Draws the two dice into an off-screen image and then places that image in the caller's square.
 * The rear die goes first, so the front die can erase the lines it covers before drawing its own.
 * Both the widget's paintIcon and direct callers end in the static paint, which passes each Die to
 * paintDie; positions and sizes are in 24-grid units, turned into painter units by side / 24.
 */
#include "ui/kit/tir_dice_icon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Pips are given in steps from the die's centre, one step being 2.7 grid units, and turn with the
// die.
struct Die {
    QPointF centre; // on the 24-grid
    qreal degrees;
    QList<QPointF> pips;
    bool cutOut;
};

void paintDie(QPainter &p, qreal s, const Die &die, const QColor &color)
{
    p.save();
    p.translate(die.centre * s);
    p.rotate(die.degrees);
    // Clear mode removes what lies beneath, whatever the brush colour. The outline is 11 wide with
    // a stroke of 2, so it reaches 13; clearing 15.6 leaves a gap of 1.3 grid units around the
    // front die. SourceOver has to come back before the outline is drawn, or that would erase as
    // well.
    if (die.cutOut) {
        const qreal side = 15.6 * s;
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), 3.7 * s, 3.7 * s);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const qreal side = 11 * s;
    p.setPen(QPen(color, 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), 2.4 * s, 2.4 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPointF &pip : die.pips)
        p.drawEllipse(pip * 2.7 * s, 1.15 * s, 1.15 * s);
    p.restore();
}

} // namespace

TirDiceIcon::TirDiceIcon(QWidget *parent)
    : TirPaintedIcon(parent)
{
    setObjectName(u"tir-dice"_s);
}

void TirDiceIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, color);
}

void TirDiceIcon::paint(QPainter &painter, qreal side, const QColor &color)
{
    static const Die rear{{9, 14.2}, -16, {{-1, 1}, {0, 0}, {1, -1}}, false};
    static const Die front{{14.9, 9.6}, 14, {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}}, true};

    // The layer: the cut-out clears only what the dice drew, never what lies
    // behind the icon. Drawn at device resolution (including any scale of the
    // painter), then placed over the square.
    const QTransform world = painter.worldTransform();
    // The root of the determinant is the painter's linear scale, unaffected by rotation. With a
    // painter scaled by 2 on a device ratio of 1.5, a side of 24 needs a layer of 72 pixels.
    const qreal scale = std::sqrt(std::abs(world.determinant())) * painter.device()->devicePixelRatioF();
    const int pixels = qMax(1, int(std::ceil(side * scale)));
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        // Uses the rounded-up pixel count, so the drawing fills the layer exactly and matches the
        // target square.
        p.scale(pixels / side, pixels / side);
        const qreal s = side / 24.0;
        paintDie(p, s, rear, color);
        paintDie(p, s, front, color);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, side, side), layer);
    painter.restore();
}

} // namespace tirven
