// The notebooks of a study state: an ordered map from discipline id to that discipline's list of
// note pages. Keys keep the order in which they were first inserted.
#pragma once

#include "domain/notes/note_page.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace tirven {

using Notebook = QList<NotePageRef>;

/** The position of the page of `pageId` in `pages`, or -1. */
[[nodiscard]] qsizetype notePageIndex(const Notebook &pages, const QString &pageId);

class Notebooks {
public:
    using Entry = std::pair<QString, Notebook>;

    /** Sets the pages of `id`; a new id goes to the end, a known one keeps its place. */
    void insert(const QString &id, Notebook pages);
    /** Removes `id`; the others keep their order. */
    void remove(const QString &id);

    [[nodiscard]] bool contains(const QString &id) const { return _index.contains(id); }
    /** The pages of `id`, or null when there is no such notebook. */
    [[nodiscard]] const Notebook *find(const QString &id) const;
    /** The pages of `id`, or an empty list. */
    [[nodiscard]] Notebook value(const QString &id) const;
    [[nodiscard]] QStringList keys() const;
    /** The page of `pageId` in the notebook of `id`, or null. */
    [[nodiscard]] NotePageRef page(const QString &id, const QString &pageId) const;

    [[nodiscard]] qsizetype size() const { return _entries.size(); }
    [[nodiscard]] bool isEmpty() const { return _entries.isEmpty(); }
    [[nodiscard]] QList<Entry>::const_iterator begin() const { return _entries.cbegin(); }
    [[nodiscard]] QList<Entry>::const_iterator end() const { return _entries.cend(); }

private:
    QList<Entry> _entries;
    QHash<QString, qsizetype> _index;
};

} // namespace tirven
