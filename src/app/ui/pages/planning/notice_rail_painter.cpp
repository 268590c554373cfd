/*
 * Draws the curved strings from the knot to the visible date blocks in steps: paint measures the
 * widgets in board coordinates, layout turns the boxes into cubic curves, group cuts them to the
 * drawn length and sorts them by look, and paint strokes the groups with the knot on top. Marks
 * travel by index, since hidden controls drop out and positions no longer match. Layout reads
 * displacements from the shared strings object before paint hands it the new resting shapes.
 */
#include "ui/pages/planning/notice_rail_painter.h"

#include "ui/kit/motion.h"
#include "ui/pages/planning/planning_blur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tirven {

namespace {

const QColor kRailGreen(0x6F, 0xD6, 0x9A);
const QColor kRailAmber(0xF2, 0xCA, 0x66);
const QColor kRailRed(0xEE, 0x83, 0x83);

QColor railBase()
{
    return QColor::fromRgbF(1, 1, 1, 0.32);
}

// Alpha is mixed along with the colour: halfway from the base to the opaque green it is 0.66.
QColor railLerp(const QColor &a, const QColor &b, double t)
{
    const auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

QColor railAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

std::optional<QRectF> railRectOf(const QWidget *board, const QWidget *control)
{
    if (!board || !control || !control->isVisible() || control->width() <= 0 || control->height() <= 0)
        return std::nullopt;
    // mapTo needs the board to be an ancestor of the control, so a control outside it counts as
    // not there.
    if (control != board && !board->isAncestorOf(control))
        return std::nullopt;
    return QRectF(QPointF(control->mapTo(board, QPoint(0, 0))), QSizeF(control->size()));
}

// Strings of equal strength share one path and so one stroke, which keeps crossings from adding up
// to a brighter spot. Exact comparison is enough because the strengths within one grouping are
// copies of the same few values, not separately computed ones.
void addRail(QList<std::pair<double, QPainterPath>> &groups, double strength, const QPainterPath &path)
{
    for (auto &[s, p] : groups) {
        if (s == strength) {
            p.addPath(path);
            return;
        }
    }
    groups.append({strength, path});
}

// A soft halo: the stroke blurred with a normal blur of sigma 3.
void railHalo(QPainter &painter, const QPainterPath &path, const QBrush &brush, double width)
{
    if (path.isEmpty())
        return;
    const QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The bounding box covers the path's centre line, so half the pen and 1 more are added: a
    // width of 4 needs 3 on each side.
    const double reach = width / 2 + 1;
    paintBlurred(painter, path.boundingRect().adjusted(-reach, -reach, reach, reach),
                 NoticeRailPainter::kHaloSigma, [&](QPainter &layer) { layer.strokePath(path, pen); });
}

// With a span the colour rises from transparent at its first x to full at its second and stays
// full beyond, as a gradient pads by default. Without one the brush is solid.
QBrush railFade(const QColor &color, const std::optional<std::pair<double, double>> &span)
{
    if (!span)
        return color;
    QLinearGradient gradient(span->first, 0, span->second, 0);
    gradient.setColorAt(0, railAlpha(color, 0));
    gradient.setColorAt(1, color);
    return gradient;
}

// The halo goes first so that the sharp line lies over it. At `s` 0.5 the halo has alpha 0.225 and
// the line is 1.8 wide.
void railGlow(QPainter &painter, const QPainterPath &path, double s,
              const std::optional<std::pair<double, double>> &span)
{
    railHalo(painter, path, railFade(railAlpha(kRailGreen, 0.45 * s), span), 4);
    painter.strokePath(path,
                       QPen(railFade(railLerp(railBase(), kRailGreen, s), span), 1.6 + 0.4 * s, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
}

} // namespace

double NoticeRailPainter::fanFor(int count, bool narrow)
{
    if (narrow)
        return 40;
    // One notice gives 46.32, raised to 64, so 56; three give 90.96, so 82.96; five give 135.6,
    // capped at 120, so 112.
    return std::clamp(count * 22.32 + 24, 64.0, 120.0) - 8;
}

bool NoticeRailPainter::allDone(const QList<RailMark> &marks)
{
    // all_of holds for an empty list, which would make a board without notices count as finished.
    return !marks.isEmpty() && std::ranges::all_of(marks, [](const RailMark &m) { return m.done; });
}

std::optional<NoticeRailGeometry> NoticeRailPainter::layout(const std::optional<QRectF> &goal,
                                                            const QList<std::pair<int, QRectF>> &anchors,
                                                            const QList<RailMark> &marks,
                                                            const NoticeStrings *strings)
{
    if (!goal || anchors.isEmpty())
        return std::nullopt;
    NoticeRailGeometry g;
    const double half = std::min(goal->height(), 34.0) / 2;
    const double spread = (anchors.first().second.center().y() + anchors.last().second.center().y()) / 2;
    // The knot sits midway between the first and last anchor, but at least 56 below the middle of
    // the goal's top 34 units. With the goal at top 20 and height 60 that limit is 20 + 17 + 56 =
    // 93; anchors centred at 50 and 250 put the knot at 150.
    g.hub = QPointF(goal->left() - kHubOffset, std::max(goal->top() + half + 56, spread));
    for (const auto &[index, r] : anchors) {
        const double cy = r.center().y();
        const double end = r.left() - 8;
        // Both control points share this x, 62% of the way to the block, so a resting string
        // leaves the knot and reaches the block horizontally. From 100 to 200 it is 162.
        const double bend = g.hub.x() + 0.62 * (end - g.hub.x());
        const QString key = marks.value(index).id;
        NoticeString string{.key = key,
                            .p0 = QPointF(g.hub.x() + 3.5, g.hub.y()),
                            .p1 = QPointF(bend, g.hub.y()),
                            .p2 = QPointF(bend, cy),
                            .p3 = QPointF(end, cy)};
        // The displacement moves the two control points and not the ends, so a swinging string
        // stays attached. The NoticeString keeps the resting points.
        const double o = strings ? strings->displacement(key) : 0;
        QPainterPath branch(string.p0);
        branch.cubicTo(string.p1 + QPointF(0, o), string.p2 + QPointF(0, o), string.p3);
        g.longest = std::max(g.longest, branch.length());
        g.strings.append(string);
        g.branches.append(branch);
        g.marks.append(index);
    }
    return g;
}

QPainterPath NoticeRailPainter::upTo(const QPainterPath &path, double length)
{
    QPainterPath out;
    double remaining = length;
    // Split into contours: each moveTo starts one.
    QList<QPainterPath> contours;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            contours.append(QPainterPath(QPointF(e.x, e.y)));
        } else if (e.isLineTo()) {
            contours.last().lineTo(e.x, e.y);
        } else if (e.isCurveTo()) {
            // A cubic takes three consecutive elements: this one and two data elements holding the
            // second control point and the end, which the loop then skips.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element to = path.elementAt(i + 2);
            contours.last().cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(to.x, to.y));
            i += 2;
        }
    }
    for (const QPainterPath &contour : contours) {
        if (remaining <= 0)
            break;
        const double whole = contour.length();
        // Whole contours are copied and the one in which the length runs out is cut: for contours
        // of 30 and 50 and a length of 45, the second is cut at 15.
        if (whole <= remaining) {
            out.addPath(contour);
        } else {
            // Sampled along the contour up to the remaining length.
            const double t = contour.percentAtLength(remaining);
            // Percent along a curve is not proportional to length, so `t` comes from
            // percentAtLength rather than a division.
            constexpr int kSteps = 48;
            out.moveTo(contour.pointAtPercent(0));
            for (int i = 1; i <= kSteps; ++i)
                out.lineTo(contour.pointAtPercent(t * i / kSteps));
        }
        remaining -= whole;
    }
    return out;
}

