// The card editor as the flashcards page opens it and as the card manager holds it beside its
// table, over the study controller's cards and the host's clipboard.
#pragma once

#include "ui/pages/flashcards/card_panel.h"
#include "ui/pages/flashcards/flashcards_page.h"

namespace tirven {

class BinaryMessenger;
class StudyController;

/** `study` must outlive the page; without `messenger` a paste finds an empty clipboard. */
[[nodiscard]] std::function<QWidget *(FlashcardsOverlayArgs)>
flashcardEditorOverlay(StudyController &study, BinaryMessenger *messenger, qreal textScale = 1);

/** Runs the editor's close (asking first when something is unsaved); `editor` is what the
 *  builder above made. */
void closeFlashcardEditor(QWidget *editor);

/** The card manager's side editor of one card. */
[[nodiscard]] std::function<CardPanelEditor *(const FlashcardRef &, std::function<void()>)>
cardPanelSideEditor(StudyController &study, BinaryMessenger *messenger, qreal textScale = 1);

} // namespace tirven
