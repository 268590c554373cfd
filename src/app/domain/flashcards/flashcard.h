// One flashcard: a normal card, a cloze card (`cloze` + `group`) or a mask card (`mask` +
// `group` + `masks`, a front of one image), with its place, sides, image records, flag and review
// memory. Immutable and shared as FlashcardRef; every change makes a new card.
#pragma once

#include "base/date_time.h"
#include "base/ref.h"
#include "domain/flashcards/card_mask.h"
#include "domain/flashcards/card_memory.h"
#include "domain/notes/note_document.h"
#include "domain/notes/note_image.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace tirven {

enum class CardFlag { critical, veryImportant, important };

inline constexpr std::array kCardFlags{CardFlag::critical, CardFlag::veryImportant, CardFlag::important};

[[nodiscard]] QString nameOf(CardFlag flag);
[[nodiscard]] std::optional<CardFlag> cardFlagNamed(QStringView name);

/** The shared empty document that new sides and absent hints start from. */
[[nodiscard]] NoteDocumentRef emptyCardSide();

/** True when the document shows something: a non-blank text, an image or a formula. */
[[nodiscard]] bool hasCardContent(const NoteDocument &document);

struct Flashcard {
    QString id;
    QString disciplineId;
    /** None: directly under the discipline. */
    std::optional<QString> topicId;
    NoteDocumentRef front = emptyCardSide();
    NoteDocumentRef back = emptyCardSide();
    NoteDocumentRef hint = emptyCardSide();
    DateTime created; ///< UTC
    /** The cloze number this card asks; one of the front's numbers. */
    std::optional<int> cloze;
    /** Shared by the cards cut from one cloze text or one masked image. */
    std::optional<QString> group;
    /** The mask number this card asks; `masks` holds it. */
    std::optional<int> mask;
    /** Every mask of the image, not only the asked one. */
    QList<CardMask> masks;
    std::optional<CardFlag> flag;
    /** Counts only while there is no memory: a new card waits until then. UTC. */
    std::optional<DateTime> notBefore;
    /** The records of the images that the three sides show. */
    QList<NoteImageRef> images;
    /** None: a new card, never answered. */
    std::optional<CardMemory> memory;
    /** Oldest first. */
    QList<CardAnswer> answers;

    /** With the new memory and `answer` appended; the wait of a new card ends. */
    [[nodiscard]] Flashcard answered(const CardMemory &memory, const CardAnswer &answer) const;
    /** Due at `time` (UTC): a new card waits until then, a studied one falls due then. */
    [[nodiscard]] Flashcard dueAt(const DateTime &time) const;
    /** With `flag`; none removes it. */
    [[nodiscard]] Flashcard flagged(std::optional<CardFlag> flag) const;
    /** A new card whose wait lasts beyond `time`. */
    [[nodiscard]] bool waitsAt(const DateTime &time) const;
    /** The first record with `id`, or none. */
    [[nodiscard]] NoteImageRef image(QStringView id) const;
    [[nodiscard]] bool hasHint() const { return hasCardContent(*hint); }
};

using FlashcardRef = Ref<Flashcard>;

// The rules between the parts of a card, each refusing with the card file's message. A reader
// of the file runs them in this order as it meets the parts: sides, image records, cloze, masks,
// mask, group.

/** The ids of the images that the front, back and hint show, each once. */
[[nodiscard]] QSet<QString> shownImageIds(const Flashcard &card);
/** FormatError "Imagens repetidas em um card." when two records share an id, then "Imagem de card
 *  sem descrição." when an image in `shown` has no record. */
void checkCardImages(const QList<NoteImageRef> &records, const QSet<QString> &shown);
/** The cloze number a card with `front` asks: FormatError "Lacuna inválida em um card." unless
 *  `n` is one of the front's cloze numbers and the card belongs to a group. */
[[nodiscard]] int checkedCardCloze(const NoteDocument &front, std::optional<qint64> n, bool grouped);
/** `masks` with `mask` appended; FormatError "Máscaras repetidas em um card." when its number is
 *  taken. */
[[nodiscard]] QList<CardMask> withCardMask(QList<CardMask> masks, const CardMask &mask);
/** The mask number `card` asks: FormatError "Máscara inválida em um card." unless `n` is the
 *  number of one of its masks, the card asks no cloze, belongs to a group and its front shows one
 *  image and no text. */
[[nodiscard]] int checkedCardMask(const Flashcard &card, std::optional<qint64> n, bool grouped);
/** FormatError "Máscaras sem pergunta em um card." for masks without an asked one, then "Grupo
 *  sem lacuna em um card." for a group (`grouped`) on a card that asks neither cloze nor mask. */
void checkCardQuestion(const Flashcard &card, bool grouped);

} // namespace tirven
