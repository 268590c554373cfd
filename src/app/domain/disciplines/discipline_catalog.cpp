/*
 * Builds the rows of the discipline manager and one discipline's history from a study state that
 * it only reads. A row joins the built-in names, the state's disciplines matched to them by
 * normalised name, and the usage figures looked up by discipline id. The history takes two passes:
 * entries are grouped by local date first and sorted afterwards. Rows and days hold references to
 * the state's own disciplines and entries, so no entry is copied.
 */
#include "domain/disciplines/discipline_catalog.h"

#include "domain/disciplines/discipline_order.h"
#include "domain/disciplines/discipline_palette.h"
#include "domain/disciplines/master_disciplines.h"

#include <QHash>

#include <algorithm>

namespace tirven {

// A single session, note page, material, flashcard or millisecond of history is enough. A built-in
// name that no discipline fills is not in use.
bool CatalogDiscipline::inUse() const
{
    if (!discipline || !footprint)
        return false;
    return footprint->sessions > 0 || footprint->historyMs > 0 || footprint->notePages > 0
        || footprint->materials > 0 || flashcards > 0;
}

qint64 HistoryDay::totalMs() const
{
    qint64 total = 0;
    for (const StudyEntryRef &entry : entries)
        total += entry->durationMs;
    return total;
}

QList<CatalogDiscipline> disciplineCatalog(const StudyState &state, const FlashcardCount &flashcardsOf)
{
    QHash<QString, DisciplineRef> byKey;
    for (const DisciplineRef &discipline : state.disciplines())
        byKey.insert(normalizeDisciplineName(discipline->name), discipline);

    // An empty `flashcardsOf` counts as 0 flashcards; calling an empty std::function would throw.
    const auto rowOf = [&](const DisciplineRef &discipline, bool master) {
        return CatalogDiscipline{.name = discipline->name,
                                 .master = master,
                                 .discipline = discipline,
                                 .footprint = disciplineFootprint(state, discipline->id),
                                 .flashcards = flashcardsOf ? flashcardsOf(discipline->id) : 0};
    };

    QList<CatalogDiscipline> rows;
    rows.reserve(masterDisciplines().size() + state.disciplines().size());
    for (const QString &name : masterDisciplines()) {
        if (const DisciplineRef chosen = byKey.value(normalizeDisciplineName(name)))
            rows.append(rowOf(chosen, true));
        else
            rows.append(CatalogDiscipline{.name = name, .master = true});
    }
    for (const DisciplineRef &discipline : state.disciplines()) {
        // Disciplines under a built-in name belong to the loop above; without this test they would
        // get a second row.
        if (!isMasterDiscipline(discipline->name))
            rows.append(rowOf(discipline, false));
    }

    // A built-in row without discipline sorts as a discipline of its name with an empty id.
    const auto asDiscipline = [](const CatalogDiscipline &row) {
        return row.discipline ? *row.discipline : Discipline{.id = {}, .name = row.name, .color = 0};
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const CatalogDiscipline &a, const CatalogDiscipline &b) {
        return compareDisciplineNames(asDiscipline(a), asDiscipline(b)) < 0;
    });
    return rows;
}

QList<HistoryDay> disciplineHistory(const StudyState &state, const QString &disciplineId)
{
    QList<HistoryDay> days;
    // Keeps positions in `days`, not pointers, because appending can move the elements.
    QHash<QDate, qsizetype> indexOf;
    for (const StudyEntryRef &entry : state.entries()) {
        if (entry->disciplineId != disciplineId)
            continue;
        // The date is taken after the change to local time: at UTC-3, an entry started at 01:30
        // UTC on the 10th belongs to the 9th, at 22:30.
        const QDate date = entry->startedAt.toLocal().date();
        const auto found = indexOf.constFind(date);
        if (found == indexOf.cend()) {
            indexOf.insert(date, days.size());
            days.append(HistoryDay{.day = DateTime::startOfDay(date), .entries = {entry}});
        } else {
            days[*found].entries.append(entry);
        }
    }
    // Sorting after the grouping makes the result independent of the order of the state's entries,
    // except that equal starts keep that order.
    for (HistoryDay &day : days) {
        std::stable_sort(day.entries.begin(), day.entries.end(),
                         [](const StudyEntryRef &a, const StudyEntryRef &b) {
                             return a->startedAt.us() > b->startedAt.us();
                         });
    }
    std::stable_sort(days.begin(), days.end(),
                     [](const HistoryDay &a, const HistoryDay &b) { return a.day.us() > b.day.us(); });
    return days;
}

} // namespace tirven
