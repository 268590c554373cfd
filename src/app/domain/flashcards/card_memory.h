// What a card remembers of its reviews: the answers given (time and rating) and the schedule
// that the last answer set. Phases are stored by name, ratings by their index in the enum.
#pragma once

#include "base/date_time.h"
#include "base/json.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tirven {

enum class CardPhase { learning, review, relearning };
enum class CardRating { again, hard, good, easy };

inline constexpr std::array kCardRatings{CardRating::again, CardRating::hard, CardRating::good,
                                         CardRating::easy};

[[nodiscard]] QString nameOf(CardPhase phase);
[[nodiscard]] std::optional<CardPhase> cardPhaseNamed(QStringView name);
/** "again", "hard", "good", "easy": the rating pictures are named after them. */
[[nodiscard]] QString nameOf(CardRating rating);

/** One answer of a review; stored as [milliseconds, rating index]. */
struct CardAnswer {
    DateTime time; ///< UTC
    CardRating rating = CardRating::good;

    /** TypeError unless a list whose element 1 is a rating index (0 to 3); element 0 is a card
     *  time. */
    [[nodiscard]] static CardAnswer fromJson(const Json &list);
    [[nodiscard]] Json toJson() const;
};

/**
 * The schedule of a card answered at least once. The scheduler builds on `intervalDays`;
 * `step`, `stability` and `difficulty` are only carried through the file.
 */
struct CardMemory {
    CardPhase phase = CardPhase::learning;
    std::optional<qint64> step;
    /** At least 1 when set. */
    std::optional<qint64> intervalDays;
    /** Finite and above 0 when set. */
    std::optional<double> stability;
    /** Finite when set. */
    std::optional<double> difficulty;
    DateTime due;  ///< UTC: the next review or step falls due here
    DateTime last; ///< UTC: the answer that set this memory

    /** FormatError "Memória do card inválida." for a bad stability, difficulty or interval;
     *  TypeError for a missing or unknown phase or a step that is no integer. */
    [[nodiscard]] static CardMemory fromJson(const Json &object);
    [[nodiscard]] Json toJson() const;
};

} // namespace tirven
