/*
 * Draws a study report as stacked bars or as smoothed lines, with a small legend widget beside
 * them. Both charts read the report, goal, comparison and animation state from one shared
 * StudyTimeline, and send hover and selection back to it. fitTo() must run before painting or hit
 * testing, because it sets the widths and the labelled buckets that those steps use. In the bar
 * chart, painting, pointer hits and the accessible parts all go through the same slot geometry, so
 * they agree on where a bar is. The line chart keeps a picture of its curves and paints it again
 * only when its inputs change.
 */
#include "ui/pages/insights/study_timeline_charts.h"

#include "ui/kit/formatters.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/pages/insights/study_timeline.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QColor chartMuted(qreal alpha = 1)
{
    return TirColors::withAlpha(QColor::fromRgba(TirColors::muted), alpha);
}

QColor chartLight(qreal alpha = 1)
{
    return TirColors::withAlpha(QColor::fromRgba(TirColors::lightInk), alpha);
}

// The bar chart paints its value labels with this font, and geometryOf() measures it for the
// height it reserves, so both must keep using the same one.
QFont valueFont(qreal textScale)
{
    return TirFonts::text(11 * textScale, 600);
}

// Dashes 5 long every 9 along a horizontal line.
void paintDashes(QPainter &painter, qreal left, qreal right, qreal y)
{
    painter.setPen(QPen(chartMuted(0.55), 1));
    // The last dash is cut at `right`: from 0 to 20 the dashes run 0 to 5, 9 to 14 and 18 to 20.
    for (qreal x = left; x < right; x += 9)
        painter.drawLine(QPointF(x, y), QPointF(std::min(x + 5, right), y));
}

QPainterPath topRounded(const QRectF &box, qreal radius)
{
    QPainterPath path;
    // The radius shrinks with the box so that the two corners never cross and the curve never
    // starts below the base: a bar 20 wide and 3 high with radius 8 gets corners of 3.
    const qreal r = std::min({radius, box.width() / 2, box.height()});
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.left(), box.top(), box.left() + r, box.top());
    path.lineTo(box.right() - r, box.top());
    path.quadTo(box.right(), box.top(), box.right(), box.top() + r);
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    return path;
}

// A path through the points whose control points never fall below `bottom`.
QPainterPath smooth(const QList<QPointF> &points, qreal bottom)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    const qsizetype last = points.size() - 1;
    // Each stretch becomes a cubic whose handles are a sixth of the distance between the
    // neighbours on either side, so the direction is continuous at every inner point. At the ends
    // the missing neighbour is replaced by the end point itself. One point alone gives a path with
    // just a start.
    for (qsizetype i = 0; i < last; ++i) {
        const QPointF &p = points[i];
        const QPointF &next = points[i + 1];
        const QPointF &before = points[std::max<qsizetype>(i - 1, 0)];
        const QPointF &after = points[std::min(i + 2, last)];
        // Y grows downwards, so the minimum with `bottom` stops a handle from dipping under the
        // baseline. With heights 40, 100, 100 and bottom 100, the second stretch would start with
        // a handle at 100 + 60 / 6 = 110; it is held at 100, and the flat part stays flat.
        const QPointF first(p.x() + (next.x() - before.x()) / 6,
                            std::min(p.y() + (next.y() - before.y()) / 6, bottom));
        const QPointF second(next.x() - (after.x() - p.x()) / 6,
                             std::min(next.y() - (after.y() - p.y()) / 6, bottom));
        path.cubicTo(first, second, next);
    }
    return path;
}

