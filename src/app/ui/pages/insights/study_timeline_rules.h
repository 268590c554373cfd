// The pure rules of the study timeline: bucket labels, which labels fit, slot and step widths,
// bar sizes, the running average, the line colours that stand apart from the accent, and the
// short texts of the detail. Widgets call these; tests call them with plain numbers.
#pragma once

#include "domain/insights/study_report.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tirven {

/** "qua 30/09" for a day; "03/2024", or "03/2024 +2m" for groups of months. */
[[nodiscard]] QString timelineLabel(const StudyReport &report, const ReportBucket &bucket);

/** "Estudo por dia", "Estudo por mês" or "Estudo por período". */
[[nodiscard]] QString timelineTitle(const StudyReport &report);

/**
 * The buckets whose labels are drawn, in picking order: all when they fit (`slot` ≥ `labelWidth`),
 * else the largest totals first, each at least 1.15 label widths from the others, at most
 * max(2, content ÷ (1.6 × label)); the first and the last when nothing has time.
 */
[[nodiscard]] QList<int> labeledBuckets(const QList<qint64> &totals, qreal slot, qreal labelWidth,
                                        qreal contentWidth);

/** The labelled buckets not crowding the selected or hovered one, plus those two. */
[[nodiscard]] QSet<int> datedBuckets(const QList<int> &labeled, std::optional<int> selected,
                                     std::optional<int> hovered, qreal slot, qreal labelWidth);

/** Entry i is the mean of the totals 0 … i. */
[[nodiscard]] QList<double> runningAverage(const QList<qint64> &totals);

struct ChartLineColors {
    QColor average;
    QColor goal;
    friend bool operator==(const ChartLineColors &, const ChartLineColors &) = default;
};

/** Two saturated colours whose hues lie less than 40° apart. */
[[nodiscard]] bool colorsClash(const QColor &a, const QColor &b);

/** The average and goal line colours that go with `accent`. */
[[nodiscard]] ChartLineColors chartLineColors(const QColor &accent);

/** The width of one bar slot in a row `width` wide; `textScale` counts as at least 1. */
[[nodiscard]] qreal barSlotWidth(const StudyReport &report, qreal width, qreal textScale);

/** A bar's width when every label fits: wider for longer reports, within fixed bounds. */
[[nodiscard]] qreal roomyBarWidth(int bucketCount, qreal slotWidth);

/** The line chart's horizontal layout: bucket i sits at `x(i)`. */
struct LineChartLayout {
    qreal margin = 16;
    qreal step = 0;
    qreal contentWidth = 0;
    int count = 0;

    [[nodiscard]] qreal x(int index) const;
    /** The bucket nearest to a horizontal position. */
    [[nodiscard]] int nearest(qreal x) const;
};

[[nodiscard]] LineChartLayout lineChartLayout(const StudyReport &report, qreal width, qreal textScale);

/**
 * How much of a line chart's point at `x` shows while the reveal edge (`grow` × `width`) passes
 * it: 0 … 1 over `fade` pixels. Once the grow-in is done every point shows whole, also the last
 * one, which stands less than `fade` from the chart's right end.
 */
[[nodiscard]] qreal pointReveal(qreal grow, qreal width, qreal x, qreal fade);

/** One decimal, a decimal comma, whole numbers bare: 12.34 → "12,3%", 99.96 → "100%". */
[[nodiscard]] QString formatShortPercent(double percent);

/** A discipline's share of a bucket for the detail line: "43,3"; "0" when the bucket is empty. */
[[nodiscard]] QString bucketShareText(qint64 ms, qint64 bucketTotalMs);

} // namespace tirven
