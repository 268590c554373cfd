// The summary sentence under the insights cards.
#include "ui/pages/insights/report_summary.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Compares the whole sentence from reportSummary() with a table of periods, each run against a
// daily goal of 120 minutes.
constexpr qint64 kSummaryMinute = 60'000;
constexpr qint64 kSummaryHour = 60 * kSummaryMinute;

TEST(ReportSummaryTest, sentencesForEachComparison)
{
    struct Case {
        const char *name;
        int days;
        qint64 total;
        // Nullopt means that there is no earlier period to compare with and drops the comparison;
        // 0 means an earlier period without study, which has its own wording.
        std::optional<qint64> previous;
        qint64 today;
        QString text;
    };
    // Equal to the 120 minutes passed below, so rows using it get no goal sentence; 95 minutes
    // would leave 25.
    const qint64 goalMet = 2 * kSummaryHour;
    // Rounding decides two rows: 6,000,000 against 6,024,000 is 0.4% less, which rounds to 0 and
    // reads as the same time. One millisecond under 8h against 2h rounds to 300% more, while
    // exactly 8h, four times as much, switches to the wording with both times.
    const Case cases[] = {
        {"25 % more", 7, 150 * kSummaryMinute, 2 * kSummaryHour, goalMet,
         u"Você estudou 25% a mais que nos 7 dias anteriores."_s},
        {"less", 7, 90 * kSummaryMinute, 2 * kSummaryHour, goalMet,
         u"Você estudou 25% a menos que nos 7 dias anteriores."_s},
        {"same after rounding", 1, 6'000'000, 6'024'000, goalMet,
         u"Você estudou o mesmo tempo que no dia anterior."_s},
        {"four times or more", 7, 8 * kSummaryHour, 2 * kSummaryHour, goalMet,
         u"Você estudou 8h 00min, bem mais que nos 7 dias anteriores (2h 00min)."_s},
        {"just under four times", 7, 8 * kSummaryHour - 1, 2 * kSummaryHour, goalMet,
         u"Você estudou 300% a mais que nos 7 dias anteriores."_s},
        {"nothing before", 30, kSummaryHour, 0, goalMet,
         u"Você estudou 1h 00min; nos 30 dias anteriores não houve estudo."_s},
        {"nothing at all", 7, 0, 0, goalMet, u"Nenhum estudo neste período nem nos 7 dias anteriores."_s},
        {"whole history, goal reached", 40, 5 * kSummaryHour, std::nullopt, goalMet, QString()},
        {"whole history, goal ahead", 40, 5 * kSummaryHour, std::nullopt, 95 * kSummaryMinute,
         u"Faltam 25min para a meta de hoje."_s},
        {"both sentences", 1, 0, 0, 0,
         u"Nenhum estudo neste período nem no dia anterior. Faltam 2h 00min para a meta de hoje."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reportSummary(c.days, 120, c.total, c.previous, c.today), c.text) << c.name;
}

} // namespace
} // namespace tirven
