/*
 * Draws a ring chart and finds the part under a point. `donutSweeps` turns values into angles,
 * `softArc` outlines one segment, and `paintRing` walks the parts clockwise from twelve o'clock,
 * filling each that shows. `donutPartAt` walks the same sweeps from the same origin, so a change
 * to order, origin or minimum sweep must reach both. The widget's setters store state and schedule
 * a repaint, in which `paint` reads it.
 */
#include "ui/kit/study_donut.h"

#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <set>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTau = 2 * std::numbers::pi;
constexpr QRgb kTrack = 0xFF2B3749;

QPointF polar(QPointF c, double d, double a)
{
    return c + QPointF(d * std::cos(a), d * std::sin(a));
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

// A clockwise small circular arc of radius `radius` from the path's current
// point to `to`, drawn as the arc of its circle (centre on the right side).
void arcTo(QPainterPath &path, QPointF to, double radius)
{
    const QPointF from = path.currentPosition();
    const QPointF mid = (from + to) / 2;
    const QPointF chord = to - from;
    const double half = std::hypot(chord.x(), chord.y()) / 2;
    // Without a chord or a radius there is no circle to build, and the divisions by `half` below
    // would divide by zero.
    if (half <= 0 || radius <= 0) {
        path.lineTo(to);
        return;
    }
    // A circle smaller than half the chord cannot reach both ends, so the radius is raised to
    // that; the arc is then a half circle.
    const double r = std::max(radius, half);
    const double h = std::sqrt(std::max(0.0, r * r - half * half));
    // Clockwise on screen (y down) turns right: the centre lies to the right of the chord.
    const QPointF normal(-chord.y() / (2 * half), chord.x() / (2 * half));
    const QPointF centre = mid + normal * h;
    const double start = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    double end = std::atan2(to.y() - centre.y(), to.x() - centre.x());
    double sweep = end - start;
    // Brings the sweep into (-π, π], for angles on either side of the ±π seam: from 3.0 to -3.0
    // gives -6.0, which becomes about 0.28.
    while (sweep <= -kPi)
        sweep += kTau;
    while (sweep > kPi)
        sweep -= kTau;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // QPainterPath angles grow anticlockwise on screen.
    path.arcTo(box, -degrees(start), -degrees(sweep));
}

} // namespace

QList<double> donutSweeps(const QList<double> &values, double minimumSweep)
{
    double total = 0;
    int shown = 0;
    for (const double v : values) {
        total += v;
        if (v > 0)
            ++shown;
    }
    QList<double> sweeps;
    sweeps.reserve(values.size());
    for (const double v : values)
        sweeps.append(v > 0 ? v / total * kTau : 0.0);
    // When the minimums alone would fill the circle, the plain proportions stand. At size 260 the
    // minimum is about 0.097, so this takes 65 visible parts.
    if (shown * minimumSweep >= kTau)
        return sweeps;

    std::set<int> forced;
    double rest = 0;
    double room = 0;
    // Raising a part takes room from the others and may push another below the minimum, so the
    // split is repeated until a pass raises none. For 98, 1, 1 and a minimum of 0.097, both small
    // parts (0.063 each) are raised in the first pass and the large one gets the remaining 6.089.
    for (;;) {
        rest = 0;
        for (int j = 0; j < values.size(); ++j) {
            if (!forced.contains(j))
                rest += values[j];
        }
        room = kTau - double(forced.size()) * minimumSweep;
        bool added = false;
        for (int j = 0; j < values.size(); ++j) {
            if (!forced.contains(j) && values[j] > 0 && values[j] / rest * room < minimumSweep) {
                forced.insert(j);
                added = true;
            }
        }
        if (!added)
            break;
    }
    for (int j = 0; j < values.size(); ++j) {
        if (values[j] <= 0)
            sweeps[j] = 0;
        else if (forced.contains(j))
            sweeps[j] = minimumSweep;
        else
            sweeps[j] = values[j] / rest * room;
    }
    return sweeps;
}

