// The card manager as the flashcards page opens it, over the study controller's cards.
#pragma once

#include "ui/pages/flashcards/flashcards_page.h"

namespace tirven {

class BinaryMessenger;
class StudyController;

/** `study` must outlive the page. */
[[nodiscard]] std::function<QWidget *(FlashcardsOverlayArgs)>
cardManagerOverlay(StudyController &study, BinaryMessenger *messenger = nullptr, qreal textScale = 1);

/** Runs the close of a manager that the builder above made: its side editor saves first, and a
 *  refused save keeps the manager open. */
void closeCardManager(QWidget *manager);

} // namespace tirven
