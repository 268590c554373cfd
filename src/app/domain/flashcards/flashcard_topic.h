// One node of a discipline's topic tree; the name is kept as typed (not trimmed) and is never
// blank. Immutable and shared as FlashcardTopicRef.
#pragma once

#include "base/json.h"
#include "base/ref.h"

#include <QString>

#include <optional>

namespace tirven {

struct FlashcardTopic {
    QString id;
    QString disciplineId;
    QString name;
    /** None: a top-level topic of its discipline. */
    std::optional<QString> parentId;

    /** FormatError "Assunto sem nome." or "Campo \"id\" inválido nos flashcards." (and for
     *  "disciplineId"); TypeError for a parent that is no text. */
    [[nodiscard]] static FlashcardTopic fromJson(const Json &object);
    /** "id", "disciplineId", "parentId" when set, "name". */
    [[nodiscard]] Json toJson() const;
};

using FlashcardTopicRef = Ref<FlashcardTopic>;

} // namespace tirven
