/*
 * Shows one friend's conversation and sends from it: a header with the friend's status and menu,
 * the message list, and a composer. Both controllers are listened to, and each notification runs
 * refresh(), which brings header, list and composer in line with their current state. The list is
 * compared with what it last showed, so rows whose message is unchanged keep their widgets. Text
 * goes out through send(), reached from the button or from Enter in the event filter, and messages
 * come back through the conversation the chat controller returns.
 */
#include "ui/pages/online/chat_pane.h"

#include "application/online/account_controller.h"
#include "application/online/chat_controller.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/online/network_icon.h"
#include "ui/pages/online/network_pieces.h"
#include "ui/pages/online/network_text.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kStorageNote = u"As conversas ficam guardadas neste computador."_s;
const QString kRefusedText = u"A mensagem não pode ir assim: até 2.000 letras, sem caracteres especiais."_s;

QWidget *chatDivider(QWidget *context)
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    setFillColor(line, surfaces(context).border());
    return line;
}

// Nothing comes back for a time that messageInstant() cannot place; refreshMessages() then gives
// that message no day chip.
std::optional<QDate> localDayOf(qint64 ms)
{
    const std::optional<DateTime> instant = messageInstant(ms);
    return instant ? std::optional(instant->date()) : std::nullopt;
}

// One message: the accent tint for the user's own, the raised tone for the friend's; the lower
// corner on the sender's side is nearly square.
class ChatBubble final : public QWidget {
public:
    // Draws a fixed snapshot of the message. A bubble is not updated later: when status or text
    // changes, refreshMessages() builds a new one. `retry` is connected just for an own message
    // that failed.
    ChatBubble(const ChatMessage &message, std::function<void()> retry)
        : _mine(message.mine)
    {
        setObjectName(u"chat-bubble-"_s + message.key);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 6);
        column->setSpacing(4);
        QLabel *text = networkLabel(message.text, u"chat-text-"_s + message.key, 14, 400,
                                    QColor::fromRgba(_mine ? TirColors::darkInk : TirColors::lightInk));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setAccessibleName(message.text);
        _text = text;
        column->addWidget(text);
        auto *foot = new QHBoxLayout;
        foot->setSpacing(4);
        foot->addStretch(1);
        // A time no calendar holds comes from the site as well: the message shows without it.
        const std::optional<DateTime> at = messageInstant(message.createdMs);
        QLabel *time = networkLabel(
            at ? u"%1:%2"_s.arg(at->hour(), 2, 10, QChar(u'0')).arg(at->minute(), 2, 10, QChar(u'0'))
               : QString(),
            u"chat-time-"_s + message.key, 11, 400,
            _mine ? QColor(0x10, 0x15, 0x1E, 170) : QColor::fromRgba(TirColors::muted), false);
        time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        foot->addWidget(time);
        if (_mine) {
            const ChatStatus status = message.status();
            auto *tick = new NetworkIcon(status == ChatStatus::pending      ? NetworkGlyph::schedule
                                             : status == ChatStatus::failed ? NetworkGlyph::errorOutline
                                             : status == ChatStatus::sent   ? NetworkGlyph::done
                                                                            : NetworkGlyph::doneAll,
                                         14);
            tick->setObjectName(u"chat-tick-"_s + message.key);
            tick->setToolTip(chatStatusText(status));
            tick->setAccessibleName(chatStatusText(status));
            _status = status;
            tickColour(tick);
            foot->addWidget(tick);
        }
        column->addLayout(foot);
        if (_mine && message.failed) {
            TirButton *again = networkButton(u"Não enviada. Tentar de novo"_s, u"chat-retry-"_s + message.key,
                                             TirButtonKind::text);
            // The accent text of a text button would vanish on the accent bubble.
            again->setButtonStyle(tirTextButtonStyle(QColor::fromRgba(TirColors::darkInk)));
            // Remembered so that sizeHint() can make the bubble wide enough for the button, even
            // under a one-word message.
            _retry = again;
            QObject::connect(again, &QAbstractButton::clicked, this, std::move(retry));
            column->addWidget(again, 0, Qt::AlignRight);
        }
    }

    // As wide as the text's longest line needs, up to the bubble's share of the pane: a wrapping
    // label alone settles on a narrow guess and breaks short sentences into three lines.
    QSize sizeHint() const override
    {
        const QMargins margins = layout()->contentsMargins();
        const QFontMetrics metrics(_text->font());
        // Starts from the retry button's width, then takes the longest line between line breaks. A
        // longest line of 200 pixels with side margins of 12 asks for 200 + 24 + 4 = 228; if
        // maximumWidth() is 150, it gets 150 and the text wraps.
        int natural = _retry ? _retry->sizeHint().width() : 0;
        for (const QString &line : _text->text().split(u'\n'))
            natural = std::max(natural, metrics.horizontalAdvance(line));
        // A few pixels more than the advance, so rounding never wraps the last word.
        const int width = std::min(
            maximumWidth(),
            std::max(natural + margins.left() + margins.right() + 4, layout()->minimumSize().width()));
        return QSize(width, heightForWidth(width));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        constexpr qreal big = 12;
        constexpr qreal small = 4;
        const qreal lowerLeft = _mine ? big : small;
        const qreal lowerRight = _mine ? small : big;
        QPainterPath path;
        // Runs clockwise from the top edge. Each corner is a quadratic curve whose control point
        // is the rectangle's own corner, so the distances before and after it set how round it
        // looks: 12 for a wide corner, 4 for the tight one.
        path.moveTo(r.left() + big, r.top());
        path.lineTo(r.right() - big, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + big));
        path.lineTo(r.right(), r.bottom() - lowerRight);
        path.quadTo(r.bottomRight(), QPointF(r.right() - lowerRight, r.bottom()));
        path.lineTo(r.left() + lowerLeft, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - lowerLeft));
        path.lineTo(r.left(), r.top() + big);
        path.quadTo(r.topLeft(), QPointF(r.left() + big, r.top()));
        p.setPen(Qt::NoPen);
        p.setBrush(_mine ? brandAccent(this) : surfaces(this).raised());
        p.drawPath(path);
    }

