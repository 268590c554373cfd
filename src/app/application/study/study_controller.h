// The one owner of the current study state and the hub of every edit of it. Each operation ends
// in one commit: the state replaced whole, the revisions it moves raised, one save asked of the
// writer, then the notification. It also runs the 250 ms session timer of the block queue and
// publishes the end of a block.
#pragma once

#include "application/event_notifier.h"
#include "application/study/block_order_undo.h"
#include "application/study/block_reset_request.h"
#include "application/study/block_reset_undo.h"
#include "application/study/session_clock.h"
#include "base/clock.h"
#include "base/listenable.h"
#include "data/study/coalesced_state_writer.h"
#include "data/study/state_save_status.h"
#include "data/study/study_repository.h"
#include "domain/disciplines/discipline_draft.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/notes/note_image_fragment.h"
#include "domain/sessions/session_completion.h"
#include "domain/settings/wallpaper_files.h"
#include "domain/study/study_state.h"
#include "platform/materials/material_import.h"
#include "platform/notes/note_image_import.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tirven {

class FileMaterialStore;
class FileNoteImageStore;
class FileWallpaperStore;
class FlashcardController;
class StudyBackupActions;

/**
 * Pages read `state()` and change it only through the operations below. Operations that a
 * dialog, a form or an undo notice starts hand back the revision they saw and are refused
 * (false or none) when it moved; invalid input raises an ArgumentError with the message the
 * dialog shows. Everything runs on the UI thread; the asynchronous operations check again after
 * every wait that nothing moved.
 */
class StudyController final : public ChangeNotifier {
    Q_OBJECT

public:
    /** The message shown while the newest state could not be saved. */
    static const QString kSaveErrorText;
    /** The refusal of an operation that must give a value while a backup restore runs. */
    static const QString kRestoringText;
    static constexpr qint64 kTickMs = 250;
    static constexpr qint64 kCheckpointMs = 5'000;
    /** A run paused by the user before this much time leaves no study time behind. */
    static constexpr qint64 kShortRunMs = 60'000;

    using FolderDeleter = std::function<QCoro::Task<>(const QString &disciplineId)>;

    /** Where the controller writes; every store must outlive the controller. */
    struct Stores {
        /** The state file. */
        StudyRepository &repository;
        /** Images of note pages and flashcards; needed to add one. */
        FileNoteImageStore *images = nullptr;
        /** Files of study materials; needed to add one. */
        FileMaterialStore *materials = nullptr;
        /** The custom wallpaper; needed to set one. */
        FileWallpaperStore *wallpapers = nullptr;
    };

    /**
     * Puts finished blocks behind pending ones and selects the first discipline; neither saves
     * nor notifies. `clock` must outlive the controller.
     */
    StudyController(Stores stores, StudyStateRef state, Clock &clock = systemClock(),
                    QObject *parent = nullptr);
    ~StudyController() override;

    // Stores and companions ----------------------------------------------------------------

    [[nodiscard]] StudyRepository &repository() const { return _stores.repository; }
    [[nodiscard]] FileNoteImageStore *imageStore() const { return _stores.images; }
    [[nodiscard]] FileMaterialStore *materialStore() const { return _stores.materials; }
    /** The checked bytes of a stored material; StateError "Biblioteca de materiais indisponível."
     *  without a store, else the store's errors. */
    [[nodiscard]] QCoro::Task<QByteArray> readMaterial(StudyMaterial material) const;
    /** The folders no copy of a material may go to; empty without a store. */
    [[nodiscard]] QStringList materialProtectedDirectories() const;
    [[nodiscard]] FileWallpaperStore *wallpaperStore() const { return _stores.wallpapers; }

    /** Told about removed disciplines and flushed before a discipline's folder is deleted. */
    [[nodiscard]] FlashcardController *flashcards() const { return _flashcards; }
    void setFlashcards(FlashcardController *flashcards) { _flashcards = flashcards; }
    /** Deletes a removed discipline's folder; awaited by removeDiscipline. */
    void setDeleteDisciplineFolder(FolderDeleter deleter) { _deleteDisciplineFolder = std::move(deleter); }

    // State and observable values ------------------------------------------------------------

