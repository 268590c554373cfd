// The owner of the app's one flashcard library: every edit replaces the library, notifies and
// saves 400 ms after the last change, one write at a time. A refused edit returns none or false
// and changes nothing: while a load error stands, or when the file reader would refuse the result.
#pragma once

#include "application/flashcards/flashcard_import_plan.h"
#include "base/clock.h"
#include "base/debounced_saver.h"
#include "base/json.h"
#include "base/listenable.h"
#include "data/flashcards/flashcard_store.h"
#include "domain/flashcards/card_memory.h"
#include "domain/flashcards/card_overview.h"
#include "domain/flashcards/card_review_index.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard_library.h"
#include "domain/flashcards/flashcard_text_format.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

/** The comparison key of a discipline or topic name: search-folded, blanks collapsed to one. */
[[nodiscard]] QString foldFlashcardName(QStringView name);
/** The duplicate key of a card front: its folded plain text, "|", its image ids sorted and
 *  joined by ",". */
[[nodiscard]] QString cardFrontKey(const NoteDocument &front);

class FlashcardController final : public ChangeNotifier {
public:
    /** What a read-only library refuses with: the text the screens show for a failed load. */
    static const QString kFutureLoadError; ///< "Os flashcards foram salvos por uma versão mais nova do app."
    static const QString
        kGeneralLoadError; ///< "O arquivo de flashcards não pôde ser lido. Ele foi preservado."
    static const QString kSaveError; ///< "Não foi possível salvar os flashcards."
    static constexpr qint64 kSaveDelayMs = 400;

    /**
     * Starts with the empty library and nothing pending; reads and writes nothing. Timers run on
     * `clock`; `now` (the study controller's local time) defaults to the clock's.
     */
    FlashcardController(std::shared_ptr<FlashcardStore> store, Clock &clock,
                        std::function<DateTime()> now = {}, QObject *parent = nullptr);
    ~FlashcardController() override;

    // State

    [[nodiscard]] const FlashcardLibraryRef &library() const { return _library; }
    /** Set when loading failed; the library is then read-only until a backup is applied. */
    [[nodiscard]] const std::optional<QString> &loadError() const { return _loadError; }
    /** Set when the load had to leave out a discipline whose files could not be read (the
     *  others loaded, and its files stay as they are); cleared when a backup is applied. */
    [[nodiscard]] const std::optional<QString> &loadNotice() const { return _loadNotice; }
    /** Set when the last write failed; cleared by the next successful one. */
    [[nodiscard]] const std::optional<QString> &saveError() const { return _saveError; }
    [[nodiscard]] const std::optional<CardScope> &reviewRequest() const { return _reviewRequest; }
    /** The current local time that every operation uses. */
    [[nodiscard]] DateTime now() const;

    // Lifecycle

    /** Reads the library; a failure leaves it empty and sets `loadError`. Never fails. */
    QCoro::Task<> load();
    /** Writes a pending change at once (not while a load error stands); completes when every
     *  write started so far has finished. Never fails: a failed write sets `saveError`. */
    QCoro::Task<> flush();
    /** Cancels the pending save without writing; nothing is saved or notified afterwards. */
    void dispose();

    // Today and the sidebar

    /** Today's counts, reused while under 60 s old and in the same clock minute. */
    [[nodiscard]] CardOverview overview();
    void requestReview(const CardScope &scope);
    /** The pending request, cleared without notifying; none when there is none. */
    std::optional<CardScope> takeReviewRequest();
    /** Grows with every request, so a screen can tell a new request from one it has seen. */
    [[nodiscard]] quint64 reviewRequestSerial() const { return _reviewSerial; }

    // Queries

    /** The cards of the discipline, or of the topic and every topic below it, in library order. */
    [[nodiscard]] QList<FlashcardRef> cardsIn(const CardScope &scope) const;
    [[nodiscard]] FlashcardRef cardById(const QString &id) const;
    /** The discipline's topics under `parentId` (none: the top level), in library order. */
    [[nodiscard]] QList<FlashcardTopicRef> topicsOf(const QString &disciplineId,
                                                    const std::optional<QString> &parentId) const;
    /** "Álgebra > Equações > Segundo grau"; empty for none or an unknown id. */
    [[nodiscard]] QString topicPath(const std::optional<QString> &topicId) const;
    /** The cards in the topic and every topic below it. */
    [[nodiscard]] qsizetype cardsUnder(const QString &topicId) const;
    /** The id and the ids of every topic below it. */
    [[nodiscard]] QSet<QString> withChildren(const QString &topicId) const;
    [[nodiscard]] FlashcardRef next(const CardScope &scope) const;
    [[nodiscard]] std::optional<DateTime> nextStep(const CardScope &scope) const;
    [[nodiscard]] QMap<CardRating, Duration> intervals(const Flashcard &card) const;
    /** The first other card whose front has the same key, skipping `exceptId` and the cards of
     *  `exceptGroup`; none when there is none. */
    [[nodiscard]] FlashcardRef sameFront(const NoteDocument &front,
                                         const std::optional<QString> &exceptId = std::nullopt,
                                         const std::optional<QString> &exceptGroup = std::nullopt) const;