// A soft wide stroke under a crisp one.
void glowLine(QPainter &painter, const QPainterPath &path, const QColor &color,
              const QBrush *shader = nullptr)
{
    // The glow takes the plain colour even when a shader is given; only the crisp line on top uses
    // the shader.
    QPen glow(TirColors::withAlpha(color, 0.4 * 0.35), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(path, glow);
    QPen line(shader ? *shader : QBrush(color), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(path, line);
}

} // namespace

// Works out one slot in its own coordinates: lefts count from the slot's left edge, heights count
// up from the foot of the plot. For a slot 40 wide and 200 high at text scale 1 without a
// comparison, the inset is 6 and the bar room 178, so a total of 60 on a scale of 120 stands 89
// high when fully grown. If the slot is not roomy, the bar is 28 wide and starts at 6.
BarSlotGeometry barSlotGeometry(qreal slotWidth, qreal height, qint64 total, qint64 scaleMax, qreal grow,
                                bool roomy, int bucketCount, qreal textScale,
                                const std::optional<BarSlotCompare> &compare)
{
    BarSlotGeometry g;
    g.plotHeight = height;
    g.inset = std::min(0.15 * slotWidth, 8.0);
    // Room is kept above the tallest bar for its value label. With a comparison one more label
    // height is kept, because paintEvent() may stack one label above the other.
    g.barRoom = std::max<qreal>(0, height - 22 * textScale - (compare ? compare->valueHeight : 0));
    // An empty scale gives a flat bar instead of a division by zero. `grow` scales the height
    // alone, so bars rise from the base without moving sideways.
    g.barHeight = scaleMax > 0 ? double(total) * g.barRoom / double(scaleMax) * grow : 0;
    const qreal inner = std::max<qreal>(3, slotWidth - 2 * g.inset);
    if (!compare) {
        g.barWidth = roomy ? roomyBarWidth(bucketCount, slotWidth) : inner;
        g.barLeft = slotWidth / 2 - g.barWidth / 2;
    } else {
        // The pair shares the inner width. With an inner width of 28 the gap is 2.24 and each bar
        // 12.88 wide; in a slot of 40 the comparison then starts at 6 and the own bar at 21.12.
        g.gap = std::min(4.0, 0.08 * inner);
        g.barWidth = std::max<qreal>(1, (inner - g.gap) / 2);
        if (roomy)
            g.barWidth = std::min(g.barWidth, roomyBarWidth(bucketCount, slotWidth));
        g.compareWidth = g.barWidth;
        // A bucket without a comparison figure skips this and leaves compareHeight at its default,
        // while the width and left edge are still set, so the own bar keeps its place beside the
        // empty half.
        if (scaleMax > 0 && compare->value)
            g.compareHeight = double(*compare->value) * g.barRoom / double(scaleMax) * grow;
        // The pair is centred: the comparison at the left of the middle, the own bar at its right.
        g.compareLeft = slotWidth / 2 - g.gap / 2 - g.barWidth;
        g.barLeft = slotWidth / 2 + g.gap / 2;
    }
    g.radius = std::min(g.barWidth / 2, 8.0);
    return g;
}

// Bars ---------------------------------------------------------------------------------------

TimelineBarsView::TimelineBarsView(StudyTimeline &timeline, QWidget *parent)
    : QWidget(parent)
    , _timeline(timeline)
{
    installChartAccessible();
    setObjectName(u"report-bars"_s);
    setAccessibleName(u"Gráfico de barras do estudo"_s);
    setMouseTracking(true);
}

TimelineBarsView::~TimelineBarsView()
{
    // Called from the destructor body, while the members that part() and partCount() read are
    // still alive.
    releasePartNodes();
}

// Lists the discipline ids of one bar with their boxes in widget coordinates, stacked upwards in
// the timeline's discipline order. paintEvent() and hitAt() stack in the same order, and all three
// have to change together. Disciplines under 1 ms are left out. The list does not depend on the
// grow-in, only the box heights do. An index outside the report gives an empty list.
QList<std::pair<QString, QRectF>> TimelineBarsView::segmentsOf(int index) const
{
    QList<std::pair<QString, QRectF>> segments;
    const StudyReport &report = _timeline.report();
    if (index < 0 || index >= report.buckets.size())
        return segments;
    const ReportBucket &bucket = report.buckets[index];
    const qint64 total = bucket.totalMs();
    const qreal plot = plotHeight();
    const BarSlotGeometry g = geometryOf(index, plot);
    qreal bottom = plot;
    for (const DisciplineRef &d : _timeline.disciplines()) {
        const qint64 ms = bucket.byDiscipline.value(d->id);
        if (ms < 1 || total <= 0)
            continue;
        // The share of the bar's current height: 30 and 90 ms in a bar 80 high give boxes of 20
        // and 60.
        const qreal h = double(ms) * g.barHeight / double(total);
        segments.append({d->id, QRectF(index * _slot + g.barLeft, bottom - h, g.barWidth, h)});
        bottom -= h;
    }
    return segments;
}

// A comparison bar can be picked only when it has a figure above zero and does not come from
// friends. partCount() and pressPart() both ask here, so the extra part and its action appear and
// vanish together.
bool TimelineBarsView::compareTakesTaps(int index) const
{
    const std::optional<TimelineCompare> &compare = _timeline.compare();
    const auto &values = _timeline.compareValues();
    return values && compare && compare->source != CompareSource::friends
        && values->value(index).value_or(0) > 0;
}

// The accessible parts form two levels. A negative parent asks for the slots, one per bucket; a
// bucket index asks for that bar's segments, followed by one more part if the comparison bar can
// be picked. part() and pressPart() rely on this order.
int TimelineBarsView::partCount(int parent) const
{
    const int n = int(_timeline.report().buckets.size());
    if (parent < 0)
        return n;
    if (parent >= n)
        return 0;
    return int(segmentsOf(parent).size()) + (compareTakesTaps(parent) ? 1 : 0);
}

ChartPart TimelineBarsView::part(int parent, int index) const
{
    const StudyReport &report = _timeline.report();
    // A slot's box spans the full widget height, label row included, so the slot can be reached
    // even when its bar is empty.
    if (parent < 0) {
        const QString label = _timeline.label(index);
        return ChartPart{.key = u"report-slot-"_s + QString::number(index),
                         .name = label + u": "_s + formatStudy(report.buckets.value(index).totalMs()),
                         .selected = _timeline.selected() == index,
                         .box = QRectF(index * _slot, 0, _slot, height())};
    }
    const QList<std::pair<QString, QRectF>> segments = segmentsOf(parent);
    const QString label = _timeline.label(parent);
    if (index < segments.size()) {
        const auto &[id, box] = segments[index];
        QString name;
        for (const DisciplineRef &d : _timeline.disciplines()) {
            if (d->id == id)
                name = d->name;
        }
        // The key joins bucket number and discipline id, because the same discipline can occur in
        // many bars. A segment does not count as selected while the comparison bar of its bucket
        // is the selected one.
        return ChartPart{.key = u"report-segment-"_s + QString::number(parent) + u'-' + id,
                         .name = label + u" · "_s + name + u": "_s
                             + formatStudy(report.buckets[parent].byDiscipline.value(id)),
                         .selected = _timeline.selected() == parent && _timeline.selectedDiscipline() == id
                             && !_timeline.compareSelected(),
                         .box = box};
    }
    // An index past the segments stands for the comparison bar. partCount() offers that index only
    // when compareTakesTaps() holds, and the dereferences here depend on it.
    const qint64 value = _timeline.compareValues()->value(parent).value_or(0);
    const BarSlotGeometry g = geometryOf(parent, plotHeight());
    return ChartPart{.key = u"report-compare-tap-"_s + QString::number(parent),
                     .name = label + u" · "_s + _timeline.compare()->title + u": "_s + formatStudy(value),
                     .selected = _timeline.selected() == parent && _timeline.compareSelected(),
                     .box = QRectF(parent * _slot + g.compareLeft, plotHeight() - g.compareHeight,
                                   g.compareWidth, g.compareHeight)};
}

// Follows the order of partCount(): in a bar with two segments, index 0 and 1 select a discipline
// and index 2 the comparison. The comparison is checked again here, so an index that no longer
// fits does nothing.
void TimelineBarsView::pressPart(int parent, int index)
{
    if (parent < 0)
        return _timeline.select(index);
    const QList<std::pair<QString, QRectF>> segments = segmentsOf(parent);
    if (index < segments.size())
        return _timeline.select(parent, segments[index].first);
    if (compareTakesTaps(parent))
        _timeline.selectCompare(parent);
}

// Sizes the widget to its content, which may be wider than the visible part. It has to run again
// when the buckets, the text scale or the label width change, since the slot width and the
// labelled set are kept until the next call.
void TimelineBarsView::fitTo(qreal visibleWidth)
{
    const StudyReport &report = _timeline.report();
    // The slot is at least 1 wide because painting and hit testing divide by it.
    _slot = std::max<qreal>(1, barSlotWidth(report, visibleWidth, _timeline.textScale()));
    const qreal content = _slot * report.buckets.size();
    _labeled = labeledBuckets(_timeline.totals(), _slot, _timeline.labelWidth(), content);
    // Rounded up so that the last slot is not cut: 31 slots of 12.3 need 381.3 and get 382. An
    // empty report still gets a width of 1.
    setFixedWidth(std::max(1, int(std::ceil(content))));
    update();
}

qreal TimelineBarsView::plotHeight() const
{
    // Below the plot come the 1 px base line, a gap of 8, the label row and another 8. At text
    // scale 1 that is 33.5, so a widget 200 high has a plot of 166.5. paintEvent() places the
    // labels at plot + 9 to match.
    return std::max<qreal>(0, height() - (1 + 8 + 16.5 * _timeline.textScale() + 8));
}

// The index must be a valid bucket, as it is used directly on the list. The slot counts as roomy
// when every bucket carries a label.
BarSlotGeometry TimelineBarsView::geometryOf(int index, qreal plot) const
{
    const StudyReport &report = _timeline.report();
    const int n = int(report.buckets.size());
    const auto &values = _timeline.compareValues();
    std::optional<BarSlotCompare> compare;
    // The label height is reserved in every slot as soon as comparison values exist, even where
    // this bucket has none. Otherwise neighbouring bars would have different bar rooms and equal
    // totals would differ in height.
    if (values)
        compare = BarSlotCompare{.value = values->value(index),
                                 .valueHeight = QFontMetricsF(valueFont(_timeline.textScale())).height()};
    return barSlotGeometry(_slot, plot, report.buckets[index].totalMs(), _timeline.scaleMax(),
                           _timeline.growIn(), _labeled.size() == n, n, _timeline.textScale(), compare);
}

// Finds the bucket under a point and, if the point lies on the bar itself, the discipline there.
// Beside or above the bar the bucket is still returned without a discipline, so the whole slot
// reacts. Outside the slots both are empty.
std::pair<std::optional<int>, std::optional<QString>> TimelineBarsView::hitAt(QPointF at) const
{
    const StudyReport &report = _timeline.report();
    const int n = int(report.buckets.size());
    // The sign is tested before the cast because int() rounds towards zero: x = -0.5 would
    // otherwise land in slot 0.
    if (n == 0 || at.x() < 0)
        return {};
    const int index = int(at.x() / _slot);
    if (index >= n)
        return {};
    const qreal plot = plotHeight();
    const ReportBucket &bucket = report.buckets[index];
    const BarSlotGeometry g = geometryOf(index, plot);
    const qreal left = index * _slot + g.barLeft;
    if (at.x() < left || at.x() > left + g.barWidth || g.barHeight <= 0 || bucket.totalMs() <= 0)
        return {index, std::nullopt};
    qreal bottom = plot;
    for (const DisciplineRef &d : _timeline.disciplines()) {
        const qint64 ms = bucket.byDiscipline.value(d->id);
        if (ms < 1)
            continue;
        const qreal h = double(ms) * g.barHeight / double(bucket.totalMs());
        // Both edges count as inside, and the search goes upwards, so a point exactly on a border
        // belongs to the lower segment.
        if (at.y() <= bottom && at.y() >= bottom - h)
            return {index, d->id};
        bottom -= h;
    }
    return {index, std::nullopt};
}

// Looks only for the comparison bar and applies the same friends rule as compareTakesTaps(). It
// tests the drawn height, so a bar that has not begun to grow cannot be hit.
std::optional<int> TimelineBarsView::compareHitAt(QPointF at) const
{
    const std::optional<TimelineCompare> &compare = _timeline.compare();
    if (!_timeline.compareValues() || !compare || compare->source == CompareSource::friends)
        return std::nullopt;
    const int n = int(_timeline.report().buckets.size());
    if (n == 0 || at.x() < 0)
        return std::nullopt;
    const int index = int(at.x() / _slot);
    if (index >= n)
        return std::nullopt;
    const qreal plot = plotHeight();
    const BarSlotGeometry g = geometryOf(index, plot);
    const QRectF box(index * _slot + g.compareLeft, plot - g.compareHeight, g.compareWidth, g.compareHeight);
    if (g.compareHeight <= 0 || !box.contains(at))
        return std::nullopt;
    return index;
}

void TimelineBarsView::paintEvent(QPaintEvent *event)
{
    const StudyReport &report = _timeline.report();
    const int n = int(report.buckets.size());
    if (n == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_timeline.kindOpacity(false));
    const qreal ts = _timeline.textScale();
    const qreal plot = plotHeight();
    const qint64 scaleMax = _timeline.scaleMax();
    const std::optional<qint64> goal = _timeline.goal();
    const qreal labelWidth = _timeline.labelWidth();
    const QSet<int> dated =
        datedBuckets(_labeled, _timeline.selected(), _timeline.hovered(), _slot, labelWidth);
    // The opacities are asked for once per discipline and reused for every bar in this pass.
    QHash<QString, qreal> segmentAlpha;
    for (const DisciplineRef &d : _timeline.disciplines())
        segmentAlpha.insert(d->id, _timeline.segmentOpacity(d->id));
    const auto &compareValues = _timeline.compareValues();
    const bool compareSelected = _timeline.compareSelected();
    const QFont values = valueFont(ts);
    const QFontMetricsF valueMetrics(values);
    const qreal valueHeight = valueMetrics.height();
    const QFont labels = TirFonts::text(11 * ts);
    // Labels can be wider than their slot, so slots up to one label width outside the exposed part
    // are painted too. With slots of 10, labels of 40 and an exposed range of 200 to 299, slots 16
    // to 33 are drawn.
    const int first = std::max(0, int((event->rect().left() - labelWidth) / _slot));
    const int last = std::min(n - 1, int((event->rect().right() + labelWidth) / _slot));
    for (int i = first; i <= last; ++i) {
        const ReportBucket &bucket = report.buckets[i];
        const qint64 total = bucket.totalMs();
        const qreal x0 = i * _slot;
        const BarSlotGeometry g = geometryOf(i, plot);
        // Painted before the bars so that the hover tint lies behind them.
        if (_timeline.hovered() == i) {
            QPainterPath ink;
            ink.addRoundedRect(QRectF(x0 + g.inset, 0, _slot - 2 * g.inset, height()), 4, 4);
            painter.fillPath(ink, TirColors::hairline(0.04));
        }
        const bool ownSelected = _timeline.selected() == i && !compareSelected;
        // The bar: segments from the bottom in the disciplines' order.
        const QRectF bar(x0 + g.barLeft, plot - g.barHeight, g.barWidth, g.barHeight);
        if (total > 0 && g.barHeight > 0) {
            painter.save();
            // The rounded outline is a clip, which lets every segment be a plain rectangle however
            // thin it is. The restore after the loop lifts the clip before the outline and the
            // labels are drawn.
            painter.setClipPath(topRounded(bar, g.radius));
            qreal bottom = plot;
            for (const DisciplineRef &d : _timeline.disciplines()) {
                const qint64 ms = bucket.byDiscipline.value(d->id);
                if (ms < 1)
                    continue;
                const qreal h = double(ms) * g.barHeight / double(total);
                QColor color = QColor::fromRgba(d->color);
                color.setAlphaF(float(segmentAlpha.value(d->id, 1)));
                painter.fillRect(QRectF(bar.left(), bottom - h, bar.width(), h), color);
                bottom -= h;
            }
            painter.restore();
            if (ownSelected) {
                painter.setPen(QPen(Qt::white, 1.5));
                painter.setBrush(Qt::NoBrush);
                // The outline is moved in by half its 1.5 width, so the stroke stays inside the
                // bar. The foot is not moved and rests on the base line.
                painter.drawPath(topRounded(bar.adjusted(0.75, 0.75, -0.75, 0), g.radius));
            }
        }
        const bool shows = _timeline.showsValue(i, _labeled);
        // The own label fades; it keeps its place while it is invisible.
        const qreal ownOpacity = total > 0 ? _timeline.valueOpacity(i, _labeled) : 0;
        // The opacity of the whole chart is kept so that the label's own fade multiplies with it
        // and can be undone afterwards.
        const qreal chartOpacity = painter.opacity();
        const QString ownText = formatStudy(total);
        // The label turns light once the bucket reaches the goal; without a goal it stays muted.
        const QColor ownInk = goal && total >= *goal ? chartLight() : chartMuted();
        painter.setFont(values);
        if (!compareValues) {
            if (ownOpacity > 0) {
                const qreal w = valueMetrics.horizontalAdvance(ownText) + 1;
                painter.setPen(ownInk);
                painter.setOpacity(chartOpacity * ownOpacity);
                painter.drawText(QRectF(x0 + _slot / 2 - w / 2, bar.top() - 4 - valueHeight, w, valueHeight),
                                 Qt::AlignCenter | Qt::TextSingleLine, ownText);
                painter.setOpacity(chartOpacity);
            }
        } else {
            const QRectF pair(x0 + g.compareLeft, plot - g.compareHeight, g.compareWidth, g.compareHeight);
            if (g.compareHeight > 0) {
                painter.fillPath(topRounded(pair, std::min(g.compareWidth / 2, 8.0)), chartLight(0.42));
                if (_timeline.selected() == i && compareSelected) {
                    painter.setPen(QPen(Qt::white, 1.5));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawPath(
                        topRounded(pair.adjusted(0.75, 0.75, -0.75, 0), std::min(g.compareWidth / 2, 8.0)));
                }
            }
            // Both value labels, lifted so that neither covers the other bar.
            const bool own = shows && total >= 1;
            const bool other = shows && g.compareHeight > 0;
            const QString otherText = other ? formatStudy(compareValues->value(i).value_or(0)) : QString();
            const qreal w1 = valueMetrics.horizontalAdvance(ownText);
            const qreal w2 = other ? valueMetrics.horizontalAdvance(otherText) : 0;
            // The left side equals the free space between the slot's edge and the pair. If it
            // holds the part of a full label that sticks out beyond its bar, labels may run
            // outwards. With a slot of 100, inset 8, gap 4 and bars of 24, it is 24, enough for a
            // label of 44, which sticks out by 20.
            const bool sideRoom =
                (_slot - 2 * g.inset - 2 * g.barWidth - g.gap) / 2 + g.inset >= labelWidth - g.barWidth;
            const qreal inner = _slot - 2 * g.inset;
            // Keeps a label within its slot, counted from the inset edge. With an inset of 6 and
            // an inner width of 28, a text 20 wide may start between -6 and 12. The inner maximum
            // keeps the upper bound from falling under the lower one, which std::clamp requires; a
            // text that is too wide starts at the slot's edge.
            const auto clampLeft = [&](qreal x, qreal w) {
                return std::clamp(x, -g.inset, std::max(-g.inset, inner + g.inset - w - 2));
            };
            // Left edges of the own and the comparison bar and their common width, counted from
            // the inset edge as clampLeft() expects.
            const qreal P = g.barLeft - g.inset;
            const qreal K = g.compareLeft - g.inset;
            const qreal H = g.barWidth;
            // A centred label overhangs its bar by (w - H) / 2 on each side and reaches the other
            // bar once w exceeds H + 2 * gap. Then, given side room, the own label starts at its
            // bar's left edge and runs right, while the comparison's ends at its bar's right edge
            // and runs left.
            const qreal x1 = clampLeft(sideRoom && w1 > 2 * g.gap + H ? P : P + H / 2 - w1 / 2, w1);
            const qreal x2 = clampLeft(sideRoom && w2 > 2 * g.gap + H ? K + H - w2 : K + H / 2 - w2 / 2, w2);
            qreal bottom1 = g.barHeight + 4;
            qreal bottom2 = g.compareHeight + 4;
            // The taller bar keeps its label right above it. The shorter bar's label is raised
            // only if it would reach sideways into the taller bar, and then it goes above that bar
            // and its label. With bars of 100 and 60 and labels 14 high, the offsets become 104
            // and 118. At equal heights the comparison's label is the one that moves.
            if (other && g.barHeight >= g.compareHeight && x2 < P + H && x2 + w2 > P)
                bottom2 = g.barHeight + 4 + (own ? valueHeight : 0);
            else if (own && g.barHeight < g.compareHeight && x1 < K + H && x1 + w1 > K)
                bottom1 = g.compareHeight + 4 + (other ? valueHeight : 0);
            const qreal left = x0 + g.inset;
            if (ownOpacity > 0) {
                painter.setPen(ownInk);
                painter.setOpacity(chartOpacity * ownOpacity);
                painter.drawText(QRectF(left + x1, plot - bottom1 - valueHeight, w1 + 1, valueHeight),
                                 Qt::AlignLeft | Qt::TextSingleLine, ownText);
                painter.setOpacity(chartOpacity);
            }
            if (other) {
                painter.setPen(chartMuted());
                painter.drawText(QRectF(left + x2, plot - bottom2 - valueHeight, w2 + 1, valueHeight),
                                 Qt::AlignLeft | Qt::TextSingleLine, otherText);
            }
        }
        // The goal uses the bars' scale but not the grow-in, so the line stands still while the
        // bars rise towards it. With a bar room of 178, a goal of 90 on a scale of 120 lies 133.5
        // above the base.
        if (goal && *goal > 0 && scaleMax > 0)
            paintDashes(painter, x0, x0 + _slot, plot - g.barRoom * double(*goal) / double(scaleMax));
        painter.fillRect(QRectF(x0, plot, _slot, 1), TirColors::hairline(0.08));
        if (dated.contains(i)) {
            painter.setFont(labels);
            painter.setPen(_timeline.selected() == i ? chartLight() : chartMuted());
            painter.drawText(QRectF(x0 + _slot / 2 - labelWidth / 2, plot + 9, labelWidth, 16.5 * ts),
                             Qt::AlignCenter | Qt::TextSingleLine, _timeline.label(i));
        }
    }
}

// Reports the bucket and the segment separately: over the empty part of a slot the bucket stays
// hovered while the segment is cleared.
void TimelineBarsView::mouseMoveEvent(QMouseEvent *event)
{
    const auto [index, discipline] = hitAt(event->position());
    _timeline.hover(index);
    if (index && discipline)
        _timeline.hoverSegment(StudyTimeline::Segment{*index, *discipline});
    else
        _timeline.hoverSegment(std::nullopt);
}

void TimelineBarsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The comparison has to be asked first, because hitAt() answers for the same point with the
    // bucket and no discipline, which would select the own bar's slot instead.
    if (const std::optional<int> compared = compareHitAt(event->position()))
        return _timeline.selectCompare(*compared);
    const auto [index, discipline] = hitAt(event->position());
    if (index)
        _timeline.select(*index, discipline);
}

