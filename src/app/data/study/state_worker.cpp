/*
 * Encodes and decodes state text, choosing by size between doing it at once on the calling thread
 * and handing it to a worker. Both paths call the same StateCodec functions, so the thresholds
 * affect only where the work runs.
 */
#include "data/study/state_worker.h"

#include "base/async.h"
#include "data/study/state_file_codec.h"

namespace tirven {

bool isLargeState(const StudyState &state)
{
    const auto &photo = state.profile().photo;
    if (photo && photo->encoded().size() >= kLargeStateChars)
        return true;
    // Note text is summed over all notebooks, stopping once the limit is reached: two pages of
    // 20,000 units make a large state. The photo is measured separately and not added.
    qsizetype noteChars = 0;
    for (const auto &[id, pages] : state.notebooks()) {
        (void)id;
        for (const NotePageRef &page : pages) {
            noteChars += page->document->text().size();
            if (noteChars >= kLargeStateChars)
                return true;
        }
    }
    return state.entryCount() >= kLargeStateEntries || state.blocks().size() >= kLargeStateBlocks;
}

bool isLargeStateText(QStringView text)
{
    return text.size() >= kLargeStateChars;
}

QCoro::Task<QString> encodeStateForDisk(StudyStateRef state, const Clock &clock)
{
    // The clock is read here, on its own thread; the worker only gets values.
    DateTime savedAt = DateTime::fromUs(clock.nowUs(), true);
    if (!isLargeState(*state))
        co_return StateCodec::encodeAt(*state, savedAt);
    // The worker receives the state reference and the time as arguments, so it holds nothing that
    // belongs to the suspended coroutine.
    co_return co_await runInWorker(
        [](const StudyStateRef &state, const DateTime &savedAt) {
            return StateCodec::encodeAt(*state, savedAt);
        },
        std::move(state), savedAt);
}

QCoro::Task<StudyStateRef> decodeStateFromDisk(QString text)
{
    if (!isLargeStateText(text))
        co_return StateCodec::decode(text);
    co_return co_await runInWorker([](const QString &text) { return StateCodec::decode(text); },
                                   std::move(text));
}

} // namespace tirven
