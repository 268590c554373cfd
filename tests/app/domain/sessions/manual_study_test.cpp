// Every rule of the manual study check, in order, with the boundaries that decide it.
#include "domain/sessions/manual_study.h"

#include "support/system_zone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The checks compare whole messages, so each constant has to match its rule's text exactly. Which
// message comes back also shows which rule stopped the candidate.
const QString kGone = u"Escolha uma disciplina que ainda exista."_s;
const QString kNewDuration = u"Use uma duração de 1 a 1440 minutos inteiros."_s;
const QString kFixDuration = u"Use uma duração maior que zero e de até 24 horas."_s;
const QString kDate = u"Escolha uma data a partir de 01/01/2000."_s;
const QString kEnded = u"O estudo deve ter terminado. Confira a data, o início e a duração."_s;
const QString kOverlap =
    u"Já existe estudo nesse horário. Escolha um intervalo sem sobreposição para não contar tempo duas vezes."_s;

StudyEntryRef entry(const DateTime &start, qint64 ms, const QString &discipline = u"d1"_s)
{
    // The start is stored in UTC although the tests write local times.
    return makeRef<StudyEntry>(
        StudyEntry{.disciplineId = discipline, .startedAt = start.toUtc(), .durationMs = ms});
}

class ManualStudyTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the zone has to stay first: the local
    // times below depend on it.
    test::SystemZone zone{"America/Sao_Paulo"};
    DateTime now = DateTime::local(2026, 3, 7, 12, 0);
    // Recorded: 08:00–09:00 and 10:00–10:30 local time.
    StudyEntryRef morning = entry(DateTime::local(2026, 3, 7, 8, 0), 3'600'000);
    StudyEntryRef late = entry(DateTime::local(2026, 3, 7, 10, 0), 1'800'000);
    StudyState state{StudyState::Fields{
        .disciplines = {makeRef<Discipline>(Discipline{.id = u"d1"_s, .name = u"Química"_s})},
        .entries = {morning, late}}};

    // The default context neither replaces a record nor has a run in progress, so the candidate is
    // checked as a new record.
    std::optional<QString> check(const StudyEntry &candidate, ManualStudyContext context = {}) const
    {
        return manualStudyError(state, candidate, now, context);
    }
    static StudyEntry at(int hour, int minute, qint64 ms, const QString &discipline = u"d1"_s)
    {
        return *entry(DateTime::local(2026, 3, 7, hour, minute), ms, discipline);
    }
};

TEST_F(ManualStudyTest, acceptsAFreeFinishedInterval)
{
    EXPECT_EQ(check(at(9, 0, 3'600'000)), std::nullopt);
}

