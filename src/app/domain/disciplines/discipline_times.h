// Milliseconds per discipline id, kept in the order in which the disciplines were first added:
// the shape of every "time per discipline" figure (today's totals, the last days' study).
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace tirven {

class DisciplineTimes {
public:
    using Entry = std::pair<QString, qint64>;

    /** Adds `ms` to the time of `id`; a new id goes to the end. */
    void add(const QString &id, qint64 ms);

    [[nodiscard]] bool contains(const QString &id) const { return _index.contains(id); }
    /** The time of `id`, 0 when it has none. */
    [[nodiscard]] qint64 value(const QString &id) const;
    [[nodiscard]] qint64 total() const;
    [[nodiscard]] qsizetype size() const { return _entries.size(); }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }
    [[nodiscard]] QList<Entry>::const_iterator begin() const { return _entries.cbegin(); }
    [[nodiscard]] QList<Entry>::const_iterator end() const { return _entries.cend(); }

    /** Same ids in the same order with the same times. */
    friend bool operator==(const DisciplineTimes &a, const DisciplineTimes &b)
    {
        return a._entries == b._entries;
    }

private:
    QList<Entry> _entries;
    QHash<QString, qsizetype> _index;
};

} // namespace tirven
