/*
 * Cuts a date-time down to its calendar day, so 00:10 and 15:30 of one day give the same result.
 */
#include "domain/planning/milestone.h"

namespace tirven {

DateTime milestoneDay(const DateTime &date)
{
    return DateTime::startOfDay(date.date());
}

} // namespace tirven
