// Note page operations of the study controller: pages of the notebooks, the selected page, the
// documents the editor replaces while the user types, and the display width of images.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "base/text.h"
#include "domain/notes/note_page_copy.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

// Edits notebooks by copy and replace: an edit looks up the notebook and the page, changes a copy
// of the page list, and hands the state built around it to `commit`. The document and image edits
// name their discipline, so they work whatever is selected; the others act on the selected one.
// `_selectedPageIds` remembers one page per discipline outside the study state, so it is set
// separately from the notebooks. Apart from renaming, a page id that is not found ends the request
// without a commit.
StudyStateRef StudyController::withNotebook(const QString &disciplineId, Notebook pages) const
{
    Notebooks notebooks = _state->notebooks();
    notebooks.insert(disciplineId, std::move(pages));
    return makeRef<StudyState>(_state->copyWith({.notebooks = std::move(notebooks)}));
}

// The page starts with a fresh id and an empty plain document; it belongs to no notebook until the
// caller puts it in one.
NotePageRef StudyController::newNotePage(const QString &title)
{
    return makeRef<NotePage>(NotePage{.id = makeId(), .title = title, .document = NoteDocument::plain({})});
}

void StudyController::addNotePage(const QString &title)
{
    const QString trimmed = text::trim(title);
    if (!_selectedDisciplineId || trimmed.isEmpty())
        return;
    const QString disciplineId = *_selectedDisciplineId;
    const NotePageRef page = newNotePage(trimmed);
    Notebook pages = _state->notebooks().value(disciplineId);
    pages.append(page);
    // Chosen before the commit, so whoever the commit notifies already finds the new page
    // selected.
    _selectedPageIds.insert(disciplineId, page->id);
    commit(withNotebook(disciplineId, std::move(pages)));
}

void StudyController::renameNotePage(const QString &pageId, const QString &title)
{
    const QString trimmed = text::trim(title);
    if (!_selectedDisciplineId || trimmed.isEmpty())
        return;
    Notebook pages = _state->notebooks().value(*_selectedDisciplineId);
    for (NotePageRef &page : pages) {
        if (page->id == pageId)
            page = makeRef<NotePage>(page->copyWith({.title = trimmed}));
    }
    // Without a page of that id this saves an unchanged copy.
    commit(withNotebook(*_selectedDisciplineId, std::move(pages)));
}

void StudyController::duplicateNotePage(const QString &pageId)
{
    if (!_selectedDisciplineId)
        return;
    const Notebook *found = _state->notebooks().find(*_selectedDisciplineId);
    if (!found)
        return;
    const qsizetype index = notePageIndex(*found, pageId);
    if (index < 0)
        return;
    // The original's own title is in the list too, so the copy's title is worked out against every
    // title in the notebook.
    QStringList titles;
    for (const NotePageRef &page : *found)
        titles.append(page->title);
    const NotePage &original = *found->at(index);
    // The copy lists the same image ids: both pages show the same stored files.
    const NotePageRef copy =
        makeRef<NotePage>(NotePage{.id = makeId(),
                                   .title = duplicateNotePageTitle(original.title, titles),
                                   .document = original.document,
                                   .images = original.images});
    Notebook pages = *found;
    // Right after the original; for the last page `index + 1` equals the size, which appends.
    pages.insert(index + 1, copy);
    _selectedPageIds.insert(*_selectedDisciplineId, copy->id);
    commit(withNotebook(*_selectedDisciplineId, std::move(pages)));
}

void StudyController::moveNotePage(const QString &pageId, int step)
{
    if ((step != 1 && step != -1) || !_selectedDisciplineId)
        return;
    const Notebook *found = _state->notebooks().find(*_selectedDisciplineId);
    if (!found)
        return;
    const qsizetype index = notePageIndex(*found, pageId);
    // A move past either end is ignored: in a notebook of 3 pages, index 2 with step 1 gives 3,
    // which is not below the size.
    if (index < 0 || index + step < 0 || index + step >= found->size())
        return;
    Notebook pages = *found;
    pages.move(index, index + step);
    commit(withNotebook(*_selectedDisciplineId, std::move(pages)));
}

// The last remaining page cannot be removed, so a removal by id does not leave a notebook empty.
// An id that matches nothing shows in the unchanged size, and nothing is saved.
void StudyController::removeNotePage(const QString &pageId)
{
    if (!_selectedDisciplineId)
        return;
    const Notebook *found = _state->notebooks().find(*_selectedDisciplineId);
    if (!found || found->size() <= 1)
        return;
    Notebook pages = *found;
    pages.removeIf([&](const NotePageRef &page) { return page->id == pageId; });
    if (pages.size() == found->size())
        return;
    commit(withNotebook(*_selectedDisciplineId, std::move(pages)));
}

