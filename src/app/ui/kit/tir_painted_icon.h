// Base of the kit's painted icons: a square of the icon size (centred in the
// widget), painted in one colour, optionally moved by a transform about its centre.
#pragma once

#include <QColor>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace tirven {

/**
 * Size and colour come from whoever shows the icon (its icon theme); unset,
 * they are the defaults: 20 (18 for navigation icons) and 0xFFECEAF2.
 */
class TirPaintedIcon : public QWidget {
public:
    explicit TirPaintedIcon(QWidget *parent = nullptr);

    [[nodiscard]] qreal iconSize() const { return _size.value_or(defaultIconSize()); }
    /** The icon theme's size; none gives the default. */
    void setIconSize(std::optional<qreal> size);
    [[nodiscard]] QColor color() const;
    /** The icon theme's colour as given; none when nobody gave one. */
    [[nodiscard]] const std::optional<QColor> &givenColor() const { return _color; }
    /** The icon theme's colour; none gives the default light ink. */
    void setColor(std::optional<QColor> color);
    [[nodiscard]] const QTransform &motion() const { return _motion; }
    /** A transform applied about the icon's centre (the flash button's spin and hop). */
    void setMotion(const QTransform &motion);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    /** Paints the icon into the square (0, 0)–(side, side) of `painter`. */
    virtual void paintIcon(QPainter &painter, qreal side, const QColor &color) const = 0;

protected:
    [[nodiscard]] virtual qreal defaultIconSize() const { return 20; }
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<qreal> _size;
    std::optional<QColor> _color;
    QTransform _motion;
};

/** Scales `painter` so that the 24-unit icon grid fills a square of `side`. */
void scaleToIconGrid(QPainter &painter, qreal side);

} // namespace tirven
