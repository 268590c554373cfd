// The local day that defines "today" for the flashcards, and the short Portuguese text of a
// waiting time shown on the answer buttons and in a card's status.
#pragma once

#include "base/date_time.h"

#include <QString>

namespace tirven {

/** Local midnight that starts the calendar day on which `time` falls (local). */
[[nodiscard]] DateTime startOfLocalDay(const DateTime &time);
/** Local midnight that starts the next calendar day: a day of 23 or 25 hours across a
 *  daylight-saving change. */
[[nodiscard]] DateTime endOfLocalDay(const DateTime &time);

/** "< 1 min", "5 min", "3 h", "1 dia", "12 dias", "1 mês", "4 meses", "1 ano", "1,5 anos",
 *  "12 anos". */
[[nodiscard]] QString formatCardInterval(Duration duration);

} // namespace tirven
