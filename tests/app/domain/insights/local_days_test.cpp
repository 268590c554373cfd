// The table of local midnights that the progress rules cut study with, and the run of studied
// days built on it, checked day by day against the zone itself in zones whose clocks change at
// or near midnight.
#include "domain/insights/local_day_pieces.h"
#include "domain/insights/study_streak.h"

#include "support/system_zone.h"

#include <QSet>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

struct ZoneYears {
    const char *zone;
    QDate first;
    QDate last;
};

class LocalDaysTest : public ::testing::TestWithParam<ZoneYears> {
protected:
    test::SystemZone zone{GetParam().zone};
};

// Each midnight as the zone gives it, kept increasing the way the table keeps it.
std::vector<qint64> walkedMidnights(QDate first, qint64 count)
{
    std::vector<qint64> midnights;
    for (qint64 i = 0; i <= count; ++i) {
        qint64 us = DateTime::startOfDay(first.addDays(i)).us();
        if (!midnights.empty() && us <= midnights.back())
            us = midnights.back() + 1;
        midnights.push_back(us);
    }
    return midnights;
}

TEST_P(LocalDaysTest, everyMidnightIsTheZonesOwn)
{
    const ZoneYears &c = GetParam();
    const LocalDays days(c.first, c.last);
    const std::vector<qint64> expected = walkedMidnights(c.first, days.count());
    ASSERT_EQ(qint64(expected.size()), days.count() + 1);
    int changes = 0;
    for (qint64 i = 0; i <= days.count(); ++i) {
        EXPECT_EQ(days.midnight(i).us(), expected[size_t(i)])
            << c.first.addDays(i).toString(Qt::ISODate).toStdString();
        if (i > 0 && expected[size_t(i)] - expected[size_t(i - 1)] != 86'400'000'000)
            ++changes;
    }
    // The range holds changes of offset, or it checks nothing the plain days do not.
    EXPECT_GE(changes, 2);
}

// The run of studied days counted the long way: every local day from the first study to today,
// each asked of the zone, a rest weekday without study neither adding nor breaking the run, and
// today without study not breaking it yet.
StudyStreak walkedStreak(const QList<StudyEntryRef> &entries, const DateTime &now, const QList<int> &rest)
{
    QDate first = now.toLocal().date();
    for (const StudyEntryRef &entry : entries)
        if (entry->startedAt < now)
            first = std::min(first, entry->startedAt.toLocal().date());
    const QDate today = now.toLocal().date();
    StudyStreak streak;
    for (QDate day = first; day <= today; day = day.addDays(1)) {
        const DateTime from = DateTime::startOfDay(day);
        const DateTime to = std::min(DateTime::startOfDay(day.addDays(1)), now);
        bool studied = false;
        for (const StudyEntryRef &entry : entries)
            studied = studied || (std::max(entry->startedAt, from) < std::min(entry->endedAt(), to));
        if (studied) {
            streak.best = std::max(streak.best, ++streak.current);
        } else if (day != today && !rest.contains(day.dayOfWeek())) {
            streak.current = 0;
        }
    }
    return streak;
}

TEST_P(LocalDaysTest, theRunOfStudiedDaysMatchesTheDayByDayCount)
{
    const ZoneYears &c = GetParam();
    // Study on most days, with gaps of one to nine days, some sessions across midnight.
    QList<StudyEntryRef> entries;
    quint32 seed = 7;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1'103'515'245u + 12'345u;
        return (seed >> 16) % below;
    };
    for (QDate day = c.first; day <= c.last; day = day.addDays(1)) {
        if (next(10) == 0) {
            day = day.addDays(next(9));
            continue;
        }
        const int hour = next(4) == 0 ? 23 : 8 + int(next(12));
        entries.append(makeRef<StudyEntry>(
            StudyEntry{.disciplineId = u"a"_s,
                       .startedAt = DateTime::local(day.year(), day.month(), day.day(), hour, 30).toUtc(),
                       .durationMs = qint64(20 + next(90)) * 60'000}));
    }
    const StudyState state{StudyState::Fields{.entries = entries}};
    const QList<QList<int>> rests = {{}, {7}, {6, 7}, {1, 3, 5}};
    for (const QList<int> &rest : rests) {
        for (const QDate today : {c.last, c.first.addDays(200), c.last.addDays(3)}) {
            const DateTime now = DateTime::local(today.year(), today.month(), today.day(), 20);
            EXPECT_EQ(studyStreak(state, now, std::nullopt, rest), walkedStreak(entries, now, rest))
                << "rest " << rest.size() << " today " << today.toString(Qt::ISODate).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalDaysTest,
                         ::testing::Values(
                             // Clocks forward at midnight (midnight missing) and back at midnight.
                             ZoneYears{"America/Sao_Paulo", QDate(2017, 6, 1), QDate(2019, 5, 31)},
                             // Clocks back from 01:00 to midnight: midnight twice.
                             ZoneYears{"America/Havana", QDate(2022, 12, 1), QDate(2024, 1, 31)},
                             // Changes at 24:00.
                             ZoneYears{"America/Santiago", QDate(2023, 12, 1), QDate(2025, 1, 31)},
                             // Half-hour changes at 02:00.
                             ZoneYears{"Australia/Lord_Howe", QDate(2024, 1, 1), QDate(2025, 2, 28)},
                             ZoneYears{"Europe/Berlin", QDate(2025, 1, 1), QDate(2026, 12, 31)},
                             // A change of standard offset at midnight, clocks back: the instant
                             // 24 hours after the last midnight is the change itself.
                             ZoneYears{"America/Asuncion", QDate(1974, 1, 1), QDate(1975, 12, 31)},
                             ZoneYears{"Asia/Tehran", QDate(1978, 1, 1), QDate(1979, 12, 31)},
                             ZoneYears{"Africa/Casablanca", QDate(1984, 1, 1), QDate(1986, 12, 31)},
                             // Standard offset back from 01:00 to midnight: midnight twice.
                             ZoneYears{"Europe/Lisbon", QDate(1976, 1, 1), QDate(1977, 12, 31)}),
                         [](const ::testing::TestParamInfo<ZoneYears> &info) {
                             std::string name = info.param.zone;
                             for (char &ch : name)
                                 if (ch == '/')
                                     ch = '_';
                             return name;
                         });

} // namespace
} // namespace tirven
