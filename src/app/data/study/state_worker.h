// Encoding and decoding of state text (the state part of a backup) off the UI thread when it is
// large enough to stall it; small states are handled inline, which spares a thread hop. The
// state file itself never passes through here: the repository reads and decodes its UTF-8 bytes
// in one worker step, and encodes them in the worker that writes them.
#pragma once

#include "base/clock.h"
#include "domain/study/study_state.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

/** Texts (photo, notes, file text) of this many UTF-16 code units or more count as large. */
inline constexpr qsizetype kLargeStateChars = 32'768;
inline constexpr qsizetype kLargeStateEntries = 1'000;
inline constexpr qsizetype kLargeStateBlocks = 200;

/** Whether encoding `state` belongs in a worker: a large photo, much note text, or many entries or blocks. */
[[nodiscard]] bool isLargeState(const StudyState &state);
/** Whether decoding a file text of this length belongs in a worker. */
[[nodiscard]] bool isLargeStateText(QStringView text);

/** StateCodec::encode with "savedAt" read from `clock` now; in a worker when the state is large. */
[[nodiscard]] QCoro::Task<QString> encodeStateForDisk(StudyStateRef state,
                                                      const Clock &clock = systemClock());
/** StateCodec::decode; in a worker when the text is large. Errors keep their kind. */
[[nodiscard]] QCoro::Task<StudyStateRef> decodeStateFromDisk(QString text);

} // namespace tirven