private:
    void tickColour(NetworkIcon *tick) const
    {
        switch (_status) {
        case ChatStatus::failed:
            tick->setColor(QColor::fromRgba(kAccountDangerColor));
            break;
        case ChatStatus::read:
            // On the accent bubble the accent itself would vanish: the read mark is the darkest ink.
            tick->setColor(QColor::fromRgba(TirColors::darkInk));
            break;
        default:
            tick->setColor(QColor(0x10, 0x15, 0x1E, 150));
            break;
        }
    }

    bool _mine;
    QLabel *_text = nullptr;
    QWidget *_retry = nullptr;
    ChatStatus _status = ChatStatus::sent;
};

// A day separator: the label on a small pill, centred.
QWidget *chatDayChip(const QString &label, QWidget *context)
{
    auto *holder = new QWidget;
    holder->setObjectName(u"chat-day-"_s + label);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 8, 0, 8);
    QLabel *chip = networkLabel(label, {}, 11, 600, QColor::fromRgba(TirColors::muted), false);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setContentsMargins(10, 3, 10, 3);
    chip->setAutoFillBackground(true);
    setFillColor(chip, surfaces(context).highest());
    chip->setAccessibleName(label);
    row->addStretch(1);
    row->addWidget(chip);
    row->addStretch(1);
    return holder;
}

} // namespace

// Serves as the tick's tooltip and accessible name. The switch has no default, so a compiler that
// warns about unhandled enumerators can point out a new status; a value outside the enumeration
// gives an empty string.
QString chatStatusText(ChatStatus status)
{
    switch (status) {
    case ChatStatus::pending:
        return u"Aguardando envio"_s;
    case ChatStatus::failed:
        return u"Não enviada"_s;
    case ChatStatus::sent:
        return u"Enviada"_s;
    case ChatStatus::delivered:
        return u"Entregue"_s;
    case ChatStatus::read:
        return u"Lida"_s;
    }
    return {};
}

