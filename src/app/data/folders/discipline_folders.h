// One real folder per discipline inside "disciplinas", bound to its discipline by a marker file
// and listed in the manifest "pastas.json". The disk is shared with the student: folders are
// found by marker, renames and deletions go through ".tirven-" names, and all file work in the
// disciplines folder (also that of the material and flashcard stores) runs on one queue, `guard`,
// its disk part in workers.
#pragma once

#include "base/async.h"
#include "data/folders/discipline_folder_sync.h"
#include "domain/disciplines/discipline.h"
#include "domain/study/study_state.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace tirven {

class DisciplineFolders final : public DisciplineFolderSync {
public:
    /** A discipline id to its current name, or none when no discipline has the id. */
    using NameLookup = std::function<std::optional<QString>(const QString &id)>;

    enum class Layout {
        /** Readable folder names, marker files and the manifest. */
        current,
        /** The earlier layout: folders named after the id ("d-…"), no marker, no manifest. */
        legacy,
    };

    /** The folders in "disciplinas" under `base`. Unopened, with an idle queue; touches no file. */
    explicit DisciplineFolders(const QString &base, Layout layout = Layout::current);
    ~DisciplineFolders() override;
    DisciplineFolders(const DisciplineFolders &) = delete;
    DisciplineFolders &operator=(const DisciplineFolders &) = delete;

    /** The same folders in the earlier layout. */
    [[nodiscard]] static std::shared_ptr<DisciplineFolders> legacy(const QString &base);

    /** The disciplines folder, absolute. */
    [[nodiscard]] const QString &root() const;
    [[nodiscard]] bool isLegacy() const;

    /** Names a discipline's folder on first use; set once the study controller exists. */
    void setNameLookup(NameLookup lookup);

    /**
     * Queues `operation` (a callable giving a QCoro::Task) behind every earlier file operation of
     * the disciplines folder and completes with its value or error. A failure reaches only its own
     * caller; the operations behind it still run.
     */
    template<class F>
    auto guard(F operation) -> std::invoke_result_t<F &>
    {
        return _queue.run(std::move(operation));
    }

    /**
     * Queued. Rebuilds the in-memory picture from the disk and finishes pending removals; gives the
     * ids of `disciplines` whose listed folder vanished (also kept as `gone`). Creates nothing.
     * Fails on a link on the path or a manifest of a newer version.
     */
    [[nodiscard]] QCoro::Task<QSet<QString>> open(QList<DisciplineRef> disciplines);

    /**
     * Queued. Gives every discipline a marked folder named after it and lists it in the manifest;
     * renames the folders of renamed disciplines. Leaves out those the last open found deleted
     * (`gone`): they are about to be dropped. Opens first when no open has run yet. In the
     * legacy layout it only creates the "d-…" folder of each discipline once per run.
     */
    [[nodiscard]] QCoro::Task<> sync(QList<DisciplineRef> disciplines) override;

    /**
     * Queued. Syncs, then opens again: the ids of `disciplines` whose folder the student deleted.
     * Empty in the legacy layout or before any open.
     */
    [[nodiscard]] QCoro::Task<QSet<QString>> rescan(QList<DisciplineRef> disciplines);

    /**
     * Queued. Deletes the folder of a discipline the state no longer holds, through
     * ".tirven-excluindo-" + id and never following a link inside it. A deletion that the file
     * system refuses stays pending and is retried by the next open or deletion. Nothing happens
     * in the legacy layout or before any open.
     */
    [[nodiscard]] QCoro::Task<> deleteFolder(QString id);

    /**
     * Not queued, and touches no file. The folder of discipline `id` (it may not exist yet): its
     * known folder; after an open, a new unique name from the discipline's name (only allocated,
     * created by the caller's write); otherwise the earlier layout's folder. Call it from an
     * operation on the queue, as the stores do: a name allocated while another operation works
     * on the disk would be lost when that operation ends.
     */
    [[nodiscard]] QString folder(const QString &id);

    /** The ids whose folder the last open found missing. */
    [[nodiscard]] QSet<QString> gone() const;

    /** Shared by the queued operations, which may outlive this object; defined in the source. */
    struct Data;

private:
    std::shared_ptr<Data> _d;
    SerialChain _queue;
};

/**
 * Not queued. The marked folders directly in the disciplines folder `root` as the disk holds them
 * now, by discipline id (of two folders marked alike, the first listed, as an open takes it);
 * reads markers only and fails on a link on the way to `root`. For reading ahead of an open: the
 * open may still rename, finish removals or name unmarked folders, so a path from here is only a
 * guess to be checked against the opened folders.
 */
[[nodiscard]] QHash<QString, QString> markedDisciplineFoldersOnDisk(const QString &root);

/** The name lookup of the start-up: a discipline's name in the state `current` gives now. */
[[nodiscard]] DisciplineFolders::NameLookup disciplineNamesOf(std::function<StudyStateRef()> current);

/**
 * Fails with FileSystemError "Links não são permitidos na biblioteca de estudo." (empty path) when
 * `entity` or a folder above it, up to and including the library root that holds it, is a
 * symbolic link. `roots` are the library's roots (the data folder, the folder that holds
 * "disciplinas"); the outermost one holding `entity` is where the guard starts. What lies above
 * it is the system's (a home behind "/home -> /var/home", a linked XDG data folder) and is not
 * looked at; an entity under none of the roots is checked up to "/". A missing path passes.
 */
void refuseStorageLinks(const QString &entity, const QStringList &roots);

/** `refuseStorageLinks` as an operation to await. */
[[nodiscard]] QCoro::Task<> rejectStorageLinks(QString entity, QStringList roots);

} // namespace tirven
