// Keys the online service and the comparison charts agree on: the day key "YYYY-MM-DD" read back
// into a date, and the comparison key of a subject or person name.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace tirven {

/** The date of a valid day key ("2026-03-07"); none for any other text, also for dates that do
 *  not exist ("2026-02-30", "2026-13-01"). */
[[nodiscard]] std::optional<QDate> parseDayKey(QStringView text);

/** Lower case, the accented letters of Portuguese (and ñ) folded to their base letter, white
 *  space collapsed to single blanks and trimmed. */
[[nodiscard]] QString subjectKey(QStringView name);

} // namespace tirven
