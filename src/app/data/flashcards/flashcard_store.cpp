#include "data/flashcards/flashcard_store.h"

namespace tirven {

FlashcardStore::~FlashcardStore() = default;

MemoryFlashcardStore::MemoryFlashcardStore(FlashcardLibraryRef library)
    : _library(library ? std::move(library) : makeRef<FlashcardLibrary>())
{
}

QCoro::Task<FlashcardLibraryRef> MemoryFlashcardStore::load()
{
    // A copy: QCoro takes a non-const lvalue handed to co_return as U&& and moves from it.
    co_return FlashcardLibraryRef(_library);
}

QCoro::Task<> MemoryFlashcardStore::save(FlashcardLibraryRef library)
{
    _library = std::move(library);
    co_return;
}

} // namespace tirven
