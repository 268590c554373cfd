// Small builders for flashcard tests of every layer: cards, topics and libraries with only the
// fields a test cares about, and a time zone pinned for the length of a test.
#pragma once

#include "support/system_zone.h"

#include "domain/flashcards/flashcard_library.h"

#include <QByteArray>

#include <cstdlib>
#include <ctime>

namespace tirven::test {

inline FlashcardRef card(const QString &id, const QString &disciplineId,
                         std::optional<QString> topicId = std::nullopt)
{
    Flashcard c;
    c.id = id;
    c.disciplineId = disciplineId;
    c.topicId = std::move(topicId);
    c.front = NoteDocument::plain(u"Frente " + id);
    c.back = NoteDocument::plain(u"Verso " + id);
    c.created = DateTime::utc(2026, 1, 1);
    return std::make_shared<const Flashcard>(std::move(c));
}

/** `base` with a memory of `phase` due at `due` (last answered a day before, no interval). */
inline FlashcardRef studied(const FlashcardRef &base, CardPhase phase, const DateTime &due,
                            std::optional<qint64> intervalDays = std::nullopt)
{
    Flashcard c = *base;
    c.memory = makeRef<CardMemory>(CardMemory{.phase = phase,
                                              .intervalDays = intervalDays,
                                              .due = due.toUtc(),
                                              .last = (due - Duration::fromDays(1)).toUtc()});
    c.answers = {CardAnswer{.time = c.memory->last, .rating = CardRating::good}};
    return std::make_shared<const Flashcard>(std::move(c));
}

inline FlashcardTopicRef topic(const QString &id, const QString &disciplineId, const QString &name,
                               std::optional<QString> parentId = std::nullopt)
{
    return makeRef<FlashcardTopic>(FlashcardTopic{
        .id = id, .disciplineId = disciplineId, .name = name, .parentId = std::move(parentId)});
}

inline FlashcardLibrary library(QList<FlashcardTopicRef> topics, QList<FlashcardRef> cards,
                                std::optional<qint64> newPerDay = std::nullopt)
{
    return FlashcardLibrary{.topics = std::move(topics), .cards = std::move(cards), .newPerDay = newPerDay};
}

} // namespace tirven::test