    // Whole disciplines

    /** Drops the topics and cards of these disciplines; nothing happens when none has any. */
    void removeDisciplines(const QSet<QString> &ids);
    void removeDiscipline(const QString &id);

    // Backup section

    /** The library as the backup's "flashcards" value, after a flush. Fails with the load error
     *  while one stands. */
    QCoro::Task<Json> exportBackupSection();
    /** The library of a backup's "flashcards" value; none when the backup has none. Fails with
     *  "Backup inválido." or the library reader's errors. */
    static QCoro::Task<FlashcardLibraryRef> readBackupSection(QString text);
    /** Puts a restored library in place, ends a load error and writes at once. Fails with
     *  kSaveError when that write fails; the library stays in place and the next save retries. */
    QCoro::Task<> applyBackup(FlashcardLibraryRef library);
    /** Set while a backup restore runs: every edit is refused as on a read-only library, so that
     *  none is made on a library the restore is about to replace. applyBackup still goes through. */
    void setRestoring(bool restoring) { _restoring = restoring; }
    [[nodiscard]] bool isRestoring() const { return _restoring; }

    // Topic edits

    /** Appends a topic with the trimmed name; its new id, or none for a blank name, an empty
     *  discipline id or a parent that is not a topic of that discipline. */
    std::optional<QString> addTopic(const QString &disciplineId, const QString &name,
                                    const std::optional<QString> &parentId = std::nullopt);
    /** Gives every topic with the id the trimmed name (also when none has it); false for a blank
     *  name. */
    bool renameTopic(const QString &topicId, const QString &name);
    [[nodiscard]] bool canMoveTopic(const QString &topicId, const CardScope &target) const;
    /** Moves the topic with its subtree and their cards; the library before, or none. */
    FlashcardLibraryRef moveTopic(const QString &topicId, const CardScope &target);
    /** Removes the topic, every topic below it and their cards; the library before. */
    FlashcardLibraryRef deleteTopic(const QString &topicId);

    // Card edits. Image records are filtered to those the sides show.

    /** A new normal card at the end; none when the place or the card would not be readable. */
    FlashcardRef addCard(const CardScope &scope, NoteDocumentRef front, NoteDocumentRef back,
                         NoteDocumentRef hint, const QList<NoteImageRef> &images);
    /** One new card per cloze number of the front, in one new group; empty when refused. */
    QList<FlashcardRef> addClozeCards(const CardScope &scope, NoteDocumentRef front, NoteDocumentRef back,
                                      NoteDocumentRef hint, const QList<NoteImageRef> &images);
    /** New sides, images and place for every card with the id, schedule kept; false when the
     *  result would not be readable (a cloze number the front no longer holds, …). */
    bool editCard(const QString &cardId, NoteDocumentRef front, NoteDocumentRef back, NoteDocumentRef hint,
                  const QList<NoteImageRef> &images, const QString &disciplineId,
                  const std::optional<QString> &topicId);
    /** Re-cuts the card's cloze group after an edit; false when nothing changed. */
    bool editCloze(const Flashcard &card, NoteDocumentRef front, NoteDocumentRef back, NoteDocumentRef hint,
                   const QList<NoteImageRef> &images, const QString &disciplineId,
                   const std::optional<QString> &topicId);
    /** One new card per usable mask (at least 0.01 a side, first of each number, by number);
     *  empty when refused. */
    QList<FlashcardRef> addOcclusionCards(const CardScope &scope, const NoteImageRef &picture,
                                          const QList<CardMask> &masks, NoteDocumentRef back,
                                          NoteDocumentRef hint, const QList<NoteImageRef> &images);
    /** Re-cuts the card's mask group after an edit; false when nothing changed. */
    bool editOcclusion(const Flashcard &card, NoteDocumentRef back, NoteDocumentRef hint,
                       const QList<NoteImageRef> &images, const QList<CardMask> &masks,
                       const QString &disciplineId, const std::optional<QString> &topicId);
    /** Moves the cards and their whole groups; the library before, or none. */
    FlashcardLibraryRef moveCards(const QList<FlashcardRef> &cards, const CardScope &target);
    /** Removes every card with the id (also when none has it); the library before. */
    FlashcardLibraryRef deleteCard(const QString &cardId);
    /** The library before, or none when no card has any of the ids. */
    FlashcardLibraryRef deleteCards(const QSet<QString> &cardIds);
    /** The card as it was, or none when missing or already flagged so. */
    FlashcardRef setFlag(const QString &cardId, std::optional<CardFlag> flag);
    FlashcardLibraryRef setFlags(const QSet<QString> &cardIds, std::optional<CardFlag> flag);
    /** Due (or, for a new card, waiting) until local midnight of `day`'s date; the card as it
     *  was, or none. */
    FlashcardRef setReviewDate(const QString &cardId, const DateTime &day);
    FlashcardLibraryRef setReviewDates(const QSet<QString> &cardIds, const DateTime &day);
    /** Schedules the card for the rating now; gives back the card it was given. */
    FlashcardRef answer(FlashcardRef card, CardRating rating);
    /** Puts `card` in place of every card with its id (the undo of an answer); false when its
     *  topic is no longer in its discipline. */
    bool replaceCard(const FlashcardRef &card);
    /** Undo: the earlier library back in place, keeping the current daily limit. */
    bool restore(const FlashcardLibraryRef &library);
    /** Undo of a one-card change, when a card with that id still exists. */
    bool restoreCard(const FlashcardRef &card);
    /** Undo of an answer: the schedule of `before` (memory, answers, wait) put back on the card
     *  as it is now, so that an edit, a move or a flag made since stays; false and no change when
     *  the card is gone. */
    bool undoAnswer(const FlashcardRef &before);
    /** None: no limit. A negative limit is refused. */
    bool setNewPerDay(std::optional<qint64> limit);