    [[nodiscard]] const StudyStateRef &state() const { return _state; }
    /** Names of disciplines dropped because their folder vanished; the shell shows them. */
    [[nodiscard]] ValueNotifier<QStringList> &removedDisciplines() { return _removedDisciplines; }
    /** Fired at each new whole second of the running block. */
    [[nodiscard]] EventNotifier &secondTicks() { return _secondTicks; }
    /** Fired when a note document or an image's width changes. */
    [[nodiscard]] EventNotifier &noteChanges() { return _noteChanges; }
    /** The finished block the user has not acknowledged yet; compared by identity. */
    [[nodiscard]] ValueNotifier<SessionCompletionRef> &completion() { return _completion; }
    [[nodiscard]] ValueNotifier<StateSaveStatus> &saveStatus() { return _saveStatus; }
    /** Set while the newest state could not be saved; cleared by the next successful save. */
    [[nodiscard]] const std::optional<QString> &saveError() const { return _saveError; }

    // Session, selection, revisions ------------------------------------------------------------

    [[nodiscard]] const std::optional<QString> &activeBlockId() const { return _activeBlockId; }
    [[nodiscard]] const std::optional<DateTime> &runStartedAt() const { return _runStartedAt; }
    [[nodiscard]] qint64 checkpointedMs() const { return _checkpointedMs; }
    [[nodiscard]] qint64 completionCount() const { return _completionCount; }
    [[nodiscard]] const SessionClock &sessionClock() const { return _sessionClock; }
    [[nodiscard]] const std::optional<QString> &selectedDisciplineId() const { return _selectedDisciplineId; }
    /** Discipline id → the page selected in its notebook. */
    [[nodiscard]] const QHash<QString, QString> &selectedPageIds() const { return _selectedPageIds; }
    [[nodiscard]] const std::optional<QString> &lastBlockId() const { return _lastBlockId; }
    /** Grows when data an open dialog shows goes stale (disciplines dropped or cleared). */
    [[nodiscard]] qint64 dataRevision() const { return _dataRevision; }
    /** Grows with every change of the queue or of the running block. */
    [[nodiscard]] qint64 queueRevision() const { return _queueRevision; }
    [[nodiscard]] qint64 wallpaperRevision() const { return _wallpaperRevision; }
    [[nodiscard]] bool isRestoring() const { return _restoring; }
    [[nodiscard]] bool isDisposed() const { return _disposed; }

    // Core --------------------------------------------------------------------------------------

    /** Does nothing once disposed. */
    void notifyListeners();
    /** Completes when no save is pending or running; never fails (see saveStatus/saveError). */
    [[nodiscard]] QCoro::Task<> flush();
    /** Writes the running block's unsaved time into the state first, then flushes. */
    [[nodiscard]] QCoro::Task<> checkpointAndFlush();
    /**
     * Stops the timer without a checkpoint, starts the writer's last save at once and refuses
     * further work. The save is written even when the controller is destroyed right after; the
     * task completes when it has ended (the exit path awaits it before the stores go).
     */
    QCoro::Task<> dispose();

    // Read-only getters ---------------------------------------------------------------------------

    /** The current local date-time. */
    [[nodiscard]] DateTime now() const { return _clock.now(); }
    [[nodiscard]] StudyBlockRef activeBlock() const;
    [[nodiscard]] DisciplineRef selectedDiscipline() const;
    /** The selected page of the selected discipline's notebook, else its first page. */
    [[nodiscard]] NotePageRef selectedNotePage() const;
    /** The running block, else the last started/completed/reset, else the selected discipline's
     *  first block, else the queue's first. */
    [[nodiscard]] StudyBlockRef summaryBlock() const;
    /** Live remaining time: the active block's unsaved run time is taken off. */
    [[nodiscard]] qint64 remainingMs(const StudyBlock &block) const;
    /** The entry the next checkpoint would add, or none. */
    [[nodiscard]] StudyEntryRef pendingStudyEntry() const;
    /** Milliseconds per discipline studied today, the live run included. */
    [[nodiscard]] DisciplineTimes todayStudyTotals() const;

    // Session timer -------------------------------------------------------------------------------

    /** Starts the block (pausing a running one first); nothing for an unknown or finished block. */
    void start(QString blockId);
    /** A user pause: a run shorter than a minute leaves no time behind. */
    void pause();
    /** Clears the completion when `completion` is none or the very record shown. */
    void acknowledgeSession(const SessionCompletionRef &completion = {});

    // Block operations ------------------------------------------------------------------------------

