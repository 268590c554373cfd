// The earlier single-file library in the data folder ("flashcards.json", with
// "flashcards.previous.json" as its backup). Only read, once, to migrate; never written.
#pragma once

#include "domain/flashcards/flashcard_library.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

class FileFlashcardStore {
public:
    explicit FileFlashcardStore(QString dataFolder);

    /** The primary file's library, else the backup's, else the empty library. A file that
     *  exists but cannot be read fails the load. */
    [[nodiscard]] QCoro::Task<FlashcardLibraryRef> load() const;

    [[nodiscard]] QString primaryFile() const;
    [[nodiscard]] QString backupFile() const;

private:
    QString _dataFolder;
};

} // namespace tirven
