/*
 * Removes a set of disciplines with what belongs to them from a study state, and counts what one
 * discipline holds there. Removal copies the state's fields, filters each list by discipline id
 * and wraps the result in a new shared constant state, so holders of the old one see no change.
 * The footprint only reads, walking the same lists.
 */
#include "domain/disciplines/discipline_removal.h"

#include "base/text.h"

namespace tirven {

namespace {

template<class T, class Keep>
QList<T> filtered(const QList<T> &list, Keep keep)
{
    QList<T> kept;
    kept.reserve(list.size());
    for (const T &item : list) {
        if (keep(item))
            kept.append(item);
    }
    return kept;
}

} // namespace

StudyStateRef withoutDisciplines(const StudyStateRef &state, const QSet<QString> &ids)
{
    if (ids.isEmpty())
        return state;
    // Only the discipline list decides: an id found in a block or entry but in no discipline
    // leaves the state as it is.
    const bool any = std::any_of(state->disciplines().cbegin(), state->disciplines().cend(),
                                 [&](const DisciplineRef &d) { return ids.contains(d->id); });
    if (!any)
        return state;

    StudyState::Fields f = state->fields();
    f.disciplines = filtered(f.disciplines, [&](const DisciplineRef &d) { return !ids.contains(d->id); });
    f.blocks = filtered(f.blocks, [&](const StudyBlockRef &b) { return !ids.contains(b->disciplineId); });
    f.entries = filtered(f.entries, [&](const StudyEntryRef &e) { return !ids.contains(e->disciplineId); });
    Notebooks notebooks;
    for (const auto &[id, pages] : state->notebooks()) {
        if (!ids.contains(id))
            notebooks.insert(id, pages);
    }
    f.notebooks = std::move(notebooks);
    // A planning material stays whatever discipline id it carries; the others go with their
    // discipline.
    f.materials = filtered(f.materials, [&](const StudyMaterialRef &m) {
        return m->scope == MaterialScope::planning || !ids.contains(m->disciplineId.value_or(QString()));
    });
    return std::make_shared<const StudyState>(std::move(f));
}

DisciplineFootprint disciplineFootprint(const StudyState &state, const QString &id)
{
    DisciplineFootprint footprint;
    for (const StudyBlockRef &block : state.blocks()) {
        if (block->disciplineId == id)
            ++footprint.sessions;
    }
    for (const StudyEntryRef &entry : state.entries()) {
        if (entry->disciplineId == id)
            footprint.historyMs += entry->durationMs;
    }
    // A discipline without a notebook gives null here and keeps a count of zero pages.
    if (const Notebook *pages = state.notebooks().find(id)) {
        for (const NotePageRef &page : *pages) {
            // An image is enough for a page to count; without one, text of blanks alone does not.
            if (!page->images.isEmpty() || !text::trim(page->document->text()).isEmpty())
                ++footprint.notePages;
        }
    }
    for (const StudyMaterialRef &material : state.materials()) {
        if (material->scope == MaterialScope::discipline && material->disciplineId == id)
            ++footprint.materials;
    }
    return footprint;
}

} // namespace tirven
