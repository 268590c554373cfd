/*
 * Draws a picture fitted to the widget, scaled by _zoom and moved by _pan from the widget's
 * centre. Wheel, pinch and drag change these values and ask for a repaint; imageRect() derives the
 * drawn rectangle anew, so a resize keeps zoom and pan.
 */
#include "ui/pages/study/material_image_view.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tirven {

namespace {

constexpr qreal kImageMostZoom = 8;

} // namespace

// A 400 by 200 image in a 200 by 200 area gets the scale 0.5: 200 by 100, with its top at 50.
// Empty sizes return early, before a division by zero.
QRectF fittedImageRect(QSizeF image, QRectF area)
{
    if (image.isEmpty() || area.isEmpty())
        return {};
    const qreal scale = std::min(area.width() / image.width(), area.height() / image.height());
    const QSizeF size = image * scale;
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

MaterialImageView::MaterialImageView(QImage image, QWidget *parent)
    : QWidget(parent)
    , _image(std::move(image))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(120, 120);
}

QRectF MaterialImageView::imageRect() const
{
    const QRectF fitted = fittedImageRect(QSizeF(_image.size()), QRectF(rect()));
    const QPointF c = fitted.center();
    return {c + _pan - QPointF(fitted.width() * _zoom / 2, fitted.height() * _zoom / 2),
            fitted.size() * _zoom};
}

void MaterialImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    painter.drawImage(imageRect(), _image);
}

void MaterialImageView::zoomAbout(qreal factor, QPointF at)
{
    const qreal next = std::clamp(_zoom * factor, 1.0, kImageMostZoom);
    const qreal applied = next / _zoom;
    const QPointF centre = QRectF(rect()).center() + _pan;
    // Keeps the picture point under `at` still: doubling with the centre at 100 and the pointer at
    // 150 moves the centre to 50, so a point 50 away is now 100 away. At a zoom limit `applied` is
    // 1 and nothing moves.
    _pan += (centre - at) * (applied - 1);
    _zoom = next;
    if (_zoom == 1)
        _pan = {};
    update();
}

void MaterialImageView::wheelEvent(QWheelEvent *event)
{
    // A wheel step of 120 multiplies the zoom by about 1.2; the opposite step divides by the same.
    zoomAbout(std::pow(1.0015, event->angleDelta().y()), event->position());
    event->accept();
}

void MaterialImageView::mousePressEvent(QMouseEvent *event)
{
    _dragFrom = event->position();
}

void MaterialImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || _zoom == 1)
        return;
    _pan += event->position() - _dragFrom;
    _dragFrom = event->position();
    update();
}

bool MaterialImageView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAbout(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace tirven
