/*
 * Builds the study network page and its dialog for adding a friend. The page maps the state of the
 * account controller to one of four bodies and swaps the body when that mode changes; when signed
 * in, the body is a split holding the conversation list and the chat. Both controllers report
 * changes through listeners, which run the page's refresh, and that passes on to the split. A
 * click on a row goes back to the page, which stores the choice, opens it in the chat controller
 * and refreshes. The search field belongs to the page and is lent to the split while one exists.
 */
#include "ui/pages/online/network_page.h"

#include "application/online/account_controller.h"
#include "application/online/chat_controller.h"
#include "domain/online/online_keys.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/page_area.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/panel.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/online/account_entry.h"
#include "ui/pages/online/account_section.h"
#include "ui/pages/online/chat_pane.h"
#include "ui/pages/online/network_icon.h"
#include "ui/pages/online/network_pieces.h"
#include "ui/pages/online/network_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kTitle = u"Rede de estudos"_s;
const QString kSubtitle = u"Converse com seus amigos e estudem juntos."_s;

// Returns a line without a parent: the layout it is added to adopts it. The context widget serves
// just to look up the border colour.
QWidget *networkRule(QWidget *context, Qt::Orientation orientation)
{
    auto *line = new QWidget;
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    setFillColor(line, surfaces(context).border());
    return line;
}

QLabel *sectionLabel(const QString &text, const QString &key)
{
    QLabel *label = networkLabel(text, key, 12, 600, QColor::fromRgba(TirColors::muted));
    label->setContentsMargins(8, 10, 8, 4);
    return label;
}

// The unread count on the accent, at least 20 wide.
class UnreadPill final : public QWidget {
public:
    // The width is the text plus 12, but not under 20: a text 7 wide gives 19 and is raised to 20,
    // one 15 wide gives 27. At 20 by 20 the corner radius of 10 makes the pill a circle.
    explicit UnreadPill(const QString &text)
        : _text(text)
    {
        setAccessibleName(text);
        const int textWidth = QFontMetrics(TirFonts::text(11, 700)).horizontalAdvance(text);
        setFixedSize(std::max(20, textWidth + 12), 20);
    }
    [[nodiscard]] const QString &text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(brandAccent(this));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.setPen(QColor::fromRgba(TirColors::darkInk));
        // Must stay the font the constructor measured with, or the text no longer fits the fixed
        // width.
        p.setFont(TirFonts::text(11, 700));
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// A tappable conversation row, filled with the selected tone when chosen.
class ConversationRow final : public QAbstractButton {
public:
    // The choice is fixed for the row's life. A new selection shows because the list is rebuilt
    // with new rows.
    explicit ConversationRow(bool chosen)
        : _chosen(chosen)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        // A button keeps at least its natural width, which would make the list as wide as its
        // longest preview: the row takes the list's width and its texts end in "…".
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Qt::transparent;
        // The selected tone wins over the hover tone, so a chosen row looks the same under the
        // pointer. Keyboard focus still shows on it, through the accent outline below.
        if (_chosen)
            fill = surfaces(this).selected();
        else if (underMouse() || hasFocus())
            fill = QColor(255, 255, 255, 14);
        p.setPen(hasFocus() ? QPen(brandAccent(this), 1) : Qt::NoPen);
        p.setBrush(fill);
        // The half-unit inset centres the 1-wide outline inside the widget; on the bare rect half
        // of it would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    // With the Fixed vertical policy from the constructor this is also the row's height, so the
    // row is as tall as its contents ask for.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(200, 64); }

private:
    bool _chosen;
};

} // namespace

// The split of the signed-in page: the conversation list and the chat, side by side or in turn.
class NetworkSplit final : public QWidget {
public:
    // Builds the widgets but leaves the rows, the code and the time text unfilled: refresh() has
    // to run once before the split shows anything useful. The controllers are held as QPointer, so
    // each use tests them first.
    NetworkSplit(NetworkPage &page, AccountController &account, ChatController &chat, QLineEdit *search,
                 Clock &clock)
        : _page(page)
        , _account(&account)
        , _chat(&chat)
        , _search(search)
        , _clock(clock)
    {
        setObjectName(u"network-split"_s);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        _listColumn = buildList();
        row->addWidget(_listColumn);
        _divider = networkRule(this, Qt::Vertical);
        row->addWidget(_divider);
        _right = new QWidget;
        _rightLayout = new QVBoxLayout(_right);
        _rightLayout->setContentsMargins(0, 0, 0, 0);
        _none = buildNone();
        _rightLayout->addWidget(_none);
        row->addWidget(_right, 1);
        // Typing rebuilds the rows alone and leaves the header and the open chat as they are. The
        // field outlives the split, so the connection has the split as its context and ends with
        // it.
        connect(_search, &QLineEdit::textChanged, this, [this] { refreshRows(); });
    }

