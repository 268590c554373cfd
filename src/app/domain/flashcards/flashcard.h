// One flashcard: a normal card, a cloze card (`cloze` + `group`) or a mask card (`mask` +
// `group` + `masks`, a front of one image), with its place, sides, image records, flag and review
// memory. Immutable and shared as FlashcardRef; every change makes a new card. The parts few
// cards have (hint, cloze, mask, group, flag, wait, image records) share one part that a plain
// card does not have at all.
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

/** The parts most cards lack, kept apart so that a plain card stays small. */
struct CardExtras {
    NoteDocumentRef hint = emptyCardSide();
    std::optional<int> cloze;
    std::optional<QString> group;
    std::optional<int> mask;
    QList<CardMask> masks;
    std::optional<CardFlag> flag;
    std::optional<DateTime> notBefore;
    QList<NoteImageRef> images;

    /** True when every part is absent or empty, as on a card that has none. */
    [[nodiscard]] bool isPlain() const;
};

struct Flashcard {
    QString id;
    QString disciplineId;
    /** None: directly under the discipline. */
    std::optional<QString> topicId;
    NoteDocumentRef front = emptyCardSide();
    NoteDocumentRef back = emptyCardSide();
    DateTime created; ///< UTC
    /** None: a new card, never answered. */
    Ref<CardMemory> memory;
    /** Oldest first. */
    QList<CardAnswer> answers;

    [[nodiscard]] const NoteDocumentRef &hint() const;
    /** The cloze number this card asks; one of the front's numbers. */
    [[nodiscard]] std::optional<int> cloze() const { return _extras ? _extras->cloze : std::nullopt; }
    /** Shared by the cards cut from one cloze text or one masked image. */
    [[nodiscard]] const std::optional<QString> &group() const;
    /** The mask number this card asks; `masks` holds it. */
    [[nodiscard]] std::optional<int> mask() const { return _extras ? _extras->mask : std::nullopt; }
    /** Every mask of the image, not only the asked one. */
    [[nodiscard]] const QList<CardMask> &masks() const;
    [[nodiscard]] std::optional<CardFlag> flag() const { return _extras ? _extras->flag : std::nullopt; }
    /** Counts only while there is no memory: a new card waits until then. UTC. */
    [[nodiscard]] std::optional<DateTime> notBefore() const
    {
        return _extras ? _extras->notBefore : std::nullopt;
    }
    /** The records of the images that the three sides show. */
    [[nodiscard]] const QList<NoteImageRef> &images() const;

    void setHint(NoteDocumentRef hint);
    void setCloze(std::optional<int> cloze);
    void setGroup(std::optional<QString> group);
    void setMask(std::optional<int> mask);
    void setMasks(QList<CardMask> masks);
    void setFlag(std::optional<CardFlag> flag);
    void setNotBefore(std::optional<DateTime> notBefore);
    void setImages(QList<NoteImageRef> images);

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
    [[nodiscard]] bool hasHint() const { return hasCardContent(*hint()); }

private:
    // Changes one of the rare parts: a copy of them, so that cards sharing them keep theirs.
    template<class Change>
    void changeExtras(Change change);

    /** None while every rare part is absent. */
    Ref<CardExtras> _extras;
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