TEST_F(ManualStudyTest, disciplineRuleComesFirst)
{
    // Breaks two rules at once, as 90 seconds is not a whole number of minutes either. Getting the
    // discipline message proves the order.
    EXPECT_EQ(check(at(6, 0, 90'000, u"gone"_s)), kGone);
}

TEST_F(ManualStudyTest, newRecordsTakeWholeMinutesUpToADay)
{
    // Two days before now, so even a 24-hour entry ends at noon on 6 March, clear of both records.
    const DateTime dayBefore = DateTime::local(2026, 3, 5, 12, 0);
    struct Case {
        qint64 ms;
        std::optional<QString> error;
    };
    // 86'460'000 is 1441 minutes and 90'000 is a minute and a half. -60'000 divides evenly into
    // minutes but is below the minimum.
    const Case cases[] = {{86'400'000, std::nullopt}, {60'000, std::nullopt}, {86'460'000, kNewDuration},
                          {0, kNewDuration},          {90'000, kNewDuration}, {-60'000, kNewDuration}};
    for (const Case &c : cases)
        EXPECT_EQ(check(*entry(dayBefore, c.ms)), c.error) << c.ms;
}

TEST_F(ManualStudyTest, correctionsTakeAnyPositiveDurationUpToADay)
{
    // Naming a replaced record switches to the looser duration rule: 90'000 passes here but fails
    // for a new record.
    ManualStudyContext correcting{.replacing = morning};
    const DateTime dayBefore = DateTime::local(2026, 3, 5, 12, 0);
    struct Case {
        qint64 ms;
        std::optional<QString> error;
    };
    const Case cases[] = {{90'000, std::nullopt},
                          {1, std::nullopt},
                          {86'400'000, std::nullopt},
                          {0, kFixDuration},
                          {86'400'001, kFixDuration}};
    for (const Case &c : cases)
        EXPECT_EQ(check(*entry(dayBefore, c.ms), correcting), c.error) << c.ms;
}

TEST_F(ManualStudyTest, startsInTheYear2000OrLaterLocalTime)
{
    // This start already falls in 2000 by UTC, so the refusal shows that the local date is used.
    EXPECT_EQ(check(*entry(DateTime::local(1999, 12, 31, 23, 59), 60'000)), kDate);
    EXPECT_EQ(check(*entry(DateTime::local(2000, 1, 1, 0, 0), 60'000)), std::nullopt);
}

TEST_F(ManualStudyTest, mustHaveEndedByNow)
{
    // Ends at 12:00, exactly now, which is allowed; the next candidate ends one millisecond later.
    EXPECT_EQ(check(at(11, 0, 3'600'000)), std::nullopt);
    const StudyEntry oneMsLate = *entry(DateTime::local(2026, 3, 7, 11, 0) + Duration::fromMs(1), 3'600'000);
    ManualStudyContext correcting{.replacing = morning};
    EXPECT_EQ(check(oneMsLate, correcting), kEnded);
}

TEST_F(ManualStudyTest, refusesOverlapsButNotTouchingIntervals)
{
    EXPECT_EQ(check(at(7, 0, 3'600'000)), std::nullopt); // ends when "morning" starts
    EXPECT_EQ(check(at(9, 0, 3'600'000)), std::nullopt); // from "morning"'s end to "late"'s start
    // Ends at 08:01, one minute into the first record; the next line takes the last minute of the
    // second one.
    EXPECT_EQ(check(at(7, 1, 3'600'000)), kOverlap);
    EXPECT_EQ(check(at(10, 29, 60'000)), kOverlap);
    EXPECT_EQ(check(at(7, 0, 4 * 3'600'000)), kOverlap); // covers both
    EXPECT_EQ(check(at(8, 15, 60'000, u"d1"_s)), kOverlap);
}

TEST_F(ManualStudyTest, aCorrectionSkipsOnlyTheVeryRecordItReplaces)
{
    const StudyEntry unmoved = *morning;
    EXPECT_EQ(check(unmoved, {.replacing = morning}), std::nullopt);
    // Equal to "morning" in every field but another object. The replaced record is matched by
    // identity, so "morning" still counts and overlaps.
    const StudyEntryRef twin = entry(DateTime::local(2026, 3, 7, 8, 0), 3'600'000);
    EXPECT_EQ(check(unmoved, {.replacing = twin}), kOverlap);
}

TEST_F(ManualStudyTest, theRunBeingTimedCountsAsRecorded)
{
    // The run covers 11:30 to 11:40. A candidate from 11:00 overlaps it with 35 minutes and only
    // touches it with 30.
    const StudyEntryRef running = entry(DateTime::local(2026, 3, 7, 11, 30), 600'000);
    EXPECT_EQ(check(at(11, 0, 35 * 60'000), {.pending = running}), kOverlap);
    EXPECT_EQ(check(at(11, 0, 30 * 60'000), {.pending = running}), std::nullopt);
}

TEST_F(ManualStudyTest, withoutEntriesOnlyTheFirstFourRulesApply)
{
    // Keeps the discipline but no entries, so 08:00 to 09:00, taken in the fixture's state, is
    // free here.
    const StudyState empty{StudyState::Fields{.disciplines = state.disciplines()}};
    EXPECT_EQ(manualStudyError(empty, at(8, 0, 3'600'000), now), std::nullopt);
}

} // namespace
} // namespace tirven