    // arrange() comes last because it decides what is visible from _pane, which refreshPane() may
    // have just created or dropped.
    void refresh()
    {
        refreshHeader();
        refreshRows();
        refreshPane();
        arrange();
    }

    [[nodiscard]] ChatPane *pane() const { return _pane; }

protected:
    // The two width limits in arrange() can be crossed by any resize, so the layout is decided
    // again each time.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    QWidget *buildList()
    {
        auto *column = new QWidget;
        column->setObjectName(u"network-list"_s);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);

        auto *header = new QHBoxLayout;
        header->setSpacing(4);
        header->addWidget(networkLabel(u"Conversas"_s, u"network-title"_s, 16, 600,
                                       QColor::fromRgba(TirColors::lightInk), false),
                          1);
        TirIconButton *add =
            networkIconButton(NetworkGlyph::personAdd, u"friend-add"_s, u"Adicionar amigo"_s);
        connect(add, &QAbstractButton::clicked, this, [this] {
            if (!_account)
                return;
            // The builder gets a guarded pointer instead of the split's own member, and gives an
            // empty widget if the controller is gone by the time it runs.
            const QPointer<AccountController> account = _account;
            (void)showTirDialog(
                [account](TirDialogRoute &) -> QWidget * {
                    return account ? static_cast<QWidget *>(new AddFriendDialog(*account)) : new QWidget;
                },
                this);
        });
        header->addWidget(add);
        _menuButton = networkIconButton(NetworkGlyph::moreVert, u"network-menu"_s, u"Mais opções"_s);
        auto *menu = new TirMenu(_menuButton);
        menu->setObjectName(u"network-menu-list"_s);
        _showTime = menu->addAction(u"Mostrar meu tempo aos amigos"_s);
        _showTime->setObjectName(u"network-show-time"_s);
        _showTime->setData(u"tempo"_s);
        _showTime->setCheckable(true);
        // Qt has already flipped the check mark when triggered arrives. It is put back to the
        // stored value, and the flow gets the opposite as the wanted one: with showsTime false,
        // the click ticks the item, setChecked(false) unticks it and the flow receives true. The
        // tick then follows the account through refreshHeader().
        connect(_showTime, &QAction::triggered, this, [this] {
            if (!_account || !_account->account())
                return;
            const bool current = _account->account()->showsTime;
            _showTime->setChecked(current);
            (void)setShowsTimeFlow(this, *_account, !current);
        });
        QAction *refreshFriends = menu->addAction(u"Atualizar amigos"_s);
        refreshFriends->setObjectName(u"friends-refresh"_s);
        refreshFriends->setData(u"atualizar"_s);
        connect(refreshFriends, &QAction::triggered, this, [this] {
            if (_account)
                (void)_account->loadFriends();
        });
        // The menu opens with its corner at the button's bottom left, converted to screen
        // coordinates as popup() expects.
        connect(_menuButton, &QAbstractButton::clicked, this,
                [this, menu] { menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height()))); });
        header->addWidget(_menuButton);
        layout->addLayout(header);

        // Takes the field over from the page. The page takes it back before it discards this
        // split, otherwise the field would be deleted along with the column.
        _search->setParent(column);
        _search->setObjectName(u"network-search"_s);
        _search->setAccessibleName(u"Pesquisar amigo"_s);
        _search->setPlaceholderText(u"Pesquisar amigo"_s);
        _search->setFont(TirFonts::text(13));
        KitFieldLook look = kitFieldLook(&_page);
        look.padding = QMargins(10, 6, 10, 6);
        makeKitField(_search, look);
        auto *searchIcon = new QAction(_search);
        searchIcon->setIcon(searchGlyph());
        _search->addAction(searchIcon, QLineEdit::LeadingPosition);
        layout->addWidget(_search);

        _rowsScroll = new QScrollArea;
        _rowsScroll->setObjectName(u"network-conversations"_s);
        _rowsScroll->setFrameShape(QFrame::NoFrame);
        // Lets the rows widget follow the width of the viewport. With the horizontal bar off, long
        // texts have to give way inside the rows.
        _rowsScroll->setWidgetResizable(true);
        _rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _rowsScroll->viewport()->setAutoFillBackground(false);
        // The rows and their buttons take the focus; the list itself would be a stop with no ring.
        _rowsScroll->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(_rowsScroll, 1);

        layout->addWidget(new AccountError(_account));
        layout->addWidget(networkRule(this, Qt::Horizontal));

        auto *mine = new QHBoxLayout;
        mine->setSpacing(4);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *codeRow = new QHBoxLayout;
        codeRow->setSpacing(0);
        codeRow->addWidget(
            networkLabel(u"Seu código: "_s, {}, 12, 400, QColor::fromRgba(TirColors::muted), false));
        // Created empty; refreshHeader() fills it in, and clears it when there is no account.
        _code =
            networkLabel({}, u"account-friend-code"_s, 12, 600, QColor::fromRgba(TirColors::lightInk), false);
        _code->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        _code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        codeRow->addWidget(_code);
        codeRow->addStretch(1);
        lines->addLayout(codeRow);
        _timeState = networkLabel({}, u"network-time-state"_s, 11, 400, QColor::fromRgba(TirColors::muted));
        lines->addWidget(_timeState);
        mine->addLayout(lines, 1);
        _copy = networkIconButton(NetworkGlyph::copy, u"network-copy-code"_s, u"Copiar código"_s, 16);
        connect(_copy, &QAbstractButton::clicked, this, [this] {
            if (_account && _account->account())
                copyFriendCode(this, _account->account()->friendCode);
        });
        mine->addWidget(_copy);
        layout->addLayout(mine);
        return column;
    }

    // The pixmap has 36 real pixels a side at a ratio of 2, which is 18 logical units, hence the
    // side of 18 given to the icon painter. Without the ratio the glyph would cover a quarter of
    // the pixmap.
    static QIcon searchGlyph()
    {
        QPixmap pixmap(36, 36);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        NetworkIcon::paint(p, 18, NetworkGlyph::search, QColor::fromRgba(TirColors::muted));
        return QIcon(pixmap);
    }

    // The placeholder of the right side, shown while no chat is open. In the narrow layout the
    // whole right side is hidden then, so it appears just in the split one.
    QWidget *buildNone()
    {
        auto *none = new QWidget;
        none->setObjectName(u"chat-none"_s);
        auto *column = new QVBoxLayout(none);
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(10);
        column->addStretch(1);
        auto *icon = new NetworkIcon(NetworkGlyph::forum, 48);
        icon->setColor(brandAccent(&_page));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        QLabel *title =
            networkLabel(u"Escolha uma conversa"_s, {}, 16, 600, QColor::fromRgba(TirColors::lightInk));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        QLabel *hint = networkLabel(
            u"Seu tempo de estudo fica oculto até você permitir, no menu ao lado de Conversas."_s, {}, 12,
            400, QColor::fromRgba(TirColors::muted));
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        column->addStretch(1);
        return none;
    }

    // Brings the menu item, the friend code and the time text in line with the account. Setting
    // the check mark here emits toggled but not triggered, so it does not start the flow that
    // changes the setting.
    void refreshHeader()
    {
        if (!_account)
            return;
        const std::optional<OnlineAccount> &account = _account->account();
        const bool shows = account && account->showsTime;
        _showTime->setChecked(shows);
        _showTime->setEnabled(!_account->busy());
        _code->setText(account ? account->friendCode : QString());
        _code->setAccessibleName(_code->text());
        _timeState->setText(shows ? u"Seus amigos veem seu tempo de estudo."_s
                                  : u"Seu tempo de estudo está oculto."_s);
    }

    // Builds the whole list anew from the controllers and hands it to setRows(). Requests received
    // come first, then requests sent, then the friends. The search filters the friends; the
    // requests stay visible whatever is typed.
    void refreshRows()
    {
        if (!_account || !_chat)
            return;
        auto *rows = new QWidget;
        rows->setObjectName(u"network-rows"_s);
        rows->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        const std::optional<FriendsList> &list = _account->friends();
        // No list means the friends are not loaded yet, which differs from a loaded list with
        // nobody in it: that one gets its own text further down.
        if (!list) {
            QLabel *loading = networkLabel(u"Carregando…"_s, u"friends-loading"_s, 13, 400,
                                           QColor::fromRgba(TirColors::muted));
            loading->setAlignment(Qt::AlignCenter);
            column->addStretch(1);
            column->addWidget(loading);
            column->addStretch(1);
            setRows(rows);
            return;
        }
        const bool busy = _account->busy();
        if (!list->received.isEmpty()) {
            column->addWidget(sectionLabel(u"Pedidos de amizade"_s, u"friends-received"_s));
            for (const FriendPerson &person : list->received)
                column->addWidget(requestRow(person, true, busy));
        }
        if (!list->sent.isEmpty()) {
            column->addWidget(sectionLabel(u"Pedidos enviados"_s, u"friends-sent"_s));
            for (const FriendPerson &person : list->sent)
                column->addWidget(requestRow(person, false, busy));
        }
        // The friends need a title just when a request section stands above them; alone, they
        // follow the search field directly.
        if (!list->received.isEmpty() || !list->sent.isEmpty())
            column->addWidget(sectionLabel(u"Amigos"_s, u"friends-title"_s));

        // The query and the names both pass through subjectKey, so they are compared in the same
        // form. An empty key lets every friend through.
        const QString query = subjectKey(_search->text());
        QList<OnlineFriend> shown;
        for (const OnlineFriend &person : list->friends) {
            if (query.isEmpty() || subjectKey(person.name).contains(query))
                shown.append(person);
        }
        // Holds each friend's last message and name key, looked up once, so the comparison below
        // does not ask for them again at every step.
        struct Sorted {
            OnlineFriend person;
            std::optional<ChatMessage> last;
            QString key;
        };
        QList<Sorted> sorted;
        for (const OnlineFriend &person : shown)
            sorted.append({person, _chat->last(person.code), subjectKey(person.name)});
        // Friends with a message come before those without, newest message first; ties and friends
        // without messages go by name key. If Ana has no message, Bia's last is at 1000 and Caio's
        // at 2000, the order is Caio, Bia, Ana. Testing has_value() first also means the times are
        // compared just when both exist.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted &a, const Sorted &b) {
            if (a.last.has_value() != b.last.has_value())
                return a.last.has_value();
            if (a.last && a.last->createdMs != b.last->createdMs)
                return a.last->createdMs > b.last->createdMs;
            return a.key < b.key;
        });
        // Looks at the unfiltered list, so having no friends at all and finding none for the
        // search get different texts.
        if (list->friends.isEmpty()) {
            column->addWidget(
                networkLabel(u"Nenhum amigo ainda. Mande seu código para alguém ou adicione um amigo "
                             "pelo código dele."_s,
                             u"friends-empty"_s, 13, 400, QColor::fromRgba(TirColors::muted)));
        } else if (sorted.isEmpty()) {
            column->addWidget(networkLabel(u"Nenhum amigo com esse nome."_s, u"network-search-empty"_s, 13,
                                           400, QColor::fromRgba(TirColors::muted)));
        } else {
            for (const Sorted &entry : sorted)
                column->addWidget(
                    conversationRow(entry.person, entry.last, _chat->unreadFrom(entry.person.code)));
        }
        // Takes up the spare height, keeping a short list at the top.
        column->addStretch(1);
        setRows(rows);
    }

    // Puts a freshly built list into the scroll area. takeWidget() gives the ownership of the old
    // one back, so it has to be deleted here. The deletion is deferred because a rebuild can start
    // from a click on one of the old rows, whose signal is still being delivered.
    void setRows(QWidget *rows)
    {
        if (QWidget *old = _rowsScroll->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        _rowsScroll->setWidget(rows);
        // The scroll area turns the filling on: the rows stand on the card without a box.
        rows->setAutoFillBackground(false);
        // Rows made anew would come last in the keyboard's order: they go between the search
        // field and the copy button, top to bottom.
        QWidget *previous = _search;
        // Links the focusable widgets one after another. With one received request and one friend
        // the chain is search field, decline, accept, friend row, copy button.
        for (QWidget *w : rows->findChildren<QWidget *>()) {
            if (w->focusPolicy() & Qt::TabFocus) {
                QWidget::setTabOrder(previous, w);
                previous = w;
            }
        }
        if (_copy)
            QWidget::setTabOrder(previous, _copy);
    }

    // Builds the row of a pending request: one received can be declined or accepted, one sent can
    // be cancelled. The busy flag is read once per rebuild, so the buttons change state with the
    // next refreshRows().
    QWidget *requestRow(const FriendPerson &person, bool received, bool busy)
    {
        auto *row = new QWidget;
        row->setObjectName(u"friend-request-"_s + person.code);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 6, 4, 6);
        layout->setSpacing(10);
        layout->addWidget(new FriendAvatar(person.name, false));
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(
            networkLabel(person.name, {}, 14, 600, QColor::fromRgba(TirColors::lightInk), false));
        names->addWidget(networkLabel(person.code, {}, 12, 400, QColor::fromRgba(TirColors::muted), false));
        layout->addLayout(names, 1);
        // The code is copied because the row outlives this call, while person refers into the
        // controller's list, which may have been replaced by the time of a click.
        const QString code = person.code;
        const auto act = [this, code](FriendAction action) {
            if (_account)
                (void)_account->friendAction(action, code);
        };
        if (received) {
            TirIconButton *decline =
                networkIconButton(NetworkGlyph::close, u"friend-decline-"_s + code, u"Recusar"_s);
            connect(decline, &QAbstractButton::clicked, this, [act] { act(FriendAction::decline); });
            decline->setEnabled(!busy);
            layout->addWidget(decline);
            TirIconButton *accept =
                networkIconButton(NetworkGlyph::check, u"friend-accept-"_s + code, u"Aceitar"_s);
            accept->setIconColor(brandAccent(&_page));
            connect(accept, &QAbstractButton::clicked, this, [act] { act(FriendAction::accept); });
            accept->setEnabled(!busy);
            layout->addWidget(accept);
        } else {
            TirButton *cancel = networkButton(u"Cancelar"_s, u"friend-cancel-"_s + code, TirButtonKind::text);
            // Withdrawing one's own request uses the same decline action as refusing someone
            // else's.
            connect(cancel, &QAbstractButton::clicked, this, [act] { act(FriendAction::decline); });
            cancel->setEnabled(!busy);
            layout->addWidget(cancel);
        }
        return row;
    }

    // Builds one friend's row: avatar, name and time of the last message above, status tick,
    // preview and unread pill below. The parts are plain child widgets; the click belongs to the
    // row.
    QWidget *conversationRow(const OnlineFriend &person, const std::optional<ChatMessage> &last, int unread)
    {
        // With nothing chosen the optional is empty and compares unequal to every code, so no row
        // is marked.
        const bool chosen = _page.chosen() == person.code;
        auto *row = new ConversationRow(chosen);
        row->setObjectName(u"chat-row-"_s + person.code);
        row->setAccessibleName(person.name);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 10, 8);
        layout->setSpacing(10);
        auto *avatar = new FriendAvatar(person.name, person.studying);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(avatar);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(networkLabel(person.name, {}, 14, 600, QColor::fromRgba(TirColors::lightInk), false),
                         1);
        if (last) {
            // A timestamp that gives no instant leaves the time label empty; the row itself is
            // still built.
            const std::optional<DateTime> instant = messageInstant(last->createdMs);
            QLabel *time = networkLabel(
                instant ? listTime(*instant, _clock.now()) : QString(), u"chat-time-"_s + person.code, 11,
                400, unread > 0 ? brandAccent(&_page) : QColor::fromRgba(TirColors::muted), false);
            time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            first->addWidget(time);
        }
        lines->addLayout(first);
        auto *second = new QHBoxLayout;
        second->setSpacing(4);
        // The tick describes delivery, so it appears just on messages sent from this side. Pending
        // shows a clock, failed an error sign, sent one tick and the remaining statuses a double
        // tick; read stands out from the others by the accent colour.
        if (last && last->mine) {
            const ChatStatus status = last->status();
            auto *tick = new NetworkIcon(status == ChatStatus::pending      ? NetworkGlyph::schedule
                                             : status == ChatStatus::failed ? NetworkGlyph::errorOutline
                                             : status == ChatStatus::sent   ? NetworkGlyph::done
                                                                            : NetworkGlyph::doneAll,
                                         14);
            tick->setObjectName(u"chat-row-tick-"_s + person.code);
            tick->setToolTip(chatStatusText(status));
            tick->setAccessibleName(chatStatusText(status));
            tick->setColor(status == ChatStatus::failed     ? QColor::fromRgba(kAccountDangerColor)
                               : status == ChatStatus::read ? brandAccent(&_page)
                                                            : QColor::fromRgba(TirColors::muted));
            second->addWidget(tick);
        }
        // The last message takes precedence over the studying note. A friend who is studying and
        // has messages shows that state through the avatar alone.
        QLabel *preview;
        if (last) {
            QString text = last->text;
            // Keeps the preview on one line: a message of "Oi" and "Tudo bem?" on two lines
            // becomes "Oi Tudo bem?". The change is made on a copy, so the stored message keeps
            // its breaks.
            text.replace(u'\n', u' ');
            preview = networkLabel(text, u"chat-preview-"_s + person.code, 12, 400,
                                   QColor::fromRgba(TirColors::muted), false);
        } else if (person.studying) {
            preview = networkLabel(u"Estudando agora"_s, u"chat-preview-"_s + person.code, 12, 400,
                                   QColor::fromRgba(kStudyingColor), false);
        } else {
            preview = networkLabel(u"Toque para conversar"_s, u"chat-preview-"_s + person.code, 12, 400,
                                   QColor::fromRgba(TirColors::muted), false);
        }
        preview->setAccessibleName(preview->text());
        second->addWidget(preview, 1);
        if (unread > 0) {
            auto *pill = new UnreadPill(unreadPillText(unread));
            pill->setObjectName(u"chat-unread-"_s + person.code);
            second->addWidget(pill);
        }
        lines->addLayout(second);
        layout->addLayout(lines, 1);
        // Lets a press anywhere on the row reach the button instead of a label or icon. It has to
        // run after the layouts are attached, since findChildren() sees just the widgets that
        // already have the row as an ancestor.
        for (QWidget *child : row->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString code = person.code;
        // The click goes to the page, whose refresh replaces this very row; the code is therefore
        // captured by value.
        connect(row, &QAbstractButton::clicked, this, [this, code] { _page.select(code); });
        return row;
    }

    // Matches the chat pane to the chosen friend. As long as the code stays the same the pane is
    // kept and just given the new person data, so a refresh does not throw away what the pane
    // holds. Another friend means a new pane.
    void refreshPane()
    {
        if (!_account || !_chat)
            return;
        std::optional<OnlineFriend> chosen;
        // Without a loaded list nobody can be found, so the pane is dropped even though the page
        // still remembers the choice.
        if (_page.chosen() && _account->friends()) {
            for (const OnlineFriend &person : _account->friends()->friends) {
                if (person.code == *_page.chosen()) {
                    chosen = person;
                    break;
                }
            }
        }
        // The old pane is hidden at once so it does not share the layout with its successor until
        // it is deleted. The deletion waits for the event loop because the pane's own callback,
        // which clears the choice, can lead here.
        if (_pane && (!chosen || _pane->person().code != chosen->code)) {
            _pane->hide();
            _pane->deleteLater();
            _pane = nullptr;
        }
        if (chosen && !_pane) {
            _pane = new ChatPane(
                *_account, *_chat, *chosen, [this] { _page.select(std::nullopt); }, _clock);
            _rightLayout->addWidget(_pane);
        } else if (chosen) {
            _pane->setPerson(*chosen);
        }
        _none->setVisible(!_pane);
    }

    // Shows the list and the chat together from kSplitFrom upwards. Below that width one of them
    // fills the page: the chat if a pane exists, otherwise the list.
    void arrange()
    {
        const bool split = width() >= NetworkPage::kSplitFrom;
        if (split) {
            // Two fixed widths, 340 once the split reaches kWideListFrom and 300 before; the right
            // side takes the rest through its stretch.
            _listColumn->setFixedWidth(width() >= NetworkPage::kWideListFrom ? 340 : 300);
        } else {
            // setFixedWidth() in an earlier wide pass set both the minimum and the maximum. Both
            // are released here, or the list would stay 300 or 340 wide on a narrow page.
            _listColumn->setMinimumWidth(0);
            _listColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        _listColumn->setVisible(split || !_pane);
        _divider->setVisible(split);
        _right->setVisible(split || _pane);
        // The back button is found by its object name inside the pane, so the name must match the
        // one given there. It is needed just where the chat covers the list.
        if (QWidget *back = _pane ? _pane->findChild<QWidget *>(u"chat-back"_s) : nullptr)
            back->setVisible(!split);
    }

    NetworkPage &_page;
    QPointer<AccountController> _account;
    QPointer<ChatController> _chat;
    // Owned by the page and merely parented into the list column while this split is in use.
    QLineEdit *_search;
    Clock &_clock;
    QWidget *_listColumn = nullptr;
    QWidget *_divider = nullptr;
    QWidget *_right = nullptr;
    QVBoxLayout *_rightLayout = nullptr;
    QWidget *_none = nullptr;
    // Null while no chat is open. refreshPane() clears it when it schedules the old pane for
    // deletion, so the other methods do not reach a dying pane.
    ChatPane *_pane = nullptr;
    TirIconButton *_menuButton = nullptr;
    QAction *_showTime = nullptr;
    QScrollArea *_rowsScroll = nullptr;
    TirIconButton *_copy = nullptr;
    QLabel *_code = nullptr;
    QLabel *_timeState = nullptr;
};