// Builds the widgets once; later changes go through refresh(). The listeners are added after the
// widgets, because refresh() touches header, list and composer without checking that they exist.
ChatPane::ChatPane(AccountController &account, ChatController &chat, OnlineFriend person,
                   std::function<void()> back, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _account(&account)
    , _chat(&chat)
    , _friend(std::move(person))
    , _back(std::move(back))
    , _clock(clock)
{
    setObjectName(u"chat-pane"_s);
    setAccessibleName(u"Conversa com "_s + _friend.name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(chatDivider(this));

    _offline = networkLabel(u"Sem conexão com o site. O que você escrever sai quando a internet voltar."_s,
                            u"chat-offline"_s, 12, 400, QColor::fromRgba(kAccountErrorColor));
    _offline->setContentsMargins(16, 6, 16, 6);
    column->addWidget(_offline);

    _locked =
        networkLabel(u"As conversas deste computador não puderam ser abertas (talvez sejam de uma versão "
                     "mais nova do Tirven). Nada foi apagado."_s,
                     u"chat-locked"_s, 14, 400, QColor::fromRgba(TirColors::muted));
    _locked->setAlignment(Qt::AlignCenter);
    _locked->setContentsMargins(24, 24, 24, 24);
    // This text and the scroll area both have stretch 1. refreshMessages() shows one and hides the
    // other, so the visible one fills the space between header and composer.
    column->addWidget(_locked, 1);

    _scroll = new QScrollArea;
    _scroll->setObjectName(u"chat-messages"_s);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _list = new QWidget;
    _list->setAutoFillBackground(false);
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(16, 12, 16, 12);
    _listLayout->setSpacing(6);
    // Laid out as: a stretch, the greeting of an empty conversation, the storage note, the
    // entries (oldest first) and a tail that centres the greeting while there are none.
    _listLayout->addStretch(1);
    _hello = networkLabel(u"Diga oi para "_s + _friend.name + u"."_s, u"chat-empty"_s, 14, 600,
                          QColor::fromRgba(TirColors::lightInk));
    _hello->setAlignment(Qt::AlignCenter);
    _listLayout->addWidget(_hello);
    QLabel *note =
        networkLabel(kStorageNote, u"chat-storage-note"_s, 11, 400, QColor::fromRgba(TirColors::muted));
    note->setAlignment(Qt::AlignCenter);
    _listLayout->addWidget(note);
    _tail = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    _listLayout->addSpacerItem(_tail);
    _scroll->setWidget(_list);
    // The scroll area turns the filling on: the messages stand on the card without a box.
    _list->setAutoFillBackground(false);
    // The newest message stays in view as the list grows, unless the student has scrolled up
    // to read older ones: then the view stays where it is.
    QScrollBar *bar = _scroll->verticalScrollBar();
    // Four pixels of slack count as the bottom: with a maximum of 500, values from 496 on keep
    // following and 495 stops it.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { _followNewest = value >= bar->maximum() - 4; });
    // When the list grows, the range changes while the value stays, so _followNewest still tells
    // where the reader was before the growth.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (_followNewest)
            bar->setValue(max);
    });
    column->addWidget(_scroll, 1);

    column->addWidget(chatDivider(this));
    column->addWidget(buildComposer());

    _accountListener = account.addListener([this] { refresh(); });
    _chatListener = chat.addListener([this] { refresh(); });
    refresh();
}

// Both listeners capture the pane, so they must be removed before it is gone; a null controller is
// skipped.
ChatPane::~ChatPane()
{
    if (_account)
        _account->removeListener(_accountListener);
    if (_chat)
        _chat->removeListener(_chatListener);
}

