// The community chart (mean minutes per day of the people in it) and the subjects the community
// studied on one day. The readers skip malformed elements instead of failing.
#pragma once

#include "domain/insights/chart_compare.h"

#include <QList>
#include <QString>

namespace tirven {

struct CommunityChart {
    QList<CommunityDay> days;
};

struct CommunitySubject {
    QString name;
    double meanMinutes = 0;

    friend bool operator==(const CommunitySubject &, const CommunitySubject &) = default;
};

struct CommunityDayDetail {
    /** How many people the day's figures cover. */
    int people = 0;
    /** At most six. */
    QList<CommunitySubject> subjects;
    /** Share (0..100) of the day's time spent on subjects outside the list. */
    double otherPercent = 0;

    friend bool operator==(const CommunityDayDetail &, const CommunityDayDetail &) = default;
};

} // namespace tirven