// NetworkPage -------------------------------------------------------------------------------------

NetworkPage::NetworkPage(NetworkPageArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(args)
    , _clock(args.clock ? *args.clock : systemClock())
    , _search(new QLineEdit)
{
    setObjectName(u"page-network"_s);
    // The field is created here and not in the split, so the typed text survives a change of body.
    // It stays hidden while it is a bare child of the page, outside any layout.
    _search->setParent(this);
    _search->hide();
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _column->addWidget(new PageHeading(kTitle, kSubtitle));
    // The page needs both controllers. With either one absent it registers no listener and
    // refresh() settles on the unavailable body.
    if (_args.account && _args.chat) {
        _accountListener = _args.account->addListener([this] { refresh(); });
        _chatListener = _args.chat->addListener([this] { refresh(); });
    }
    refresh();
}

// The listeners capture this page, so they are removed before it goes away. The controllers can
// still exist after it.
NetworkPage::~NetworkPage()
{
    if (_args.account)
        _args.account->removeListener(_accountListener);
    if (_args.chat)
        _args.chat->removeListener(_chatListener);
}

// Stores the choice before telling the chat controller: should open() notify the listeners, the
// refresh they run already sees the new choice. An empty code closes the chat.
void NetworkPage::select(std::optional<QString> code)
{
    _chosen = std::move(code);
    if (_args.chat)
        _args.chat->open(_chosen);
    refresh();
}

// Works in two steps: the body is rebuilt when the mode differs from the last one, and then, if a
// split exists, its contents are updated. Ordinary changes while signed in therefore keep the same
// split and chat pane.
void NetworkPage::refresh()
{
    Mode mode = Mode::unavailable;
    if (_args.account && _args.chat) {
        switch (_args.account->status()) {
        case AccountStatus::loading:
            mode = Mode::loading;
            break;
        case AccountStatus::signedOut:
        // Signing in shares the mode of signed out, so the prompt is not torn down and rebuilt
        // while the sign-in is under way.
        case AccountStatus::signingIn:
            mode = Mode::signedOut;
            break;
        case AccountStatus::signedIn:
            mode = Mode::signedIn;
            break;
        }
    }
    if (mode != _mode) {
        _mode = mode;
        if (_body) {
            // The field sits inside the split at this point. It has to be moved out before the
            // body is deleted, or it would be destroyed with it and _search would dangle.
            if (_split)
                _search->setParent(this);
            _body->hide();
            _body->deleteLater();
            _body = nullptr;
            _split = nullptr;
        }
        QWidget *content = nullptr;
        qreal padding = 16;
        switch (mode) {
        case Mode::unavailable:
            content = networkLabel(u"Rede de estudos indisponível nesta versão."_s, u"network-unavailable"_s,
                                   14, 400, QColor::fromRgba(TirColors::muted));
            break;
        case Mode::loading:
            content = networkLabel(u"Carregando…"_s, u"network-loading"_s, 14, 400,
                                   QColor::fromRgba(TirColors::muted));
            break;
        case Mode::signedOut: {
            content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new SignInPrompt(
                *_args.account, u"Entre com sua conta Google para conversar com seus amigos."_s));
            column->addWidget(new AccountError(_args.account));
            break;
        }
        case Mode::signedIn:
            _split = new NetworkSplit(*this, *_args.account, *_args.chat, _search, _clock);
            // The page's constructor hid the field, and changing a widget's parent hides it too,
            // so it has to be shown again in its new place.
            _search->show();
            content = _split;
            // The split's columns bring their own margins, and the divider is meant to reach the
            // panel's edges.
            padding = 0;
            break;
        }
        auto *panel = new Panel(content, padding);
        panel->setObjectName(mode == Mode::unavailable ? u"network-panel"_s : u"friends-panel"_s);
        _body = panel;
        // The signed-in panel takes the leftover height so the list and the chat can fill it; the
        // other bodies get no stretch.
        _column->addWidget(panel, mode == Mode::signedIn ? 1 : 0);
        if (mode != Mode::signedIn)
            _column->addStretch(0);
        fitHeight();
    }
    if (_split) {
        // A chosen friend that left the loaded list is forgotten once this pass is over.
        if (_chosen && _args.account->friends() && !_clearQueued) {
            const QList<OnlineFriend> &friends = _args.account->friends()->friends;
            const bool present = std::any_of(friends.begin(), friends.end(), [&](const OnlineFriend &person) {
                return person.code == *_chosen;
            });
            if (!present) {
                // The flag keeps further refreshes from queuing the same clearing again. It waits
                // for the event loop because select() calls refresh(), which would otherwise run
                // inside this pass.
                _clearQueued = true;
                QTimer::singleShot(0, this, [this, gone = *_chosen] {
                    _clearQueued = false;
                    // The choice may have changed in between. If A was gone and B was picked
                    // before the timer fired, _chosen is B, the comparison with A fails and B
                    // stays chosen.
                    if (_chosen == gone)
                        select(std::nullopt);
                });
            }
        }
        // Runs on each pass, and right after a new split was built this is the call that first
        // fills it.
        _split->refresh();
    }
}

