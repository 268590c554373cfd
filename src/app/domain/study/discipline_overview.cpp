/*
 * Adds up one discipline's figures by walking a state's entries, blocks and materials in turn.
 * Entries and the optional pending run go through the same lambda, so both follow one rule for
 * today's share; a pending run already in the state's list would count twice.
 */
#include "domain/study/discipline_overview.h"

#include "domain/study/study_state.h"

#include <algorithm>

namespace tirven {

int DisciplineOverview::materialCount() const
{
    int sum = 0;
    for (const int count : materialCounts)
        sum += count;
    return sum;
}

DisciplineOverview disciplineOverview(const StudyState &state, const QString &id, const DateTime &now,
                                      const StudyEntryRef &pending)
{
    DisciplineOverview overview;
    const DateTime nowUtc = now.toUtc();
    const DateTime dayStart = DateTime::startOfDay(now.toLocal().date()).toUtc();

    const auto countEntry = [&](const StudyEntry &entry) {
        if (entry.disciplineId != id)
            return;
        overview.totalMs += entry.durationMs;
        // Only the part between midnight and now counts for today: a run from 23:30 to 00:30, read
        // at 00:10, adds 60 minutes to the total and 10 to today.
        const DateTime from = std::max(entry.startedAt, dayStart);
        const DateTime end = entry.endedAt();
        const DateTime to = nowUtc >= end ? end : nowUtc;
        if (from < to)
            overview.todayMs += (to - from).inUs() / 1'000;
    };
    for (const StudyEntryRef &entry : state.entries())
        countEntry(*entry);
    if (pending)
        countEntry(*pending);

    qint64 plannedAll = 0;
    qint64 plannedOwn = 0;
    for (const StudyBlockRef &block : state.blocks()) {
        // Added before the filter: the share's divisor spans every discipline.
        plannedAll += block->plannedMs;
        if (block->disciplineId != id)
            continue;
        ++overview.blockCount;
        plannedOwn += block->plannedMs;
        // The upper bound is held at 0 or more because std::clamp needs its bounds in order.
        if (std::clamp(block->plannedMs - block->spentMs, qint64{0}, std::max(block->plannedMs, qint64{0}))
            == 0)
            ++overview.finishedCount;
    }
    overview.planShare = plannedAll == 0 ? 0.0 : double(plannedOwn) / double(plannedAll);

    for (const StudyMaterialRef &material : state.materials()) {
        if (material->scope == MaterialScope::discipline && material->disciplineId == id)
            ++overview.materialCounts[material->category];
    }
    return overview;
}

} // namespace tirven
