// The library document {"format": "tirven-flashcards", "version", "newPerDay", "topics", "cards"}
// and its text: compact JSON for the card files and the backup, read back with every rule of the
// format. Large libraries and texts go to a background worker.
#pragma once

#include "base/json.h"
#include "data/flashcards/future_flashcards_exception.h"
#include "domain/flashcards/flashcard_library.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

/** The version of the library document this program writes. */
inline constexpr int kFlashcardsVersion = 6;

/** The document of the library, at kFlashcardsVersion. */
[[nodiscard]] Json toJson(const FlashcardLibrary &library);
/**
 * Reads a "tirven-flashcards" document of version 1 to 6 with every rule of the format;
 * FutureFlashcardsException above 6, FormatError with the format's message or TypeError
 * otherwise. Never a partial library.
 */
[[nodiscard]] FlashcardLibrary flashcardLibraryFromJson(const Json &object);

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
