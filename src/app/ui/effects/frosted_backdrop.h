// A frosted glass panel of a given shape behind its child: the glass shows what lies behind
// the panel in the window, blurred, so the panel looks transparent.
#pragma once

#include "ui/effects/frosted_glass.h"
#include "ui/effects/glass_shadow.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <functional>

namespace tirven {

class FrostedBackdrop final : public QWidget {
public:
    /** The outline of the panel for a given size. */
    using Shape = std::function<QPainterPath(const QRectF &)>;

    /** Takes ownership of `child`; `image` is the wallpaper's blurred copy (may be null). */
    FrostedBackdrop(QImage image, Shape shape, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] QPainterPath shapeFor(const QRectF &rect) const
    {
        return _shape ? _shape(rect) : QPainterPath();
    }
    [[nodiscard]] FrostedGlass &glass() { return _glass; }
    /** The two shadows every panel casts (a layer behind it, see GlassShadow). */
    [[nodiscard]] static const std::array<PanelShadow, 2> &shadows() { return glassPanelShadows(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Shape _shape;
    QWidget *_child;
    FrostedGlass _glass;
};

} // namespace tirven