// Gives the signed-in page a fixed height, so that the list and the chat scroll inside it instead
// of stretching the page. The height comes from the surrounding PageArea, or else from the window:
// 900 gives 788. It does not go below kMinimumHeight.
void NetworkPage::fitHeight()
{
    if (_mode != Mode::signedIn) {
        // Undoes the setFixedHeight() of an earlier signed-in state, which set both limits.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const std::optional<qreal> area = PageArea::heightOf(this);
    const qreal height = area ? *area : (window() ? window()->height() - 112 : kMinimumHeight);
    setFixedHeight(std::max(kMinimumHeight, int(height)));
}

void NetworkPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The area is looked up on showing, when the page has its place among its parents. The flag
    // prevents a second connection on later shows; if no area was found, the next show tries
    // again.
    if (!_areaFollowed) {
        if (PageArea *area = PageArea::of(this)) {
            _areaFollowed = true;
            connect(area, &PageArea::heightChanged, this, [this] { fitHeight(); });
        }
    }
    fitHeight();
    // Loads the friends at the first showing, if signed in by then. The flag is set either way, so
    // a sign-in that comes later does not load them from here.
    if (!_shownOnce) {
        _shownOnce = true;
        if (_args.account && _args.account->status() == AccountStatus::signedIn)
            (void)_args.account->loadFriends();
    }
}

