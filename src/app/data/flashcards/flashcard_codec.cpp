#include "data/flashcards/flashcard_codec.h"

#include "base/async.h"
#include "base/json.h"

#include <nlohmann/json.hpp>

namespace tirven {

namespace {

FlashcardLibraryRef decodedRef(const QString &text)
{
    return makeRef<FlashcardLibrary>(decodeFlashcards(text));
}

} // namespace

QString flashcardsText(const FlashcardLibrary &library)
{
    return toJsonText(library.toJson());
}

QCoro::Task<QString> encodeFlashcards(FlashcardLibraryRef library)
{
    if (library->cards.size() < kFlashcardsWorkerCards)
        co_return flashcardsText(*library);
    auto encode = [](FlashcardLibraryRef lib) { return flashcardsText(*lib); };
    auto work = runInWorker(encode, std::move(library));
    co_return co_await std::move(work);
}

FlashcardLibrary decodeFlashcards(QStringView text)
{
    return FlashcardLibrary::fromJson(parseJson(text));
}

QCoro::Task<FlashcardLibraryRef> decodeFlashcardsOffThread(QString text)
{
    if (text.size() < kFlashcardsWorkerText)
        co_return decodedRef(text);
    auto work = runInWorker(&decodedRef, std::move(text));
    co_return co_await std::move(work);
}

} // namespace tirven
