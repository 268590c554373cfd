// The one immutable snapshot of all study data. Replaced whole on every change; a state has no
// equality of its own, so hold it as StudyStateRef. Construction gives every discipline a
// notebook; `make` also refuses any state that breaks the model's invariants.
#pragma once

#include "base/date_time.h"
#include "base/ref.h"
#include "domain/disciplines/discipline.h"
#include "domain/materials/study_material.h"
#include "domain/notes/notebooks.h"
#include "domain/planning/milestone.h"
#include "domain/sessions/study_block.h"
#include "domain/settings/local_profile.h"
#include "domain/settings/study_preferences.h"
#include "domain/study/study_entry.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace tirven {

/** The constructor's named arguments, with their defaults. */
struct StudyStateFields {
    /** In display order. */
    QList<DisciplineRef> disciplines;
    /** The queue, in queue order. */
    QList<StudyBlockRef> blocks;
    QList<StudyEntryRef> entries;
    Notebooks notebooks;
    QString goal;
    std::optional<DateTime> goalDate;
    QList<MilestoneRef> milestones;
    /** "mage" or "tir". */
    QString avatar = QStringLiteral("mage");
    StudyPreferences preferences;
    LocalProfile profile;
    QList<StudyMaterialRef> materials;
};

/** What copyWith may change; goal, goal date and avatar are always carried over. */
struct StudyStateChanges {
    std::optional<QList<DisciplineRef>> disciplines;
    std::optional<QList<StudyBlockRef>> blocks;
    std::optional<QList<StudyEntryRef>> entries;
    std::optional<Notebooks> notebooks;
    std::optional<QList<MilestoneRef>> milestones;
    std::optional<StudyPreferences> preferences;
    std::optional<LocalProfile> profile;
    std::optional<QList<StudyMaterialRef>> materials;
};

class StudyState {
public:
    using Fields = StudyStateFields;
    using Changes = StudyStateChanges;

    /**
     * Rebuilds the notebooks: first one per discipline, in discipline order (the given pages, or
     * a fresh page "main" titled "Página 1" with an empty document), then every other given
     * notebook in its order. Checks nothing else.
     */
    StudyState();
    explicit StudyState(Fields fields);

    /** A new state with the given fields changed, normalised again by the constructor when the
     *  disciplines or the notebooks change (the other fields never change the notebooks). */
    [[nodiscard]] StudyState copyWith(Changes changes) const;

    /**
     * A new state with `entry` as its last entry, in place of the current last one when
     * `replacesLast` (which needs one), else after it, and `blocks` as the queue. The entries
     * before it stay shared with this state rather than copied: a running block rewrites its
     * entry at every checkpoint, and the list may hold years of them.
     */
    [[nodiscard]] StudyState withLastEntry(StudyEntryRef entry, bool replacesLast,
                                           QList<StudyBlockRef> blocks) const;

    [[nodiscard]] const QList<DisciplineRef> &disciplines() const { return _f.disciplines; }
    [[nodiscard]] const QList<StudyBlockRef> &blocks() const { return _f.blocks; }
    /** Every entry. A state whose last entry is kept apart (withLastEntry) builds this list on
     *  the first call, once, and shares it with the states copied from it. */
    [[nodiscard]] const QList<StudyEntryRef> &entries() const { return _tail ? joinedEntries() : _f.entries; }
    [[nodiscard]] qsizetype entryCount() const { return _f.entries.size() + (_tail ? 1 : 0); }
    /** The last entry, or null; the list is not built for it. */
    [[nodiscard]] StudyEntryRef lastEntry() const;
    [[nodiscard]] const Notebooks &notebooks() const { return _f.notebooks; }
    [[nodiscard]] const QString &goal() const { return _f.goal; }
    [[nodiscard]] const std::optional<DateTime> &goalDate() const { return _f.goalDate; }
    [[nodiscard]] const QList<MilestoneRef> &milestones() const { return _f.milestones; }
    [[nodiscard]] const QString &avatar() const { return _f.avatar; }
    [[nodiscard]] const StudyPreferences &preferences() const { return _f.preferences; }
    [[nodiscard]] const LocalProfile &profile() const { return _f.profile; }
    [[nodiscard]] const QList<StudyMaterialRef> &materials() const { return _f.materials; }
    /** All fields, e.g. to build a changed state through the constructor. */
    [[nodiscard]] Fields fields() const;

    /** The discipline of that id, or null. */
    [[nodiscard]] DisciplineRef discipline(const QString &id) const;

    /**
     * Builds the state as the constructor does, then checks the model's invariants: unique and
     * non-empty ids, non-blank names and titles, blocks, entries, materials and notebooks of
     * known disciplines, sound times, no empty notebook, each page's image records listed once,
     * avatar "mage" or "tir".
     * FormatError "Dados de estudo inconsistentes." for any state that breaks one.
     */
    [[nodiscard]] static StudyState make(Fields fields);

private:
    struct Normalised { };
    // Fields taken as they are: their notebooks are already one per discipline, in order.
    StudyState(Fields fields, Normalised);

    // The last entry kept apart from `_f.entries`, which then holds the ones before it; the
    // whole list is joined once, by whichever thread asks first.
    struct EntryTail {
        StudyEntryRef last;
        std::once_flag joined;
        QList<StudyEntryRef> all;
    };
    [[nodiscard]] const QList<StudyEntryRef> &joinedEntries() const;

    Fields _f;
    std::shared_ptr<EntryTail> _tail;
};

using StudyStateRef = Ref<StudyState>;

/** The page that a discipline's notebook gets when it has none. */
[[nodiscard]] NotePageRef defaultNotePage();

} // namespace tirven
