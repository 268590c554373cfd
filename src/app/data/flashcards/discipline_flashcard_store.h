// The flashcard library split by discipline: a card file "flashcards-<slot>.json" (slot 0-2) in
// each discipline's folder and an index in the disciplines folder. A card file that the current or
// previous index names is never overwritten; files are read back before the index moves on. The
// disk work runs in workers; paths come from the folders, on their queue.
#pragma once

#include "base/file_steps.h"
#include "data/flashcards/flashcard_folders.h"
#include "data/flashcards/flashcard_store.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tirven {

class DisciplineFolders;

/**
 * The card files of a disciplines folder read before its folders are opened, so that a start-up
 * parses them while the state decodes instead of after it; once all are read, the library is
 * joined from them too. A store given them takes the library joined ahead only when the opened
 * folders name the very files it was joined from, for the same disciplines, and the index and
 * every file are unchanged since they were read; else it takes a file only when the opened folders
 * name the same path for the same discipline and the file is unchanged since it was read, and reads
 * every other file itself. Defined in the source.
 */
class CardFilesAhead;

/**
 * Starts reading, in workers, the card files that the index of the disciplines folder `root`
 * names, each in the folder its marker binds to its discipline; returns at once. Never fails:
 * whatever it cannot read the load reads itself and reports as it would have.
 */
[[nodiscard]] std::shared_ptr<CardFilesAhead> readCardFilesAhead(const QString &root);
/** Blocks until every file of `ahead` is read and the library joined, or its reading gave up. */
void waitForCardFilesAhead(const CardFilesAhead &ahead);
/** How many files loads took from `ahead` instead of reading them again. */
[[nodiscard]] int cardFilesTakenFromAhead(const CardFilesAhead &ahead);
/** Whether a load took the whole library joined ahead in `ahead`. */
[[nodiscard]] bool libraryTakenFromAhead(const CardFilesAhead &ahead);

class DisciplineFlashcardStore final : public FlashcardStore {
public:
    /**
     * The store over the data folder and the disciplines folder of `folders`; `previousFolders`
     * are those of the earlier layout, read when the current one holds no index. Touches no file.
     */
    DisciplineFlashcardStore(QString dataFolder, std::shared_ptr<DisciplineFolders> folders,
                             std::shared_ptr<DisciplineFolders> previousFolders = nullptr);
    DisciplineFlashcardStore(QString dataFolder, std::shared_ptr<FlashcardFolders> folders,
                             std::shared_ptr<FlashcardFolders> previousFolders = nullptr);
    ~DisciplineFlashcardStore() override;

    /**
     * On the folders' queue: the published library (current index, or the previous one when the
     * current file is missing); else that of the earlier layout; else the legacy single file;
     * else the empty library. A library not read from an index is saved at once in this layout.
     */
    [[nodiscard]] QCoro::Task<FlashcardLibraryRef> load() override;
    /** On the folders' queue: rewrites the disciplines whose topics or cards changed (by
     *  identity), then publishes a new index. */
    [[nodiscard]] QCoro::Task<> save(FlashcardLibraryRef library) override;
    [[nodiscard]] QStringList unreadDisciplines() const override;

    /** The card files read ahead for the first load; it takes what still holds from them. */
    void useFilesReadAhead(std::shared_ptr<CardFilesAhead> ahead);

    /** The file-system steps of every write; tests put a faulty disk in their place. */
    void setFileSteps(std::shared_ptr<FileSteps> steps);

    /** Shared with the queued operations, which may outlive the store; defined in the source. */
    struct Data;

private:
    std::shared_ptr<Data> _d;
};

/** The index file of the disciplines folder `root`: suffix "" (current), ".next" or ".previous". */
[[nodiscard]] QString flashcardIndexFile(const QString &root, const QString &suffix = {});
/** The card file of slot `slot` in a discipline's folder. */
[[nodiscard]] QString flashcardSlotFile(const QString &folder, int slot);

} // namespace tirven
