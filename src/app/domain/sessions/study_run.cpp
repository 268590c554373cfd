/*
 * Books a stretch of study time into a new state, and takes it back out. Both directions change
 * two things together, the last entry of the log and the spent time of the block, so that they
 * stay in step. Undoing works only while the run is still the end of the log.
 */
#include "domain/sessions/study_run.h"

#include "domain/sessions/block_queue.h"

#include <utility>

namespace tirven {

StudyStateRef withRunTime(const StudyState &state, const StudyBlock &block, const DateTime &start, qint64 ms)
{
    StudyEntry entry{.disciplineId = block.disciplineId, .startedAt = start, .durationMs = ms};
    bool merged = false;
    if (const StudyEntryRef last = state.lastEntry()) {
        // A run that starts exactly where the last entry of its discipline ended extends it:
        // 10:00–10:25 plus 5 minutes becomes one entry of 30 minutes.
        if (last->disciplineId == entry.disciplineId && last->endedAt() == start) {
            entry.startedAt = last->startedAt;
            entry.durationMs = last->durationMs + ms;
            merged = true;
        }
    }
    // The given block replaces the queued one whole, so it must carry the spent time from before
    // the run. If its id has left the queue, only the log changes.
    QList<StudyBlockRef> blocks =
        withBlock(state.blocks(), block.id, makeRef<StudyBlock>(block.withSpent(block.spentMs + ms)));
    // Only the last entry changes: the state keeps it apart instead of copying the whole list.
    return makeRef<StudyState>(
        state.withLastEntry(makeRef<StudyEntry>(std::move(entry)), merged, std::move(blocks)));
}

StudyStateRef withoutRunTime(const StudyStateRef &state, const StudyBlock &block, const DateTime &end,
                             qint64 ms)
{
    if (state->entries().isEmpty())
        return state;
    QList<StudyEntryRef> entries = state->entries();
    const StudyEntryRef last = entries.constLast();
    // Discipline and end time identify the run; if either differs, the state comes back unchanged.
    if (last->disciplineId != block.disciplineId || last->endedAt() != end)
        return state;

    entries.removeLast();
    // The run may have been merged into an earlier entry that it continued: give that one back.
    const qint64 remaining = last->durationMs - ms;
    // Taking 5 minutes from a merged 30 leaves 25 with the old start. An entry that was only this
    // run leaves nothing and disappears.
    if (remaining > 0)
        entries.append(makeRef<StudyEntry>(StudyEntry{
            .disciplineId = last->disciplineId, .startedAt = last->startedAt, .durationMs = remaining}));
    // Here the block must carry the spent time that already includes the run.
    QList<StudyBlockRef> blocks =
        withBlock(state->blocks(), block.id, makeRef<StudyBlock>(block.withSpent(block.spentMs - ms)));
    return makeRef<StudyState>(state->copyWith({.blocks = std::move(blocks), .entries = std::move(entries)}));
}

} // namespace tirven
