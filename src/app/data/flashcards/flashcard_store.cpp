#include "data/flashcards/flashcard_store.h"

namespace tirven {

FlashcardStore::~FlashcardStore() = default;

MemoryFlashcardStore::MemoryFlashcardStore(FlashcardLibraryRef library)
    : _library(library ? std::move(library) : makeRef<FlashcardLibrary>())
{
}

QCoro::Task<FlashcardLibraryRef> MemoryFlashcardStore::load()
{
    co_return _library;
}

QCoro::Task<> MemoryFlashcardStore::save(FlashcardLibraryRef library)
{
    _library = std::move(library);
    co_return;
}

} // namespace tirven
