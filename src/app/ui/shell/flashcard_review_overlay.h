// The review the flashcards page opens in its study overlay, made from the study controller: its
// flashcards, its card images, the card-glass look and the clock of the waits.
#pragma once

#include "ui/pages/flashcards/flashcards_page.h"

#include <functional>

namespace tirven {

class StudyController;

/** `study` must outlive every review built; `clock` (the system clock when null) too.
 *  `textScale` is the user's text scale. */
[[nodiscard]] std::function<QWidget *(FlashcardsOverlayArgs)>
flashcardReviewOverlay(StudyController &study, Clock *clock = nullptr, qreal textScale = 1);

} // namespace tirven
