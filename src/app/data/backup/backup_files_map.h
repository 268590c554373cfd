// Files carried by a backup: id -> raw bytes, kept in the order they were added, so that a
// backup lists its attachments in the order the library meets them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace tirven {

class BackupFileMap {
public:
    using Entry = std::pair<QString, QByteArray>;

    /** Adds or replaces the bytes of `id`; a new id goes to the end. */
    void insert(const QString &id, QByteArray bytes);

    [[nodiscard]] bool contains(const QString &id) const { return _index.contains(id); }
    /** The bytes of `id`, or empty bytes. */
    [[nodiscard]] QByteArray value(const QString &id) const;
    [[nodiscard]] qsizetype size() const { return _entries.size(); }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }
    [[nodiscard]] QList<Entry>::const_iterator begin() const { return _entries.cbegin(); }
    [[nodiscard]] QList<Entry>::const_iterator end() const { return _entries.cend(); }

    friend bool operator==(const BackupFileMap &a, const BackupFileMap &b)
    {
        return a._entries == b._entries;
    }

private:
    QList<Entry> _entries;
    QHash<QString, qsizetype> _index;
};

} // namespace tirven
