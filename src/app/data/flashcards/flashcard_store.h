// Where the flashcard library lives between runs. The controller is the only caller: it loads
// once and saves one library at a time. MemoryFlashcardStore serves runs without storage.
#pragma once

#include "domain/flashcards/flashcard_library.h"

#include <QCoroTask>
#include <QStringList>

namespace tirven {

class FlashcardStore {
public:
    FlashcardStore() = default;
    FlashcardStore(const FlashcardStore &) = delete;
    FlashcardStore &operator=(const FlashcardStore &) = delete;
    virtual ~FlashcardStore();

    /** The stored library; fails with the reader's or the file system's error. */
    [[nodiscard]] virtual QCoro::Task<FlashcardLibraryRef> load() = 0;
    /** Completes once `library` is stored; fails leaving the stored library as it was. */
    [[nodiscard]] virtual QCoro::Task<> save(FlashcardLibraryRef library) = 0;
    /** The ids of the disciplines the last load had to leave out, their files untouched. */
    [[nodiscard]] virtual QStringList unreadDisciplines() const { return {}; }
};

/** A library kept in memory: `load` gives the last one saved (at first the one given). */
class MemoryFlashcardStore final : public FlashcardStore {
public:
    explicit MemoryFlashcardStore(FlashcardLibraryRef library = makeRef<FlashcardLibrary>());

    [[nodiscard]] QCoro::Task<FlashcardLibraryRef> load() override;
    [[nodiscard]] QCoro::Task<> save(FlashcardLibraryRef library) override;

    [[nodiscard]] const FlashcardLibraryRef &library() const { return _library; }

private:
    FlashcardLibraryRef _library;
};

} // namespace tirven
