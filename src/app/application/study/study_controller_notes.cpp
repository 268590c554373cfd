// Note page operations of the study controller: pages of the notebooks, the selected page, the
// documents the editor replaces while the user types, and the display width of images.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "base/text.h"
#include "domain/notes/note_page_copy.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

qsizetype indexOfPage(const Notebook &pages, const QString &pageId)
{
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i]->id == pageId)
            return i;
    }
    return -1;
}

NotePageRef pageWith(const NotePage &page, std::optional<QString> title, std::optional<NoteDocumentRef> document,
                     std::optional<QList<NoteImageRef>> images = std::nullopt)
{
    NotePage copy = page;
    if (title)
        copy.title = std::move(*title);
    if (document)
        copy.document = std::move(*document);
    if (images)
        copy.images = std::move(*images);
    return makeRef<NotePage>(std::move(copy));
}

} // namespace

void StudyController::commit(StudyStateRef state)
{
    replaceState(std::move(state));
    save();
    notifyListeners();
}

void StudyController::replaceNotebook(const QString &disciplineId, Notebook pages)
{
    Notebooks notebooks = _state->notebooks();
    notebooks.insert(disciplineId, std::move(pages));
    replaceState(makeRef<StudyState>(_state->copyWith({.notebooks = std::move(notebooks)})));
}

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
    replaceNotebook(disciplineId, std::move(pages));
    _selectedPageIds.insert(disciplineId, page->id);
    save();
    notifyListeners();
}

void StudyController::renameNotePage(const QString &pageId, const QString &title)
{
    const QString trimmed = text::trim(title);
    if (!_selectedDisciplineId || trimmed.isEmpty())
        return;
    Notebook pages = _state->notebooks().value(*_selectedDisciplineId);
    for (NotePageRef &page : pages) {
        if (page->id == pageId)
            page = pageWith(*page, trimmed, std::nullopt);
    }
    replaceNotebook(*_selectedDisciplineId, std::move(pages));
    save();
    notifyListeners();
}

void StudyController::duplicateNotePage(const QString &pageId)
{
    if (!_selectedDisciplineId)
        return;
    const Notebook *found = _state->notebooks().find(*_selectedDisciplineId);
    if (!found)
        return;
    const qsizetype index = indexOfPage(*found, pageId);
    if (index < 0)
        return;
    QStringList titles;
    for (const NotePageRef &page : *found)
        titles.append(page->title);
    const NotePage &original = *found->at(index);
    // The copy lists the same image ids: both pages show the same stored files.
    const NotePageRef copy = makeRef<NotePage>(NotePage{.id = makeId(),
                                                        .title = duplicateNotePageTitle(original.title, titles),
                                                        .document = original.document,
                                                        .images = original.images});
    Notebook pages = *found;
    pages.insert(index + 1, copy);
    replaceNotebook(*_selectedDisciplineId, std::move(pages));
    _selectedPageIds.insert(*_selectedDisciplineId, copy->id);
    save();
    notifyListeners();
}

void StudyController::moveNotePage(const QString &pageId, int step)
{
    if ((step != 1 && step != -1) || !_selectedDisciplineId)
        return;
    const Notebook *found = _state->notebooks().find(*_selectedDisciplineId);
    if (!found)
        return;
    const qsizetype index = indexOfPage(*found, pageId);
    if (index < 0 || index + step < 0 || index + step >= found->size())
        return;
    Notebook pages = *found;
    pages.move(index, index + step);
    replaceNotebook(*_selectedDisciplineId, std::move(pages));
    save();
    notifyListeners();
}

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
    replaceNotebook(*_selectedDisciplineId, std::move(pages));
    save();
    notifyListeners();
}

void StudyController::selectNotePage(const QString &pageId)
{
    if (!_selectedDisciplineId)
        return;
    const Notebook *found = _state->notebooks().find(*_selectedDisciplineId);
    if (!found || indexOfPage(*found, pageId) < 0)
        return;
    _selectedPageIds.insert(*_selectedDisciplineId, pageId);
    notifyListeners();
}

bool StudyController::transferNotePage(const DisciplineRef &target, qint64 revision, const NotePageRef &page,
                                       const QString &sourceId)
{
    if (!guarded(revision) || !target || !page || _selectedDisciplineId != sourceId
        || !same(selectedNotePage(), page) || sourceId == target->id)
        return false;
    const Notebook *source = _state->notebooks().find(sourceId);
    const Notebook *destination = _state->notebooks().find(target->id);
    if (!source || !destination || !_state->disciplines().contains(target))
        return false;
    const qsizetype index = source->indexOf(page);
    if (index < 0)
        return false;

    NotePageRef moved = page;
    if (indexOfPage(*destination, page->id) >= 0)
        moved = makeRef<NotePage>(NotePage{.id = makeId(), .title = page->title, .document = page->document,
                                           .images = page->images});
    Notebook remaining = *source;
    remaining.removeAt(index);
    if (remaining.isEmpty())
        remaining.append(newNotePage(u"Página 1"_s));
    Notebook arrived = *destination;
    arrived.append(moved);

    Notebooks notebooks = _state->notebooks();
    notebooks.insert(sourceId, remaining);
    notebooks.insert(target->id, std::move(arrived));
    replaceState(makeRef<StudyState>(_state->copyWith({.notebooks = std::move(notebooks)})));
    _selectedPageIds.insert(sourceId, remaining.at(std::min(index, remaining.size() - 1))->id);
    _selectedPageIds.insert(target->id, moved->id);
    _selectedDisciplineId = target->id;
    save();
    notifyListeners();
    return true;
}

void StudyController::setNoteDocument(const QString &disciplineId, const QString &pageId,
                                      const NoteDocumentRef &document)
{
    const Notebook *found = _state->notebooks().find(disciplineId);
    if (!found || !document)
        return;
    const qsizetype index = indexOfPage(*found, pageId);
    if (index < 0)
        return;
    Notebook pages = *found;
    pages[index] = pageWith(*pages[index], std::nullopt, document);
    replaceNotebook(disciplineId, std::move(pages));
    // Typing redraws only the note views; the rest of the app sees it at the next notification.
    save(true);
    _noteChanges.fire();
}

void StudyController::editNoteImage(const QString &disciplineId, const QString &pageId, const QString &imageId,
                                    int displayWidth)
{
    if (displayWidth < 120 || displayWidth > 1000)
        throw ArgumentError(u"Legenda ou tamanho inválido."_s);
    const Notebook *found = _state->notebooks().find(disciplineId);
    if (!found)
        return;
    const qsizetype index = indexOfPage(*found, pageId);
    if (index < 0)
        return;
    QList<NoteImageRef> images = found->at(index)->images;
    bool changed = false;
    for (NoteImageRef &image : images) {
        if (image->id == imageId) {
            NoteImage resized = *image;
            resized.displayWidth = displayWidth;
            image = makeRef<NoteImage>(std::move(resized));
            changed = true;
        }
    }
    if (!changed)
        return;
    Notebook pages = *found;
    pages[index] = pageWith(*pages[index], std::nullopt, std::nullopt, std::move(images));
    replaceNotebook(disciplineId, std::move(pages));
    save();
    _noteChanges.fire();
    notifyListeners();
}

} // namespace tirven
