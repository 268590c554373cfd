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

constexpr qsizetype kMaxNameLength = 80;
constexpr qint64 kMaxColor = 0xFFFFFFFF;

const QString kDuplicateName = u"Já existe uma disciplina com esse nome."_s;

// The catalogue's spelling of a built-in name, else the name trimmed.
QString officialName(const QString &name)
{
    if (std::optional<QString> master = masterDisciplineName(name))
        return *master;
    return text::trim(name);
}

QList<quint32> colorsOf(const QList<DisciplineRef> &disciplines)
{
    QList<quint32> colors;
    colors.reserve(disciplines.size());
    for (const DisciplineRef &d : disciplines)
        colors.append(d->color);
    return colors;
}

} // namespace

DisciplineRef StudyController::disciplineNamed(const QString &name) const
{
    const QString key = normalizeDisciplineName(name);
    for (const DisciplineRef &d : _state->disciplines()) {
        if (normalizeDisciplineName(d->name) == key)
            return d;
    }
    return {};
}

quint32 StudyController::freeColor(quint32 color) const
{
    const QList<quint32> used = colorsOf(_state->disciplines());
    return used.contains(color) ? nextDisciplineColor(used) : color;
}

QString StudyController::createDiscipline(const QString &name, quint32 color)
{
    const QString trimmed = text::trim(name);
    if (trimmed.isEmpty() || trimmed.size() > kMaxNameLength)
        throw ArgumentError(u"Use um nome de até 80 caracteres."_s);
    if (disciplineNamed(trimmed))
        throw ArgumentError(kDuplicateName);
    const QString id = makeId();
    QList<DisciplineRef> disciplines = _state->disciplines();
    disciplines.append(
        makeRef<Discipline>(Discipline{.id = id, .name = officialName(trimmed), .color = freeColor(color)}));
    replaceState(makeRef<StudyState>(_state->copyWith({.disciplines = std::move(disciplines)})));
    save();
    notifyListeners();
    return id;
}

