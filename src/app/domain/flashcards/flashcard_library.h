// The whole flashcard library: topics and cards in library order and the daily limit of new
// cards. Invariants (the reader enforces them, the controller keeps them): unique topic and card
// ids, parents in the same discipline, no cycle, and a card's topic in the card's discipline.
#pragma once

#include "base/errors.h"
#include "base/json.h"
#include "base/ref.h"
#include "domain/flashcards/flashcard.h"
#include "domain/flashcards/flashcard_topic.h"

#include <QList>

#include <optional>

namespace tirven {

/** A library document written by a newer version of the format. */
class FutureFlashcardsException : public FormatError {
public:
    FutureFlashcardsException();
};

struct FlashcardLibrary {
    QList<FlashcardTopicRef> topics;
    QList<FlashcardRef> cards;
    /** New cards allowed per local day over the whole library; none means no limit. */
    std::optional<qint64> newPerDay;

    /**
     * Reads a "tirven-flashcards" document of version 1 to 6 with every rule of the format;
     * FutureFlashcardsException above 6, FormatError with the format's message or TypeError
     * otherwise. Never a partial library.
     */
    [[nodiscard]] static FlashcardLibrary fromJson(const Json &object);
    [[nodiscard]] Json toJson() const;

    /** A library of topics and cards already read one by one, with the rules between them
     *  checked as `fromJson` checks them. */
    [[nodiscard]] static FlashcardLibrary assemble(QList<FlashcardTopicRef> topics,
                                                   QList<FlashcardRef> cards,
                                                   std::optional<qint64> newPerDay);
};

using FlashcardLibraryRef = Ref<FlashcardLibrary>;

/** The version of the library document this program writes. */
inline constexpr int kFlashcardsVersion = 6;

} // namespace tirven
