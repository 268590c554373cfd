// The parent links of a library's topics, built once for a walk over many cards: ancestry tests,
// the path of a topic up to the top, and a topic with everything below it. Walks stop at a
// missing parent and never loop, even over a broken tree.
#pragma once

#include "domain/flashcards/flashcard_topic.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tirven {

struct CardScope;
struct Flashcard;

class FlashcardTopicTree {
public:
    explicit FlashcardTopicTree(const QList<FlashcardTopicRef> &topics);

    /** True when `topicId` is `ancestorId` or lies anywhere below it. */
    [[nodiscard]] bool isWithin(const QString &topicId, const QString &ancestorId) const;
    /** The card lies in the scope: same discipline and, for a topic scope, in that subtree. */
    [[nodiscard]] bool contains(const CardScope &scope, const Flashcard &card) const;
    /** `topicId` followed by its ancestors up to the top (those that exist). */
    [[nodiscard]] QList<QString> upward(const QString &topicId) const;
    /** The id and the ids of every topic below it; holds the id even when no topic has it. */
    [[nodiscard]] QSet<QString> withChildren(const QString &topicId) const;

private:
    QHash<QString, std::optional<QString>> _parents;
    QHash<QString, QList<QString>> _children;
};

} // namespace tirven
