// The flashcards page's arguments, taken from the study controller: its disciplines in state and
// alphabetical order, the disciplines of the session queue, and the import started from a place.
#pragma once

#include "ui/pages/flashcards/flashcards_page.h"

namespace tirven {

class BinaryMessenger;
class StudyController;

/** `study` must outlive the page; the flashcards are the study controller's own. `textScale` is
 *  the user's text scale (the scaled size of 1), which the review's rating buttons follow. */
[[nodiscard]] FlashcardsPageArgs flashcardsPageArgs(StudyController &study, Clock *clock = nullptr,
                                                    BinaryMessenger *messenger = nullptr,
                                                    qreal textScale = 1);

/** What the page reads of the state now. */
[[nodiscard]] FlashcardsPageStudy flashcardsPageStudy(const StudyController &study);

} // namespace tirven
