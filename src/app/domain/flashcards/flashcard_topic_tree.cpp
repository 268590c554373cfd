/*
 * Turns a flat topic list into two lookups, child to parent and parent to children, and answers
 * its queries from them. The constructor fills both; isWithin and upward climb the first,
 * withChildren descends the second, and contains checks the discipline before relying on isWithin.
 */
#include "domain/flashcards/flashcard_topic_tree.h"

#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard.h"

namespace tirven {

FlashcardTopicTree::FlashcardTopicTree(const QList<FlashcardTopicRef> &topics)
{
    _parents.reserve(topics.size());
    for (const FlashcardTopicRef &topic : topics) {
        // The first topic with an id wins; skipping later ones keeps both lookups in agreement.
        if (_parents.contains(topic->id))
            continue;
        _parents.insert(topic->id, topic->parentId);
        if (topic->parentId)
            _children[*topic->parentId].append(topic->id);
    }
}

bool FlashcardTopicTree::isWithin(const QString &topicId, const QString &ancestorId) const
{
    std::optional<QString> id = topicId;
    // A path is never longer than the number of topics; the bound keeps a cycle from looping.
    for (qsizetype steps = 0; id && steps <= _parents.size(); ++steps) {
        // Compared before the lookup, so an id matches itself even when no topic has it.
        if (*id == ancestorId)
            return true;
        const auto it = _parents.constFind(*id);
        if (it == _parents.cend())
            return false;
        id = *it;
    }
    return false;
}

bool FlashcardTopicTree::contains(const CardScope &scope, const Flashcard &card) const
{
    if (card.disciplineId != scope.disciplineId)
        return false;
    if (!scope.topicId)
        return true;
    return card.topicId && isWithin(*card.topicId, *scope.topicId);
}

QList<QString> FlashcardTopicTree::upward(const QString &topicId) const
{
    QList<QString> path{topicId};
    auto it = _parents.constFind(topicId);
    // With A and B as each other's parent, the bound of 2 stops at A, B, A, so a cycle can repeat
    // ids.
    while (it != _parents.cend() && *it && path.size() <= _parents.size()) {
        const QString &parent = **it;
        if (!_parents.contains(parent))
            break;
        path.append(parent);
        it = _parents.constFind(parent);
    }
    return path;
}

QSet<QString> FlashcardTopicTree::withChildren(const QString &topicId) const
{
    QSet<QString> ids{topicId};
    QList<QString> pending{topicId};
    while (!pending.isEmpty()) {
        const QString id = pending.takeLast();
        for (const QString &child : _children.value(id)) {
            // The result doubles as the visited set, which is what ends a cycle.
            if (!ids.contains(child)) {
                ids.insert(child);
                pending.append(child);
            }
        }
    }
    return ids;
}

} // namespace tirven