QWidget *ChatPane::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"chat-header"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    if (_back) {
        TirIconButton *back = networkIconButton(NetworkGlyph::back, u"chat-back"_s, u"Voltar às conversas"_s);
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (_back)
                _back();
        });
        row->addWidget(back);
    }
    row->addWidget(new FriendAvatar(_friend.name, _friend.studying));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    _name = networkLabel(_friend.name, u"chat-friend-name"_s, 16, 600, QColor::fromRgba(TirColors::lightInk),
                         false);
    names->addWidget(_name);
    _status = networkLabel({}, u"chat-friend-status"_s, 12, 400, QColor::fromRgba(TirColors::muted), false);
    names->addWidget(_status);
    row->addLayout(names, 1);

    // Trophy and checkbox share one holder, so refreshHeader() can hide them together for a friend
    // whose study time is not shown.
    _compareBox = new QWidget;
    {
        auto *box = new QHBoxLayout(_compareBox);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        const QString tip = u"Entra na média dos amigos do troféu, no gráfico"_s;
        auto *trophy = new NetworkIcon(NetworkGlyph::trophy, 18);
        trophy->setToolTip(tip);
        trophy->setColor(brandAccent(this));
        box->addWidget(trophy);
        _compare = new QCheckBox;
        _compare->setObjectName(u"chat-compare"_s);
        _compare->setToolTip(tip);
        _compare->setAccessibleName(tip);
        // Listens to clicked, which setChecked() does not emit; refreshHeader() can set the box
        // without writing the setting back.
        connect(_compare, &QCheckBox::clicked, this, [this](bool checked) { setCompared(checked); });
        box->addWidget(_compare);
    }
    row->addWidget(_compareBox);

    _menu = networkIconButton(NetworkGlyph::moreVert, u"chat-menu"_s, u"Mais opções"_s);
    auto *menu = new TirMenu(_menu);
    menu->setObjectName(u"chat-menu-list"_s);
    QAction *remove = menu->addAction(u"Remover amigo"_s);
    remove->setObjectName(u"chat-remove-friend"_s);
    connect(remove, &QAction::triggered, this, [this] { removeFriend(); });
    connect(_menu, &QAbstractButton::clicked, this, [this, menu] {
        // Opens below the button with right edges aligned: for a button 40 wide and a menu 180
        // wide, x is 40 - 180 = -140 from the button's left edge.
        menu->popup(_menu->mapToGlobal(QPoint(_menu->width() - menu->sizeHint().width(), _menu->height())));
    });
    row->addWidget(_menu);
    return header;
}

