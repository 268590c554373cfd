// A 260 × 260 ring chart of a few coloured parts with a big value and a caption
// in its centre. Every visible part keeps a minimum sweep so that tiny parts stay
// visible and pointable; `donutPartAt` tells which part lies under a point.
#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace tirven {

struct DonutPart {
    double value = 0;
    QColor color;
};

/** Ring geometry for a canvas whose shorter side is `side`. */
struct DonutGeometry {
    double thickness; // w = 0.13 s
    double radius; // r, the ring's centre line
    [[nodiscard]] static DonutGeometry of(double side)
    {
        return {0.13 * side, (side - 1.5 * 0.13 * side) / 2};
    }
    /** The least sweep of a visible part, 0.3 w / r. */
    [[nodiscard]] double minimumSweep() const { return 0.3 * thickness / radius; }
};

/** One sweep per value in radians: proportional, with parts below `minimumSweep` raised to it. */
[[nodiscard]] QList<double> donutSweeps(const QList<double> &values, double minimumSweep);
/** A ring segment from `a0` to `a1` (radians, clockwise on screen) with rounded corners. */
[[nodiscard]] QPainterPath softArc(QPointF centre, double outer, double inner, double a0, double a1);
/** The part under `point` of a 260 × 260 donut of `values`, or none (off the ring, nothing to show). */
[[nodiscard]] std::optional<int> donutPartAt(QPointF point, const QList<double> &values);

class StudyDonut final : public QWidget {
public:
    static constexpr int kSize = 260;

    explicit StudyDonut(QWidget *parent = nullptr);

    [[nodiscard]] const QList<DonutPart> &parts() const { return _parts; }
    void setParts(QList<DonutPart> parts);
    [[nodiscard]] double progress() const { return _progress; }
    /** The revealed fraction of the ring, 1 for a static chart. */
    void setProgress(double progress);
    [[nodiscard]] std::optional<int> selected() const { return _selected; }
    /** Dims every other part to 25 %. */
    void setSelected(std::optional<int> index);
    void setValue(const QString &value);
    void setCaption(const QString &caption);
    [[nodiscard]] QString value() const;
    [[nodiscard]] QString caption() const;

    /** The colour part `index` is painted in (dimmed when another is selected). */
    [[nodiscard]] QColor partColor(int index) const;

    [[nodiscard]] QSize sizeHint() const override { return {kSize, kSize}; }

    /** Paints the ring into a canvas of `size`. */
    static void paintRing(QPainter &painter, QSizeF size, const QList<DonutPart> &parts,
                          std::optional<int> selected, double progress);
    /**
     * Paints the whole chart (ring, value, caption) into the 260 × 260 box at the painter's origin:
     * a holder that scales the chart paints it with its own painter, never through `render`,
     * which would open a second painter on the device being painted.
     */
    void paint(QPainter &painter) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DonutPart> _parts;
    double _progress = 1;
    std::optional<int> _selected;
    QString _value;
    QString _caption;
};

} // namespace tirven
