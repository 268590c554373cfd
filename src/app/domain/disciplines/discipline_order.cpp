/*
 * Orders disciplines by a chain of keys, from the folded name down to the id, so that the result
 * doesn't depend on the locale or, while ids are unique, on the incoming order. The split into
 * groups sorts each group by that same chain. The ids collected from the study blocks are in the
 * form the split takes for its primary group. The even split of a total is plain arithmetic,
 * independent of the rest.
 */
#include "domain/disciplines/discipline_order.h"

#include "base/text.h"

#include <algorithm>

namespace tirven {

namespace {

// The note search key: trimmed, lower-cased, accents folded, trimmed again; inner white space
// is kept as it is.
QString searchKey(const QString &name)
{
    return text::trim(text::foldForSearchKeepingMarks(text::trim(name)));
}

// By UTF-16 code units, a proper prefix first.
int compareUnits(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Repeats the chain of compareDisciplineNames over stored keys; a change to one must be made in
// the other, or lists and single comparisons would disagree.
void sortDisciplines(QList<DisciplineRef> &list)
{
    // Keys computed once per discipline, not once per comparison.
    QList<std::pair<QString, DisciplineRef>> keyed;
    keyed.reserve(list.size());
    for (const DisciplineRef &d : list)
        keyed.append({searchKey(d->name), d});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        int order = compareUnits(a.first, b.first);
        if (order == 0)
            order = compareUnits(a.second->name, b.second->name);
        if (order == 0)
            order = compareUnits(a.second->id, b.second->id);
        return order < 0;
    });
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
}

} // namespace

int compareDisciplineNames(const Discipline &a, const Discipline &b)
{
    // "Física" and "física" share a key, so the stored names decide: "F" (0x46) comes before "f"
    // (0x66). The id settles identical names.
    if (const int order = compareUnits(searchKey(a.name), searchKey(b.name)))
        return order;
    if (const int order = compareUnits(a.name, b.name))
        return order;
    return compareUnits(a.id, b.id);
}

DisciplineGroups groupDisciplines(const QList<DisciplineRef> &disciplines, const QSet<QString> &ids,
                                  bool includeOthers, const std::optional<QString> &keep)
{
    DisciplineGroups groups;
    for (const DisciplineRef &d : disciplines) {
        // Membership in `ids` is tested first, so a discipline named by both `ids` and `keep`
        // appears only in `primary`. An unset `keep` equals no id, and a discipline that passes
        // neither test is dropped.
        if (ids.contains(d->id))
            groups.primary.append(d);
        else if (includeOthers || d->id == keep)
            groups.others.append(d);
    }
    sortDisciplines(groups.primary);
    sortDisciplines(groups.others);
    return groups;
}

QSet<QString> sessionDisciplineIds(const StudyState &state)
{
    QSet<QString> ids;
    for (const StudyBlockRef &block : state.blocks())
        ids.insert(block->disciplineId);
    return ids;
}

QList<qint64> splitEvenly(qint64 total, qint64 parts)
{
    if (parts < 1)
        return {};
    const qint64 base = total / parts;
    const qint64 rest = total % parts;
    QList<qint64> values;
    values.reserve(parts);
    // The first `rest` values take one more each: 100 over 3 gives 34, 33, 33, and 2 over 3 gives
    // 1, 1, 0. This relies on a total of 0 or more.
    for (qint64 i = 0; i < parts; ++i)
        values.append(i < rest ? base + 1 : base);
    return values;
}

} // namespace tirven
