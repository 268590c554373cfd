#include "domain/online/online_keys.h"

#include "base/text.h"
#include "domain/insights/chart_compare.h"

namespace tirven {

namespace {

int twoOrFourDigits(QStringView text)
{
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

std::optional<QDate> parseDayKey(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
    const int year = twoOrFourDigits(text.first(4));
    const int month = twoOrFourDigits(text.sliced(5, 2));
    const int day = twoOrFourDigits(text.sliced(8, 2));
    // A key that names no real date (2026-02-30, 2026-13-01) would carry into another day; only
    // a key that reads back as itself is a day.
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (dayKey(date) != text)
        return std::nullopt;
    return date;
}

QString subjectKey(QStringView name)
{
    QString key = text::foldKeepingMarks(name.toString().toLower());
    for (QChar &c : key)
        if (c == u'ñ')
            c = u'n';
    return text::trim(text::collapseWhiteSpace(key));
}

} // namespace tirven
