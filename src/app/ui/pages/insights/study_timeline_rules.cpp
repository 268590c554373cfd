/*
 * Turns a study report and pixel widths into the texts, positions and colours of a chart, with
 * plain functions that keep no state. Bucket totals go through labeledBuckets first, and its picks
 * then feed datedBuckets, which makes room for the selected and hovered buckets. lineChartLayout
 * fills in the layout that x and nearest read, so those two work on its step, margin and count.
 * Line colours come from a fixed pair when the accent is close to a theme's accent, otherwise from
 * a search for hues that don't clash.
 */
#include "ui/pages/insights/study_timeline_rules.h"

#include "domain/settings/brand_theme.h"
#include "ui/pages/insights/rest_weekdays_label.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString labelDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// Hue in degrees and saturation as (max − min) ÷ max of the channels.
std::pair<double, double> hueAndSaturation(const QColor &color)
{
    const double r = color.redF();
    const double g = color.greenF();
    const double b = color.blueF();
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double delta = high - low;
    const double saturation = high <= 0 ? 0 : delta / high;
    double hue = 0;
    // Greys have no spread between channels, so they skip the division and keep hue 0.
    if (delta > 0) {
        if (high == r)
            hue = 60 * std::fmod((g - b) / delta, 6.0);
        else if (high == g)
            hue = 60 * ((b - r) / delta + 2);
        else
            hue = 60 * ((r - g) / delta + 4);
    }
    // The red branch goes negative when blue exceeds green: (1, 0, 0.5) gives −30, which becomes
    // 330.
    if (hue < 0)
        hue += 360;
    return {hue, saturation};
}

// Sum of the three channel differences, from 0 for equal colours to 3 for black against white;
// alpha is ignored.
double channelDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) / 255.0 + std::abs(a.green() - b.green()) / 255.0
        + std::abs(a.blue() - b.blue()) / 255.0;
}

ChartLineColors themePair(BrandTheme theme)
{
    switch (theme) {
    case BrandTheme::tirven:
        return {QColor::fromRgba(0xFFF07178), QColor::fromRgba(0xFFF2CA66)};
    case BrandTheme::moss:
        return {QColor::fromRgba(0xFFFF9F6E), QColor::fromRgba(0xFF7CC4FF)};
    case BrandTheme::kronos:
        return {QColor::fromRgba(0xFFE879F9), QColor::fromRgba(0xFF5EEAD4)};
    case BrandTheme::silver:
        return {QColor::fromRgba(0xFFFF8FB1), QColor::fromRgba(0xFF6EE7B7)};
    case BrandTheme::crimson:
        return {QColor::fromRgba(0xFF60A5FA), QColor::fromRgba(0xFFFCD34D)};
    case BrandTheme::violet:
        return {QColor::fromRgba(0xFF34D399), QColor::fromRgba(0xFFFBBF24)};
    }
    return {};
}

} // namespace

QString timelineLabel(const StudyReport &report, const ReportBucket &bucket)
{
    // Day, month and weekday are read in local time, so a bucket starting near midnight UTC gets
    // the user's date.
    const DateTime start = bucket.start.toLocal();
    if (report.monthly) {
        QString text = labelDigits(start.month()) + u'/' + QString::number(start.year());
        if (report.monthsPerBucket >= 2)
            text += u" +"_s + QString::number(report.monthsPerBucket) + u'm';
        return text;
    }
    return shortWeekdayName(start.weekday()) + u' ' + labelDigits(start.day()) + u'/'
        + labelDigits(start.month());
}

QString timelineTitle(const StudyReport &report)
{
    if (!report.monthly)
        return u"Estudo por dia"_s;
    return report.monthsPerBucket == 1 ? u"Estudo por mês"_s : u"Estudo por período"_s;
}

QList<int> labeledBuckets(const QList<qint64> &totals, qreal slot, qreal labelWidth, qreal contentWidth)
{
    const int n = int(totals.size());
    QList<int> picked;
    // A single bucket must leave here, since the fallback below would list index 0 twice; an empty
    // list yields no labels.
    if (n < 2 || slot >= labelWidth) {
        for (int i = 0; i < n; ++i)
            picked.append(i);
        return picked;
    }
    const int limit = std::max(2, int(std::floor(contentWidth / (1.6 * labelWidth))));
    QList<int> candidates;
    for (int i = 0; i < n; ++i) {
        if (totals[i] > 0)
            candidates.append(i);
    }
    // Stable, so of equal totals the earlier bucket is tried first and wins the space.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&totals](int a, int b) { return totals[a] > totals[b]; });
    for (int candidate : std::as_const(candidates)) {
        if (picked.size() >= limit)
            break;
        // With slot 20 and label 50 the distance must reach 57.5, so picks stand at least three
        // buckets apart.
        const bool apart = std::all_of(picked.cbegin(), picked.cend(), [&](int other) {
            return std::abs(candidate - other) * slot >= 1.15 * labelWidth;
        });
        if (apart)
            picked.append(candidate);
    }
    // Reached only when no total is above zero, because the first candidate has no neighbour to
    // fail against.
    if (picked.isEmpty())
        picked = {0, n - 1};
    return picked;
}

QSet<int> datedBuckets(const QList<int> &labeled, std::optional<int> selected, std::optional<int> hovered,
                       qreal slot, qreal labelWidth)
{
    QList<int> focus;
    if (selected)
        focus.append(*selected);
    if (hovered)
        focus.append(*hovered);
    QSet<int> dated;
    for (int c : labeled) {
        // A label that is itself in focus stays; others need one full label width from each
        // focused bucket.
        const bool clear = std::all_of(focus.cbegin(), focus.cend(),
                                       [&](int d) { return d == c || std::abs(c - d) * slot >= labelWidth; });
        if (clear)
            dated.insert(c);
    }
    for (int d : std::as_const(focus))
        dated.insert(d);
    return dated;
}

