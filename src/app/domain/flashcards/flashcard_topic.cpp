/*
 * Accepts a topic name when trimming leaves at least one character.
 */
#include "domain/flashcards/flashcard_topic.h"

#include "base/text.h"

namespace tirven {

bool FlashcardTopic::isValidName(QStringView name)
{
    return !text::trim(name).isEmpty();
}

} // namespace tirven
