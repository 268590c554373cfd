// One node of a discipline's topic tree; the name is kept as typed (not trimmed) and is never
// blank. Immutable and shared as FlashcardTopicRef.
#pragma once

#include "base/ref.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tirven {

struct FlashcardTopic {
    QString id;
    QString disciplineId;
    QString name;
    /** None: a top-level topic of its discipline. */
    std::optional<QString> parentId;

    /** A name that is not blank. */
    [[nodiscard]] static bool isValidName(QStringView name);
};

using FlashcardTopicRef = Ref<FlashcardTopic>;

} // namespace tirven