void TimelineBarsView::leaveEvent(QEvent *)
{
    // Both hovers live in the shared timeline, so they have to be cleared here or the last ones
    // would stay lit after the pointer has gone.
    _timeline.hover(std::nullopt);
    _timeline.hoverSegment(std::nullopt);
}

// Lines --------------------------------------------------------------------------------------

// What the kept lines of a line chart were painted from: any change paints them again.
struct LineLayerKey {
    QSize size;
    // The picture covers just this rectangle, so scrolling to another part makes a new one.
    QRect exposed;
    qreal ratio = 1;
    qreal margin = 0;
    qreal step = 0;
    qreal contentWidth = 0;
    QList<qint64> totals;
    // paintLines() draws the average only if there is one value per point, so a changed count
    // changes the picture.
    qsizetype averageCount = 0;
    std::optional<qint64> goal;
    // The outer optional tells whether there is a comparison at all, the inner one whether a day
    // has a figure.
    std::optional<QList<std::optional<qint64>>> compare;
    qint64 scaleMax = 0;
    qreal baseline = 0;
    qreal plotHeight = 0;
    qreal textScale = 1;
    QRgb accent = 0;
    QRgb averageColor = 0;
    QRgb goalColor = 0;
    // The default comparison covers every field, so anything new that paintLines() depends on
    // needs a field here, or an outdated picture stays in use. Grow-in, hover and selection are
    // left out because they are drawn outside the picture.
    friend bool operator==(const LineLayerKey &, const LineLayerKey &) = default;
};

