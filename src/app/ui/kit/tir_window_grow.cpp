/*
 * Scales a dialog's content through a graphics effect as its route opens or closes. On each
 * refresh the wrapper reads the route's value and direction, turns them into a scale and passes it
 * to the effect, which draws a snapshot of the content at that size. At scale 1 the effect is
 * switched off and the content paints directly.
 */
#include "ui/kit/tir_window_grow.h"

#include "ui/kit/motion.h"
#include "ui/kit/tir_dialog_route.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace tirven {

// Draws the widget scaled about its centre, horizontally and vertically.
class ScaleEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    qreal scale = 1;

protected:
    void draw(QPainter *painter) override
    {
        if (scale == 1) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF box = boundingRect();
        const QPointF centre = box.center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Transforms apply to points in reverse order: the centre moves to the origin, the scale
        // is applied, then the centre moves back. The centre therefore stays fixed.
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }
};

TirWindowStyle tirWindowStyle()
{
    TirWindowStyle style;
    style.animated = !reducedMotion();
    style.curve = TirCurves::easeOutCubic();
    style.reverseCurve = TirCurves::easeInCubic();
    return style;
}

// While closing, `t` falls from 1 to 0, so 1 - t is the progress of the exit. At t = 0.5 closing
// gives 0.95 + 0.05 * (1 - 0.125) = 0.99375, and opening gives 0.90 + 0.10 * 0.875 = 0.9875.
qreal tirWindowGrowScale(qreal t, bool closing)
{
    if (closing)
        return 0.95 + 0.05 * (1 - ease(TirCurves::easeInCubic(), 1 - t));
    return 0.90 + 0.10 * ease(TirCurves::easeOutCubic(), t);
}

TirWindowGrow::TirWindowGrow(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    _effect = new ScaleEffect(this);
    // The widget takes ownership of the effect, which stays off until refresh finds a scale other
    // than 1.
    setGraphicsEffect(_effect);
    _effect->setEnabled(false);
}

qreal TirWindowGrow::scale() const
{
    // Looked up on every call, so the wrapper holds no route pointer that could outlive the route.
    const TirDialogRoute *route = TirDialogRoute::of(this);
    if (!route)
        return 1;
    return tirWindowGrowScale(route->value(), route->isClosing());
}

void TirWindowGrow::refresh()
{
    const qreal s = scale();
    _effect->scale = s;
    // The effect costs an off-screen copy; it is on only while the scale differs.
    _effect->setEnabled(s != 1);
    _effect->update();
}

} // namespace tirven
