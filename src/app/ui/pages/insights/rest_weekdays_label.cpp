/*
 * Turns weekday numbers into Portuguese abbreviations, a number outside 1 to 7 taking the nearest
 * end, and joins them into a phrase.
 */
#include "ui/pages/insights/rest_weekdays_label.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

QString shortWeekdayName(int weekday)
{
    static const QString names[] = {u"seg"_s, u"ter"_s, u"qua"_s, u"qui"_s, u"sex"_s, u"sáb"_s, u"dom"_s};
    return names[std::clamp(weekday, 1, 7) - 1];
}

QString restWeekdaysLabel(const QList<int> &weekdays)
{
    QStringList names;
    for (int day : weekdays)
        names.append(shortWeekdayName(day));
    // value(0) yields an empty string for an empty list.
    if (names.size() <= 1)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(u", "_s) + u" e "_s + last;
}

} // namespace tirven
