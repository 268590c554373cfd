// Today's work per place of the library: new cards that may still be studied, learning and
// review cards due before the end of the local day, under the library-wide daily limit of new
// cards. Places with nothing to count have no entry.
#pragma once

#include "base/date_time.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard_library.h"

#include <QHash>

#include <optional>

namespace tirven {

struct CardCounts {
    qint64 fresh = 0; ///< new cards that may be studied today
    qint64 learning = 0; ///< learning and relearning cards due before the end of today
    qint64 review = 0; ///< review cards due before the end of today

    friend CardCounts operator+(const CardCounts &a, const CardCounts &b)
    {
        return CardCounts{a.fresh + b.fresh, a.learning + b.learning, a.review + b.review};
    }
    friend bool operator==(const CardCounts &, const CardCounts &) = default;
};

class CardOverview {
public:
    /** No counts and no limit. */
    CardOverview() = default;
    /** Today's counts of `library` at `now`. */
    CardOverview(const FlashcardLibrary &library, const DateTime &now);
    /** Counts already made, places without anything to count left out. */
    CardOverview(QHash<CardScope, CardCounts> counts, std::optional<qint64> newLeftToday)
        : _counts(std::move(counts))
        , _newLeftToday(newLeftToday)
    {
    }

    [[nodiscard]] const QHash<CardScope, CardCounts> &counts() const { return _counts; }
    /** The new cards that may still be introduced today in the whole library; none: no limit. */
    [[nodiscard]] std::optional<qint64> newLeftToday() const { return _newLeftToday; }
    /** The counts of `scope`; zero for a place without an entry. */
    [[nodiscard]] CardCounts of(const CardScope &scope) const { return _counts.value(scope); }

private:
    QHash<CardScope, CardCounts> _counts;
    std::optional<qint64> _newLeftToday;
};

/**
 * The daily limit minus the cards introduced today (first answered at or after the start of the
 * local day of `now`), never below 0; none without a limit. What `CardOverview` gives as
 * `newLeftToday`, without counting every place.
 */
[[nodiscard]] std::optional<qint64> newCardsLeftToday(const FlashcardLibrary &library, const DateTime &now);

/** The next card to study in `scope` at `now`, or none (learning steps due now, then today's
 *  reviews, then a new card while the daily allowance lasts, then a step due within 20 min). */
[[nodiscard]] FlashcardRef nextCard(const FlashcardLibrary &library, const CardScope &scope,
                                    const DateTime &now);
/** The earliest due time of a learning or relearning card of the scope before the end of
 *  today (possibly past), or none. */
[[nodiscard]] std::optional<DateTime> nextStepDue(const FlashcardLibrary &library, const CardScope &scope,
                                                  const DateTime &now);

} // namespace tirven
