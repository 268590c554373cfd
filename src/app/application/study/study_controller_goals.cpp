// The goal text and date, the milestones of the planning notice board and the local profile.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "base/text.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

void StudyController::setGoal(const QString &goal, const std::optional<DateTime> &date)
{
    // copyWith carries goal and date over unchanged, so the state is built whole.
    StudyState::Fields fields = _state->fields();
    fields.goal = text::trim(goal);
    // An empty optional clears the stored date.
    fields.goalDate = date;
    commit(makeRef<StudyState>(std::move(fields)));
}

// A blank title returns without an error or a commit, so the caller gets no sign that nothing was
// added.
void StudyController::addMilestone(const QString &title, const DateTime &date)
{
    const QString trimmed = text::trim(title);
    if (trimmed.isEmpty())
        return;
    QList<MilestoneRef> milestones = _state->milestones();
    milestones.append(
        makeRef<Milestone>(Milestone{.id = makeId(), .title = trimmed, .date = milestoneDay(date)}));
    commit(makeRef<StudyState>(_state->copyWith({.milestones = std::move(milestones)})));
}

// The id and the done flag survive an edit; title and date are replaced. A blank title leaves the
// milestone as it was, while an unknown id still commits, with the same list.
void StudyController::editMilestone(const QString &id, const QString &title, const DateTime &date)
{
    const QString trimmed = text::trim(title);
    if (trimmed.isEmpty())
        return;
    QList<MilestoneRef> milestones = _state->milestones();
    for (MilestoneRef &m : milestones) {
        if (m->id == id)
            m = makeRef<Milestone>(
                Milestone{.id = m->id, .title = trimmed, .date = milestoneDay(date), .done = m->done});
    }
    commit(makeRef<StudyState>(_state->copyWith({.milestones = std::move(milestones)})));
}

void StudyController::removeMilestone(const QString &id)
{
    QList<MilestoneRef> milestones = _state->milestones();
    milestones.removeIf([&](const MilestoneRef &m) { return m->id == id; });
    commit(makeRef<StudyState>(_state->copyWith({.milestones = std::move(milestones)})));
}

// Only the id of the argument counts. The flag is flipped from the stored value: with done true in
// the state and false in the caller's copy, the result is false.
void StudyController::toggleMilestone(const Milestone &milestone)
{
    QList<MilestoneRef> milestones = _state->milestones();
    for (MilestoneRef &m : milestones) {
        if (m->id == milestone.id) {
            // Changes a copy and swaps the ref, because the previous state shares the old object.
            Milestone toggled = *m;
            toggled.done = !toggled.done;
            m = makeRef<Milestone>(std::move(toggled));
        }
    }
    commit(makeRef<StudyState>(_state->copyWith({.milestones = std::move(milestones)})));
}

// Sets a given value instead of flipping it, so a repeated request cannot undo the first. Returns
// true only when a commit was issued; a milestone that already has the wanted value gives false.
bool StudyController::setMilestoneDoneIfCurrent(const MilestoneRef &milestone, bool done, qint64 revision)
{
    if (!guarded(revision) || !milestone || milestone->done == done)
        return false;
    QList<MilestoneRef> milestones = _state->milestones();
    // The lookup compares the ref and not the id, so a milestone whose title or date was edited
    // meanwhile is no longer found and the request is dropped.
    const qsizetype index = milestones.indexOf(milestone);
    if (index < 0)
        return false;
    Milestone changed = *milestone;
    changed.done = done;
    milestones[index] = makeRef<Milestone>(std::move(changed));
    commit(makeRef<StudyState>(_state->copyWith({.milestones = std::move(milestones)})));
    return true;
}

// The photo has three outcomes: removePhoto clears it, a given photo replaces it, and with neither
// the current one stays. Asking for both throws before anything changes.
void StudyController::setLocalProfile(const QString &name, const QString &description,
                                      const std::optional<ProfilePhoto> &photo, bool removePhoto)
{
    if (photo && removePhoto)
        throw ArgumentError(u"Escolha adicionar ou remover a foto, não ambos."_s);
    std::optional<ProfilePhoto> kept = removePhoto ? std::nullopt : (photo ? photo : _state->profile().photo);
    LocalProfile profile = LocalProfile::edit(name, description, std::move(kept));
    // Compared after LocalProfile::edit has built the result, so input that ends up as the same
    // profile causes no commit.
    if (profile == _state->profile())
        return;
    commit(makeRef<StudyState>(_state->copyWith({.profile = std::move(profile)})));
}

} // namespace tirven
