// What the review screen asks of a library, kept ready between changes: a card by id with its
// position, today's counts per place and, per place, the cards ordered by due time (steps,
// reviews) and by creation (new cards). A change costs the cards it touches; it is exact while the
// local day of its last build lasts and no waiting new card comes due, and asks to be built again
// after that (`isCurrentAt`).
#pragma once

#include "base/date_time.h"
#include "domain/flashcards/card_overview.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard_library.h"

#include <memory>
#include <optional>

namespace tirven {

class CardReviewIndex {
public:
    /** Empty, current at no time. */
    CardReviewIndex();
    ~CardReviewIndex();
    CardReviewIndex(CardReviewIndex &&) noexcept;
    CardReviewIndex &operator=(CardReviewIndex &&) noexcept;

    /** Everything counted and ordered again for `library` at `now`. Every library given to the
     *  index holds each card id once, as `FlashcardLibrary::assemble` ensures: the queues find
     *  their cards by id. */
    void rebuild(const FlashcardLibrary &library, const DateTime &now);
    /** Forgets everything: current at no time until the next build. */
    void clear();
    /** The counts and queues hold at `now`: the same local day, not before the last change, and
     *  before the first waiting new card may be offered. */
    [[nodiscard]] bool isCurrentAt(const DateTime &now) const;

    /**
     * Follows the library from `before` (the one indexed) to `after` at `now`: cards kept by
     * identity cost nothing, changed, removed and added ones their own work. Cards keep their
     * relative order as long as `after` keeps it; a card out of place is taken as removed and
     * added again. Needs `isCurrentAt(now)`.
     */
    void update(const FlashcardLibrary &before, const FlashcardLibrary &after, const DateTime &now);
    /** `after` in place of the card at `position` (same id), at `now`; `library` is the new
     *  library. Needs `isCurrentAt(now)`. */
    void replace(const FlashcardLibrary &library, qsizetype position, const FlashcardRef &after,
                 const DateTime &now);

    [[nodiscard]] FlashcardRef cardById(const QString &id) const;
    /** The position of the card in the library, or none. */
    [[nodiscard]] std::optional<qsizetype> positionOf(const QString &id) const;

    /** The counts a full `CardOverview` would give at any time at which the index is current. */
    [[nodiscard]] CardOverview overview() const;
    /** As `nextCard` over the whole library. */
    [[nodiscard]] FlashcardRef next(const CardScope &scope, const DateTime &now) const;
    /** As `nextStepDue` over the whole library. */
    [[nodiscard]] std::optional<DateTime> nextStep(const CardScope &scope) const;

    struct Data;

private:
    std::unique_ptr<Data> _d;
};

} // namespace tirven
