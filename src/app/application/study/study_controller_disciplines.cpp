// Creating, editing, selecting and removing disciplines, and choosing the discipline of a new or
// edited block. Two names are the same discipline name when their name keys are equal; a name of
// the built-in catalogue is always stored in the catalogue's spelling.
#include "application/study/study_controller.h"

#include "application/flashcards/flashcard_controller.h"
#include "base/errors.h"
#include "base/text.h"
#include "domain/disciplines/discipline_palette.h"
#include "domain/disciplines/discipline_removal.h"
#include "domain/disciplines/master_disciplines.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kDuplicateName = u"Já existe uma disciplina com esse nome."_s;
const QString kDisciplineNameLength = u"Use um nome de até 80 caracteres."_s;

} // namespace

QString StudyController::createDiscipline(const QString &name, quint32 color)
{
    if (_restoring)
        throw StateError(kRestoringText);
    const QString trimmed = text::trim(name);
    if (trimmed.isEmpty() || trimmed.size() > Discipline::kMaxName)
        throw ArgumentError(kDisciplineNameLength);
    if (disciplineNamed(_state->disciplines(), trimmed))
        throw ArgumentError(kDuplicateName);
    const QString id = makeId();
    QList<DisciplineRef> disciplines = _state->disciplines();
    disciplines.append(
        makeRef<Discipline>(Discipline{.id = id,
                                       .name = officialDisciplineName(trimmed),
                                       .color = freeDisciplineColor(_state->disciplines(), color)}));
    commit(makeRef<StudyState>(_state->copyWith({.disciplines = std::move(disciplines)})));
    return id;
}

void StudyController::editDiscipline(const QString &id, const QString &name, qint64 plannedMinutes,
                                     quint32 color)
{
    QList<DisciplineRef> disciplines = _state->disciplines();
    const auto it = std::find_if(disciplines.begin(), disciplines.end(),
                                 [&](const DisciplineRef &d) { return d->id == id; });
    if (it == disciplines.end())
        return;
    // The commit would refuse without a word, and the editor would close as if it had saved.
    if (_restoring)
        throw StateError(kRestoringText);
    if (text::trim(name).isEmpty() || plannedMinutes < 0 || plannedMinutes > Discipline::kMaxPlannedMinutes)
        throw ArgumentError(u"Nome e planejamento inválidos."_s);
    // A rename keeps to the length a new discipline may have.
    if (text::trim(name).size() > Discipline::kMaxName)
        throw ArgumentError(kDisciplineNameLength);
    if (const std::optional<QString> master = masterDisciplineName((*it)->name);
        master && masterDisciplineName(name) != master)
        throw ArgumentError(u"O nome de uma disciplina do app não muda."_s);
    const QString official = officialDisciplineName(name);
    const QString key = normalizeDisciplineName(official);
    for (const DisciplineRef &other : disciplines) {
        if (other->id != id && normalizeDisciplineName(other->name) == key)
            throw ArgumentError(kDuplicateName);
    }
    for (const DisciplineRef &other : disciplines) {
        if (other->id != id && other->color == color)
            throw ArgumentError(u"Essa cor já é usada por outra disciplina."_s);
    }
    *it = makeRef<Discipline>(
        Discipline{.id = id, .name = official, .color = color, .plannedMinutes = plannedMinutes});
    commit(makeRef<StudyState>(_state->copyWith({.disciplines = std::move(disciplines)})));
}

QCoro::Task<bool> StudyController::removeDiscipline(QString id, qint64 revision)
{
    if (!guarded(revision))
        co_return false;
    const DisciplineRef discipline = _state->discipline(id);
    if (!discipline || isMasterDiscipline(discipline->name))
        co_return false;
    drop({id});
    const qint64 dropped = _dataRevision;

    // The controller may be destroyed while it waits; after that nothing of it may be touched.
    const QPointer<StudyController> self(this);
    bool cardsSaved = true;
    if (_flashcards) {
        const QPointer<FlashcardController> cards(_flashcards);
        cards->removeDiscipline(id);
        QCoro::Task<> cardsFlushed = cards->flush();
        co_await std::move(cardsFlushed);
        if (!self)
            co_return false;
        // A card index that still names the discipline's card file must keep that file: with
        // the folder gone, the whole library would load as unreadable at the next start.
        cardsSaved = cards && !cards->saveError() && !cards->loadError();
    }
    // The state without the discipline must be on disk before its folder goes.
    co_await flush();
    if (!self)
        co_return false;
    // A failed save leaves the discipline listed in the file on disk: its folder (materials and
    // flashcards) must stay until a state without it has really been written.
    if (_saveError || !cardsSaved)
        co_return true;
    // A restore that began meanwhile may bring the discipline back, with files in that folder.
    if (_restoring || _dataRevision != dropped)
        co_return true;
    if (_deleteDisciplineFolder) {
        // A copy in this frame: a lambda coroutine's captures live in the deleter, which must
        // outlive its run even when the controller is destroyed meanwhile.
        const FolderDeleter deleter = _deleteDisciplineFolder;
        try {
            QCoro::Task<> deletion = deleter(id);
            co_await deletion;
        } catch (...) {
            // The discipline is already gone from the saved state; a folder left behind is harmless.
        }
    }
    co_return true;
}

