/*
 * Finds local day borders through calendar dates and words a waiting time in the largest unit that
 * fits, from minutes up to years.
 */
#include "domain/flashcards/card_time.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

DateTime startOfLocalDay(const DateTime &time)
{
    return DateTime::startOfDay(time.toLocal().date());
}

DateTime endOfLocalDay(const DateTime &time)
{
    // Adds a day to the date, not 24 hours to the time, so the result stays a midnight when the
    // clocks change.
    return DateTime::startOfDay(time.toLocal().date().addDays(1));
}

QString formatCardInterval(Duration duration)
{
    const qint64 minutes = duration.inMinutes();
    if (minutes < 1)
        return u"< 1 min"_s;
    if (minutes < 60)
        return QString::number(minutes) + u" min"_s;
    const qint64 hours = duration.inHours();
    if (hours < 24)
        return QString::number(hours) + u" h"_s;
    // std::round rounds half away from zero.
    const auto days = qint64(std::round(double(hours) / 24));
    // Tests the rounded days: 36 hours are 1.5 days and read "2 dias".
    if (days < 30)
        return days == 1 ? u"1 dia"_s : QString::number(days) + u" dias"_s;
    if (days < 365) {
        const auto months = qint64(std::round(double(days) / 30));
        return months == 1 ? u"1 mês"_s : QString::number(months) + u" meses"_s;
    }
    const double years = double(days) / 365;
    if (years >= 10)
        return QString::number(qint64(std::round(years))) + u" anos"_s;
    const QString text = QString::number(years, 'f', 1).replace(u'.', u',');
    // Compares the rounded text, so 380 days, about 1.04 years, also read "1 ano".
    return text == u"1,0" ? u"1 ano"_s : text + u" anos"_s;
}

} // namespace tirven