    // Text import

    /** Maps a parsed card's discipline name (none: the text gave none) to a discipline id. */
    using ImportDisciplineFor = std::function<QString(const std::optional<QString> &name)>;
    /**
     * The cards, topics and duplicates that importing `parsed` would add; changes nothing but the
     * id counter. A discipline name that is blank counts as none. Topic paths are matched by
     * folded name against the library and earlier cards of the text; cards without discipline
     * and topic path go to `defaultTopicId`.
     */
    [[nodiscard]] FlashcardImportPlan planImport(const ParsedFlashcards &parsed,
                                                 const ImportDisciplineFor &disciplineFor,
                                                 const std::optional<QString> &defaultTopicId);
    /** Appends the plan's topics and cards as one change; the library before, or none when the
     *  plan still holds placeholders or no longer fits the library. */
    FlashcardLibraryRef applyImport(const FlashcardImportPlan &plan);

private:
    [[nodiscard]] bool isReadOnly() const { return _loadError.has_value() || _disposed || _restoring; }
    [[nodiscard]] QString makeId(const QString &prefix);
    [[nodiscard]] bool isPlace(const QString &disciplineId, const std::optional<QString> &topicId) const;
    void commit(FlashcardLibraryRef library);
    /** Puts a library read or restored from elsewhere in place; its review index is counted anew
     *  in a worker, and the first question that needs it waits for it. */
    void replaceLibrary(FlashcardLibraryRef library);
    /** The review index brought to `t`: counted anew on another day or past a waiting card. */
    const CardReviewIndex &indexAt(const DateTime &t) const;
    /** Takes the index counted in a worker for the current library, waiting for it if need be. */
    void settleIndex() const;
    void changed(bool save = true);
    void scheduleSave();
    void saveFinished(bool ok);
    FlashcardLibraryRef withCards(CardList cards);
    FlashcardLibraryRef changeMany(const QSet<QString> &cardIds,
                                   const std::function<FlashcardRef(const FlashcardRef &)> &change);

    std::shared_ptr<FlashcardStore> _store;
    Clock &_clock;
    std::function<DateTime()> _now;
    FlashcardLibraryRef _library;
    std::optional<QString> _loadError;
    std::optional<QString> _loadNotice;
    std::optional<QString> _saveError;
    DebouncedSaver<FlashcardLibraryRef> _saver;
    std::optional<CardOverview> _overview;
    std::optional<DateTime> _overviewAt;
    // Follows `_library` change by change; a cache, hence built again from const queries.
    mutable CardReviewIndex _index;
    // The index of a library put in place whole, still being counted in a worker; `_index` is
    // current at no time meanwhile.
    struct IndexBuild;
    mutable std::unique_ptr<IndexBuild> _indexBuild;
    qint64 _nextId = 0;
    std::optional<CardScope> _reviewRequest;
    quint64 _reviewSerial = 0;
    bool _disposed = false;
    bool _restoring = false;
    // Raised by applyBackup: a load that began before it keeps the restored library.
    qint64 _backupsApplied = 0;
    // Lets a load still running after the controller is gone see that it is.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tirven
