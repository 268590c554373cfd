// The student's own study minutes of the last seven local days, as they are sent to the online
// service: the whole day's minutes and the minutes per subject of the built-in catalogue.
#pragma once

#include "base/date_time.h"
#include "domain/study/study_state.h"

#include <QList>
#include <QString>

namespace tirven {

struct StudiedSubject {
    /** The catalogue's own spelling. */
    QString name;
    /** 1..1440. */
    int minutes = 0;

    friend bool operator==(const StudiedSubject &, const StudiedSubject &) = default;
};

struct StudiedDay {
    /** "YYYY-MM-DD" of the local day. */
    QString day;
    /** 0..1440, all disciplines together. */
    int minutes = 0;
    /** Subjects with a minute or more, most minutes first, at most 40. */
    QList<StudiedSubject> subjects;

    friend bool operator==(const StudiedDay &, const StudiedDay &) = default;
};

/** Seven records, the oldest day first and today (up to `now`) last, days without study
 *  included. Only the part of an entry inside a day counts towards it. */
[[nodiscard]] QList<StudiedDay> studiedMinutesByDay(const StudyState &state, const DateTime &now);

} // namespace tirven