    /** ArgumentError "Use de 1 a 1440 minutos." and those of the discipline choice. */
    bool addStudyBlock(qint64 minutes, const std::optional<QString> &disciplineId, qint64 revision,
                       const std::optional<DisciplineDraft> &draft);
    /** `block` is the block as the editor opened it. */
    bool updateBlock(const StudyBlock &block, qint64 minutes, const std::optional<QString> &disciplineId,
                     qint64 revision, const std::optional<DisciplineDraft> &draft);
    bool removeEditedBlock(const StudyBlock &block, qint64 revision);
    void removeBlock(QString id);
    /** ArgumentError "Use de 1 a 1440 minutos em cada sessão.". */
    bool setSessionMinutes(const QString &disciplineId, const QHash<QString, qint64> &minutesById,
                           const QList<qint64> &newMinutes, qint64 revision);
    /** Drop of `movedId` before (or after) `targetId`, in the queue order the user saw. */
    std::optional<BlockOrderUndo> placeBlock(const QString &movedId, const QString &targetId, bool after,
                                             const QStringList &order, qint64 revision);
    [[nodiscard]] bool matchesBlockOrder(qint64 revision, const QStringList &order) const;
    /** One place up (−1) or down (+1). */
    void moveBlock(const QString &id, int step);
    /** Appends a fresh block like `block` at the end of the queue. */
    void repeatBlock(const StudyBlock &block);
    /** The user marks the block done: no completion notice. */
    void completeBlock(QString id);
    void resetBlock(QString id);
    [[nodiscard]] BlockResetRequestPtr prepareBlockReset() const;
    BlockResetUndoPtr resetAllBlocks(const BlockResetRequestPtr &request);
    bool undoBlockReset(const BlockResetUndoPtr &undo);
    std::optional<BlockOrderUndo> shufflePendingBlocks();
    /** Pending blocks that are not running; the shuffle needs two. */
    [[nodiscard]] int shuffleableCount() const;
    bool undoBlockShuffle(const BlockOrderUndo &undo, std::optional<qint64> expectedRevision = std::nullopt);

    // Discipline operations -------------------------------------------------------------------------

    /** ArgumentError "Use um nome de até 80 caracteres." or "Já existe uma disciplina com esse nome.". */
    QString createDiscipline(const QString &name, quint32 color);
    void editDiscipline(const QString &id, const QString &name, qint64 plannedMinutes, quint32 color);
    /**
     * Drops the discipline with all it owns, saves, and only when that save succeeded deletes
     * its folder. False for a built-in discipline or a stale caller.
     */
    [[nodiscard]] QCoro::Task<bool> removeDiscipline(QString id, qint64 revision);
    bool clearDisciplineHistory(QString id, qint64 revision);
    bool clearDisciplineMaterials(const QString &id, qint64 revision);
    void selectDiscipline(const QString &id);
    /** The id of the discipline of that name, created when missing. ArgumentError "Use um nome.". */
    QString flashcardDiscipline(const QString &name);
    void removeDisciplinesWithoutFolder(const QSet<QString> &ids);

    // Note pages and images (pages without a discipline id are the selected discipline's) ----------

    void addNotePage(const QString &title);
    /** Saves an unchanged copy when no page has the id. */
    void renameNotePage(const QString &pageId, const QString &title);
    /** The copy goes right after the page, titled "… — cópia", "… — cópia 2", … */
    void duplicateNotePage(const QString &pageId);
    /** One place up (−1) or down (+1). */
    void moveNotePage(const QString &pageId, int step);
    /** Never removes the last page of a notebook. */
    void removeNotePage(const QString &pageId);
    /** Remembers the selection and notifies; nothing is saved. */
    void selectNotePage(const QString &pageId);
    /** Moves the selected page `page` of `sourceId` to the end of `target`'s notebook. */
    bool transferNotePage(const DisciplineRef &target, qint64 revision, const NotePageRef &page,
                          const QString &sourceId);
    /** Each edit of the editor: saves with the typing debounce and fires only noteChanges. */
    void setNoteDocument(const QString &disciplineId, const QString &pageId, const NoteDocumentRef &document);
    /** Receives the stored image's record; the caller puts the image into its document. */
    using ImageInserted = std::function<void(const NoteImageRef &record)>;
    /**
     * Checks and stores the image under a fresh id, then records it on the page. False, with the
     * page unchanged, when the page, its document (the user typed), the data or `stillCurrent`
     * moved meanwhile; the checks' and the store's errors pass through.
     */
    [[nodiscard]] QCoro::Task<bool> addNoteImage(QString disciplineId, QString pageId,
                                                 ImportedNoteImage image, NoteDocumentRef document,
                                                 ImageInserted insert, std::function<bool()> stillCurrent);
    /** Receives the pasted runs with their new image ids and the records stored for them. */
    using FragmentInserted =
        std::function<void(const NoteDocumentRef &runs, const QList<NoteImageRef> &records)>;
    /**
     * Checks a copied selection with images, stores every image under a fresh id, rewrites the
     * runs to those ids and records the images on the page. False, with the page unchanged, as
     * soon as the page, its document, the data or `stillCurrent` moved; the checks' and the
     * store's errors pass through. Images already written when it gives up stay unlisted.
     */
    [[nodiscard]] QCoro::Task<bool> pasteNoteImageFragment(QString disciplineId, QString pageId,
                                                           NoteImageFragment fragment,
                                                           NoteDocumentRef document, FragmentInserted insert,
                                                           std::function<bool()> stillCurrent);
    /** Stores a flashcard's image under a fresh id; none when disposed or restoring. */
    [[nodiscard]] QCoro::Task<NoteImageRef> storeCardImage(ImportedNoteImage image);
    /** ArgumentError "Legenda ou tamanho inválido." outside 120 to 1000. */
    void editNoteImage(const QString &disciplineId, const QString &pageId, const QString &imageId,
                       int displayWidth);