// The one kept picture and the inputs it belongs to. The two are replaced together.
struct LineLayer {
    LineLayerKey key;
    QImage picture;
};

TimelineLinesView::TimelineLinesView(StudyTimeline &timeline, QWidget *parent)
    : QWidget(parent)
    , _timeline(timeline)
{
    installChartAccessible();
    setObjectName(u"report-line-chart"_s);
    setAccessibleName(u"Gráfico de linhas do estudo"_s);
    setMouseTracking(true);
}

TimelineLinesView::~TimelineLinesView()
{
    releasePartNodes();
}

// The buckets whose date is shown, in ascending order. A QSet has no fixed order, and part() needs
// a stable one to turn an index into a bucket. A single bucket has the whole content width for its
// label instead of a step.
QList<int> TimelineLinesView::datedSorted() const
{
    const LineChartLayout layout = lineChartLayout(_timeline.report(), _visible, _timeline.textScale());
    const QSet<int> dated =
        datedBuckets(_labeled, _timeline.selected(), _timeline.hovered(),
                     layout.count == 1 ? layout.contentWidth : layout.step, _timeline.labelWidth());
    QList<int> sorted;
    for (int i : dated) {
        if (i >= 0 && i < layout.count)
            sorted.append(i);
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// There is one level here: first a part for each point, then one for each shown date. Points have
// no children.
int TimelineLinesView::partCount(int parent) const
{
    if (parent >= 0)
        return 0;
    return int(_timeline.report().buckets.size() + datedSorted().size());
}

ChartPart TimelineLinesView::part(int parent, int index) const
{
    if (parent >= 0)
        return {};
    const StudyReport &report = _timeline.report();
    const LineChartLayout layout = lineChartLayout(report, _visible, _timeline.textScale());
    const qreal s = std::max<qreal>(1, _timeline.textScale());
    // The bottom row where paintEvent() puts the dates. It grows with the text scale but does not
    // shrink below 28.6.
    const qreal rowTop = std::max<qreal>(0, height() - 28.6 * s);
    const int n = layout.count;
    if (index < n) {
        const QList<double> averages = runningAverage(_timeline.totals());
        // The area of a point is as wide as one step, and at least 1, so neighbouring areas meet
        // without overlapping in an ordinary layout. A single point takes the full width.
        const qreal hit = n == 1 ? layout.contentWidth : std::max<qreal>(layout.step, 1);
        return ChartPart{.key = u"report-point-"_s + QString::number(index),
                         .name = _timeline.label(index) + u": "_s
                             + formatStudy(_timeline.totals().value(index)) + u"; média até aqui "_s
                             + formatStudy(qint64(std::llround(averages.value(index)))),
                         .selected = _timeline.selected() == index,
                         .box = QRectF(layout.x(index) - hit / 2, rowTop, hit, 28.6 * s)};
    }
    // Indexes after the points count through the dates: with 7 points and dates at buckets 0, 3
    // and 6, index 8 means bucket 3.
    const int bucket = datedSorted().value(index - n);
    const qreal labelWidth = _timeline.labelWidth();
    // Labels near an edge are pushed inside: with labels of 40, a point at x = 10 gets its label
    // at 0 instead of -10. The inner maximum keeps the range valid when the label is wider than
    // the widget.
    const qreal left =
        std::clamp(layout.x(bucket) - labelWidth / 2, 0.0, std::max(0.0, width() - labelWidth));
    return ChartPart{.key = u"report-day-label-"_s + QString::number(bucket),
                     .name = _timeline.label(bucket),
                     .role = QAccessible::StaticText,
                     .box = QRectF(left, rowTop, labelWidth, 28.6 * s)};
}

void TimelineLinesView::pressPart(int parent, int index)
{
    // The date labels come after the points and are plain text, so pressing one does nothing.
    if (parent < 0 && index < _timeline.report().buckets.size())
        _timeline.select(index);
}

void TimelineLinesView::fitTo(qreal visibleWidth)
{
    // The visible width is kept because painting, hit testing and the accessible parts each work
    // the layout out again from it; with another width they would disagree with the widget's size.
    _visible = visibleWidth;
    const LineChartLayout layout = lineChartLayout(_timeline.report(), visibleWidth, _timeline.textScale());
    _labeled = labeledBuckets(_timeline.totals(), layout.count == 1 ? layout.contentWidth : layout.step,
                              _timeline.labelWidth(), layout.contentWidth);
    setFixedWidth(std::max(1, int(std::ceil(layout.contentWidth))));
    update();
}

qreal TimelineLinesView::step() const
{
    return lineChartLayout(_timeline.report(), _visible, _timeline.textScale()).step;
}

qreal TimelineLinesView::xOf(int index) const
{
    return lineChartLayout(_timeline.report(), _visible, _timeline.textScale()).x(index);
}

// Paints the buckets lo to hi in widget coordinates, on the widget itself or on the kept picture.
// `points` must cover the whole history and lo to hi must be a valid, non-empty range in it. The
// order sets what lies on top: fill, shortfall shades, target lines, comparison and last the study
// line.
void TimelineLinesView::paintLines(QPainter &painter, const LineLayerKey &key, const QList<QPointF> &points,
                                   int lo, int hi) const
{
    const qreal b = key.baseline;
    const qreal d = key.plotHeight;
    const qint64 scaleMax = key.scaleMax;
    // Zero lies on the baseline and scaleMax at the top of the plot: with a baseline of 200, a
    // height of 150 and a scale of 120, the value 60 lies at y = 125. An empty scale puts
    // everything on the baseline.
    const auto yOf = [&](double v) { return scaleMax > 0 ? b - v * d / double(scaleMax) : b; };
    const QColor accent = QColor::fromRgba(key.accent);
    const QList<double> &averages = _timeline.averages();
    const QList<QPointF> shown = points.mid(lo, hi - lo + 1);
    const QPainterPath study = smooth(shown, b);
    QPainterPath area = study;
    area.lineTo(shown.last().x(), b);
    area.lineTo(shown.first().x(), b);
    area.closeSubpath();
    // The gradient is fixed to the plot, not to the visible slice, so the fill has the same shade
    // at a given height after scrolling.
    QLinearGradient fill(0, 26.4 * key.textScale, 0, b);
    fill.setColorAt(0, TirColors::withAlpha(accent, 0.28));
    fill.setColorAt(1, TirColors::withAlpha(accent, 0));
    painter.fillPath(area, fill);

    // Each target line with its heights at every bucket, for the shortfall's extent: the shade
    // must not change with the part being repainted, or a scroll leaves seams.
    struct Target {
        QPainterPath line;
        QColor color;
        QList<qreal> ys;
    };
    QList<Target> targets;
    if (key.goal && *key.goal > 0) {
        const qreal y = yOf(double(*key.goal));
        QPainterPath line;
        line.moveTo(shown.first().x(), y);
        line.lineTo(shown.last().x(), y);
        targets.append({line, QColor::fromRgba(key.goalColor), QList<qreal>(points.size(), y)});
    }
    // The loop below indexes the averages by point, so a list of another length is left out
    // altogether.
    if (averages.size() == points.size()) {
        QList<QPointF> mean;
        QList<qreal> ys;
        ys.reserve(points.size());
        // Heights are collected for all buckets, while the drawn line takes just those from lo to
        // hi.
        for (qsizetype i = 0; i < points.size(); ++i) {
            ys.append(yOf(averages[i]));
            if (i >= lo && i <= hi)
                mean.append(QPointF(points[i].x(), ys.last()));
        }
        targets.append({smooth(mean, b), QColor::fromRgba(key.averageColor), ys});
    }
    // The region over the study line, closed just above the widget's top edge, serves as the clip
    // for every shortfall band.
    QPainterPath above = study;
    above.lineTo(shown.last().x(), -1);
    above.lineTo(shown.first().x(), -1);
    above.closeSubpath();
    for (const Target &target : std::as_const(targets)) {
        // The band where the study stays under the target: the region below the target line,
        // clipped to the region above the study line (a clip is far cheaper than intersecting
        // two long curves). Its shade runs from the highest target to the lowest study point
        // where the study falls short.
        qreal top = std::numeric_limits<qreal>::max();
        qreal bottom = std::numeric_limits<qreal>::lowest();
        for (qsizetype k = 0; k < points.size(); ++k) {
            // A smaller y is higher up, so here the target lies above the study. With a target at
            // 80 and study points at 100 and 60, only the first falls short and the shade runs
            // from 80 to 100.
            if (target.ys[k] < points[k].y()) {
                top = std::min(top, target.ys[k]);
                bottom = std::max(bottom, points[k].y());
            }
        }
        // If no bucket falls short, the limits keep their extreme start values and the target gets
        // no shade.
        if (!(bottom > top))
            continue;
        QPainterPath below = target.line;
        below.lineTo(target.line.currentPosition().x(), b + 1);
        below.lineTo(target.line.elementAt(0).x, b + 1);
        below.closeSubpath();
        QLinearGradient shade(0, top, 0, bottom);
        shade.setColorAt(0, TirColors::withAlpha(target.color, 0.3));
        shade.setColorAt(1, TirColors::withAlpha(target.color, 0.05));
        painter.save();
        // Intersecting keeps the reveal clip that paintEvent() has set when it paints straight
        // onto the widget; replacing it would show bands beyond the edge reached so far.
        painter.setClipPath(above, Qt::IntersectClip);
        painter.fillPath(below, shade);
        painter.restore();
    }
    // A second loop, so that no shade covers the line of another target.
    for (const Target &target : std::as_const(targets))
        glowLine(painter, target.line, target.color);
    // The comparison: runs of days with a figure; a day without one breaks the line.
    if (const auto &compare = key.compare; compare && compare->size() == points.size()) {
        const QColor ink = chartLight(0.8);
        QList<QPointF> run;
        const auto endRun = [&] {
            // A single point has no length to stroke and becomes a dot. The figures 5, none, 7, 8
            // give a dot on the first day and a line from the third to the fourth.
            if (run.size() == 1) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(ink);
                painter.drawEllipse(run.first(), 2.5, 2.5);
            } else if (run.size() > 1) {
                glowLine(painter, smooth(run, b), ink);
            }
            run.clear();
        };
        for (int i = lo; i <= hi; ++i) {
            if (const std::optional<qint64> value = compare->at(i))
                run.append(QPointF(points[i].x(), yOf(double(*value))));
            else
                endRun();
        }
        // The last run has no gap after it to end it, so it is drawn here.
        endRun();
    }
    // The colour runs across the full widget, not the painted slice, so a bucket keeps its tint
    // while the chart scrolls. The left end is the accent moved 35% towards white: a channel of
    // 0.4 becomes 0.61.
    QLinearGradient studyShader(0, 0, key.size.width(), 0);
    studyShader.setColorAt(0,
                           QColor::fromRgbF(accent.redF() + (1 - accent.redF()) * 0.35,
                                            accent.greenF() + (1 - accent.greenF()) * 0.35,
                                            accent.blueF() + (1 - accent.blueF()) * 0.35));
    studyShader.setColorAt(1, accent);
    const QBrush shader(studyShader);
    glowLine(painter, study, accent, &shader);
}

void TimelineLinesView::paintEvent(QPaintEvent *event)
{
    const StudyReport &report = _timeline.report();
    const LineChartLayout layout = lineChartLayout(report, _visible, _timeline.textScale());
    const qreal ts = _timeline.textScale();
    const qreal s = std::max<qreal>(1, ts);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = _timeline.kindOpacity(true);
    painter.setOpacity(opacity);
    // The divider lies above the label row, the baseline 3 above the divider, and 26.4 times the
    // text scale stays free on top for the value pills. At a height of 240 and text scale 1 this
    // gives a divider at 210.4, a baseline at 207.4 and a plot height of 181.
    const qreal plotBox = std::max<qreal>(0, height() - 1 - 28.6 * s);
    const qreal b = plotBox - 3;
    const qreal d = std::max<qreal>(0, b - 26.4 * ts);
    const qint64 scaleMax = _timeline.scaleMax();
    const auto yOf = [&](double v) { return scaleMax > 0 ? b - v * d / double(scaleMax) : b; };
    const qreal w = width();
    // Grid and divider come before the test for an empty report, so an empty chart still shows its
    // frame.
    for (double f : {0.25, 0.5, 0.75})
        painter.fillRect(QRectF(0, b - f * d, w, 1), TirColors::hairline(0.05));
    painter.fillRect(QRectF(0, plotBox, w, 1), TirColors::hairline(0.08));
    const int n = layout.count;
    if (n == 0)
        return;
    const QColor accent = brandAccent(this);
    const ChartLineColors colors = _timeline.lineColors();
    const QList<qint64> &totals = _timeline.totals();
    const std::optional<qint64> goal = _timeline.goal();
    const qreal grow = _timeline.growIn();

    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(QPointF(layout.x(i), yOf(double(totals[i]))));
    // A long history scrolls: only the buckets around the exposed part are drawn. Two more on
    // each side keep the smoothed curves there exactly as the whole line would run.
    const QRect exposed = event->rect();
    const int lo = std::max(0, layout.nearest(exposed.left()) - 2);
    const int hi = std::min(n - 1, layout.nearest(exposed.right()) + 2);
    // Both ways of painting below read their geometry and colours from this key, so a kept picture
    // and a direct one come from the same values.
    LineLayerKey key{.size = size(),
                     .exposed = exposed,
                     .ratio = devicePixelRatioF(),
                     .margin = layout.margin,
                     .step = layout.step,
                     .contentWidth = layout.contentWidth,
                     .totals = totals,
                     .averageCount = _timeline.averages().size(),
                     .goal = goal,
                     .compare = _timeline.compareValues(),
                     .scaleMax = scaleMax,
                     .baseline = b,
                     .plotHeight = d,
                     .textScale = ts,
                     .accent = accent.rgba(),
                     .averageColor = colors.average.rgba(),
                     .goalColor = colors.goal.rgba()};
    painter.save();
    // The grow-in reveals the chart from the left: at 0.5 of a width of 400 the first 200 show. It
    // clips the kept picture too, which is why the key does not need it.
    painter.setClipRect(QRectF(0, 0, grow * w, height()));
    if (opacity < 1) {
        // While the kinds cross-fade each stroke takes the fading opacity on its own, as it
        // always has; a kept picture would fade as one.
        paintLines(painter, key, points, lo, hi);
    } else {
        // The lines, their fill and the shaded shortfall change only with the report, the
        // targets, the colours and the size: a hover, a selection or the grow-in repaints the
        // kept picture of the exposed part instead of stroking every curve again.
        if (!_layer || !(_layer->key == key)) {
            // The picture is made in device pixels, 600 by 400 for an exposed part of 300 by 200
            // at ratio 2. Setting the ratio lets paintLines() go on working in widget units.
            QImage picture(exposed.size() * key.ratio, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(key.ratio);
            // A new QImage has undefined content, so it must be cleared before anything is blended
            // onto it.
            picture.fill(Qt::transparent);
            QPainter layer(&picture);
            layer.setRenderHint(QPainter::Antialiasing);
            // Moves the exposed corner to the picture's origin; drawing the picture at that same
            // corner undoes the shift.
            layer.translate(-exposed.topLeft());
            paintLines(layer, key, points, lo, hi);
            // The painter has to finish before the image it paints on is moved into the layer.
            layer.end();
            _layer =
                std::make_unique<LineLayer>(LineLayer{.key = std::move(key), .picture = std::move(picture)});
        }
        painter.drawImage(exposed.topLeft(), _layer->picture);
    }
    const std::optional<int> selected = _timeline.selected();
    // The guide under the selected point, 3 long every 6, from 8 below the point to the baseline.
    // A selection beyond the current buckets is passed over. It is drawn over the picture, so
    // selecting does not make a new one.
    if (selected && *selected < n) {
        const QPointF p = points[*selected];
        painter.setPen(QPen(TirColors::withAlpha(accent, 0.5), 1));
        for (qreal y = p.y() + 8; y < b; y += 6)
            painter.drawLine(QPointF(p.x(), y), QPointF(p.x(), std::min(y + 3, b)));
    }
    painter.restore();

    // Points and value pills fade in as the reveal edge passes them.
    const qreal fade = std::max(8.0, 0.5 * layout.step);
    const bool dense = layout.step < 24;
    const QColor panel = surfaces(this).panel();
    const QFont pillFont = TirFonts::text(11 * ts, 700);
    const QFontMetricsF metrics(pillFont);
    for (int i = lo; i <= hi; ++i) {
        const QPointF p = points[i];
        const qreal r = pointReveal(grow, w, p.x(), fade);
        if (r <= 0)
            continue;
        const bool isSelected = selected == i;
        painter.setPen(Qt::NoPen);
        if (isSelected) {
            painter.setBrush(TirColors::withAlpha(accent, 0.18 * r));
            painter.drawEllipse(p, 10, 10);
        }
        painter.setBrush(TirColors::withAlpha(accent, r));
        const qreal outer = isSelected ? 6 : dense ? 3 : 4.5;
        painter.drawEllipse(p, outer, outer);
        painter.setBrush(TirColors::withAlpha(panel, r));
        // A disc in the panel colour over the accent disc leaves a ring. With steps under 24 both
        // discs shrink so that neighbouring points stay apart for longer.
        const qreal inner = isSelected ? 3 : dense ? 1.2 : 2;
        painter.drawEllipse(p, inner, inner);
        if (totals[i] > 0 && _timeline.showsValue(i, _labeled)) {
            const QString text = formatStudy(totals[i]);
            const qreal tw = metrics.horizontalAdvance(text);
            const qreal th = metrics.height();
            // The pill sits 8 above its point with 5 of padding at the sides and 2 above and
            // below. For a text of 40 by 14 at the point (10, 100) it is 50 by 18 with its top at
            // 74, and its left edge moves from -15 to 0.
            QRectF pill(p.x() - (tw + 10) / 2, p.y() - 8 - (th + 4), tw + 10, th + 4);
            pill.moveLeft(std::clamp(pill.left(), 0.0, std::max(0.0, w - pill.width())));
            painter.setBrush(TirColors::withAlpha(panel, 0.85 * r));
            painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            const bool reached = goal && totals[i] >= *goal;
            painter.setPen(reached || isSelected ? chartLight(r) : chartMuted(r));
            painter.setFont(pillFont);
            painter.drawText(QRectF(pill.left() + 5, pill.top() + 2, tw, th),
                             Qt::AlignLeft | Qt::TextSingleLine, text);
        }
    }
    // The label row under the divider.
    const qreal labelWidth = _timeline.labelWidth();
    // Chosen with the same inputs as in datedSorted(), so the accessible labels match the painted
    // ones. The set's order does not matter for painting.
    const QSet<int> dated = datedBuckets(_labeled, selected, _timeline.hovered(),
                                         n == 1 ? layout.contentWidth : layout.step, labelWidth);
    painter.setFont(TirFonts::text(11 * ts));
    for (int i : dated) {
        if (i < 0 || i >= n)
            continue;
        const qreal left = std::clamp(layout.x(i) - labelWidth / 2, 0.0, std::max(0.0, w - labelWidth));
        painter.setPen(selected == i ? chartLight() : chartMuted());
        painter.drawText(QRectF(left, plotBox + 1, labelWidth, 28.6 * s),
                         Qt::AlignCenter | Qt::TextSingleLine, _timeline.label(i));
    }
}

void TimelineLinesView::mouseMoveEvent(QMouseEvent *event)
{
    const LineChartLayout layout = lineChartLayout(_timeline.report(), _visible, _timeline.textScale());
    // Only the x position counts: the pointer need not be near the line to hover its bucket, and a
    // press picks its bucket in the same way.
    _timeline.hover(layout.nearest(event->position().x()));
}

void TimelineLinesView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const LineChartLayout layout = lineChartLayout(_timeline.report(), _visible, _timeline.textScale());
    _timeline.select(layout.nearest(event->position().x()));
}

void TimelineLinesView::leaveEvent(QEvent *)
{
    _timeline.hover(std::nullopt);
}

// Legend -------------------------------------------------------------------------------------

TimelineLegend::TimelineLegend(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"report-line-legend"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TimelineLegend::setEntries(QList<Entry> entries)
{
    _entries = std::move(entries);
    QStringList names;
    // The names are read from the member because the argument has already been moved from.
    for (const Entry &e : std::as_const(_entries))
        names.append(e.text);
    setAccessibleName(names.join(u", "_s));
    // Both the size hint and the height for a width follow from the entries, so the layout has to
    // ask again.
    updateGeometry();
    update();
}

// Lays the entries out in rows. Each takes a swatch of 14, a gap of 4 and its text, with 12
// between entries. At a width of 200, entries of 80, 90 and 70 start at 0 and 92, and the third,
// due at 194, goes to the next row.
QList<QRectF> TimelineLegend::places(qreal width) const
{
    const QFontMetricsF metrics(TirFonts::text(12));
    QList<QRectF> boxes;
    qreal x = 0;
    qreal y = 0;
    const qreal h = metrics.height();
    for (const Entry &e : _entries) {
        const qreal w = 14 + 4 + metrics.horizontalAdvance(e.text);
        // The test for x > 0 leaves an entry wider than the row at the start of its row instead of
        // putting an empty row before it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += h + 4;
        }
        boxes.append(QRectF(x, y, w, h));
        x += w + 12;
    }
    return boxes;
}

QSize TimelineLegend::sizeHint() const
{
    // The very large width keeps ordinary entries in a single row, so the last box's right edge is
    // the width of the whole legend.
    const QList<QRectF> boxes = places(1e6);
    return boxes.isEmpty() ? QSize(0, 0)
                           : QSize(int(std::ceil(boxes.last().right())), int(boxes.last().height()));
}

int TimelineLegend::heightForWidth(int width) const
{
    // The last entry is in the lowest row, so its bottom edge is the full height.
    const QList<QRectF> boxes = places(width);
    return boxes.isEmpty() ? 0 : int(std::ceil(boxes.last().bottom()));
}

void TimelineLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(TirFonts::text(12));
    // places() returns one box per entry in the same order, so one index serves both lists. The
    // text starts 18 in, after the swatch and its gap.
    const QList<QRectF> boxes = places(width());
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        const QRectF box = boxes[i];
        QPainterPath bar;
        bar.addRoundedRect(QRectF(box.left(), box.center().y() - 1.5, 14, 3), 1.5, 1.5);
        painter.fillPath(bar, _entries[i].color);
        painter.setPen(chartMuted());
        painter.drawText(box.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         _entries[i].text);
    }
}

} // namespace tirven
