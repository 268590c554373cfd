// The fixed-table review scheduler: one step per phase and rating, day intervals multiplied by
// fixed factors (rounded half away from zero, kept within 1 to 3,650 days). No state.
#pragma once

#include "base/date_time.h"
#include "domain/flashcards/card_memory.h"
#include "domain/flashcards/flashcard.h"

#include <QMap>

namespace tirven {

class CardScheduler {
public:
    /** The card after answering `rating` at `now`: a fresh memory (no step, stability or
     *  difficulty), the answer appended, the wait of a new card ended. */
    [[nodiscard]] static Flashcard answer(const Flashcard &card, CardRating rating, const DateTime &now);
    /** The wait each rating would set, again, hard, good, easy. */
    [[nodiscard]] static QMap<CardRating, Duration> intervals(const Flashcard &card);
};

} // namespace tirven
