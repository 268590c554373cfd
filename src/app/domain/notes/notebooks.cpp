/*
 * Keeps the notebooks in an ordered list plus a hash from id to list position, and the two have to
 * agree after every change. Lookups by id go through the hash, while pages inside a notebook are
 * found by a linear scan. A pointer from `find` leads into the list, so a later insert or remove
 * can invalidate it.
 */
#include "domain/notes/notebooks.h"

namespace tirven {

qsizetype notePageIndex(const Notebook &pages, const QString &pageId)
{
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i]->id == pageId)
            return i;
    }
    return -1;
}

void Notebooks::insert(const QString &id, Notebook pages)
{
    if (const auto it = _index.constFind(id); it != _index.cend()) {
        _entries[*it].second = std::move(pages);
        return;
    }
    // The size is read before the append because it is the position the new entry will take.
    _index.insert(id, _entries.size());
    _entries.append({id, std::move(pages)});
}

void Notebooks::remove(const QString &id)
{
    const auto it = _index.constFind(id);
    if (it == _index.cend())
        return;
    _entries.removeAt(*it);
    // Removing from a, b, c the first entry moves c from 2 to 1, so stored positions are rebuilt.
    _index.clear();
    for (qsizetype i = 0; i < _entries.size(); ++i)
        _index.insert(_entries[i].first, i);
}

const Notebook *Notebooks::find(const QString &id) const
{
    const auto it = _index.constFind(id);
    return it == _index.cend() ? nullptr : &_entries[*it].second;
}

Notebook Notebooks::value(const QString &id) const
{
    const Notebook *pages = find(id);
    return pages ? *pages : Notebook{};
}

NotePageRef Notebooks::page(const QString &id, const QString &pageId) const
{
    const Notebook *pages = find(id);
    if (!pages)
        return {};
    const qsizetype index = notePageIndex(*pages, pageId);
    return index < 0 ? NotePageRef{} : pages->at(index);
}

QStringList Notebooks::keys() const
{
    QStringList keys;
    keys.reserve(_entries.size());
    for (const Entry &entry : _entries)
        keys.append(entry.first);
    return keys;
}

} // namespace tirven
