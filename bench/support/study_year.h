// The data of a year of heavy use, shared by the benchmarks: the study state (5,000 study
// entries, 200 blocks, 30 disciplines "disciplina-0" to "disciplina-29" with 10 note pages of
// 2,000 characters each) and a flashcard library in the first 10 of those disciplines.
#pragma once

#include "domain/flashcards/flashcard_library.h"
#include "domain/study/study_state.h"

namespace tirven::bench {

inline constexpr int kLibraryDisciplines = 10;
inline constexpr int kLibraryTopicsPerDiscipline = 10;

[[nodiscard]] QString yearDisciplineId(int d);

[[nodiscard]] StudyStateRef oneYearState();

/** New cards, learning steps and reviews due over the weeks around `now`; a fifth with styled
 *  fronts. */
[[nodiscard]] FlashcardLibraryRef flashcardLibrary(const DateTime &now, int cardCount);

} // namespace tirven::bench
