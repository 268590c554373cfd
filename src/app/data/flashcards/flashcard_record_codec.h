// The JSON of the flashcard records as the card files keep them: cards, their masks, memory and
// answers, and topics. Reading checks the kinds with the card file's messages and runs the rules
// between a card's parts (domain/flashcards/flashcard.h) in the order it meets the parts.
#pragma once

#include "base/json.h"
#include "domain/flashcards/flashcard.h"
#include "domain/flashcards/flashcard_topic.h"

namespace tirven {

class CardTextArena;
class JsonPullReader;

/** "n", "l", "t", "w", "h"; the fractions rounded to four decimals. */
[[nodiscard]] Json toJson(const CardMask &mask);
/** FormatError "Máscara de imagem inválida." for anything but a valid mask object. */
[[nodiscard]] CardMask cardMaskFromJson(const Json &object);

/** [milliseconds, rating index]. */
[[nodiscard]] Json toJson(const CardAnswer &answer);
/** TypeError unless a list whose element 1 is a rating index (0 to 3); element 0 is a card
 *  time. */
[[nodiscard]] CardAnswer cardAnswerFromJson(const Json &list);

/** "phase", then "step", "stability", "difficulty", "intervalDays" when set, "due", "last". */
[[nodiscard]] Json toJson(const CardMemory &memory);
/** FormatError "Memória do card inválida." for a bad stability, difficulty or interval;
 *  TypeError for a missing or unknown phase or a step that is no integer. */
[[nodiscard]] CardMemory cardMemoryFromJson(const Json &object);

/** The card's keys in their fixed order, optional ones only when set; a side of one unstyled
 *  text run is written as that text. */
[[nodiscard]] Json toJson(const Flashcard &card);
/**
 * Reads a card object with every rule of the card file: FormatError with the card's message
 * ("Lado do card inválido.", "Lacuna inválida em um card.", …), TypeError for members of the
 * wrong kind. Image records that no side shows are dropped.
 */
[[nodiscard]] Flashcard flashcardFromJson(const Json &object);

/**
 * A card laid out as toJson writes it, read straight from the text with the same rules as
 * flashcardFromJson. Throws JsonPullReader::Unexpected for any other layout (a null member, another
 * order, a real for an integer, …) and the rules' errors for a card they refuse; either way the
 * caller reads the text through the document reader, which decides how it fails. With `texts`, the
 * card's id, its sides written as text, its answers and its memory are kept in that arena.
 */
[[nodiscard]] Flashcard readFlashcard(JsonPullReader &reader, CardTextArena *texts = nullptr);
/** A topic laid out as toJson writes it; fails like readFlashcard. */
[[nodiscard]] FlashcardTopic readFlashcardTopic(JsonPullReader &reader);

/** "id", "disciplineId", "parentId" when set, "name". */
[[nodiscard]] Json toJson(const FlashcardTopic &topic);
/** FormatError "Assunto sem nome." or "Campo \"id\" inválido nos flashcards." (and for
 *  "disciplineId"); TypeError for a parent that is no text. */
[[nodiscard]] FlashcardTopic flashcardTopicFromJson(const Json &object);

} // namespace tirven
