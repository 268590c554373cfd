/*
 * Builds study snapshots, checks them and derives changed copies. The public constructor puts the
 * notebooks in discipline order, and make then runs the invariant check on the result; copyWith
 * and withLastEntry skip that check and reuse notebooks already in order where they can. Entries
 * live either whole in `_f.entries` or split into a shared prefix and a tail, so code in here must
 * test `_tail` before taking `_f.entries` for the full list.
 */
#include "domain/study/study_state.h"

#include "base/errors.h"
#include "base/text.h"

#include <QSet>

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

[[noreturn]] void inconsistent()
{
    throw FormatError(u"Dados de estudo inconsistentes."_s);
}

bool isBlank(const QString &text)
{
    return text::trim(text).isEmpty();
}

// The model's invariants, checked in a fixed order on a built state.
void check(const StudyState &state)
{
    QSet<QString> disciplineIds;
    disciplineIds.reserve(state.disciplines().size());
    for (const DisciplineRef &d : state.disciplines()) {
        if (disciplineIds.contains(d->id))
            inconsistent();
        disciplineIds.insert(d->id);
    }

    QSet<QString> materialIds;
    for (const StudyMaterialRef &m : state.materials()) {
        if (materialIds.contains(m->id))
            inconsistent();
        materialIds.insert(m->id);
    }
    for (const StudyMaterialRef &m : state.materials()) {
        // A missing discipline id reads as an empty one, which no accepted state has: the next
        // loop refuses a discipline with an empty id.
        if (m->scope == MaterialScope::discipline
            && !disciplineIds.contains(m->disciplineId.value_or(QString())))
            inconsistent();
    }

    for (const DisciplineRef &d : state.disciplines()) {
        if (d->id.isEmpty() || isBlank(d->name) || d->plannedMinutes < 0)
            inconsistent();
    }

    QSet<QString> blockIds;
    for (const StudyBlockRef &b : state.blocks()) {
        if (blockIds.contains(b->id))
            inconsistent();
        blockIds.insert(b->id);
    }
    for (const StudyBlockRef &b : state.blocks()) {
        if (!disciplineIds.contains(b->disciplineId) || b->plannedMs <= 0 || b->spentMs < 0
            || b->spentMs > b->plannedMs)
            inconsistent();
    }

    for (const StudyEntryRef &e : state.entries()) {
        // The end must be an instant too: every total and overlap check reads it.
        if (!disciplineIds.contains(e->disciplineId) || e->durationMs <= 0
            || !e->startedAt.tryAddMs(e->durationMs))
            inconsistent();
    }

    for (const auto &[id, pages] : state.notebooks()) {
        if (!disciplineIds.contains(id) || pages.isEmpty())
            inconsistent();
        // Page ids need to be unique only within one notebook, as every default page has the id
        // "main"; image ids only within one page.
        QSet<QString> pageIds;
        for (const NotePageRef &page : pages) {
            if (page->id.isEmpty() || isBlank(page->title) || pageIds.contains(page->id))
                inconsistent();
            pageIds.insert(page->id);
            QSet<QString> imageIds;
            for (const NoteImageRef &image : page->images) {
                if (imageIds.contains(image->id))
                    inconsistent();
                imageIds.insert(image->id);
            }
        }
    }

    QSet<QString> milestoneIds;
    for (const MilestoneRef &m : state.milestones()) {
        if (m->id.isEmpty() || isBlank(m->title) || milestoneIds.contains(m->id))
            inconsistent();
        milestoneIds.insert(m->id);
    }

    if (state.avatar() != u"mage"_s && state.avatar() != u"tir"_s)
        inconsistent();
}

} // namespace

NotePageRef defaultNotePage()
{
    return std::make_shared<const NotePage>(
        NotePage{.id = u"main"_s, .title = u"Página 1"_s, .document = NoteDocument::plain({})});
}

StudyState::StudyState()
    : StudyState(Fields{})
{
}

