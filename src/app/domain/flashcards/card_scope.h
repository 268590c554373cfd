// A place of the flashcard library that is studied, counted or listed: a whole discipline, or a
// topic with every topic below it. A plain value with equality and a hash (a map key).
#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace tirven {

struct CardScope {
    QString disciplineId;
    /** None: the whole discipline, cards inside topics included. */
    std::optional<QString> topicId;

    friend bool operator==(const CardScope &, const CardScope &) = default;
};

[[nodiscard]] inline size_t qHash(const CardScope &scope, size_t seed = 0) noexcept
{
    return qHashMulti(seed, scope.disciplineId, scope.topicId.has_value(), scope.topicId.value_or(QString()));
}

} // namespace tirven
