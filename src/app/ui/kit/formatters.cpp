#include "ui/kit/formatters.h"

#include "base/date_time.h"

#include <cmath>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A modulo that is never negative, so that negative inputs still give two digits.
qint64 floorMod(qint64 a, qint64 b)
{
    const qint64 r = a % b;
    return r < 0 ? r + b : r;
}

QString twoDigits(qint64 value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

} // namespace

QString formatStudy(qint64 milliseconds)
{
    const qint64 minutes = milliseconds / 60'000;
    if (minutes == 0 && milliseconds > 0)
        return u"< 1min"_s;
    if (minutes < 60)
        return QString::number(minutes) + u"min"_s;
    return QString::number(minutes / 60) + u"h "_s + twoDigits(floorMod(minutes, 60)) + u"min"_s;
}

QString formatDate(const DateTime &value)
{
    return twoDigits(value.day()) + u'/' + twoDigits(value.month()) + u'/' + QString::number(value.year());
}

QString formatTime(qint64 milliseconds)
{
    // Rounded up in whole seconds, done in integers so that large values stay exact.
    const qint64 seconds = milliseconds / 1000 + (milliseconds % 1000 > 0 ? 1 : 0);
    return twoDigits(seconds / 3600) + u':' + twoDigits(floorMod(seconds, 3600) / 60) + u':'
        + twoDigits(floorMod(seconds, 60));
}

QString formatPercent(double percent)
{
    if (std::isnan(percent))
        return u"NaN%"_s;
    if (std::isinf(percent))
        return percent > 0 ? u"Infinity%"_s : u"-Infinity%"_s;
    // printf rounds the exact binary value correctly but sends exact halves to
    // the even digit; a half is rounded away from zero here. Only values whose
    // exact form ends in a 5 at the third decimal are halves: they are
    // multiples of 1/8 whose hundredfold has the fraction .5.
    double value = percent;
    const double magnitude = std::abs(value);
    if (magnitude < 1e13 && std::fmod(magnitude * 8, 1.0) == 0.0 && std::fmod(magnitude * 100, 1.0) == 0.5)
        value = std::nextafter(value,
                               value > 0 ? std::numeric_limits<double>::infinity()
                                         : -std::numeric_limits<double>::infinity());
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    QString text = QString::fromLatin1(buffer);
    text.replace(u'.', u',');
    return text + u'%';
}

} // namespace tirven