// AddFriendDialog ---------------------------------------------------------------------------------

AddFriendDialog::AddFriendDialog(AccountController &controller, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
{
    setObjectName(u"add-friend-dialog"_s);
    // The error text is held by the controller and shared with the list behind, so an old one is
    // cleared before the dialog shows it.
    controller.clearError();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(TirAlertDialog::bodyText(
        u"Peça o código de amigo da pessoa. Ela recebe o pedido na Rede de estudos."_s));
    _field = new QLineEdit;
    _field->setObjectName(u"friend-code-field"_s);
    _field->setAccessibleName(u"Código do amigo"_s);
    _field->setPlaceholderText(u"Código do amigo (ex.: K7M2-Q9TX)"_s);
    // Just a hint to on-screen keyboards; the text itself is not turned into capitals.
    _field->setInputMethodHints(Qt::ImhPreferUppercase);
    _field->setFont(TirFonts::text(14));
    makeKitField(_field, kitFieldLook(this));
    connect(_field, &QLineEdit::returnPressed, this, [this] { request(); });
    column->addWidget(_field);
    column->addWidget(new AccountError(&controller));

    TirButton *cancel = networkButton(u"Cancelar"_s, u"friend-request-cancel"_s, TirButtonKind::text);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (TirDialogRoute *route = TirDialogRoute::of(this))
            route->pop();
    });
    TirButton *send = networkButton(u"Pedir amizade"_s, u"friend-request"_s, TirButtonKind::filled);
    connect(send, &QAbstractButton::clicked, this, [this] { request(); });
    _requestButton = send;
    auto *dialog = new TirAlertDialog(u"Adicionar amigo"_s, content, {cancel, send}, false, 360);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(dialog);
    if (TirDialogRoute *route = TirDialogRoute::of(this))
        route->setInitialFocus(_field);
    // Focus given to the dialog as a whole lands in the code field.
    setFocusProxy(_field);
    // Registered after the widgets exist, because refresh() uses _requestButton. The call below
    // sets the button's first state, as the listener reports later changes.
    _listener = controller.addListener([this] { refresh(); });
    refresh();
}