QPainterPath softArc(QPointF c, double outer, double inner, double a0, double a1)
{
    // Expects `a1` greater than `a0`. An outer corner circle has its centre at distance `outer -
    // g` and reaches the segment's middle line when g = sigma (outer - g); solved for `g`, that is
    // the second bound, which keeps the two corners from overlapping.
    const double half = std::min((a1 - a0) / 2, kPi / 2);
    const double sigma = std::sin(half);
    const double g = std::min((outer - inner) / 2, sigma * outer / (sigma + 1));
    double f = (outer - inner) / 2;
    // The inner corners reach the middle line when f = sigma (inner + f). At sigma 1 that has no
    // solution and the division would be by zero, so half the thickness stands.
    if (sigma < 1)
        f = std::min(f, sigma * inner / (1 - sigma));
    const double alphaO = std::asin(g / (outer - g));
    const double alphaI = std::asin(f / (inner + f));

    QPainterPath path;
    path.moveTo(polar(c, outer, a0 + alphaO));
    const QRectF outerBox(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
    path.arcTo(outerBox, -degrees(a0 + alphaO), -degrees(a1 - a0 - 2 * alphaO));
    arcTo(path, polar(c, (outer - g) * std::cos(alphaO), a1), g);
    path.lineTo(polar(c, (inner + f) * std::cos(alphaI), a1));
    arcTo(path, polar(c, inner, a1 - alphaI), f);
    const QRectF innerBox(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
    path.arcTo(innerBox, -degrees(a1 - alphaI), -degrees(a0 - a1 + 2 * alphaI));
    arcTo(path, polar(c, (inner + f) * std::cos(alphaI), a0), f);
    path.lineTo(polar(c, (outer - g) * std::cos(alphaO), a0));
    arcTo(path, polar(c, outer, a0 + alphaO), g);
    path.closeSubpath();
    return path;
}

std::optional<int> donutPartAt(QPointF p, const QList<double> &values)
{
    const auto geometry = DonutGeometry::of(StudyDonut::kSize);
    const QPointF centre(StudyDonut::kSize / 2.0, StudyDonut::kSize / 2.0);
    const QPointF d = p - centre;
    if (std::abs(std::hypot(d.x(), d.y()) - geometry.radius) > geometry.thickness / 2)
        return std::nullopt;
    double total = 0;
    for (const double v : values)
        total += v;
    if (total <= 0)
        return std::nullopt;
    // Moves zero to twelve o'clock and wraps into [0, 2π): straight left of the centre `atan2`
    // gives π, which becomes 3π/2, three quarters round clockwise.
    double theta = std::atan2(d.y(), d.x()) + kPi / 2;
    if (theta < 0)
        theta += kTau;
    const QList<double> sweeps = donutSweeps(values, geometry.minimumSweep());
    double start = 0;
    std::optional<int> last;
    for (int k = 0; k < sweeps.size(); ++k) {
        if (sweeps[k] <= 0)
            continue;
        if (theta < start + sweeps[k])
            return k;
        start += sweeps[k];
        last = k;
    }
    // Rounding can leave the sum of the sweeps a hair below the full circle; a point in that
    // sliver goes to the last visible part.
    return last;
}

StudyDonut::StudyDonut(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSize, kSize);
}

void StudyDonut::setParts(QList<DonutPart> parts)
{
    // The selection is kept: an index outside the new list matches no part, so the whole ring is
    // dimmed.
    _parts = std::move(parts);
    update();
}

void StudyDonut::setProgress(double progress)
{
    _progress = progress;
    update();
}

void StudyDonut::setSelected(std::optional<int> index)
{
    _selected = index;
    update();
}

void StudyDonut::setValue(const QString &value)
{
    _value = value;
    // Both setters rebuild the name from both texts, so their order does not matter.
    setAccessibleName(_value + u' ' + _caption);
    update();
}
void StudyDonut::setCaption(const QString &caption)
{
    _caption = caption;
    setAccessibleName(_value + u' ' + _caption);
    update();
}
QString StudyDonut::value() const
{
    return _value;
}
QString StudyDonut::caption() const
{
    return _caption;
}

QColor StudyDonut::partColor(int index) const
{
    // An index out of range reads a default part. The dimming has to match `colorOf` in
    // `paintRing`.
    const QColor color = _parts.value(index).color;
    return (!_selected || *_selected == index) ? color : TirColors::scaleAlpha(color, 0.25);
}

void StudyDonut::paintRing(QPainter &painter, QSizeF size, const QList<DonutPart> &parts,
                           std::optional<int> selected, double progress)
{
    const double s = std::min(size.width(), size.height());
    const auto geometry = DonutGeometry::of(s);
    const double w = geometry.thickness;
    const double r = geometry.radius;
    const QPointF centre(size.width() / 2, size.height() / 2);
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    const auto colorOf = [&](int k) {
        return (!selected || *selected == k) ? parts[k].color : TirColors::scaleAlpha(parts[k].color, 0.25);
    };
    const auto strokeRing = [&](const QColor &color) {
        painter.setPen(QPen(color, w, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    double total = 0;
    QList<double> values;
    int shown = 0;
    int only = -1;
    for (int k = 0; k < parts.size(); ++k) {
        total += parts[k].value;
        values.append(parts[k].value);
        if (parts[k].value > 0) {
            ++shown;
            only = k;
        }
    }
    // At or below zero, like the hit test: a negative total would turn every sweep backwards.
    if (total <= 0) {
        strokeRing(QColor::fromRgba(kTrack));
        painter.restore();
        return;
    }
    if (progress < 1)
        strokeRing(TirColors::scaleAlpha(QColor::fromRgba(kTrack), 0.35));
    const QList<double> sweeps = donutSweeps(values, geometry.minimumSweep());
    // A lone, fully revealed part is stroked as a closed ring; as a segment it would show a gap
    // and rounded ends at the top.
    if (shown == 1 && progress >= 1) {
        strokeRing(colorOf(only));
        painter.restore();
        return;
    }
    const double limit = std::clamp(progress, 0.0, 1.0) * kTau;
    // The gap left at each end of a part. Even a part of the minimum sweep, 0.3 w / r, keeps 0.2 w
    // / r to draw.
    const double h = 0.05 * w / r;
    double start = 0;
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < parts.size(); ++k) {
        // At progress 0.5 with two equal parts, the first is drawn whole and the second, which
        // starts at π, ends the loop.
        if (start >= limit)
            break;
        const double end = std::min(start + sweeps[k] - h, limit);
        if (sweeps[k] > 0 && start + h < end)
            painter.fillPath(softArc(centre, r + w / 2, r - w / 2, start + h - kPi / 2, end - kPi / 2),
                             colorOf(k));
        start += sweeps[k];
    }
    painter.restore();
}

void StudyDonut::paint(QPainter &painter) const
{
    const QSizeF box(kSize, kSize);
    paintRing(painter, box, _parts, _selected, _progress);
    // The value over the caption, the pair centred in the ring, 8 apart.
    const QFont valueFont = TirFonts::text(28, 700);
    const QFont captionFont = TirFonts::text(11, 400, 2.0);
    // An empty text takes neither height nor gap, so the other is centred alone. With heights of
    // 34 and 14, say, the value starts at (260 - 34 - 8 - 14) / 2 = 102 and the caption at 144.
    const qreal valueHeight = _value.isEmpty() ? 0 : QFontMetricsF(valueFont).height();
    const qreal captionHeight = _caption.isEmpty() ? 0 : QFontMetricsF(captionFont).height();
    const qreal gap = valueHeight > 0 && captionHeight > 0 ? 8 : 0;
    qreal y = (box.height() - valueHeight - gap - captionHeight) / 2;
    painter.save();
    if (valueHeight > 0) {
        painter.setFont(valueFont);
        painter.setPen(QColor::fromRgba(TirColors::lightInk));
        painter.drawText(QRectF(0, y, box.width(), valueHeight), Qt::AlignCenter | Qt::TextSingleLine,
                         _value);
        y += valueHeight + gap;
    }
    if (captionHeight > 0) {
        painter.setFont(captionFont);
        painter.setPen(QColor::fromRgba(TirColors::muted));
        painter.drawText(QRectF(0, y, box.width(), captionHeight), Qt::AlignCenter | Qt::TextSingleLine,
                         _caption);
    }
    painter.restore();
}

void StudyDonut::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter);
}

} // namespace tirven
