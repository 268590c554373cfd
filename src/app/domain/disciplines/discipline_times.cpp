/*
 * Sums milliseconds per id in a list that keeps first-added order, with a hash from id to list
 * position. Entries are never removed or moved, so the stored positions stay valid.
 */
#include "domain/disciplines/discipline_times.h"

namespace tirven {

void DisciplineTimes::add(const QString &id, qint64 ms)
{
    const auto found = _index.constFind(id);
    if (found != _index.cend()) {
        _entries[*found].second += ms;
        return;
    }
    // Read before the append, the size is the position the new entry will take.
    _index.insert(id, _entries.size());
    _entries.append({id, ms});
}

qint64 DisciplineTimes::value(const QString &id) const
{
    const auto found = _index.constFind(id);
    return found == _index.cend() ? 0 : _entries[*found].second;
}

qint64 DisciplineTimes::total() const
{
    qint64 sum = 0;
    for (const Entry &entry : _entries)
        sum += entry.second;
    return sum;
}

} // namespace tirven
