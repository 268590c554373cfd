// Whether the study timeline draws a comparison series, from which source, and which friends are
// left out of the friends' mean; with the rules that turn the fetched data into chart values.
#pragma once

#include "base/date_time.h"
#include "domain/insights/study_report.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tirven {

/** The names are the values the setting's file holds. */
enum class CompareSource { general, friends, group };

[[nodiscard]] QString compareSourceName(CompareSource source);
/** The source of that exact name, or none. */
[[nodiscard]] std::optional<CompareSource> compareSourceNamed(const QString &name);

struct ChartCompare {
    bool on = false;
    CompareSource source = CompareSource::general;
    /** Friend codes left out of the friends' mean. */
    QSet<QString> hiddenFriends;

    [[nodiscard]] ChartCompare copyWith(std::optional<bool> on, std::optional<CompareSource> source = {},
                                        std::optional<QSet<QString>> hiddenFriends = {}) const;
    /** The hidden friends in ascending order of their UTF-16 code units, as they are written. */
    [[nodiscard]] QStringList sortedHiddenFriends() const;

    friend bool operator==(const ChartCompare &, const ChartCompare &) = default;
};

/** A friend as the online service lists them; the comparison reads the code and the minutes. */
struct OnlineFriend {
    QString name;
    QString code;
    /** Whole minutes per day key; empty when the friend hides the time. */
    QHash<QString, int> minutesByDay;
    /** The service's flag; true when it does not say. */
    bool showsStudyTime = true;
    /** A study block runs now; always false when the friend hides the time. */
    bool studying = false;
};

/** One day of the community chart: the mean minutes studied that day. */
struct CommunityDay {
    QDate day;
    double meanMinutes = 0;
};

/** Mean minutes per day key. */
using CompareMinutes = QHash<QString, double>;

/** "YYYY-MM-DD": the year padded to 4 digits, month and day to 2. */
[[nodiscard]] QString dayKey(QDate date);

/** The mean minutes of the friends that show their time, for `days` local days ending at `day`;
    empty when no friend shows it. */
[[nodiscard]] CompareMinutes friendsMeanMinutes(const QList<OnlineFriend> &friends, const DateTime &day,
                                                int days);

/** Each day's mean minutes under its key; a later day with the same key replaces an earlier one. */
[[nodiscard]] CompareMinutes communityMinutes(const QList<CommunityDay> &chart);

/** One value per bucket, in bucket order: the minutes of the day that opens the bucket in whole
    milliseconds (rounded half away from zero), none when that day has no minutes. */
[[nodiscard]] QList<std::optional<qint64>> compareValues(const QList<ReportBucket> &buckets,
                                                         const CompareMinutes &minutes);

} // namespace tirven
