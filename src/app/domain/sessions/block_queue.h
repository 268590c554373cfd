// Rules that keep the order of the study queue: a completed block goes to the end, finished
// blocks stand behind pending ones. Pure: none reads the time or changes its input, and each
// gives back the very list it was given (sharing its data) when nothing moves.
#pragma once

#include "domain/sessions/study_block.h"

#include <QList>
#include <QString>

#include <optional>

namespace tirven {

/** The queue with the first block of `id` moved to the end; `blocks` itself when none moves. */
[[nodiscard]] QList<StudyBlockRef> sendToQueueEnd(const QList<StudyBlockRef> &blocks, const QString &id);

/** Pending blocks ahead of finished ones, each group in its old order; `blocks` itself when
 *  no pending block stands behind a finished one. */
[[nodiscard]] QList<StudyBlockRef> finishedLast(const QList<StudyBlockRef> &blocks);

/**
 * Where the trailing run of finished blocks begins: the run holds neither a pending block nor
 * the running one. The size of the queue when there is no such run.
 */
[[nodiscard]] qsizetype finishedTailStart(const QList<StudyBlockRef> &blocks,
                                          const std::optional<QString> &runningId);

} // namespace tirven
