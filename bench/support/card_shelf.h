// The card library of the card pages' benchmarks: 10,000 cards over the disciplines "d0" to "d7"
// and 40 topics in each, and the store that hands it to a flashcard controller.
#pragma once

#include "data/flashcards/flashcard_store.h"
#include "domain/flashcards/flashcard_library.h"

#include <QString>

namespace tirven::bench {

inline constexpr int kShelfDisciplines = 8;
inline constexpr int kShelfTopicsPerDiscipline = 40;
inline constexpr int kShelfCards = 10'000;

/** The name of discipline "d<d>". */
[[nodiscard]] QString shelfDisciplineName(int d);

[[nodiscard]] FlashcardLibraryRef shelfLibrary(const DateTime &now);

/** Loads the library it was given; keeps nothing. */
class ShelfCardStore final : public FlashcardStore {
public:
    explicit ShelfCardStore(FlashcardLibraryRef library)
        : _library(std::move(library))
    {
    }
    QCoro::Task<FlashcardLibraryRef> load() override { co_return FlashcardLibraryRef(_library); }
    QCoro::Task<> save(FlashcardLibraryRef) override { co_return; }

private:
    FlashcardLibraryRef _library;
};

} // namespace tirven::bench
