/*
 * Offers the management choices of one flashcard and carries out the one chosen. cardManageItems()
 * describes the entries, addCardManageItems() turns them into menu actions, and runCardManage()
 * acts on the chosen value string, so the "flag-", "due" and "delete" strings have to match across
 * the three. Each change that succeeds is followed by an undo offer that holds the state from
 * before it.
 */
#include "ui/pages/flashcards/card_manage.h"

#include "application/flashcards/flashcard_controller.h"
#include "domain/flashcards/card_status.h"
#include "domain/flashcards/card_time.h"
#include "ui/pages/flashcards/card_panel.h"
#include "ui/pages/flashcards/flashcard_undo.h"

#include <QMenu>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

QList<CardManageItem> cardManageItems(const Flashcard &card)
{
    QList<CardManageItem> out;
    for (const CardFlag flag : kCardFlags)
        out.append(CardManageItem{
            .value = u"flag-"_s + nameOf(flag), .label = flagLabel(flag), .checked = card.flag() == flag});
    // Offered only when the card has a flag to remove.
    if (card.flag())
        out.append(CardManageItem{.value = u"flag-none"_s, .label = u"Tirar marcador"_s});
    out.append(CardManageItem{.divider = true});
    out.append(CardManageItem{.value = u"due"_s, .label = u"Definir data de revisão…"_s});
    out.append(CardManageItem{.divider = true});
    out.append(CardManageItem{.value = u"delete"_s, .label = u"Excluir card"_s});
    return out;
}

void addCardManageItems(QMenu *menu, const Flashcard &card, std::function<void(const QString &)> chosen)
{
    for (const CardManageItem &item : cardManageItems(card)) {
        if (item.divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.label);
        action->setObjectName(u"card-manage-"_s + item.value);
        // Cuts the five characters of "flag-" off the value. Entries that yield no known flag stay
        // plain, without a tick or a coloured mark.
        if (const auto flag = item.value.startsWith(u"flag-"_s)
                ? cardFlagNamed(QStringView(item.value).mid(5))
                : std::nullopt) {
            action->setCheckable(true);
            action->setChecked(item.checked);
            action->setIcon(QIcon(cardFlagMark(*flag, 16, menu->devicePixelRatioF())));
        }
        // The value is copied into the handler because the item list is gone by the time the user
        // picks an entry.
        QObject::connect(action, &QAction::triggered, menu, [chosen, value = item.value] { chosen(value); });
    }
}

// The card reference and the value are taken by value, so they stay valid in the coroutine while
// the date dialog is open. The context and the controller are held through guarded pointers
// instead, as either may be destroyed meanwhile.
QCoro::Task<> runCardManage(QWidget *context, FlashcardController *controller, FlashcardRef card,
                            QString value)
{
    const QPointer<QWidget> self(context);
    const QPointer<FlashcardController> cards(controller);
    if (!cards || !card)
        co_return;
    if (value.startsWith(u"flag-"_s)) {
        // An empty flag is a valid choice here: it is passed on to setFlag() and reported as the
        // marker being removed.
        const std::optional<CardFlag> flag = cardFlagNamed(QStringView(value).mid(5));
        const FlashcardRef old = cards->setFlag(card->id, flag);
        if (!old || !self)
            co_return;
        // The handler keeps the old card and a guarded controller, so pressing undo after the
        // controller has gone does nothing.
        offerFlashcardUndo(self, flag ? u"Marcado: "_s + flagLabel(*flag) + u"."_s : u"Marcador tirado."_s,
                           cards, [cards, old] {
                               if (cards)
                                   (void)cards->restoreCard(old);
                           });
    } else if (value == u"due"_s) {
        // Read once before the wait, so the date dialog and the message below count from the same
        // moment.
        const DateTime now = cards->now();
        const std::optional<DateTime> day = co_await askReviewDate(self, card, now);
        // No date means that nothing was chosen. The other two are tested because the wait may
        // have outlived them.
        if (!day || !self || !cards)
            co_return;
        const FlashcardRef old = cards->setReviewDate(card->id, *day);
        if (!old || !self)
            co_return;
        offerFlashcardUndo(self, u"Revisão em "_s + formatReviewDay(*day, now) + u"."_s, cards, [cards, old] {
            if (cards)
                (void)cards->restoreCard(old);
        });
    } else if (value == u"delete"_s) {
        // Undo for a delete puts back the whole library from before, not a single card as in the
        // other two branches.
        const FlashcardLibraryRef before = cards->deleteCard(card->id);
        // Nothing removed (the card was already gone) is not reported as a delete.
        if (!before || before->cards.size() == cards->library()->cards.size() || !self)
            co_return;
        offerFlashcardUndo(self, u"Card excluído."_s, cards, [cards, before] {
            if (cards)
                (void)cards->restore(before);
        });
    }
}

} // namespace tirven
