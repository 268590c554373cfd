/*
 * Converts study minutes per day into values that line up with a report's buckets.
 * friendsMeanMinutes and communityMinutes both produce a map under dayKey strings, and
 * compareValues looks up each bucket's opening local day in such a map, so either source can feed
 * the same step. The remaining code maps sources to names and copies or orders the settings.
 */
#include "domain/insights/chart_compare.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

QString compareSourceName(CompareSource source)
{
    switch (source) {
    case CompareSource::general:
        return u"general"_s;
    case CompareSource::friends:
        return u"friends"_s;
    case CompareSource::group:
        return u"group"_s;
    }
    return u"general"_s;
}

std::optional<CompareSource> compareSourceNamed(const QString &name)
{
    // Searching through compareSourceName keeps the spellings in one place; a new source must join
    // this list to be found.
    for (CompareSource source : {CompareSource::general, CompareSource::friends, CompareSource::group})
        if (compareSourceName(source) == name)
            return source;
    return std::nullopt;
}

ChartCompare ChartCompare::copyWith(std::optional<bool> newOn, std::optional<CompareSource> newSource,
                                    std::optional<QSet<QString>> newHidden) const
{
    // An absent argument keeps the current field, while an empty set given for the hidden friends
    // clears them.
    return ChartCompare{.on = newOn.value_or(on),
                        .source = newSource.value_or(source),
                        .hiddenFriends = newHidden ? *std::move(newHidden) : hiddenFriends};
}

QStringList ChartCompare::sortedHiddenFriends() const
{
    // QSet has no fixed order, so sorting gives equal sets the same list.
    QStringList codes(hiddenFriends.cbegin(), hiddenFriends.cend());
    // QString's operator< compares UTF-16 code units, whatever the locale.
    std::sort(codes.begin(), codes.end());
    return codes;
}

QString dayKey(QDate date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

CompareMinutes friendsMeanMinutes(const QList<OnlineFriend> &friends, const DateTime &day, int days)
{
    QList<const OnlineFriend *> shown;
    for (const OnlineFriend &online : friends)
        if (online.showsStudyTime)
            shown.append(&online);
    CompareMinutes mean;
    if (shown.isEmpty())
        return mean;
    const QDate last = day.toLocal().date();
    for (int j = 0; j < days; ++j) {
        const QString key = dayKey(last.addDays(-j));
        double sum = 0;
        // A friend without an entry for the day counts as 0 and still divides: 30 minutes and no
        // entry give a mean of 15.
        for (const OnlineFriend *online : std::as_const(shown))
            sum += online->minutesByDay.value(key, 0);
        mean.insert(key, sum / double(shown.size()));
    }
    return mean;
}

CompareMinutes communityMinutes(const QList<CommunityDay> &chart)
{
    CompareMinutes minutes;
    for (const CommunityDay &day : chart)
        minutes.insert(dayKey(day.day), day.meanMinutes);
    return minutes;
}

QList<std::optional<qint64>> compareValues(const QList<ReportBucket> &buckets, const CompareMinutes &minutes)
{
    // A value from the service that no millisecond count can hold is no value at all.
    constexpr double kCompareMaxMs = 9.0e18;
    QList<std::optional<qint64>> values;
    values.reserve(buckets.size());
    for (const ReportBucket &bucket : buckets) {
        const auto found = minutes.constFind(dayKey(bucket.start.toLocal().date()));
        std::optional<qint64> value;
        if (found != minutes.cend()) {
            const double ms = std::round(*found * 60'000.0);
            // Converting a NaN, an infinity or a number beyond qint64 is undefined, so such
            // results stay empty.
            if (std::isfinite(ms) && std::abs(ms) < kCompareMaxMs)
                value = qint64(ms);
        }
        // Appended even when empty, so that index i stays bucket i.
        values.append(value);
    }
    return values;
}

} // namespace tirven
