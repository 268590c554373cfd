// A picture fitted into its area with its proportions kept and centred; the wheel or a pinch
// zooms about the pointer and a drag pans.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace tirven {

/** `image` fitted inside `area`, proportions kept, centred. */
[[nodiscard]] QRectF fittedImageRect(QSizeF image, QRectF area);

class MaterialImageView final : public QWidget {
public:
    explicit MaterialImageView(QImage image, QWidget *parent = nullptr);

    [[nodiscard]] qreal zoom() const { return _zoom; }
    [[nodiscard]] QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void zoomAbout(qreal factor, QPointF at);

    QImage _image;
    qreal _zoom = 1;
    QPointF _pan;
    QPointF _dragFrom;
};

} // namespace tirven