QList<double> runningAverage(const QList<qint64> &totals)
{
    QList<double> averages;
    averages.reserve(totals.size());
    double sum = 0;
    for (qsizetype i = 0; i < totals.size(); ++i) {
        // Buckets without time count too: 60, 0, 30 gives 60, 30, 30.
        sum += double(totals[i]);
        averages.append(sum / double(i + 1));
    }
    return averages;
}

bool colorsClash(const QColor &a, const QColor &b)
{
    const auto [hueA, satA] = hueAndSaturation(a);
    const auto [hueB, satB] = hueAndSaturation(b);
    // Hue says little in a pale or grey colour, so such a colour clashes with nothing.
    if (satA < 0.25 || satB < 0.25)
        return false;
    double gap = std::abs(hueA - hueB);
    // Hues lie on a circle: 350 and 10 differ by 340, which becomes 20 and so clashes.
    gap = std::min(gap, 360 - gap);
    return gap < 40;
}

ChartLineColors chartLineColors(const QColor &accent)
{
    std::optional<BrandTheme> winner;
    // Only a theme nearer than this limit counts; on a tie the earlier one in kBrandThemes stays.
    double best = 0.45;
    for (BrandTheme theme : kBrandThemes) {
        const double distance = channelDistance(accent, QColor::fromRgba(accentOf(theme)));
        if (distance < best) {
            best = distance;
            winner = theme;
        }
    }
    if (winner)
        return themePair(*winner);
    // Stays in force if every candidate clashes with the accent.
    QColor average = QColor::fromRgba(0xFFC58AFF);
    for (QRgb rgb : {0xFFF07178u, 0xFF5ED3C6u, 0xFFC58AFFu}) {
        if (!colorsClash(accent, QColor::fromRgba(rgb))) {
            average = QColor::fromRgba(rgb);
            break;
        }
    }
    // Chosen after the average, since it must stand apart from that colour as well as from the
    // accent.
    QColor goal = QColor::fromRgba(0xFF8DCC59);
    for (QRgb rgb : {0xFFF2CA66u, 0xFF5ED3C6u, 0xFF8DCC59u}) {
        const QColor candidate = QColor::fromRgba(rgb);
        if (!colorsClash(accent, candidate) && !colorsClash(average, candidate)) {
            goal = candidate;
            break;
        }
    }
    return {average, goal};
}

qreal barSlotWidth(const StudyReport &report, qreal width, qreal textScale)
{
    const qreal s = std::max<qreal>(1, textScale);
    const int n = int(report.buckets.size());
    if (report.monthly)
        return std::max(78 * s, width / std::max(1, n));
    // At most 90 days share the visible width; 180 days make a row twice as wide. The lower bound
    // avoids dividing by zero.
    return width / std::clamp(n, 1, 90);
}

qreal roomyBarWidth(int bucketCount, qreal slotWidth)
{
    if (bucketCount > 7)
        return std::clamp(0.4 * slotWidth, 24.0, 64.0);
    return std::clamp(0.2 * slotWidth, 20.0, 44.0);
}

qreal LineChartLayout::x(int index) const
{
    if (count == 1)
        return contentWidth / 2;
    return margin + index * step;
}

int LineChartLayout::nearest(qreal at) const
{
    // Guards the division by step; with no buckets the 0 returned is not a valid index.
    if (count <= 1 || step <= 0)
        return 0;
    return std::clamp(int(std::round((at - margin) / step)), 0, count - 1);
}

LineChartLayout lineChartLayout(const StudyReport &report, qreal width, qreal textScale)
{
    const qreal s = std::max<qreal>(1, textScale);
    LineChartLayout layout;
    layout.count = int(report.buckets.size());
    layout.margin = 16 * s;
    const int n = layout.count;
    if (n <= 1) {
        layout.step = 0;
        layout.contentWidth = width;
        return layout;
    }
    const qreal inner = width - 2 * layout.margin;
    // At least two buckets remain here, so neither divisor is zero. For 181 days, width 922 and
    // scale 1, the step is 890 / 89 = 10 and the content 1832 wide.
    layout.step = report.monthly ? std::max(78 * s, inner / (n - 1)) : inner / (std::min(n, 90) - 1);
    layout.contentWidth = std::max(width, 2 * layout.margin + (n - 1) * layout.step);
    return layout;
}

qreal pointReveal(qreal grow, qreal width, qreal x, qreal fade)
{
    if (grow >= 1)
        return 1;
    // With grow 0.5, width 400 and fade 20, a point at 190 shows half. `fade` must not be zero.
    return std::clamp((grow * width - x) / fade, 0.0, 1.0);
}

QString formatShortPercent(double percent)
{
    // Rounding comes before the whole-number test, so 99.96 becomes 1000 tenths and prints without
    // a decimal.
    const double tenths = std::round(percent * 10);
    if (std::fmod(tenths, 10.0) == 0)
        return QString::number(qint64(tenths / 10)) + u'%';
    return QString::number(tenths / 10, 'f', 1).replace(u'.', u',') + u'%';
}

QString bucketShareText(qint64 ms, qint64 bucketTotalMs)
{
    if (bucketTotalMs <= 0)
        return u"0"_s;
    // Keeps the decimal even for whole shares, as in "100,0", and leaves out the percent sign.
    return QString::number(double(ms) * 100 / double(bucketTotalMs), 'f', 1).replace(u'.', u',');
}

} // namespace tirven
