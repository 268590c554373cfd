// Study records the user adds, corrects or removes by hand (the manual study dialog).
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "domain/sessions/manual_study.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Dialogs open on a snapshot; a running block would write its checkpoint over the correction.
void refuseStale(bool stale, const QString &message)
{
    if (stale)
        throw StateError(message);
}

} // namespace

// Checks the new record against the current state before storing it. A revision the guard refuses
// and a failed check both throw, so a normal return means the commit was issued.
StudyEntryRef StudyController::addManualStudy(const QString &disciplineId, qint64 revision, qint64 minutes,
                                              const DateTime &start)
{
    refuseStale(!guarded(revision), u"Os dados mudaram. Feche e abra o formulário novamente."_s);
    // Minutes become milliseconds: 25 minutes are stored as 25 * 60'000 = 1'500'000.
    const StudyEntryRef entry = makeRef<StudyEntry>(
        StudyEntry{.disciplineId = disciplineId, .startedAt = start.toUtc(), .durationMs = minutes * 60'000});
    // Adding is allowed while a block is active, unlike editing and removing, so the pending entry
    // is handed to the check as well.
    if (const auto message = manualStudyError(*_state, *entry, now(), {.pending = pendingStudyEntry()}))
        throw ArgumentError(*message);
    QList<StudyEntryRef> entries = _state->entries();
    // The new entry goes to the front whatever its start time; nothing here sorts by startedAt.
    entries.prepend(entry);
    commit(makeRef<StudyState>(_state->copyWith({.entries = std::move(entries)})));
    return entry;
}

// Puts a new object at the old entry's index. After a change the caller must go on with the
// returned ref, since the one it passed in has been replaced in the list.
StudyEntryRef StudyController::editStudyEntry(const StudyEntryRef &entry, const QString &disciplineId,
                                              qint64 durationMs, qint64 revision, const DateTime &start)
{
    refuseStale(!guarded(revision), u"Os dados mudaram. Abra o registro novamente."_s);
    refuseStale(_activeBlockId.has_value(), u"Pause o cronômetro antes de editar um registro."_s);
    // A null entry takes the same path as one that has left the list, which also keeps the
    // dereferences further down valid.
    const qsizetype index = entry ? _state->entries().indexOf(entry) : -1;
    refuseStale(index < 0, u"O registro mudou. Abra-o novamente."_s);

    const StudyEntryRef replacement = makeRef<StudyEntry>(
        StudyEntry{.disciplineId = disciplineId, .startedAt = start.toUtc(), .durationMs = durationMs});
    // An unchanged record returns before the check and the commit, so saving the dialog untouched
    // neither validates it again nor replaces the state.
    if (replacement->disciplineId == entry->disciplineId && replacement->startedAt == entry->startedAt
        && replacement->durationMs == entry->durationMs)
        return entry;
    // The old entry is still in the state while the check runs, so it is named as the one being
    // replaced.
    if (const auto message = manualStudyError(*_state, *replacement, now(), {.replacing = entry}))
        throw ArgumentError(*message);
    QList<StudyEntryRef> entries = _state->entries();
    entries[index] = replacement;
    commit(makeRef<StudyState>(_state->copyWith({.entries = std::move(entries)})));
    return replacement;
}

void StudyController::removeStudyEntry(const StudyEntryRef &entry, qint64 revision)
{
    refuseStale(!guarded(revision), u"Os dados mudaram. Abra o registro novamente."_s);
    refuseStale(_activeBlockId.has_value(), u"Pause o cronômetro antes de excluir um registro."_s);
    const qsizetype index = entry ? _state->entries().indexOf(entry) : -1;
    refuseStale(index < 0, u"O registro mudou. Abra-o novamente."_s);
    QList<StudyEntryRef> entries = _state->entries();
    // Removes exactly the position found above, not every entry with the same values.
    entries.removeAt(index);
    commit(makeRef<StudyState>(_state->copyWith({.entries = std::move(entries)})));
}

} // namespace tirven
