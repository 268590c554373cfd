// What a text import would add to the flashcard library: new cards in text order, new topics
// in the order they were made, and how many parsed cards repeat a front. A plan whose cards
// carry a placeholder discipline ("new:" or "none:") only previews and is never applied.
#pragma once

#include "domain/flashcards/flashcard.h"
#include "domain/flashcards/flashcard_topic.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace tirven {

struct FlashcardImportPlan {
    /** Placeholder of a discipline the import would create: "new:" and its name key. */
    static constexpr QStringView kNewDiscipline = u"new:";
    /** Placeholder of a card that has no discipline and no chosen place. */
    static constexpr QStringView kNoDiscipline = u"none:";

    QList<FlashcardRef> cards;
    qint64 duplicates = 0;
    QList<FlashcardTopicRef> topics;

    /** Some card or topic still carries a placeholder discipline. */
    [[nodiscard]] bool hasPlaceholders() const;
    /** With every discipline id found in `ids` (placeholder to real id) replaced. */
    [[nodiscard]] FlashcardImportPlan withDisciplines(const QHash<QString, QString> &ids) const;
};

/** One side of an imported card: a run per bold part, bold set on the "**" parts, size 16. */
[[nodiscard]] NoteDocumentRef sideFromImportedText(const QString &text);

} // namespace tirven
