/*
 * Clips every study entry to each of the last seven local days and adds up the overlaps, once for
 * the whole day and once per catalogue subject. Sums are kept in milliseconds and turned into
 * whole minutes only at the end, so short entries add up before rounding down.
 */
#include "domain/online/studied_minutes.h"

#include "domain/disciplines/master_disciplines.h"
#include "domain/insights/chart_compare.h"

#include <QHash>

#include <algorithm>

namespace tirven {

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr int kMaxDayMinutes = 1440;
constexpr qsizetype kMaxSubjects = 40;

} // namespace

QList<StudiedDay> studiedMinutesByDay(const StudyState &state, const DateTime &now)
{
    const DateTime localNow = now.toLocal();
    QHash<QString, QString> names;
    for (const DisciplineRef &discipline : state.disciplines())
        names.insert(discipline->id, discipline->name);
    // One catalogue look-up per discipline name, not per entry and day.
    QHash<QString, std::optional<QString>> catalogueNames;
    const auto catalogueName = [&](const QString &name) -> std::optional<QString> {
        auto it = catalogueNames.find(name);
        if (it == catalogueNames.end())
            it = catalogueNames.insert(name, masterDisciplineName(name));
        return *it;
    };

    const QDate today = localNow.date();
    QList<StudiedDay> days;
    days.reserve(7);
    for (int n = 6; n >= 0; --n) {
        const QDate date = today.addDays(-n);
        const DateTime start = DateTime::startOfDay(date);
        // The next day's start is looked up, not computed as 24 hours later, because a clock
        // change makes a day longer or shorter. Today ends at the present moment.
        const DateTime end = std::min(DateTime::startOfDay(date.addDays(1)), localNow);
        qint64 totalMs = 0;
        QHash<QString, qint64> subjectMs;
        QStringList subjectOrder;
        for (const StudyEntryRef &entry : state.entries()) {
            // An entry from 23:30 to 00:45 gives 30 minutes to the first day and 45 to the next.
            const qint64 from = std::max(entry->startedAt.us(), start.us());
            const qint64 to = std::min(entry->endedAt().us(), end.us());
            if (to <= from)
                continue;
            const qint64 overlapMs = (to - from) / 1000;
            totalMs += overlapMs;
            const std::optional<QString> subject = catalogueName(names.value(entry->disciplineId));
            // Time outside the catalogue is already in the day's total and is left out of the
            // subjects only.
            if (!subject)
                continue;
            // The hash has no dependable order, so first appearance is recorded to settle ties in
            // the later sort.
            if (!subjectMs.contains(*subject))
                subjectOrder.append(*subject);
            subjectMs[*subject] += overlapMs;
        }
        QList<StudiedSubject> subjects;
        for (const QString &name : subjectOrder) {
            const qint64 ms = subjectMs.value(name);
            // 59,999 ms is left out and 119,999 ms gives 1. Subjects round down separately: two
            // with 90 seconds each show 1 and 1 on a day of 3.
            if (ms >= kMinuteMs)
                subjects.append(StudiedSubject{
                    .name = name, .minutes = int(std::clamp<qint64>(ms / kMinuteMs, 1, kMaxDayMinutes))});
        }
        std::stable_sort(
            subjects.begin(), subjects.end(),
            [](const StudiedSubject &a, const StudiedSubject &b) { return a.minutes > b.minutes; });
        if (subjects.size() > kMaxSubjects)
            subjects.resize(kMaxSubjects);
        days.append(StudiedDay{.day = dayKey(date),
                               .minutes = int(std::clamp<qint64>(totalMs / kMinuteMs, 0, kMaxDayMinutes)),
                               .subjects = std::move(subjects)});
    }
    return days;
}

} // namespace tirven