bool StudyController::clearDisciplineHistory(QString id, qint64 revision)
{
    if (!guarded(revision) || !_state->discipline(id))
        return false;
    if (const StudyBlockRef active = activeBlock(); active && active->disciplineId == id)
        pause();
    QList<StudyEntryRef> entries = _state->entries();
    entries.removeIf([&](const StudyEntryRef &entry) { return entry->disciplineId == id; });
    commit(makeRef<StudyState>(_state->copyWith({.entries = std::move(entries)})),
           {.queue = true, .data = true});
    return true;
}

bool StudyController::clearDisciplineMaterials(const QString &id, qint64 revision)
{
    if (!guarded(revision) || !_state->discipline(id))
        return false;
    QList<StudyMaterialRef> materials = _state->materials();
    materials.removeIf([&](const StudyMaterialRef &material) {
        return material->scope == MaterialScope::discipline && material->disciplineId == id;
    });
    commit(makeRef<StudyState>(_state->copyWith({.materials = std::move(materials)})), {.data = true});
    return true;
}

void StudyController::selectDiscipline(const QString &id)
{
    if (_selectedDisciplineId == id || !_state->discipline(id))
        return;
    _selectedDisciplineId = id;
    notifyListeners();
}

QString StudyController::flashcardDiscipline(const QString &name)
{
    if (_restoring)
        throw StateError(kRestoringText);
    if (text::trim(name).isEmpty())
        throw ArgumentError(u"Use um nome."_s);
    if (const DisciplineRef existing = disciplineNamed(_state->disciplines(), name))
        return existing->id;
    const QString id = makeId();
    QList<DisciplineRef> disciplines = _state->disciplines();
    disciplines.append(
        makeRef<Discipline>(Discipline{.id = id,
                                       .name = officialDisciplineName(name),
                                       .color = nextDisciplineColor(disciplineColors(disciplines))}));
    commit(makeRef<StudyState>(_state->copyWith({.disciplines = std::move(disciplines)})));
    return id;
}

void StudyController::removeDisciplinesWithoutFolder(const QSet<QString> &ids)
{
    if (!guarded())
        return;
    QStringList names;
    for (const DisciplineRef &d : _state->disciplines()) {
        if (ids.contains(d->id))
            names.append(d->name);
    }
    if (names.isEmpty())
        return;
    drop(ids);
    if (_flashcards)
        _flashcards->removeDisciplines(ids);
    _removedDisciplines.setValue(_removedDisciplines.value() + names);
}

DisciplineRef StudyController::resolveBlockDiscipline(qint64 minutes,
                                                      const std::optional<QString> &disciplineId,
                                                      const std::optional<DisciplineDraft> &draft)
{
    if (disciplineId.has_value() == draft.has_value())
        throw ArgumentError(u"Escolha uma disciplina existente ou uma nova."_s);
    if (!draft)
        return _state->discipline(*disciplineId);
    const QString name = text::trim(draft->name);
    if (name.isEmpty() || name.size() > Discipline::kMaxName || !draft->hasValidColor())
        throw ArgumentError(u"Use um nome de até 80 caracteres e uma cor válida."_s);
    if (DisciplineRef existing = disciplineNamed(_state->disciplines(), name))
        return existing;
    return makeRef<Discipline>(
        Discipline{.id = makeId(),
                   .name = officialDisciplineName(name),
                   .color = freeDisciplineColor(_state->disciplines(), static_cast<quint32>(draft->color)),
                   .plannedMinutes = minutes});
}

QList<DisciplineRef> StudyController::withBlockDiscipline(const DisciplineRef &discipline) const
{
    QList<DisciplineRef> disciplines = _state->disciplines();
    if (!_state->discipline(discipline->id))
        disciplines.append(discipline);
    return disciplines;
}

void StudyController::drop(QSet<QString> ids)
{
    if (const StudyBlockRef active = activeBlock(); active && ids.contains(active->disciplineId))
        pause();
    if (const SessionCompletionRef shown = _completion.value()) {
        const bool dropped =
            std::any_of(_state->blocks().cbegin(), _state->blocks().cend(), [&](const StudyBlockRef &b) {
                return b->id == shown->blockId && ids.contains(b->disciplineId);
            });
        if (dropped)
            acknowledgeSession();
    }
    StudyStateRef next = withoutDisciplines(_state, ids);
    for (const QString &id : ids)
        _selectedPageIds.remove(id);
    if (_selectedDisciplineId && ids.contains(*_selectedDisciplineId)) {
        if (next->disciplines().isEmpty())
            _selectedDisciplineId.reset();
        else
            _selectedDisciplineId = next->disciplines().first()->id;
    }
    commit(std::move(next), {.queue = true, .data = true});
}

} // namespace tirven