    // Materials, study entries, goal and profile ----------------------------------------------------

    /**
     * Checks every file, then stores them all and appends their records. FormatError "Selecione até
     * 10 arquivos, total de até 64 MiB." or the refusal naming the bad file, before anything is
     * written; false when the discipline, the data or `stillCurrent` moved meanwhile.
     */
    [[nodiscard]] QCoro::Task<bool> addLibraryMaterials(QList<ImportedStudyMaterial> files,
                                                        MaterialCategory category,
                                                        std::optional<QString> disciplineId, qint64 revision,
                                                        std::function<bool()> stillCurrent,
                                                        MaterialScope scope = MaterialScope::discipline);
    /** Renames, recategorises or removes; the material rules' FormatError passes through. */
    void editStudyMaterial(const QString &id, std::optional<MaterialCategory> category = std::nullopt,
                           std::optional<QString> name = std::nullopt, bool remove = false);
    /**
     * StateError "Os dados mudaram. Feche e abra o formulário novamente." for a stale form;
     * ArgumentError with the manual study rule's message. The entry goes first.
     */
    StudyEntryRef addManualStudy(const QString &disciplineId, qint64 revision, qint64 minutes,
                                 const DateTime &start);
    /** `entry` is the very entry the dialog opened; the same object back when nothing changed. */
    StudyEntryRef editStudyEntry(const StudyEntryRef &entry, const QString &disciplineId, qint64 durationMs,
                                 qint64 revision, const DateTime &start);
    void removeStudyEntry(const StudyEntryRef &entry, qint64 revision);
    void setGoal(const QString &goal, const std::optional<DateTime> &date);
    /** Only the calendar day of `date` is kept. */
    void addMilestone(const QString &title, const DateTime &date);
    void editMilestone(const QString &id, const QString &title, const DateTime &date);
    void removeMilestone(const QString &id);
    void toggleMilestone(const Milestone &milestone);
    /** False when the very milestone shown is gone or already has that flag. */
    bool setMilestoneDoneIfCurrent(const MilestoneRef &milestone, bool done, qint64 revision);
    /** ArgumentError "Escolha adicionar ou remover a foto, não ambos."; LocalProfile::edit's errors. */
    void setLocalProfile(const QString &name, const QString &description,
                         const std::optional<ProfilePhoto> &photo, bool removePhoto);

    // Preferences (ArgumentErrors with the settings' messages, raised even once disposed) ------------

    void setSessionView(const QString &view);
    /** Saves and notifies even when the value is the current one. */
    void setHideGoalCountdown(bool hide);
    void setDailyGoal(int minutes);
    void setRestWeekdays(const QList<int> &days);
    void setBrandTheme(BrandTheme theme);
    void setAppTheme(AppTheme theme);
    /** Also switches to the character's own wallpaper, when it has one, in the same change. */
    void setCharacter(CharacterTheme character);
    void setWallpaper(Wallpaper wallpaper);
    /** Writes the pair, then chooses it and raises wallpaperRevision, even when it was chosen.
     *  StateError kRestoringText, before the write or after it, while a backup restore runs, and
     *  after it when one ran during the write. */
    [[nodiscard]] QCoro::Task<> setCustomWallpaper(WallpaperFiles files);
    /** A value not given keeps the current one. */
    void setGlassLook(std::optional<double> blur, std::optional<double> transparency);
    void setCardsGlass(bool on);
    void setReportLines(bool on);
    void setEmbers(bool on);
    void setButterflies(bool on);
    void setSessionSmoke(bool on);

private:
    struct TotalsCache {
        bool valid = false;
        QList<StudyEntryRef> entries;
        int dayKey = 0;
        DateTime computedAt;
        bool entryEndsLater = false;
        DisciplineTimes totals;
    };

    // Built with braces only; `{}` gives the defaults, the first value of each member. (No member
    // initialisers: g++ refuses them in a default argument inside the enclosing class.)