NoticeRailGroups NoticeRailPainter::group(const NoticeRailGeometry &geometry, const QList<RailMark> &marks,
                                          double draw, double lit, bool wasAllDone)
{
    NoticeRailGroups groups;
    const double drawT = ease(TirCurves::cubic(0.645, 0.045, 0.355, 1), std::clamp(draw, 0.0, 1.0));
    const double litT = ease(TirCurves::easeOut(), std::clamp(lit, 0.0, 1.0));
    const bool all = allDone(marks);
    const bool anyLatest = std::ranges::any_of(marks, [](const RailMark &m) { return m.latest; });
    // The knot glows fully once all marks are done, or follows `lit` while the last completion is
    // lighting up. After an untick that broke a finished board it follows `lit` as well, so `lit`
    // must run towards 0 for the glow to fade.
    const double g = all ? (anyLatest ? litT : 1) : (wasAllDone ? litT : 0);
    groups.hub = g;
    for (int i = 0; i < geometry.branches.size(); ++i) {
        // `marks` must be the list that layout was given, as the geometry holds indexes into it.
        const RailMark &mark = marks[geometry.marks[i]];
        const double l = mark.done ? (mark.latest ? litT : 1) : (mark.fading ? litT : 0);
        // All strings are cut at the same length, so shorter ones arrive first: with a longest of
        // 200 and `drawT` 0.5, a string of 90 is already complete.
        const QPainterPath visible = upTo(geometry.branches[i], drawT * geometry.longest);
        // Status tints apply to strings without any glow, and overdue wins over urgent. The string
        // goes into the base as well, because the tint is transparent near the knot.
        if (l == 0 && (mark.overdue || mark.urgent)) {
            groups.base.addPath(visible);
            (mark.overdue ? groups.overdue : groups.urgent).addPath(visible);
        } else if (l <= g) {
            if (l == 0)
                groups.base.addPath(visible);
            else
                addRail(groups.glow, l, visible);
        } else {
            // The string is brighter than the knot, so it is drawn at the knot's strength first
            // and then at its own, fading in away from the knot. One done notice among three has
            // `l` 1 and `g` 0: a base line with a full glow over it.
            if (g == 0)
                groups.base.addPath(visible);
            else
                addRail(groups.glow, g, visible);
            addRail(groups.fadingGlow, l, visible);
        }
    }
    return groups;
}

