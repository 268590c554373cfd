/*
 * Holds the current study state and replaces it as a whole through commit, which also moves the
 * revision counters, hands the state to the writer and tells the listeners. The time of a running
 * block lives in the session clock; _checkpointedMs marks how much of it the state already
 * contains, and the remaining time and today's totals add the rest on the fly. Closing goes
 * through dispose, which stops the clock and returns the writer's last task.
 */
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "domain/insights/daily_progress.h"
#include "domain/sessions/block_queue.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

const QString StudyController::kSaveErrorText =
    u"Não foi possível salvar. Seus dados continuam nesta janela. Faça um backup antes de fechar."_s;
const QString StudyController::kRestoringText =
    u"Uma restauração de backup está em andamento. Tente novamente quando ela terminar."_s;

StudyController::StudyController(Stores stores, StudyStateRef state, Clock &clock, QObject *parent)
    : ChangeNotifier(parent)
    , _clock(clock)
    , _stores(stores)
    , _state(finishedLastState(state ? state : makeRef<StudyState>()))
    , _sessionClock(clock)
    , _writer(
          stores.repository, clock,
          [this](std::exception_ptr) {
              _saveError = kSaveErrorText;
              notifyListeners();
          },
          [this] {
              // Runs after successful saves too, so listeners are told only when there was an
              // error to take back.
              if (!_saveError)
                  return;
              _saveError.reset();
              notifyListeners();
          },
          [this](StateSaveStatus status) {
              if (!_disposed)
                  _saveStatus.setValue(status);
          })
{
    if (!_state->disciplines().isEmpty())
        _selectedDisciplineId = _state->disciplines().first()->id;
}

StudyController::~StudyController()
{
    // Nothing may fire into a half-destroyed controller.
    _disposed = true;
    _ticker.cancel();
}

void StudyController::notifyListeners()
{
    if (_disposed)
        return;
    ChangeNotifier::notifyListeners();
}

// Returns false only when a restore refuses the change; a state equal to the current one still
// returns true. The replacement, the afterReplace step and the counters all come before the save
// and the notice, so listeners find them in agreement.
bool StudyController::commit(StudyStateRef next, Bumps bumps, const Publish &publish)
{
    if (_restoring && !publish.evenWhileRestoring)
        return false;
    const bool changed = !same(next, _state);
    _state = std::move(next);
    if (publish.afterReplace)
        publish.afterReplace();
    if (bumps.queue)
        ++_queueRevision;
    if (bumps.data)
        ++_dataRevision;
    if (bumps.wallpaper)
        ++_wallpaperRevision;
    // Only ifChanged looks at whether the state differs; now and typing save in either case.
    const bool saving = publish.saving == Saving::now || publish.saving == Saving::typing
        || (publish.saving == Saving::ifChanged && changed);
    if (saving)
        save(publish.saving == Saving::typing);
    switch (publish.notice) {
    case Notice::listeners:
        notifyListeners();
        break;
    case Notice::noteChanges:
        _noteChanges.fire();
        break;
    case Notice::noteChangesThenListeners:
        _noteChanges.fire();
        notifyListeners();
        break;
    case Notice::none:
        break;
    }
    return true;
}

void StudyController::save(bool typing)
{
    _writer.schedule(_state, typing);
}

QCoro::Task<> StudyController::flush()
{
    return _writer.flush();
}

QCoro::Task<> StudyController::checkpointAndFlush()
{
    // Quietly: whoever flushes is about to close or back up, not to show the state. While a
    // restore runs its commit would be refused after the time was counted as written: the
    // restore pauses the block itself, with its checkpoint.
    if (_activeBlockId && !_restoring)
        commit(checkpointed(), {}, {.saving = Saving::ifChanged, .notice = Notice::none});
    return _writer.flush();
}

QCoro::Task<> StudyController::dispose()
{
    // A repeated call must not dispose the writer twice, so it only flushes.
    if (_disposed)
        return _writer.flush();
    _disposed = true;
    _ticker.cancel();
    _sessionClock.stop();
    return _writer.dispose();
}

StudyStateRef StudyController::finishedLastState(const StudyStateRef &state)
{
    QList<StudyBlockRef> blocks = finishedLast(state->blocks());
    // A list still sharing its data with the original was not changed, so the same state object is
    // kept and no copy is made.
    if (blocks.isSharedWith(state->blocks()))
        return state;
    return makeRef<StudyState>(state->copyWith({.blocks = std::move(blocks)}));
}

// Without a revision only disposal and a running restore refuse; with one, so does any data change
// since the caller read it.
bool StudyController::guarded(std::optional<qint64> revision) const
{
    return !_disposed && !_restoring && (!revision || *revision == _dataRevision);
}

