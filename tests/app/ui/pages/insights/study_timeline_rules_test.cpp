// The timeline's pure rules: labels and their thinning, slot and step widths, bar widths, the
// running average, the line colours beside the accent and the short share texts.
#include "ui/pages/insights/study_timeline_rules.h"

#include "domain/settings/brand_theme.h"
#include "ui/pages/insights/rest_weekdays_label.h"

#include "support/system_zone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

StudyReport dailyReport(int buckets)
{
    StudyReport report;
    for (int i = 0; i < buckets; ++i)
        report.buckets.append(ReportBucket{.start = DateTime::local(2026, 1, 1).addDays(i)});
    report.days = std::max(1, buckets);
    return report;
}

TEST(TimelineRules, bucketLabels)
{
    const test::SystemZone zone("America/Sao_Paulo");
    StudyReport daily = dailyReport(1);
    EXPECT_EQ(timelineLabel(daily, ReportBucket{.start = DateTime::local(2020, 9, 30)}), u"qua 30/09"_s);
    EXPECT_EQ(timelineLabel(daily, ReportBucket{.start = DateTime::local(2023, 1, 1)}), u"dom 01/01"_s);
    EXPECT_EQ(timelineLabel(daily, ReportBucket{.start = DateTime::local(2022, 10, 8)}), u"sáb 08/10"_s);
    // A bucket opened by a midnight that daylight saving skipped is still its own day.
    EXPECT_EQ(timelineLabel(daily, ReportBucket{.start = DateTime::local(2018, 11, 4)}), u"dom 04/11"_s);
    StudyReport monthly{.monthly = true, .monthsPerBucket = 1};
    EXPECT_EQ(timelineLabel(monthly, ReportBucket{.start = DateTime::local(2024, 3, 1)}), u"03/2024"_s);
    EXPECT_EQ(timelineTitle(monthly), u"Estudo por mês"_s);
    monthly.monthsPerBucket = 2;
    EXPECT_EQ(timelineLabel(monthly, ReportBucket{.start = DateTime::local(2024, 3, 1)}), u"03/2024 +2m"_s);
    EXPECT_EQ(timelineTitle(monthly), u"Estudo por período"_s);
    EXPECT_EQ(timelineTitle(daily), u"Estudo por dia"_s);
}

TEST(TimelineRules, labelThinning)
{
    // 30 slots of 20 with labels 70 wide: at most max(2, 600 ÷ 112) = 5, at least 80.5 apart.
    QList<qint64> totals(30, 0);
    totals[10] = 100;
    totals[12] = 90; // 40 from 10
    totals[16] = 80;
    totals[3] = 70;
    totals[20] = 60; // 80 from 16, just short
    totals[21] = 50;
    totals[27] = 40;
    totals[0] = 30; // a sixth label: over the limit
    EXPECT_EQ(labeledBuckets(totals, 20, 70, 600), (QList<int>{10, 16, 3, 21, 27}));
    // Equal totals go by index.
    QList<qint64> ties(30, 0);
    ties[25] = 5;
    ties[5] = 5;
    EXPECT_EQ(labeledBuckets(ties, 20, 70, 600), (QList<int>{5, 25}));
    // Nothing studied: the first and the last.
    EXPECT_EQ(labeledBuckets(QList<qint64>(30, 0), 20, 70, 600), (QList<int>{0, 29}));
    // Labels that fit, or a single bucket: every one.
    EXPECT_EQ(labeledBuckets({0, 0, 0}, 70, 70, 210), (QList<int>{0, 1, 2}));
    EXPECT_EQ(labeledBuckets({0}, 5, 70, 5), (QList<int>{0}));

    // The hovered bucket's label pushes a close neighbour away; a far selected one joins.
    const QList<int> labeled{0, 5, 10};
    EXPECT_EQ(datedBuckets(labeled, std::nullopt, 6, 20, 70), (QSet<int>{0, 6, 10}));
    EXPECT_EQ(datedBuckets(labeled, 20, std::nullopt, 20, 70), (QSet<int>{0, 5, 10, 20}));
    EXPECT_EQ(datedBuckets(labeled, 5, std::nullopt, 20, 70), (QSet<int>{0, 5, 10}));
    EXPECT_EQ(datedBuckets(labeled, std::nullopt, std::nullopt, 20, 70), (QSet<int>{0, 5, 10}));
}

TEST(TimelineRules, slotsStepsAndBars)
{
    EXPECT_DOUBLE_EQ(barSlotWidth(dailyReport(7), 700, 1), 100);
    EXPECT_DOUBLE_EQ(barSlotWidth(dailyReport(150), 700, 1), 700.0 / 90);
    StudyReport monthly = dailyReport(30);
    monthly.monthly = true;
    EXPECT_DOUBLE_EQ(barSlotWidth(monthly, 1000, 1), 78);
    EXPECT_DOUBLE_EQ(barSlotWidth(monthly, 1000, 1.5), 117);

    const struct {
        int count;
        qreal slot;
        qreal width;
    } bars[] = {{8, 200, 64}, {7, 200, 40}, {8, 40, 24}, {7, 50, 20}, {30, 100, 40}};
    for (const auto &c : bars)
        EXPECT_DOUBLE_EQ(roomyBarWidth(c.count, c.slot), c.width) << c.count << " " << c.slot;

    // One bucket sits in the middle; 120 days keep the step of 90 and scroll.
    const LineChartLayout one = lineChartLayout(dailyReport(1), 500, 1);
    EXPECT_DOUBLE_EQ(one.x(0), 250);
    EXPECT_EQ(one.nearest(3), 0);
    const LineChartLayout long_ = lineChartLayout(dailyReport(120), 500, 1);
    EXPECT_DOUBLE_EQ(long_.step, 468.0 / 89);
    EXPECT_GT(long_.contentWidth, 500);
    EXPECT_DOUBLE_EQ(long_.x(2), 16 + 2 * 468.0 / 89);
    EXPECT_EQ(long_.nearest(16 + 2.6 * long_.step), 3);
    EXPECT_EQ(long_.nearest(-50), 0);
    EXPECT_EQ(long_.nearest(1e6), 119);
    StudyReport fewMonths = dailyReport(3);
    fewMonths.monthly = true;
    const LineChartLayout narrow = lineChartLayout(fewMonths, 120, 1);
    EXPECT_DOUBLE_EQ(narrow.step, 78);
    EXPECT_DOUBLE_EQ(narrow.contentWidth, 32 + 2 * 78);
}