StudyState::StudyState(Fields fields)
    : _f(std::move(fields))
{
    Notebooks given = std::move(_f.notebooks);
    Notebooks built;
    QSet<QString> disciplineIds;
    // Read through const: a non-const walk would detach the list every copyWith shares.
    for (const DisciplineRef &d : std::as_const(_f.disciplines)) {
        disciplineIds.insert(d->id);
        // A given notebook is kept even when it has no pages, so that check can refuse it; only an
        // absent one gets the default page.
        const Notebook *pages = given.find(d->id);
        built.insert(d->id, pages ? *pages : Notebook{defaultNotePage()});
    }
    // Notebooks of unknown disciplines are carried along, which lets make refuse them instead of
    // losing them silently.
    for (const auto &[id, pages] : given) {
        if (!disciplineIds.contains(id))
            built.insert(id, pages);
    }
    _f.notebooks = std::move(built);
}

StudyState::StudyState(Fields fields, Normalised)
    : _f(std::move(fields))
{
}

StudyState StudyState::copyWith(Changes c) const
{
    Fields f = _f;
    // Without new entries the kept-apart last one goes along (and with it the joined list).
    std::shared_ptr<EntryTail> tail = c.entries ? nullptr : _tail;
    if (c.disciplines)
        f.disciplines = std::move(*c.disciplines);
    if (c.blocks)
        f.blocks = std::move(*c.blocks);
    if (c.entries)
        f.entries = std::move(*c.entries);
    if (c.notebooks)
        f.notebooks = std::move(*c.notebooks);
    if (c.milestones)
        f.milestones = std::move(*c.milestones);
    if (c.preferences)
        f.preferences = std::move(*c.preferences);
    if (c.profile)
        f.profile = std::move(*c.profile);
    if (c.materials)
        f.materials = std::move(*c.materials);
    // Moving out of an optional's value leaves the optional engaged, so these tests still tell
    // what was changed.
    StudyState next =
        !c.disciplines && !c.notebooks ? StudyState(std::move(f), Normalised{}) : StudyState(std::move(f));
    next._tail = std::move(tail);
    return next;
}

StudyState StudyState::withLastEntry(StudyEntryRef entry, bool replacesLast,
                                     QList<StudyBlockRef> blocks) const
{
    Fields f = _f;
    f.blocks = std::move(blocks);
    // With no entry to replace, the new one is simply appended.
    replacesLast = replacesLast && (_tail || !f.entries.isEmpty());
    if (replacesLast && !_tail) {
        // The first change of an entry written whole: the ones before it are copied, once.
        f.entries.removeLast();
    } else if (!replacesLast && _tail) {
        // The old tail has to join the prefix before a new one follows: [a, b] with tail c becomes
        // [a, b, c] with tail d. Replacing c instead leaves [a, b] untouched and shared.
        f.entries = joinedEntries();
    }
    StudyState next(std::move(f), Normalised{});
    // A fresh tail each time: the old one may belong to other states, and its once_flag cannot be
    // rearmed.
    next._tail = std::make_shared<EntryTail>();
    next._tail->last = std::move(entry);
    return next;
}

StudyEntryRef StudyState::lastEntry() const
{
    if (_tail)
        return _tail->last;
    return _f.entries.isEmpty() ? nullptr : _f.entries.constLast();
}

StudyState::Fields StudyState::fields() const
{
    Fields f = _f;
    // Fields has no place for a tail, so the list must be whole here.
    if (_tail)
        f.entries = joinedEntries();
    return f;
}

const QList<StudyEntryRef> &StudyState::joinedEntries() const
{
    // Callers have tested `_tail`; it is null for a state with whole entries.
    EntryTail &tail = *_tail;
    // Threads that arrive during the join wait for it, and later calls return the same list. The
    // reference stays valid while some state holds this tail.
    std::call_once(tail.joined, [&] {
        QList<StudyEntryRef> all;
        all.reserve(_f.entries.size() + 1);
        all.append(_f.entries);
        all.append(tail.last);
        tail.all = std::move(all);
    });
    return tail.all;
}

DisciplineRef StudyState::discipline(const QString &id) const
{
    for (const DisciplineRef &d : _f.disciplines) {
        if (d->id == id)
            return d;
    }
    return nullptr;
}

StudyState StudyState::make(Fields fields)
{
    // Built first so that check sees the default notebooks: a discipline given without one passes.
    StudyState state(std::move(fields));
    check(state);
    return state;
}

} // namespace tirven