QString StudyController::makeId()
{
    QSet<QString> used;
    const StudyState &s = *_state;
    for (const DisciplineRef &d : s.disciplines())
        used.insert(d->id);
    for (const StudyBlockRef &b : s.blocks())
        used.insert(b->id);
    for (const MilestoneRef &m : s.milestones())
        used.insert(m->id);
    for (const auto &[disciplineId, pages] : s.notebooks()) {
        for (const NotePageRef &page : pages)
            used.insert(page->id);
    }
    // The counter alone keeps two ids of one controller apart, even within one microsecond; the
    // set guards against ids read from the state file.
    QString id;
    do {
        // At 5000 µs with the counter at 7 the id is 5000-7; a retry uses 8.
        id = QString::number(_clock.nowUs()) + u'-' + QString::number(_idCounter++);
    } while (used.contains(id));
    return id;
}

StudyBlockRef StudyController::activeBlock() const
{
    return _activeBlockId ? findBlock(_state->blocks(), *_activeBlockId) : StudyBlockRef{};
}

DisciplineRef StudyController::selectedDiscipline() const
{
    return _selectedDisciplineId ? _state->discipline(*_selectedDisciplineId) : DisciplineRef{};
}

NotePageRef StudyController::selectedNotePage() const
{
    if (!_selectedDisciplineId)
        return {};
    const Notebook *pages = _state->notebooks().find(*_selectedDisciplineId);
    if (!pages || pages->isEmpty())
        return {};
    const auto selected = _selectedPageIds.constFind(*_selectedDisciplineId);
    if (selected != _selectedPageIds.cend()) {
        // The remembered page may have been removed since, in which case the first page is used.
        if (const qsizetype index = notePageIndex(*pages, *selected); index >= 0)
            return pages->at(index);
    }
    return pages->first();
}

// Tries the running block, then the last one used, then the first of the selected discipline, then
// the first of all; null only when there are no blocks.
StudyBlockRef StudyController::summaryBlock() const
{
    if (StudyBlockRef active = activeBlock())
        return active;
    const QList<StudyBlockRef> &blocks = _state->blocks();
    if (_lastBlockId) {
        if (StudyBlockRef last = findBlock(blocks, *_lastBlockId))
            return last;
    }
    if (_selectedDisciplineId) {
        for (const StudyBlockRef &block : blocks) {
            if (block->disciplineId == *_selectedDisciplineId)
                return block;
        }
    }
    return blocks.isEmpty() ? StudyBlockRef{} : blocks.first();
}

qint64 StudyController::unsavedRunMs(const StudyBlock &activeBlock) const
{
    // With the clock at 90,000 ms, 60,000 checkpointed and 20,000 remaining, the 30,000 unsaved
    // are cut to 20,000, so a late tick cannot count more than the block had left.
    return std::clamp(_sessionClock.elapsedMs() - _checkpointedMs, qint64{0}, activeBlock.remainingMs());
}

qint64 StudyController::remainingMs(const StudyBlock &block) const
{
    const qint64 unsaved =
        _activeBlockId && block.id == *_activeBlockId ? _sessionClock.elapsedMs() - _checkpointedMs : 0;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    return std::clamp(block.remainingMs() - unsaved, qint64{0}, std::max(block.plannedMs, qint64{0}));
}

StudyEntryRef StudyController::pendingStudyEntry() const
{
    if (!_runStartedAt)
        return {};
    const StudyBlockRef block = activeBlock();
    if (!block)
        return {};
    const qint64 unsaved = unsavedRunMs(*block);
    if (unsaved <= 0)
        return {};
    // Starts where the last checkpoint ended: a run begun at 10:00 with 60,000 ms checkpointed
    // gives an entry from 10:01, so no time is counted twice.
    return makeRef<StudyEntry>(StudyEntry{.disciplineId = block->disciplineId,
                                          .startedAt = *_runStartedAt + Duration::fromMs(_checkpointedMs),
                                          .durationMs = unsaved});
}

DisciplineTimes StudyController::todayStudyTotals() const
{
    const DateTime now = _clock.now();
    const QDate today = now.date();
    // One number per calendar day, for example 20310305 for 5 March 2031, so the cache expires at
    // midnight.
    const int dayKey = today.year() * 10'000 + today.month() * 100 + today.day();
    TotalsCache &cache = _totals;
    const QList<StudyEntryRef> &entries = _state->entries();
    // The cache holds its own copy of the list, so a changed list has to detach and no longer
    // shares data with it. This detects a change without comparing entries.
    if (!cache.valid || !entries.isSharedWith(cache.entries) || dayKey != cache.dayKey
        || (cache.entryEndsLater && now != cache.computedAt)) {
        cache.valid = true;
        cache.entries = entries;
        cache.dayKey = dayKey;
        cache.computedAt = now;
        // If an entry ends after now, the totals hold for this moment only and are computed again
        // once the time differs.
        cache.entryEndsLater = std::any_of(entries.cbegin(), entries.cend(), [&](const StudyEntryRef &entry) {
            return entry->endedAt() > now;
        });
        cache.totals = dailyTotals(*_state, now);
    }
    DisciplineTimes totals = cache.totals;
    if (const StudyEntryRef pending = pendingStudyEntry()) {
        // The unsaved run grows with the clock, so it stays out of the cache; with an empty state,
        // dailyTotals counts that run alone.
        static const StudyState kEmpty;
        for (const auto &[id, ms] : dailyTotals(kEmpty, now, pending))
            totals.add(id, ms);
    }
    return totals;
}

} // namespace tirven
