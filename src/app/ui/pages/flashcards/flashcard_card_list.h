// The cards of one place in a dialog: one row per card (at most 200) with its question and, for
// cards of a topic below the place, the topic's path. The list follows the library while open.
#pragma once

#include "base/listenable.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tirven {

class FlashcardController;

/** Keys: rows "card-line-" + card id inside their menus "card-menu-" + card id, the empty line
 *  "cards-list-empty", the overflow line "cards-list-more". */
class FlashcardCardList final : public QWidget {
public:
    static constexpr qsizetype kMaxRows = 200;

    /** `onEdit` runs for a row's tap and its menu's "Editar"; `onAction` for the menu's card
     *  actions, with the picked value. */
    FlashcardCardList(FlashcardController *cards, CardScope place, std::function<void(FlashcardRef)> onEdit,
                      std::function<void(FlashcardRef, QString)> onAction = {}, QWidget *parent = nullptr);
    ~FlashcardCardList() override;

    void refresh();

private:
    QPointer<FlashcardController> _cards;
    CardScope _place;
    std::function<void(FlashcardRef)> _onEdit;
    std::function<void(FlashcardRef, QString)> _onAction;
    ListenerId _listener = 0;
    QWidget *_rows = nullptr;
    QVBoxLayout *_column;
};

} // namespace tirven
