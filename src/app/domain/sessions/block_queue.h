// Rules that keep the order of the study queue: a completed block goes to the end, finished
// blocks stand behind pending ones, and the user's moves, drops and shuffles. Pure: none reads
// the time or changes its input, and each gives back the very list it was given (sharing its
// data) when nothing moves. Ids are looked up as the first block that has them.
#pragma once

#include "domain/sessions/study_block.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QRandomGenerator;

namespace tirven {

/** The ids of the blocks, in queue order. */
[[nodiscard]] QStringList blockOrder(const QList<StudyBlockRef> &blocks);

/** The position of the block of `id`, or -1. */
[[nodiscard]] qsizetype blockIndex(const QList<StudyBlockRef> &blocks, const QString &id);

/** The block of `id`, or null. */
[[nodiscard]] StudyBlockRef findBlock(const QList<StudyBlockRef> &blocks, const QString &id);

/** The queue with the block of `id` replaced by `block`; `blocks` itself when no block has `id`. */
[[nodiscard]] QList<StudyBlockRef> withBlock(const QList<StudyBlockRef> &blocks, const QString &id,
                                             StudyBlockRef block);

/**
 * The queue with the block of `movedId` taken out and put back right before `targetId` (right
 * after it with `after`), among finished blocks too. `blocks` itself when either id is missing,
 * both are one block, or the block lands where it stood.
 */
[[nodiscard]] QList<StudyBlockRef> placedBlock(const QList<StudyBlockRef> &blocks, const QString &movedId,
                                               const QString &targetId, bool after);

/** The queue with the block of `id` one place up (`step` −1) or down (+1); `blocks` itself for
 *  another step or when the block would leave the queue. */
[[nodiscard]] QList<StudyBlockRef> steppedBlock(const QList<StudyBlockRef> &blocks, const QString &id,
                                                int step);

/** Where the blocks a shuffle may move stand: pending ones other than the running one. */
[[nodiscard]] QList<qsizetype> shufflePositions(const QList<StudyBlockRef> &blocks,
                                                const std::optional<QString> &runningId);

/**
 * The blocks at shufflePositions in a random order, never their old one (the user asked for
 * another); every other block keeps its place. `blocks` itself when fewer than two may move.
 */
[[nodiscard]] QList<StudyBlockRef> shuffledPending(const QList<StudyBlockRef> &blocks,
                                                   const std::optional<QString> &runningId,
                                                   QRandomGenerator &random);

/** The blocks in the order of `ids` (the last block of an id twice in the queue); ids without a
 *  block are skipped, and so are blocks whose id is not listed. */
[[nodiscard]] QList<StudyBlockRef> inOrder(const QList<StudyBlockRef> &blocks, const QStringList &ids);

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
