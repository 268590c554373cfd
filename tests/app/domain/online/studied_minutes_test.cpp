// The seven days of study minutes sent to the online service.
#include "domain/online/studied_minutes.h"

#include "support/builders/state_builders.h"
#include "support/failures.h"
#include "support/system_zone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Takes a local start and stores it in UTC, so the code under test has to convert back to find the
// day.
StudyEntryRef studiedEntry(const QString &disciplineId, const DateTime &start, qint64 durationMs)
{
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = disciplineId, .startedAt = start.toUtc(), .durationMs = durationMs});
}

// The names are chosen for the catalogue lookup: "matematica" matches an entry spelled
// differently, while "Robótica livre" yields no subject in the results.
StudyState studiedState(QList<StudyEntryRef> entries)
{
    return StudyState(StudyState::Fields{.disciplines = {test::discipline(u"q"_s, u"Química"_s),
                                                         test::discipline(u"m"_s, u"matematica"_s),
                                                         test::discipline(u"x"_s, u"Robótica livre"_s)},
                                         .entries = std::move(entries)});
}

class StudiedMinutesTest : public ::testing::Test {
protected:
    // Built before each test body. Both DateTime::local and the day limits depend on the system
    // zone, so the expected splits would shift without a fixed one.
    test::SystemZone zone{"America/Sao_Paulo"};
};

TEST_F(StudiedMinutesTest, sevenDaysOldestFirstAlsoWithoutStudy)
{
    const QList<StudiedDay> days = studiedMinutesByDay(studiedState({}), DateTime::local(2026, 3, 1, 10));
    ASSERT_EQ(days.size(), 7);
    // The window includes today: six days back from 1 March 2026 is 23 February. Days without
    // study still get an entry, which lets the other tests index by position.
    EXPECT_EQ(days.first().day, u"2026-02-23"_s);
    EXPECT_EQ(days.last().day, u"2026-03-01"_s);
    for (const StudiedDay &day : days) {
        EXPECT_EQ(day.minutes, 0);
        EXPECT_TRUE(day.subjects.isEmpty());
    }
}

TEST_F(StudiedMinutesTest, entryAcrossMidnightCountsOnBothDays)
{
    const QList<StudiedDay> days = studiedMinutesByDay(
        studiedState({studiedEntry(u"q"_s, DateTime::local(2026, 3, 6, 23, 30), 3'600'000)}),
        DateTime::local(2026, 3, 7, 12));
    // The hour from 23:30 to 00:30 is split at local midnight, 30 minutes to each side. Index 6 is
    // today and index 5 yesterday.
    EXPECT_EQ(days[5].day, u"2026-03-06"_s);
    EXPECT_EQ(days[5].minutes, 30);
    EXPECT_EQ(days[6].minutes, 30);
    EXPECT_EQ(days[6].subjects, (QList<StudiedSubject>{{.name = u"Química"_s, .minutes = 30}}));
}

TEST_F(StudiedMinutesTest, todayEndsNowAndSubjectsUseTheCatalogueSpelling)
{
    const DateTime now = DateTime::local(2026, 3, 7, 10);
    const QList<StudiedDay> days =
        studiedMinutesByDay(studiedState({
                                // Runs past now: only the part before now counts.
                                studiedEntry(u"m"_s, DateTime::local(2026, 3, 7, 9), 2 * 3'600'000),
                                studiedEntry(u"q"_s, DateTime::local(2026, 3, 7, 8), 59'000),
                                studiedEntry(u"x"_s, DateTime::local(2026, 3, 7, 7), 10 * 60'000),
                                studiedEntry(u"gone"_s, DateTime::local(2026, 3, 7, 6), 5 * 60'000),
                            }),
                            now);
    const StudiedDay &today = days.last();
    // 60 + 0:59 + 10 + 5 minutes; the 59 seconds count only towards the total.
    EXPECT_EQ(today.minutes, 75);
    // Química's 59 seconds make no whole minute, so it is not listed. Neither is x, which has no
    // catalogue name, nor "gone", which is not among the disciplines; their time stays in the
    // total.
    EXPECT_EQ(today.subjects, (QList<StudiedSubject>{{.name = u"Matemática"_s, .minutes = 60}}));
}

TEST_F(StudiedMinutesTest, subjectsAreSortedAndMinutesClampedToADay)
{
    const QList<StudiedDay> days =
        studiedMinutesByDay(studiedState({
                                studiedEntry(u"q"_s, DateTime::local(2026, 3, 5, 1), 3 * 60'000),
                                studiedEntry(u"m"_s, DateTime::local(2026, 3, 5, 2), 20 * 60'000),
                                // Overlaps the others: the day's total still stops at a whole day.
                                studiedEntry(u"x"_s, DateTime::local(2026, 3, 4, 12), 3 * 86'400'000LL),
                            }),
                            DateTime::local(2026, 3, 7, 12));
    EXPECT_EQ(days[4].day, u"2026-03-05"_s);
    // The x entry alone fills this day with 1440 minutes, and the others would bring it to 1463.
    // The cap applies to the total, while the subjects below keep their own 20 and 3 minutes.
    EXPECT_EQ(days[4].minutes, 1440);
    EXPECT_EQ(days[4].subjects,
              (QList<StudiedSubject>{{.name = u"Matemática"_s, .minutes = 20},
                                     {.name = u"Química"_s, .minutes = 3}}));
}

} // namespace
} // namespace tirven
