// The undo notice of the flashcard screens. An undo puts back what stood before one change; it
// is offered only while nothing has changed since, or it would take every later edit, answer or
// restored backup with it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tirven {

class FlashcardController;

/** "Os cards mudaram depois disso. Nada foi desfeito, para manter suas alterações." */
extern const QString kFlashcardUndoRefused;

/** Shows `message` with "Desfazer". `undo` runs while the controller lives and still holds the
 *  library it holds now; otherwise the notice says nothing was undone. */
void offerFlashcardUndo(QWidget *context, const QString &message, FlashcardController *cards,
                        std::function<void()> undo);

} // namespace tirven
