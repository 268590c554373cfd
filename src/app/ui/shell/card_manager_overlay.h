// The card manager as the flashcards page opens it, over the study controller's cards.
#pragma once

#include "ui/pages/flashcards/flashcards_page.h"

namespace tirven {

class StudyController;

/** `study` must outlive the page. */
[[nodiscard]] std::function<QWidget *(FlashcardsOverlayArgs)> cardManagerOverlay(StudyController &study);

} // namespace tirven
