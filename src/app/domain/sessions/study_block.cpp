/*
 * Makes changed copies of a block, leaving the original as it was.
 */
#include "domain/sessions/study_block.h"

#include <utility>

namespace tirven {

StudyBlock StudyBlock::withSpent(qint64 ms) const
{
    StudyBlock block = *this;
    // A negative plan counts as 0 here, because std::clamp needs its upper bound not to lie below
    // the lower.
    block.spentMs = std::clamp(ms, qint64{0}, std::max(plannedMs, qint64{0}));
    return block;
}

StudyBlock StudyBlock::resized(QString disciplineId, qint64 plannedMs) const
{
    StudyBlock block = *this;
    block.disciplineId = std::move(disciplineId);
    block.plannedMs = plannedMs;
    // The new plan must be set first: 50 minutes spent become 30 when the plan shrinks to 30.
    return block.withSpent(spentMs);
}

} // namespace tirven