QWidget *ChatPane::buildComposer()
{
    auto *bar = new QWidget;
    bar->setObjectName(u"chat-composer-bar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    TirIconButton *attach =
        networkIconButton(NetworkGlyph::attach, u"chat-attach"_s, u"Enviar materiais (em breve)"_s);
    connect(attach, &QAbstractButton::clicked, this,
            [this] { showNotice(u"Enviar anotações, flashcards e materiais chega em breve."_s); });
    row->addWidget(attach, 0, Qt::AlignBottom);

    _composer = new QPlainTextEdit;
    _composer->setObjectName(u"chat-composer"_s);
    _composer->setAccessibleName(u"Mensagem"_s);
    _composer->setPlaceholderText(u"Mensagem"_s);
    _composer->setTabChangesFocus(true);
    _composer->setFont(TirFonts::text(14));
    _composer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _composer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeKitField(_composer, kitFieldLook(this));
    // Lets eventFilter() see Enter before the editor turns it into a new line.
    _composer->installEventFilter(this);
    connect(_composer, &QPlainTextEdit::textChanged, this, [this] { refreshComposer(); });
    row->addWidget(_composer, 1);

    _send = networkIconButton(NetworkGlyph::send, u"chat-send"_s, u"Enviar (Enter)"_s);
    connect(_send, &QAbstractButton::clicked, this, [this] { send(); });
    row->addWidget(_send, 0, Qt::AlignBottom);
    return bar;
}

void ChatPane::setPerson(OnlineFriend person)
{
    _friend = std::move(person);
    _name->setText(_friend.name);
    _hello->setText(u"Diga oi para "_s + _friend.name + u"."_s);
    _hello->setAccessibleName(_hello->text());
    refresh();
}

void ChatPane::refresh()
{
    refreshHeader();
    refreshMessages();
    refreshComposer();
}

// Picks the status line in order of precedence: studying now wins, then the study minutes, and
// last the line for hidden time. A friend who is studying is therefore shown as such even with
// hidden minutes.
void ChatPane::refreshHeader()
{
    if (!_account || !_chat)
        return;
    QString status;
    QColor colour = QColor::fromRgba(TirColors::muted);
    if (_friend.studying) {
        status = u"Estudando agora"_s;
        colour = QColor::fromRgba(kStudyingColor);
    } else if (_friend.showsStudyTime) {
        const QDate today = _account->clock().now().date();
        int week = 0;
        // Sums today and the six days before it; a day without an entry adds 0. With 10 minutes
        // today, 30 three days ago and 60 eight days ago, week is 40.
        for (int back = 0; back < 7; ++back)
            week += _friend.minutesByDay.value(dayKey(today.addDays(-back)));
        status = friendStudyLine(_friend.minutesByDay.value(dayKey(today)), week);
    } else {
        status = u"Tempo de estudo oculto"_s;
    }
    _status->setText(status);
    _status->setAccessibleName(status);
    setTextColor(_status, colour);
    _compareBox->setVisible(_friend.showsStudyTime);
    // The setting stores the friends left out, so the box is the negation: a friend absent from
    // hiddenFriends is compared.
    _compare->setChecked(!_account->compare().hiddenFriends.contains(_friend.code));
    const QList<QAction *> actions = _menu->findChildren<QAction *>(u"chat-remove-friend"_s);
    for (QAction *action : actions)
        action->setEnabled(!_account->busy());
    _offline->setVisible(_chat->failures() > 0);
}

// Brings the list in line with the conversation in three passes: work out the wanted entries, take
// over or build a widget for each, then drop the leftovers and put the rest in order. A locked
// chat hides the list and leaves its entries as they are.
void ChatPane::refreshMessages()
{
    if (!_chat)
        return;
    const bool locked = _chat->locked();
    _locked->setVisible(locked);
    _scroll->setVisible(!locked);
    if (locked)
        return;
    QList<ChatMessage> messages = _chat->conversation(_friend.code);
    const QDate today = _clock.now().date();
    // The date takes part because chip labels are made relative to today: after midnight the same
    // messages may need other labels.
    if (_shown && *_shown == messages && _shownOn == today)
        return;
    _shown = messages;
    _shownOn = today;

    // What the list should hold, oldest first: each day's first message under its chip.
    std::vector<ShownEntry> wanted;
    wanted.reserve(std::size_t(messages.size()) * 2);
    std::optional<QDate> previous;
    for (const ChatMessage &message : messages) {
        const std::optional<QDate> day = localDayOf(message.createdMs);
        // A message without a day adds no chip and leaves `previous` alone, so 3 May, unknown, 3
        // May gives one chip, not two.
        if (day && previous != day) {
            wanted.push_back({u"day:"_s + chatDayLabel(*day, today), std::nullopt, nullptr});
            previous = day;
        }
        // The prefix keeps equal keys of the two sides, and the day chips, apart in the lookup
        // below.
        wanted.push_back({(message.mine ? u"mine:"_s : u"theirs:"_s) + message.key, message, nullptr});
    }

    // Entries already shown keep their widgets; a message whose content changed gets a new row.
    QHash<QString, qsizetype> old;
    for (qsizetype i = 0; i < qsizetype(_entries.size()); ++i)
        old.insert(_entries[std::size_t(i)].id, i);
    // At least 120 pixels, however narrow the pane. resizeEvent() uses the same formula; change
    // both together.
    const int maxWidth = std::max(120, int(width() * kBubbleShare));
    constexpr int first = 3; // after the stretch, the greeting and the storage note
    for (qsizetype i = 0; i < qsizetype(wanted.size()); ++i) {
        ShownEntry &entry = wanted[std::size_t(i)];
        const auto it = old.find(entry.id);
        if (it != old.end()) {
            ShownEntry &was = _entries[std::size_t(*it)];
            // Day chips hold no message on either side and so compare equal. The exchange empties
            // the old entry, which is how the removal loop knows that the widget lives on.
            if (was.message == entry.message) {
                entry.widget = std::exchange(was.widget, nullptr);
            }
        }
        if (!entry.widget) {
            if (!entry.message) {
                entry.widget = chatDayChip(entry.id.mid(4), this);
            } else {
                const ChatMessage &message = *entry.message;
                const QString code = _friend.code;
                const QString key = message.key;
                // Keeps the controller, friend code and message key by value: the click comes long
                // after this refresh, when the `message` reference is no longer valid.
                auto *bubble = new ChatBubble(message, [chat = _chat, code, key] {
                    if (chat)
                        chat->retry(code, key);
                });
                bubble->setMaximumWidth(maxWidth);
                // The stretch sits before an own bubble and after the friend's, which pushes them
                // to the right and the left side.
                auto *row = new QWidget;
                row->setObjectName(u"chat-row"_s);
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                if (message.mine)
                    line->addStretch(1);
                line->addWidget(bubble);
                if (!message.mine)
                    line->addStretch(1);
                entry.widget = row;
            }
        }
    }
    // What is no longer wanted goes; the rest takes its place in order, moving only what moved.
    for (ShownEntry &gone : _entries) {
        if (gone.widget) {
            _listLayout->removeWidget(gone.widget);
            gone.widget->hide();
            gone.widget->deleteLater();
        }
    }
    // After each step the layout is right up to that entry. Going from A, B to A, C, B: A stays at
    // 3, C is inserted at 4 and pushes B to 5, where the next step finds it in place. The
    // leftovers had to go first, or they would hold positions in between.
    for (qsizetype i = 0; i < qsizetype(wanted.size()); ++i) {
        QWidget *widget = wanted[std::size_t(i)].widget;
        const int at = first + int(i);
        if (_listLayout->indexOf(widget) == at)
            continue;
        if (_listLayout->indexOf(widget) >= 0)
            _listLayout->removeWidget(widget);
        _listLayout->insertWidget(at, widget);
    }
    _entries = std::move(wanted);

    const bool empty = messages.isEmpty();
    _hello->setVisible(empty);
    // With messages the tail shrinks to nothing, so the stretch at the top takes the spare room
    // and a short conversation sits at the lower end.
    _tail->changeSize(0, 0, QSizePolicy::Minimum, empty ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // changeSize() alone does not make the layout recompute; invalidate() does.
    _listLayout->invalidate();
}

// Runs on each text change and each refresh: enables field and button, then fits the field's
// height to its text. A missing controller counts as locked.
void ChatPane::refreshComposer()
{
    const bool locked = !_chat || _chat->locked();
    _composer->setEnabled(!locked);
    _send->setEnabled(!locked && !_composer->toPlainText().trimmed().isEmpty());
    // One to five lines high.
    const QFontMetrics metrics(_composer->font());
    int lines = 0;
    // Counts the rows each paragraph wraps to, not just the paragraphs; one not laid out yet
    // counts as one. Three rows plus an empty paragraph make 4 lines, and beyond kMaxComposerLines
    // the field scrolls.
    for (QTextBlock block = _composer->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, kMaxComposerLines);
    const QMargins margins = _composer->contentsMargins();
    // With 3 lines of 17 pixels, no contents margins and a document margin of 4, the height is 51
    // + 8 + 2 = 61.
    _composer->setFixedHeight(lines * metrics.lineSpacing() + margins.top() + margins.bottom()
                              + int(2 * _composer->document()->documentMargin()) + 2);
}

void ChatPane::send()
{
    if (!_chat)
        return;
    const QString text = _composer->toPlainText();
    // The disabled button does not cover this case, because Enter calls send() directly.
    if (text.trimmed().isEmpty())
        return;
    // False means the text was refused: it stays in the composer for editing and the notice says
    // why.
    if (_chat->send(_friend.code, text)) {
        // The student's own message is always brought into view.
        _followNewest = true;
        _composer->clear();
    } else
        showNotice(kRefusedText);
    _composer->setFocus(Qt::OtherFocusReason);
}

// Without a notice host for this pane the text is dropped silently.
void ChatPane::showNotice(const QString &text)
{
    if (TirNoticeHost *host = TirNoticeHost::of(this))
        host->showNotice(text, {}, {}, 4'000);
}

void ChatPane::setCompared(bool compared)
{
    if (!_account)
        return;
    // Changes a copy and hands back the whole setting, so the other friends' entries stay as they
    // were.
    ChartCompare setting = _account->compare();
    if (compared)
        setting.hiddenFriends.remove(_friend.code);
    else
        setting.hiddenFriends.insert(_friend.code);
    (void)_account->setCompare(std::move(setting));
}

void ChatPane::removeFriend()
{
    const QPointer<ChatPane> self = this;
    // Copied now, so the friend named in the question is the one removed, even if setPerson() runs
    // while the dialog is open.
    const QString code = _friend.code;
    const QString name = _friend.name;
    // Everything travels as parameters, which are copied into the coroutine's frame. Captures
    // would belong to the temporary lambda object, which is gone once this statement ends, while
    // the coroutine is still waiting for the dialog.
    [](QPointer<ChatPane> self, QString code, QString name) -> QCoro::Task<> {
        QCoro::Task<bool> asked = confirmAction(
            self, u"Remover amigo?"_s,
            name
                + u" sai da sua lista e você sai da lista dele. A conversa é apagada deste computador e do site."_s,
            u"Remover"_s);
        const bool confirmed = co_await std::move(asked);
        // The pane can be closed during the question, so self is tested before its controller is
        // reached.
        if (!confirmed || !self || !self->_chat)
            co_return;
        QCoro::Task<bool> removed = self->_chat->removeFriend(code);
        (void)co_await std::move(removed);
    }(self, code, name);
}

// Makes Enter send and leaves Shift+Enter to the editor as a line break. What is not consumed here
// goes on to the editor as usual.
bool ChatPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _composer) {
        switch (event->type()) {
        case QEvent::InputMethod: {
            const auto *input = static_cast<QInputMethodEvent *>(event);
            // While an input method shows uncommitted text, Enter confirms that text and must not
            // send the message.
            _composing = !input->preeditString().isEmpty();
            break;
        }
        case QEvent::FocusOut:
            // A flag left true after the field loses focus would keep Enter from sending later.
            _composing = false;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (!enter || (key->modifiers() & Qt::ShiftModifier) || _composing)
                break;
            // A held key repeats the press; it sends once, and the repeats and the release are
            // swallowed so no line break slips in.
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                send();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int maxWidth = std::max(120, int(width() * kBubbleShare));
    // ChatBubble declares no Q_OBJECT, so findChildren() cannot pick it by type; the object name's
    // prefix does. The search is recursive, since bubbles sit inside row widgets. Standing bubbles
    // need this because refreshMessages() sets the width just on those it builds.
    for (QWidget *bubble : _list->findChildren<QWidget *>()) {
        if (bubble->objectName().startsWith(u"chat-bubble-"_s))
            bubble->setMaximumWidth(maxWidth);
    }
}

} // namespace tirven
