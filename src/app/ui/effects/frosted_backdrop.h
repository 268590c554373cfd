// A frosted glass panel of a given shape behind its child. Until the glass is drawn this is a
// pass-through: it lays its child out over its whole area and paints nothing of its own.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <functional>

namespace tirven {

class FrostedBackdrop final : public QWidget {
public:
    /** The outline of the panel for a given size. */
    using Shape = std::function<QPainterPath(const QRectF &)>;

    /** Takes ownership of `child`; `image` is the blurred wallpaper the glass will show. */
    FrostedBackdrop(QImage image, Shape shape, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] QPainterPath shapeFor(const QRectF &rect) const
    {
        return _shape ? _shape(rect) : QPainterPath();
    }

private:
    QImage _image;
    Shape _shape;
    QWidget *_child;
};

} // namespace tirven