    /** The revisions a commit raises. */
    struct Bumps {
        bool queue;
        bool data;
        bool wallpaper;
    };
    /** How a commit asks for its save: at once, after the typing pause, only when the state is
     *  another object than the current one, or not at all. */
    enum class Saving { now, typing, ifChanged, none };
    /** Whom a commit tells: the ordinary listeners, only the note views, both (note views
     *  first), or nobody. */
    enum class Notice { listeners, noteChanges, noteChangesThenListeners, none };
    struct Publish {
        Saving saving;
        Notice notice;
        /** Runs right after the state is replaced: what it changes goes out with this save and
         *  notification. */
        std::function<void()> afterReplace;
        /** The session's own bookkeeping (ticks, the end of a run) and the restore itself;
         *  every other commit is refused while a restore runs. */
        bool evenWhileRestoring;
    };

    // Core
    /**
     * The one way the state changes: replace, raise `bumps`, one save request, notify. While a
     * restore runs it changes nothing and gives false (unless `publish` says otherwise): an edit
     * saved behind the restore would land on disk over the restored library.
     */
    bool commit(StudyStateRef next, Bumps bumps = {}, const Publish &publish = {});
    void save(bool typing);
    [[nodiscard]] QString makeId();
    [[nodiscard]] static StudyStateRef finishedLastState(const StudyStateRef &state);
    [[nodiscard]] bool guarded(std::optional<qint64> revision = std::nullopt) const;

    // Session
    void tick();
    void stopRun(bool finished);
    /** The state with the run's unsaved time written in (the state itself when there is none);
     *  counts that time as checkpointed, so the caller must commit what it gets. */
    [[nodiscard]] StudyStateRef checkpointed();
    /** `state` without the run's time when the user stops the run before kShortRunMs. */
    [[nodiscard]] StudyStateRef withoutShortRun(const StudyStateRef &state) const;
    [[nodiscard]] qint64 unsavedRunMs(const StudyBlock &activeBlock) const;

    // Blocks and disciplines
    [[nodiscard]] bool matchesBlockEditor(const StudyBlock &block, qint64 revision) const;
    [[nodiscard]] DisciplineRef resolveBlockDiscipline(qint64 minutes,
                                                       const std::optional<QString> &disciplineId,
                                                       const std::optional<DisciplineDraft> &draft);
    /** The disciplines with the block's `discipline` at the end when it is a new one. */
    [[nodiscard]] QList<DisciplineRef> withBlockDiscipline(const DisciplineRef &discipline) const;
    void drop(QSet<QString> ids);

    // Note pages, entries and preferences
    /** The state with `pages` as the notebook of `disciplineId`. */
    [[nodiscard]] StudyStateRef withNotebook(const QString &disciplineId, Notebook pages) const;
    [[nodiscard]] NotePageRef newNotePage(const QString &title);
    [[nodiscard]] bool setPreferences(const StudyPreferences &preferences);
    [[nodiscard]] QCoro::Task<QString> freeImageId();

    Clock &_clock;
    Stores _stores;
    FlashcardController *_flashcards = nullptr;
    FolderDeleter _deleteDisciplineFolder;

    StudyStateRef _state;
    ValueNotifier<QStringList> _removedDisciplines;
    EventNotifier _secondTicks;
    EventNotifier _noteChanges;
    ValueNotifier<SessionCompletionRef> _completion;
    ValueNotifier<StateSaveStatus> _saveStatus{StateSaveStatus::saved};
    std::optional<QString> _saveError;

    MonotonicSessionClock _sessionClock;
    Timer _ticker;
    std::optional<QString> _activeBlockId;
    std::optional<DateTime> _runStartedAt;
    qint64 _checkpointedMs = 0;
    qint64 _lastSecond = 0;
    qint64 _completionCount = 0;

    std::optional<QString> _selectedDisciplineId;
    QHash<QString, QString> _selectedPageIds;
    std::optional<QString> _lastBlockId;

    qint64 _dataRevision = 0;
    // Counts the restores begun, so a backup export can tell that one came between its reads.
    qint64 _restoresBegun = 0;
    qint64 _queueRevision = 0;
    qint64 _wallpaperRevision = 0;
    qint64 _idCounter = 0;
    // Set by the backup restore while it runs; the guarded operations refuse meanwhile.
    bool _restoring = false;
    bool _disposed = false;

    mutable TotalsCache _totals;

    // Last: its callbacks reach the members above, and its destructor lets go of a running save.
    CoalescedStateWriter _writer;

    // The export and the restore of the whole library (application/backup) reach the session,
    // the selection, the flags and the commit path.
    friend class StudyBackupActions;
};

} // namespace tirven
