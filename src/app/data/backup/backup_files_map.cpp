/*
 * Pairs a list that keeps the order with a hash from id to list position; entries are never
 * removed, so positions stay valid.
 */
#include "data/backup/backup_files_map.h"

namespace tirven {

void BackupFileMap::insert(const QString &id, QByteArray bytes)
{
    const auto found = _index.constFind(id);
    if (found != _index.cend()) {
        // Replaced bytes keep their old place.
        _entries[*found].second = std::move(bytes);
        return;
    }
    _index.insert(id, _entries.size());
    _entries.append({id, std::move(bytes)});
}

QByteArray BackupFileMap::value(const QString &id) const
{
    const auto found = _index.constFind(id);
    return found == _index.cend() ? QByteArray() : _entries.at(*found).second;
}

} // namespace tirven
