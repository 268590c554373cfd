#include "data/flashcards/file_flashcard_store.h"

#include "base/errors.h"
#include "base/json.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/storage_files.h"

using namespace Qt::StringLiterals;

namespace tirven {

FileFlashcardStore::FileFlashcardStore(QString dataFolder) : _dataFolder(std::move(dataFolder)) {}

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
    QString file;
    if (storage::exists(primaryFile()))
        file = primaryFile();
    else if (storage::exists(backupFile()))
        file = backupFile();
    else
        co_return makeRef<FlashcardLibrary>();
    const std::optional<QString> text = decodeUtf8Strict(storage::readFile(file));
    if (!text)
        throw FormatError(u"Este arquivo não é de flashcards."_s);
    co_return co_await decodeFlashcardsOffThread(*text);
}

} // namespace tirven
