/*
 * Gives phases and ratings their names, reads phase names back, and tests the numbers of a card's
 * schedule. Reading goes through nameOf, so each spelling stands in one place.
 */
#include "domain/flashcards/card_memory.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(CardPhase phase)
{
    switch (phase) {
    case CardPhase::learning:
        return u"learning"_s;
    case CardPhase::review:
        return u"review"_s;
    case CardPhase::relearning:
        return u"relearning"_s;
    }
    return {};
}

std::optional<CardPhase> cardPhaseNamed(QStringView name)
{
    // A new phase must be added here as well, or its name cannot be read back. The match is exact,
    // including case.
    for (CardPhase phase : {CardPhase::learning, CardPhase::review, CardPhase::relearning}) {
        if (name == nameOf(phase))
            return phase;
    }
    return std::nullopt;
}

QString nameOf(CardRating rating)
{
    switch (rating) {
    case CardRating::again:
        return u"again"_s;
    case CardRating::hard:
        return u"hard"_s;
    case CardRating::good:
        return u"good"_s;
    case CardRating::easy:
        return u"easy"_s;
    }
    return {};
}

bool CardMemory::isValidStability(double value)
{
    // Infinity is above 0, so the finite test is needed too.
    return std::isfinite(value) && value > 0;
}

bool CardMemory::isValidDifficulty(double value)
{
    return std::isfinite(value);
}

bool CardMemory::isValidIntervalDays(qint64 days)
{
    return days >= 1;
}

} // namespace tirven
