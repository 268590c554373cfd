// The flashcards page. For now it shows its heading and the flashcard controller's load or save
// error, and it takes the controller's pending review request whenever it is on screen, so a
// request is answered once instead of pulling the window back to this page at every later change.
#pragma once

#include "base/listenable.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tirven {

class FlashcardController;

class FlashcardsPage final : public QWidget {
public:
    /** `cards` is the study controller's flashcard controller, or null when the app runs without it. */
    explicit FlashcardsPage(FlashcardController *cards, QWidget *parent = nullptr);
    ~FlashcardsPage() override;

    /** The load or save error shown (key "flashcards-error"), hidden while there is none. */
    [[nodiscard]] QLabel *errorLabel() const { return _error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QPointer<FlashcardController> _cards;
    ListenerId _listener = 0;
    QLabel *_error;
};

} // namespace tirven
