/*
 * Ties the glass to the panel's visibility: showing attaches it to the backdrop, hiding detaches
 * it and releases its window picture, and the shadow layer takes its outline from the same
 * shapeFor.
 */
#include "ui/effects/frosted_backdrop.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tirven {

FrostedBackdrop::FrostedBackdrop(QImage image, Shape shape, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _shape(std::move(shape))
    , _child(child)
    , _glass(
          this, [this](const QRectF &rect) { return shapeFor(rect); }, std::move(image))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_child)
        layout->addWidget(_child);
    GlassShadow::follow(this, [this](const QRectF &rect) { return shapeFor(rect); });
}

void FrostedBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _glass.paint(painter);
}

void FrostedBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _glass.attach();
}

void FrostedBackdrop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden panel starts no edges here; attach does so at the size it is shown with.
    if (isVisible())
        _glass.prepareEdges();
}

void FrostedBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _glass.detach();
}

} // namespace tirven
