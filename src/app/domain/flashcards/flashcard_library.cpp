/*
 * Builds a flashcard library only after checking the rules between its topics and cards, throwing
 * FormatError at the first one broken. Topics are checked first and yield a map by id, which the
 * card check then uses to find each card's topic. Both assembling functions follow this path and
 * differ only in whether they look for repeated card ids.
 */
#include "domain/flashcards/flashcard_library.h"

#include "base/errors.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Unique ids, parents that exist in the same discipline, and no cycle; the topics by id.
QHash<QString, FlashcardTopicRef> checkedTopics(const QList<FlashcardTopicRef> &topics)
{
    QHash<QString, FlashcardTopicRef> topicById;
    topicById.reserve(topics.size());
    // All topics enter the map before any parent is looked up, because a child may be listed ahead
    // of its parent.
    for (const FlashcardTopicRef &topic : topics) {
        if (topicById.contains(topic->id))
            throw FormatError(u"Assuntos repetidos nos flashcards."_s);
        topicById.insert(topic->id, topic);
    }
    for (const FlashcardTopicRef &topic : topics) {
        if (!topic->parentId)
            continue;
        const FlashcardTopicRef parent = topicById.value(*topic->parentId);
        if (!parent)
            throw FormatError(u"Assunto sem o assunto acima dele."_s);
        if (parent->disciplineId != topic->disciplineId)
            throw FormatError(u"Assuntos ligados a disciplinas diferentes."_s);
    }
    // Topics already known to lead to a top-level one. Walks stop on reaching them, so no chain is
    // climbed twice: with C under B under A, starting at C settles all three.
    QSet<QString> reachTop;
    for (const FlashcardTopicRef &topic : topics) {
        QSet<QString> visited;
        std::optional<QString> id = topic->id;
        while (id && !reachTop.contains(*id)) {
            // Meeting an id again within one walk means a cycle: with A under B and B under A, the
            // walk goes A, B, A and throws.
            if (visited.contains(*id))
                throw FormatError(u"Ciclo na hierarquia dos assuntos."_s);
            visited.insert(*id);
            // The lookup cannot come back null, since the loop above refused any parent that is
            // not in the map.
            id = topicById.value(*id)->parentId;
        }
        reachTop.unite(visited);
    }
    return topicById;
}

// Unique ids (unless known distinct), and each card's topic existing in the card's discipline.
void checkCards(const CardList &cards, const QHash<QString, FlashcardTopicRef> &topicById, bool distinct)
{
    QSet<QString> cardIds;
    // With ids known to be distinct the set stays empty, sparing its memory and a lookup per card.
    if (!distinct)
        cardIds.reserve(cards.size());
    for (const FlashcardRef &card : cards) {
        if (!distinct) {
            if (cardIds.contains(card->id))
                throw FormatError(u"Cards repetidos nos flashcards."_s);
            cardIds.insert(card->id);
        }
        if (!card->topicId)
            continue;
        const FlashcardTopicRef topic = topicById.value(*card->topicId);
        if (!topic)
            throw FormatError(u"Card em um assunto que não existe."_s);
        if (topic->disciplineId != card->disciplineId)
            throw FormatError(u"Card em um assunto de outra disciplina."_s);
    }
}

} // namespace

FlashcardLibrary FlashcardLibrary::assemble(QList<FlashcardTopicRef> topics, CardList cards,
                                            std::optional<qint64> newPerDay)
{
    if (newPerDay && *newPerDay < 0)
        throw FormatError(u"Limite de cards novos inválido."_s);
    // Checks before the lists are moved into the result. The topic check runs first as an
    // argument, so its errors come ahead of those about cards.
    checkCards(cards, checkedTopics(topics), false);
    return FlashcardLibrary{.topics = std::move(topics), .cards = std::move(cards), .newPerDay = newPerDay};
}

FlashcardLibrary FlashcardLibrary::assembleDistinct(QList<FlashcardTopicRef> topics, CardList cards,
                                                    std::optional<qint64> newPerDay)
{
    if (newPerDay && *newPerDay < 0)
        throw FormatError(u"Limite de cards novos inválido."_s);
    // Repeated card ids would pass unnoticed here, so the caller must have ruled them out.
    checkCards(cards, checkedTopics(topics), true);
    return FlashcardLibrary{.topics = std::move(topics), .cards = std::move(cards), .newPerDay = newPerDay};
}

void FlashcardLibrary::checkTopics(const QList<FlashcardTopicRef> &topics)
{
    (void)checkedTopics(topics);
}

} // namespace tirven
