// The whole flashcard library: topics and cards in library order and the daily limit of new
// cards. Invariants (`assemble` enforces them, the controller keeps them): unique topic and card
// ids, parents in the same discipline, no cycle, and a card's topic in the card's discipline.
#pragma once

#include "base/ref.h"
#include "domain/flashcards/card_list.h"
#include "domain/flashcards/flashcard.h"
#include "domain/flashcards/flashcard_topic.h"

#include <QList>

#include <optional>

namespace tirven {

struct FlashcardLibrary {
    QList<FlashcardTopicRef> topics;
    /** Shared in chunks between the libraries that follow one another: see CardList. */
    CardList cards;
    /** New cards allowed per local day over the whole library; none means no limit. */
    std::optional<qint64> newPerDay;

    /**
     * A library of topics and cards with every rule between them checked, in this order:
     * FormatError "Limite de cards novos inválido." for a negative limit; checkTopics' errors;
     * "Cards repetidos nos flashcards.", "Card em um assunto que não existe." or "Card em um
     * assunto de outra disciplina.".
     */
    [[nodiscard]] static FlashcardLibrary assemble(QList<FlashcardTopicRef> topics, CardList cards,
                                                   std::optional<qint64> newPerDay);
    /** `assemble` for cards whose ids the caller has already found to be distinct: the same rules
     *  and errors but for the repeated cards, which it does not look for. */
    [[nodiscard]] static FlashcardLibrary assembleDistinct(QList<FlashcardTopicRef> topics, CardList cards,
                                                           std::optional<qint64> newPerDay);
    /**
     * The rules between topics alone: FormatError "Assuntos repetidos nos flashcards.", "Assunto
     * sem o assunto acima dele.", "Assuntos ligados a disciplinas diferentes." or "Ciclo na
     * hierarquia dos assuntos.". A reader runs it before it reads the cards.
     */
    static void checkTopics(const QList<FlashcardTopicRef> &topics);
};

using FlashcardLibraryRef = Ref<FlashcardLibrary>;

} // namespace tirven
