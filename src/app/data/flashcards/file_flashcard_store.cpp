/*
 * Reads the earlier single-file library in a worker and decodes it into a library. The store
 * itself keeps only the data folder; `load` builds both paths and hands them to the worker as
 * arguments, so the disk work needs nothing of the store.
 */
#include "data/flashcards/file_flashcard_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/storage_files.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// In a worker: the file's bytes are read and decoded where they are.
FlashcardLibraryRef loadOnDisk(const QString &primary, const QString &backup)
{
    QString file;
    // The backup counts only when the primary file is missing. A primary that exists but does not
    // decode fails the load instead of falling back.
    if (storage::exists(primary))
        file = primary;
    else if (storage::exists(backup))
        file = backup;
    else
        return makeRef<FlashcardLibrary>();
    const std::optional<QString> text = text::fromUtf8Strict(storage::readFile(file));
    if (!text)
        throw FormatError(u"Este arquivo não é de flashcards."_s);
    return makeRef<FlashcardLibrary>(decodeFlashcards(*text));
}

} // namespace

FileFlashcardStore::FileFlashcardStore(QString dataFolder)
    : _dataFolder(std::move(dataFolder))
{
}

QString FileFlashcardStore::primaryFile() const
{
    return _dataFolder + u"/flashcards.json"_s;
}

QString FileFlashcardStore::backupFile() const
{
    return _dataFolder + u"/flashcards.previous.json"_s;
}

QCoro::Task<FlashcardLibraryRef> FileFlashcardStore::load() const
{
    return runInWorker(&loadOnDisk, primaryFile(), backupFile());
}

} // namespace tirven
