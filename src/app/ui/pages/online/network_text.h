// The small texts of the friends list and the chat: the time of a conversation's last message,
// the letters of a friend's avatar, the day separator of the messages and the unread count.
#pragma once

#include "base/date_time.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tirven {

/** Calendar days from `day` to `today` (negative when `day` lies after `today`). */
[[nodiscard]] qint64 calendarDaysBetween(QDate day, QDate today);

/** A message's time (ms since the epoch, as the site or the chat file gave it) in local time, or
 *  nothing when no calendar date holds it. */
[[nodiscard]] std::optional<DateTime> messageInstant(qint64 ms);

/** The time label of a conversation row: "HH:MM" today (or later), "Ontem", "DD/MM" this year,
 *  "DD/MM/YY" before. Both instants are read in local time. */
[[nodiscard]] QString listTime(const DateTime &instant, const DateTime &now);

/** The first letter of the first word and of the last word, in upper case; "?" without words. */
[[nodiscard]] QString friendInitials(const QString &name);

/** The day separator of the messages: "Hoje", "Ontem" or "DD/MM/YYYY". */
[[nodiscard]] QString chatDayLabel(QDate day, QDate today);

/** The unread pill's text: the count, or "99+" from 100 on. */
[[nodiscard]] QString unreadPillText(int count);

/** A friend's study minutes written for the chat header: "Hoje: … · 7 dias: …". */
[[nodiscard]] QString friendStudyLine(int todayMinutes, int weekMinutes);

} // namespace tirven