TEST(TimelineRules, pointsFadeInBehindTheRevealEdgeAndAllShowOnceItIsDone)
{
    // A week in a chart 566 wide: the step is 89, so a point fades in over 44.5 pixels and the
    // last one stands 16 from the right end.
    const qreal width = 566;
    const qreal fade = 44.5;
    const struct {
        qreal grow, x, reveal;
    } cases[] = {
        {0, 16, 0},       {0.5, 16, 1},         {0.5, 283, 0}, {0.5, 260.75, 0.5},
        {0.95, 550, 0.0}, {0.999, 550, 0.3468}, {1, 550, 1},   {1, 16, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "grow " << c.grow << ", x " << c.x);
        EXPECT_NEAR(pointReveal(c.grow, width, c.x, fade), c.reveal, 1e-3);
    }
}

TEST(TimelineRules, runningAverage)
{
    EXPECT_EQ(runningAverage({60, 0, 30}), (QList<double>{60, 30, 30}));
    EXPECT_TRUE(runningAverage({}).isEmpty());
}

TEST(TimelineRules, lineColours)
{
    // Each theme's own accent gives its fixed pair.
    const std::pair<BrandTheme, ChartLineColors> themes[] = {
        {BrandTheme::tirven, {QColor::fromRgba(0xFFF07178), QColor::fromRgba(0xFFF2CA66)}},
        {BrandTheme::moss, {QColor::fromRgba(0xFFFF9F6E), QColor::fromRgba(0xFF7CC4FF)}},
        {BrandTheme::kronos, {QColor::fromRgba(0xFFE879F9), QColor::fromRgba(0xFF5EEAD4)}},
        {BrandTheme::silver, {QColor::fromRgba(0xFFFF8FB1), QColor::fromRgba(0xFF6EE7B7)}},
        {BrandTheme::crimson, {QColor::fromRgba(0xFF60A5FA), QColor::fromRgba(0xFFFCD34D)}},
        {BrandTheme::violet, {QColor::fromRgba(0xFF34D399), QColor::fromRgba(0xFFFBBF24)}},
    };
    for (const auto &[theme, pair] : themes)
        EXPECT_EQ(chartLineColors(QColor::fromRgba(accentOf(theme))), pair) << int(theme);
    // Pure red is far from every theme: the red average clashes (3.3°), the amber goal does not.
    EXPECT_EQ(chartLineColors(QColor(255, 0, 0)),
              (ChartLineColors{QColor::fromRgba(0xFF5ED3C6), QColor::fromRgba(0xFFF2CA66)}));
    // A grey accent clashes with nothing.
    EXPECT_EQ(chartLineColors(QColor(20, 20, 20)),
              (ChartLineColors{QColor::fromRgba(0xFFF07178), QColor::fromRgba(0xFFF2CA66)}));

    EXPECT_TRUE(colorsClash(QColor(255, 0, 0), QColor::fromRgba(0xFFF07178)));
    EXPECT_FALSE(colorsClash(QColor(255, 0, 0), QColor::fromRgba(0xFFF2CA66)));
    EXPECT_FALSE(colorsClash(QColor(128, 128, 128), QColor(128, 120, 120)));
    EXPECT_TRUE(colorsClash(QColor(255, 0, 20), QColor(255, 20, 0))); // across 0°
}

TEST(TimelineRules, shortTexts)
{
    const std::pair<double, const char16_t *> percents[] = {
        {12.34, u"12,3%"}, {99.96, u"100%"}, {7, u"7%"}, {0.04, u"0%"}, {0.05, u"0,1%"}, {100, u"100%"}};
    for (const auto &[value, text] : percents)
        EXPECT_EQ(formatShortPercent(value), QString::fromUtf16(text)) << value;
    // Shares of a bucket take the decimal comma.
    EXPECT_EQ(bucketShareText(65 * 60'000, 150 * 60'000), u"43,3"_s);
    EXPECT_EQ(bucketShareText(60'000, 60'000), u"100,0"_s);
    EXPECT_EQ(bucketShareText(0, 0), u"0"_s);

    EXPECT_EQ(restWeekdaysLabel({}), QString());
    EXPECT_EQ(restWeekdaysLabel({3}), u"qua"_s);
    EXPECT_EQ(restWeekdaysLabel({6, 7}), u"sáb e dom"_s);
    EXPECT_EQ(restWeekdaysLabel({1, 3, 5}), u"seg, qua e sex"_s);
}

} // namespace
} // namespace tirven
