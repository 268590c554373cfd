/*
 * Turns instants, dates, names and counts into the short Portuguese labels of the friends list and
 * the chat. The current day or time is passed in by the caller, and both day labels count with the
 * same calendar function, so they change to "Ontem" by one rule.
 */
#include "ui/pages/online/network_text.h"

#include "ui/kit/formatters.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

} // namespace

qint64 calendarDaysBetween(QDate day, QDate today)
{
    // Counted on the calendar rather than as hours between two midnights: a day that a
    // daylight-saving change shortens to 23 hours still counts as a whole day.
    return day.daysTo(today);
}

std::optional<DateTime> messageInstant(qint64 ms)
{
    const std::optional<DateTime> instant = DateTime().tryAddMs(ms);
    return instant ? std::optional(instant->toLocal()) : std::nullopt;
}

QString listTime(const DateTime &instant, const DateTime &now)
{
    const DateTime local = instant.toLocal();
    const DateTime::Fields at = local.fields();
    const qint64 days = calendarDaysBetween(local.date(), now.toLocal().date());
    // Negative days land here too. The calendar decides, not the hours: a message of 23:50 read at
    // 00:10 is one day old and falls through to "Ontem".
    if (days < 1)
        return twoDigits(at.hour) + u':' + twoDigits(at.minute);
    if (days == 1)
        return u"Ontem"_s;
    if (at.year == now.toLocal().year())
        return twoDigits(at.day) + u'/' + twoDigits(at.month);
    // The remainder takes the sign of the year, so 100 is added before the second one: 2024 gives
    // 24, and -5 gives 95.
    return twoDigits(at.day) + u'/' + twoDigits(at.month) + u'/' + twoDigits(((at.year % 100) + 100) % 100);
}

QString friendInitials(const QString &name)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return u"?"_s;
    // Takes a whole code point, since the first QChar may be half of a surrogate pair. Words are
    // never empty here because the split skips empty parts.
    const auto firstOf = [](const QString &word) {
        const QList<uint> points = word.toUcs4();
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 1);
    };
    QString letters = firstOf(words.first());
    if (words.size() >= 2)
        letters += firstOf(words.last());
    return letters.toUpper();
}

QString chatDayLabel(QDate day, QDate today)
{
    const qint64 days = calendarDaysBetween(day, today);
    if (days < 1)
        return u"Hoje"_s;
    if (days == 1)
        return u"Ontem"_s;
    return twoDigits(day.day()) + u'/' + twoDigits(day.month()) + u'/'
        + u"%1"_s.arg(day.year(), 4, 10, QChar(u'0'));
}

QString unreadPillText(int count)
{
    return count >= 100 ? u"99+"_s : QString::number(count);
}

QString friendStudyLine(int todayMinutes, int weekMinutes)
{
    // Widened before multiplying, as a 32-bit int would overflow above 35,791 minutes.
    return u"Hoje: "_s + formatStudy(qint64(todayMinutes) * 60'000) + u" · 7 dias: "_s
        + formatStudy(qint64(weekMinutes) * 60'000);
}

} // namespace tirven
