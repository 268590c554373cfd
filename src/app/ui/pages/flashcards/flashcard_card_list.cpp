/*
 * Shows the cards of one place as rows that open on a tap and carry a context menu. The
 * constructor registers a listener with the controller and fills the list once; from then on each
 * notification runs refresh(), which replaces all rows instead of updating them. Rows and menus
 * change nothing themselves: they pass the card to _onEdit or _onAction. The destructor takes the
 * listener off again, since it holds a bare pointer to the list.
 */
#include "ui/pages/flashcards/flashcard_card_list.h"

#include "application/flashcards/flashcard_controller.h"
#include "domain/flashcards/flashcard.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/flashcards/card_manage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QLabel *listLabel(const QString &text, qreal size, int weight, QRgb color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, QColor::fromRgba(color));
    return label;
}

// One card: its question on one line and, when it lies deeper than the place, its topic path.
class CardListRow final : public QWidget {
public:
    CardListRow(const Flashcard &card, const QString &path, std::function<void()> onTap)
        : _onTap(std::move(onTap))
    {
        setObjectName(u"card-line-"_s + card.id);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // A card without a front gives an empty question. simplified() turns line breaks and runs
        // of spaces into single spaces, so the text fits on one line.
        const QString question = card.front ? card.front->plainText().simplified() : QString();
        setAccessibleName(question);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 6, 8, 6);
        column->setSpacing(2);
        QLabel *text = listLabel(question, 14, 500, TirColors::lightInk);
        // Ignoring the label's own width lets the dialog be narrower than the question.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Shortened once, to 520 pixels, and not again on resize; the accessible name keeps the
        // whole question.
        text->setText(text->fontMetrics().elidedText(question, Qt::ElideRight, 520));
        column->addWidget(text);
        if (!path.isEmpty()) {
            QLabel *where = listLabel(path, 12, 400, TirColors::muted);
            where->setObjectName(u"card-line-path"_s);
            column->addWidget(where);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the row, so dragging off before letting go cancels the
        // tap. Other buttons do nothing here.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _onTap)
            _onTap();
        else
            QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
};

} // namespace

FlashcardCardList::FlashcardCardList(FlashcardController *cards, CardScope place,
                                     std::function<void(FlashcardRef)> onEdit,
                                     std::function<void(FlashcardRef, QString)> onAction, QWidget *parent)
    : QWidget(parent)
    , _cards(cards)
    , _place(std::move(place))
    , _onEdit(std::move(onEdit))
    , _onAction(std::move(onAction))
    , _column(new QVBoxLayout(this))
{
    setObjectName(u"cards-list"_s);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Without a controller nothing is registered, and refresh() shows the empty line.
    if (_cards)
        _listener = _cards->addListener([this] { refresh(); });
    refresh();
}

FlashcardCardList::~FlashcardCardList()
{
    // _cards is a QPointer, so it reads as null if the controller was destroyed first, and there
    // is nothing left to remove.
    if (_cards)
        _cards->removeListener(_listener);
}

void FlashcardCardList::refresh()
{
    if (_rows) {
        // A tap or a menu choice may change the library and so lead here while that row's handler
        // is still running; the rows are therefore hidden at once and deleted later.
        _rows->hide();
        _rows->deleteLater();
    }
    _rows = new QWidget(this);
    auto *column = new QVBoxLayout(_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _column->addWidget(_rows);
    // A missing controller counts as an empty place and returns early below, so the loop can use
    // _cards without a check.
    const QList<FlashcardRef> cards = _cards ? _cards->cardsIn(_place) : QList<FlashcardRef>();
    if (cards.isEmpty()) {
        QLabel *empty = listLabel(u"Nenhum card aqui ainda. Crie um ou importe um texto da IA."_s, 14, 400,
                                  TirColors::muted);
        empty->setObjectName(u"cards-list-empty"_s);
        empty->setWordWrap(true);
        column->addWidget(empty);
        return;
    }
    // With 350 cards this makes 200 rows, and the line at the end says "Mostrando 200 de 350".
    for (qsizetype i = 0; i < std::min(cards.size(), kMaxRows); ++i) {
        const FlashcardRef card = cards[i];
        // The path is left out for cards directly in this topic, where it would repeat the same
        // text on each row.
        const QString path = card->topicId == _place.topicId ? QString() : _cards->topicPath(card->topicId);
        // The handler keeps its own copy of the card reference, since the list it came from is
        // gone when refresh() returns.
        auto *row = new CardListRow(*card, path, [this, card] {
            if (_onEdit)
                _onEdit(card);
        });
        auto *menu = new SessionContextMenu(
            row,
            SessionContextMenuArgs{
                .entries =
                    [card] {
                        QList<SessionMenuEntry> entries{{.value = u"edit"_s, .label = u"Editar"_s},
                                                        {.divider = true}};
                        for (const CardManageItem &item : cardManageItems(*card)) {
                            // The flags are on or off: the card's own shows the menu's check mark.
                            const bool flag = item.value.startsWith(u"flag-"_s)
                                && cardFlagNamed(QStringView(item.value).mid(5)).has_value();
                            entries.append({.value = item.value,
                                            .label = item.label,
                                            .divider = item.divider,
                                            .key = item.divider ? QString() : u"card-manage-"_s + item.value,
                                            .checked = flag ? std::optional(item.checked) : std::nullopt});
                        }
                        return entries;
                    },
                .onSelected =
                    [this, card](const QString &value) {
                        // "edit" is the entry added by this list itself, and it does the same as a
                        // tap; other values go to _onAction as they are.
                        if (value == u"edit"_s) {
                            if (_onEdit)
                                _onEdit(card);
                        } else if (_onAction) {
                            _onAction(card, value);
                        }
                    },
                .enabled = true,
                .label = u"Opções do card"_s,
            });
        menu->setObjectName(u"card-menu-"_s + card->id);
        column->addWidget(menu);
    }
    // Exactly 200 cards all have their row, so the line appears only from 201 on.
    if (cards.size() > kMaxRows) {
        QLabel *more =
            listLabel(u"Mostrando "_s + QString::number(kMaxRows) + u" de "_s + QString::number(cards.size())
                          + u". Escolha um assunto para ver os outros."_s,
                      12, 400, TirColors::muted);
        more->setObjectName(u"cards-list-more"_s);
        more->setWordWrap(true);
        column->addWidget(more);
    }
}

} // namespace tirven