void StudyController::selectNotePage(const QString &pageId)
{
    if (!_selectedDisciplineId)
        return;
    const Notebook *found = _state->notebooks().find(*_selectedDisciplineId);
    if (!found || notePageIndex(*found, pageId) < 0)
        return;
    _selectedPageIds.insert(*_selectedDisciplineId, pageId);
    // The selection is not part of the study state, so the listeners are told directly and nothing
    // is committed.
    notifyListeners();
}

// Moves the selected page to the end of another discipline's notebook and makes that discipline
// the selected one. False means that nothing was changed.
bool StudyController::transferNotePage(const DisciplineRef &target, qint64 revision, const NotePageRef &page,
                                       const QString &sourceId)
{
    // The request must match the present view: the page has to be the selected one and the source
    // the selected discipline, so a request prepared before a switch is refused.
    if (!guarded(revision) || !target || !page || _selectedDisciplineId != sourceId
        || !same(selectedNotePage(), page) || sourceId == target->id)
        return false;
    const Notebook *source = _state->notebooks().find(sourceId);
    const Notebook *destination = _state->notebooks().find(target->id);
    // The target must be in the current list of disciplines and already have a notebook; none is
    // created here.
    if (!source || !destination || !_state->disciplines().contains(target))
        return false;
    const qsizetype index = source->indexOf(page);
    if (index < 0)
        return false;

    // The page keeps its id unless the destination already holds one like it. Pages are looked up
    // by id within a notebook, so a double would make those lookups ambiguous.
    NotePageRef moved = page;
    if (notePageIndex(*destination, page->id) >= 0)
        moved = makeRef<NotePage>(NotePage{
            .id = makeId(), .title = page->title, .document = page->document, .images = page->images});
    Notebook remaining = *source;
    // The next page slides into the freed index and becomes the source's selection, or the last
    // page if none follows: taking index 2 of 3 leaves two pages and selects index 1.
    remaining.removeAt(index);
    // A notebook emptied by the move gets a fresh page, which also gives the selection below a
    // page to point at.
    if (remaining.isEmpty())
        remaining.append(newNotePage(u"Página 1"_s));
    Notebook arrived = *destination;
    arrived.append(moved);

    // Both notebooks change in one state, so no commit shows the page in both places or in
    // neither.
    Notebooks notebooks = _state->notebooks();
    notebooks.insert(sourceId, remaining);
    notebooks.insert(target->id, std::move(arrived));
    StudyStateRef next = makeRef<StudyState>(_state->copyWith({.notebooks = std::move(notebooks)}));
    // Before the commit: `target` and `sourceId` may point into the state it replaces.
    _selectedPageIds.insert(sourceId, remaining.at(std::min(index, remaining.size() - 1))->id);
    _selectedPageIds.insert(target->id, moved->id);
    _selectedDisciplineId = target->id;
    commit(std::move(next));
    return true;
}

void StudyController::setNoteDocument(const QString &disciplineId, const QString &pageId,
                                      const NoteDocumentRef &document)
{
    const Notebook *found = _state->notebooks().find(disciplineId);
    if (!found || !document)
        return;
    const qsizetype index = notePageIndex(*found, pageId);
    if (index < 0)
        return;
    Notebook pages = *found;
    pages[index] = makeRef<NotePage>(pages[index]->copyWith({.document = document}));
    // Typing redraws only the note views; the rest of the app sees it at the next notification.
    commit(withNotebook(disciplineId, std::move(pages)), {},
           {.saving = Saving::typing, .notice = Notice::noteChanges});
}

// The width is kept in this page's own image entry, so a duplicated page that shows the same file
// keeps its width. The range is checked first: an invalid width throws even when the page does not
// exist.
void StudyController::editNoteImage(const QString &disciplineId, const QString &pageId,
                                    const QString &imageId, int displayWidth)
{
    if (!NoteImage::isValidDisplayWidth(displayWidth))
        throw ArgumentError(u"Legenda ou tamanho inválido."_s);
    const Notebook *found = _state->notebooks().find(disciplineId);
    if (!found)
        return;
    const qsizetype index = notePageIndex(*found, pageId);
    if (index < 0)
        return;
    QList<NoteImageRef> images = found->at(index)->images;
    bool changed = false;
    for (NoteImageRef &image : images) {
        if (image->id == imageId) {
            image = makeRef<NoteImage>(image->copyWith(displayWidth));
            changed = true;
        }
    }
    // The id matched no image of this page, so there is nothing to save or announce.
    if (!changed)
        return;
    Notebook pages = *found;
    pages[index] = makeRef<NotePage>(pages[index]->copyWith({.images = std::move(images)}));
    commit(withNotebook(disciplineId, std::move(pages)), {}, {.notice = Notice::noteChangesThenListeners});
}

} // namespace tirven