// The controller may have gone first; the QPointer is then null and there is no listener left to
// remove.
AddFriendDialog::~AddFriendDialog()
{
    if (_controller)
        _controller->removeListener(_listener);
}

// The button follows the controller's busy state, whichever operation caused it, and is off as
// well when the controller is gone.
void AddFriendDialog::refresh()
{
    _requestButton->setEnabled(_controller && !_controller->busy());
}

// Reached from the button and from Enter in the field. Spaces around the code are cut, so "
// K7M2-Q9TX " is sent as "K7M2-Q9TX", and a field with nothing but spaces does nothing.
void AddFriendDialog::request()
{
    const QString code = _field->text().trimmed();
    // Enter in the field reaches here too: one request at a time, as the disabled button says.
    if (code.isEmpty() || !_controller || _controller->busy())
        return;
    // The lambda captures nothing on purpose. It is a temporary that ends with this statement,
    // while the coroutine may go on after it; parameters are copied into the coroutine's frame and
    // stay valid, captures would not.
    [](QPointer<AddFriendDialog> self, QPointer<AccountController> controller,
       QString code) -> QCoro::Task<> {
        QCoro::Task<bool> asked = controller->friendAction(FriendAction::request, code);
        const bool done = co_await std::move(asked);
        // The dialog can be closed and deleted during the wait, so self is tested before use. A
        // request that did not succeed leaves the dialog open with the code still in the field.
        if (!done || !self)
            co_return;
        // If the user cancelled in the meantime the route is already closing, and a second pop()
        // is avoided.
        if (TirDialogRoute *route = TirDialogRoute::of(self); route && !route->isClosing())
            route->pop();
    }(this, _controller, code);
}

} // namespace tirven
