// What a card remembers of its reviews: the answers given (time and rating) and the schedule
// that the last answer set. Phases are stored by name, ratings by their index in the enum.
#pragma once

#include "base/date_time.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tirven {

enum class CardPhase { learning, review, relearning };
enum class CardRating : quint8 { again, hard, good, easy };

inline constexpr std::array kCardRatings{CardRating::again, CardRating::hard, CardRating::good,
                                         CardRating::easy};

[[nodiscard]] QString nameOf(CardPhase phase);
[[nodiscard]] std::optional<CardPhase> cardPhaseNamed(QStringView name);
/** "again", "hard", "good", "easy": the rating pictures are named after them. */
[[nodiscard]] QString nameOf(CardRating rating);

/** One answer of a review; stored as [milliseconds, rating index]. The rating sits in the
 *  time's spare bytes: a card keeps every answer it was given. */
struct CardAnswer {
    [[no_unique_address]] DateTime time; ///< UTC
    CardRating rating = CardRating::good;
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
    DateTime due; ///< UTC: the next review or step falls due here
    DateTime last; ///< UTC: the answer that set this memory

    /** Finite and above 0. */
    [[nodiscard]] static bool isValidStability(double value);
    /** Finite. */
    [[nodiscard]] static bool isValidDifficulty(double value);
    /** At least 1. */
    [[nodiscard]] static bool isValidIntervalDays(qint64 days);
};

} // namespace tirven
