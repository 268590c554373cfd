// The actions on one card that the card manager's row menu, the page's card lists and the review
// share: the flags, the review date and the delete, each followed by a notice with undo.
#pragma once

#include "domain/flashcards/flashcard.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QPixmap;
class QWidget;

namespace tirven {

class FlashcardController;

/** One menu line; a divider when `divider` is set. The key is "card-manage-" + the value. */
struct CardManageItem {
    QString value;
    QString label;
    bool divider = false;
    /** A flag line of the card's own flag shows a check. */
    bool checked = false;
};

/** The three flags (the card's own checked), "Tirar marcador" when it has one, the review date
 *  and the delete, with dividers between the groups. */
[[nodiscard]] QList<CardManageItem> cardManageItems(const Flashcard &card);

/** A flag's mark, as the table and the menus show it. */
[[nodiscard]] QPixmap cardFlagMark(CardFlag flag, int size, qreal ratio);

/** Adds the items to a menu, the flag lines with their marks; `chosen` gets the picked value. */
void addCardManageItems(QMenu *menu, const Flashcard &card, std::function<void(const QString &)> chosen);

/** Runs the picked action on the card: the notice and its undo belong to `context`, and nothing
 *  more happens once it is gone. An unknown value does nothing. */
QCoro::Task<> runCardManage(QWidget *context, FlashcardController *cards, FlashcardRef card, QString value);

} // namespace tirven
