// The library document as text: compact JSON for the card files and the backup, read back with
// every rule of the format. Large libraries and texts go to a background worker.
#pragma once

#include "domain/flashcards/flashcard_library.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

/** From this many cards a library is encoded in a background worker. */
inline constexpr qsizetype kFlashcardsWorkerCards = 2'000;
/** From this many UTF-16 units a text is decoded in a background worker. */
inline constexpr qsizetype kFlashcardsWorkerText = 262'144;

/** Compact JSON of the library document, on the calling thread. */
[[nodiscard]] QString flashcardsText(const FlashcardLibrary &library);
/** `flashcardsText`, in a worker from kFlashcardsWorkerCards cards on. */
[[nodiscard]] QCoro::Task<QString> encodeFlashcards(FlashcardLibraryRef library);

/** Parses the text and reads the library (FormatError, TypeError, FutureFlashcardsException). */
[[nodiscard]] FlashcardLibrary decodeFlashcards(QStringView text);
/** `decodeFlashcards`, in a worker from kFlashcardsWorkerText units on. */
[[nodiscard]] QCoro::Task<FlashcardLibraryRef> decodeFlashcardsOffThread(QString text);

} // namespace tirven