void StudyController::editDiscipline(const QString &id, const QString &name, qint64 plannedMinutes, quint32 color)
{
    QList<DisciplineRef> disciplines = _state->disciplines();
    const auto it = std::find_if(disciplines.begin(), disciplines.end(),
                                 [&](const DisciplineRef &d) { return d->id == id; });
    if (it == disciplines.end())
        return;
    if (text::trim(name).isEmpty() || plannedMinutes < 0 || plannedMinutes > 1'440)
        throw ArgumentError(u"Nome e planejamento inválidos."_s);
    if (const std::optional<QString> master = masterDisciplineName((*it)->name);
        master && masterDisciplineName(name) != master)
        throw ArgumentError(u"O nome de uma disciplina do app não muda."_s);
    const QString official = officialName(name);
    const QString key = normalizeDisciplineName(official);
    for (const DisciplineRef &other : disciplines) {
        if (other->id != id && normalizeDisciplineName(other->name) == key)
            throw ArgumentError(kDuplicateName);
    }
    for (const DisciplineRef &other : disciplines) {
        if (other->id != id && other->color == color)
            throw ArgumentError(u"Essa cor já é usada por outra disciplina."_s);
    }
    *it = makeRef<Discipline>(Discipline{.id = id, .name = official, .color = color, .plannedMinutes = plannedMinutes});
    replaceState(makeRef<StudyState>(_state->copyWith({.disciplines = std::move(disciplines)})));
    save();
    notifyListeners();
}

QCoro::Task<bool> StudyController::removeDiscipline(QString id, qint64 revision)
{
    if (!guarded(revision))
        co_return false;
    const DisciplineRef discipline = _state->discipline(id);
    if (!discipline || isMasterDiscipline(discipline->name))
        co_return false;
    drop({id});

    // The controller may be destroyed while it waits; after that nothing of it may be touched.
    const QPointer<StudyController> self(this);
    if (_flashcards) {
        _flashcards->removeDiscipline(id);
        co_await _flashcards->flush();
        if (!self)
            co_return false;
    }
    // The state without the discipline must be on disk before its folder goes.
    co_await flush();
    if (!self)
        co_return false;
    // A failed save leaves the discipline listed in the file on disk: its folder (materials and
    // flashcards) must stay until a state without it has really been written.
    if (_saveError)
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

bool StudyController::clearDisciplineHistory(const QString &id, qint64 revision)
{
    if (!guarded(revision) || !_state->discipline(id))
        return false;
    if (const StudyBlockRef active = activeBlock(); active && active->disciplineId == id)
        pause();
    QList<StudyEntryRef> entries = _state->entries();
    entries.removeIf([&](const StudyEntryRef &entry) { return entry->disciplineId == id; });
    replaceState(makeRef<StudyState>(_state->copyWith({.entries = std::move(entries)})));
    ++_dataRevision;
    ++_queueRevision;
    save();
    notifyListeners();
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
    replaceState(makeRef<StudyState>(_state->copyWith({.materials = std::move(materials)})));
    ++_dataRevision;
    save();
    notifyListeners();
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
    if (text::trim(name).isEmpty())
        throw ArgumentError(u"Use um nome."_s);
    if (const DisciplineRef existing = disciplineNamed(name))
        return existing->id;
    const QString id = makeId();
    QList<DisciplineRef> disciplines = _state->disciplines();
    disciplines.append(makeRef<Discipline>(Discipline{
        .id = id, .name = officialName(name), .color = nextDisciplineColor(colorsOf(disciplines))}));
    replaceState(makeRef<StudyState>(_state->copyWith({.disciplines = std::move(disciplines)})));
    save();
    notifyListeners();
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

DisciplineRef StudyController::resolveBlockDiscipline(qint64 minutes, const std::optional<QString> &disciplineId,
                                                      const std::optional<DisciplineDraft> &draft)
{
    if (disciplineId.has_value() == draft.has_value())
        throw ArgumentError(u"Escolha uma disciplina existente ou uma nova."_s);
    if (!draft)
        return _state->discipline(*disciplineId);
    const QString name = text::trim(draft->name);
    if (name.isEmpty() || name.size() > kMaxNameLength || draft->color < 0 || draft->color > kMaxColor)
        throw ArgumentError(u"Use um nome de até 80 caracteres e uma cor válida."_s);
    if (DisciplineRef existing = disciplineNamed(name))
        return existing;
    return makeRef<Discipline>(Discipline{.id = makeId(),
                                          .name = officialName(name),
                                          .color = freeColor(static_cast<quint32>(draft->color)),
                                          .plannedMinutes = minutes});
}

void StudyController::putBlockDiscipline(const DisciplineRef &discipline)
{
    if (_state->discipline(discipline->id))
        return;
    QList<DisciplineRef> disciplines = _state->disciplines();
    disciplines.append(discipline);
    replaceState(makeRef<StudyState>(_state->copyWith({.disciplines = std::move(disciplines)})));
}

void StudyController::drop(const QSet<QString> &ids)
{
    if (const StudyBlockRef active = activeBlock(); active && ids.contains(active->disciplineId))
        pause();
    if (const SessionCompletionRef shown = _completion.value()) {
        const bool dropped = std::any_of(_state->blocks().cbegin(), _state->blocks().cend(), [&](const StudyBlockRef &b) {
            return b->id == shown->blockId && ids.contains(b->disciplineId);
        });
        if (dropped)
            acknowledgeSession();
    }
    replaceState(withoutDisciplines(_state, ids));
    for (const QString &id : ids)
        _selectedPageIds.remove(id);
    if (_selectedDisciplineId && ids.contains(*_selectedDisciplineId)) {
        if (_state->disciplines().isEmpty())
            _selectedDisciplineId.reset();
        else
            _selectedDisciplineId = _state->disciplines().first()->id;
    }
    ++_dataRevision;
    ++_queueRevision;
    save();
    notifyListeners();
}

} // namespace tirven
