// A dashed rounded outline painted behind its child (white at alpha 0.16, stroke 1.2, radius
// 14): dashes of 5 every 10 along each contour from its start, the last one possibly shorter.
#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QWidget>

namespace tirven {

struct DashSpan {
    qreal from = 0;
    qreal to = 0;
    friend bool operator==(const DashSpan &, const DashSpan &) = default;
};

class DashedOutline final : public QWidget {
public:
    static constexpr qreal kStroke = 1.2;
    static constexpr qreal kRadius = 14;
    static constexpr qreal kDash = 5;
    static constexpr qreal kPeriod = 10;

    /** Takes ownership of `child`. */
    explicit DashedOutline(QWidget *child, QWidget *parent = nullptr);

    /** The outline itself: the painted area shrunk by 0.6, rounded by 14. */
    [[nodiscard]] static QPainterPath outline(const QSizeF &size);
    /** The dashes along a contour of `length`, as distances from its start. */
    [[nodiscard]] static QList<DashSpan> dashes(qreal length);
    /** Every dash of the outline of `size`, as one path to stroke. */
    [[nodiscard]] static QPainterPath dashPath(const QSizeF &size);

    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    /** The dashes for the size they were made at, made again at the first paint after a resize:
        a layout may pass through sizes that are never painted. */
    QPainterPath _dashes;
    QSize _dashesSize;
};

} // namespace tirven
