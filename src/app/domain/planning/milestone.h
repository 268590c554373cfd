// A dated step towards the goal, with a done flag. The date is a calendar date, held as a local
// date-time at midnight. No equality of its own: hold it as MilestoneRef.
#pragma once

#include "base/date_time.h"
#include "base/ref.h"

#include <QString>

namespace tirven {

struct Milestone {
    /** Non-empty, unique among the milestones. */
    QString id;
    /** Not empty after trimming. */
    QString title;
    DateTime date;
    bool done = false;
};

using MilestoneRef = Ref<Milestone>;

/** The date a milestone keeps for `date`: local midnight of the calendar day it shows. */
[[nodiscard]] DateTime milestoneDay(const DateTime &date);

} // namespace tirven
