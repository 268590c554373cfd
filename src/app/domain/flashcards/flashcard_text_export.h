// The library written in the plain-text card format. Only cards that the reader takes back
// unchanged are written; the rest are counted as skipped. Pure, so it can run in a worker.
#pragma once

#include "domain/flashcards/flashcard_library.h"

#include <QHash>
#include <QString>

namespace tirven {

struct FlashcardTextExport {
    /** Cards written. */
    qint64 count = 0;
    /** Cards of the library not written. */
    qint64 skipped = 0;
    QString source;
};

/** The largest text the format carries, in UTF-16 units. */
inline constexpr qsizetype kMaxFlashcardText = 8'388'608;

/**
 * One block per plain card whose discipline has a name in `disciplineNames` (id to name).
 * FormatError "A coleção ultrapassa o limite do formato de texto." beyond 20,000 cards or
 * kMaxFlashcardText units.
 */
[[nodiscard]] FlashcardTextExport buildFlashcardTextExport(const FlashcardLibrary &library,
                                                           const QHash<QString, QString> &disciplineNames);

} // namespace tirven