void NoticeRailPainter::paint(QPainter &painter) const
{
    if (!board || !board->isVisible())
        return;
    const std::optional<QRectF> goalRect = railRectOf(board, goal);
    QList<std::pair<int, QRectF>> anchors;
    for (int i = 0; i < marks.size(); ++i) {
        if (const std::optional<QRectF> r = railRectOf(board, marks[i].key))
            anchors.append({i, *r});
    }
    const std::optional<NoticeRailGeometry> geometry = layout(goalRect, anchors, marks, strings);
    if (!geometry)
        return;
    if (strings)
        strings->setStrings(geometry->strings);
    const NoticeRailGroups groups = group(*geometry, marks, draw, lit, wasAllDone);
    const QPointF hub = geometry->hub;
    // The fades start just outside the knot and end 32 to its right, which is the goal's left
    // edge.
    const std::pair<double, double> span{hub.x() + 4, hub.x() + 32};

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = railBase();
    painter.strokePath(groups.base, QPen(base, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Overdue comes second, so red lies over amber where strings cross.
    for (const auto &[path, color] :
         {std::pair{groups.urgent, kRailAmber}, std::pair{groups.overdue, kRailRed}}) {
        if (path.isEmpty())
            continue;
        QLinearGradient tint(span.first, 0, span.second, 0);
        tint.setColorAt(0, railAlpha(color, 0));
        tint.setColorAt(1, railAlpha(color, 0.8));
        painter.strokePath(path, QPen(QBrush(tint), 1.8, Qt::SolidLine, Qt::RoundCap));
    }
    for (const auto &[s, path] : groups.glow)
        railGlow(painter, path, s, std::nullopt);
    for (const auto &[s, path] : groups.fadingGlow)
        railGlow(painter, path, s, span);
    if (draw > 0) {
        const double g = groups.hub;
        const double shown = std::clamp(ease(TirCurves::cubic(0.645, 0.045, 0.355, 1), draw), 0.0, 1.0);
        painter.setPen(Qt::NoPen);
        if (g > 0) {
            const QColor halo = railAlpha(kRailGreen, 0.45 * g);
            paintBlurred(painter, QRectF(hub.x() - 4.5, hub.y() - 4.5, 9, 9), kHaloSigma,
                         [&](QPainter &layer) {
                             layer.setPen(Qt::NoPen);
                             layer.setBrush(halo);
                             layer.drawEllipse(hub, 4.5, 4.5);
                         });
        }
        const QColor knot = railLerp(base, kRailGreen, g);
        // railAlpha replaces the alpha that the mix produced, so the unlit knot has to bring in
        // the base's 0.32 again.
        painter.setBrush(railAlpha(knot, g > 0 ? shown : 0.32 * shown));
        painter.drawEllipse(hub, 3.5, 3.5);
    }
    painter.restore();
}

} // namespace tirven
