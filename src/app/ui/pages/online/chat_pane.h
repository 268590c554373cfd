// One conversation with one friend: a header with the friend's state and actions, the messages
// grouped by day (newest at the bottom), and a composer that sends on Enter. It follows both
// controllers; the network page makes a fresh pane for every friend chosen.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"
#include "domain/insights/chart_compare.h"
#include "domain/online/chat_message.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace tirven {

class AccountController;
class ChatController;
class TirIconButton;

/** The status tick's tooltip of an own message's status. */
[[nodiscard]] QString chatStatusText(ChatStatus status);

/** The pane. Keys: "chat-pane", "chat-back", "chat-friend-name", "chat-friend-status",
 *  "chat-compare", "chat-menu", "chat-offline", "chat-locked", "chat-messages", "chat-empty",
 *  "chat-day-" + label, "chat-bubble-" + key, "chat-tick-" + key, "chat-retry-" + key,
 *  "chat-attach", "chat-composer", "chat-send". */
class ChatPane final : public QWidget {
    Q_OBJECT

public:
    /** At most this share of the pane's width for one bubble. */
    static constexpr qreal kBubbleShare = 0.72;
    static constexpr int kMaxComposerLines = 5;

    ChatPane(AccountController &account, ChatController &chat, OnlineFriend person,
             std::function<void()> back, Clock &clock, QWidget *parent = nullptr);
    ~ChatPane() override;

    [[nodiscard]] const OnlineFriend &person() const { return _friend; }
    [[nodiscard]] QPlainTextEdit *composer() const { return _composer; }
    /** Follows a newer copy of the same friend (the list was reloaded). */
    void setPerson(OnlineFriend person);
    /** Sends the composer's text; nothing when it holds only blanks. */
    void send();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void refreshMessages();
    void refreshComposer();
    void showNotice(const QString &text);
    QWidget *buildHeader();
    QWidget *buildComposer();
    void setCompared(bool compared);
    void removeFriend();

    QPointer<AccountController> _account;
    QPointer<ChatController> _chat;
    OnlineFriend _friend;
    std::function<void()> _back;
    Clock &_clock;
    ListenerId _accountListener = 0;
    ListenerId _chatListener = 0;
    bool _composing = false;
    std::optional<QList<ChatMessage>> _shown;
    /** The day the chips were labelled on ("Hoje" moves at midnight). */
    QDate _shownOn;
    /** One entry of the message list as laid out: a day chip or a message's row. */
    struct ShownEntry {
        QString id;
        std::optional<ChatMessage> message;
        QWidget *widget = nullptr;
    };
    std::vector<ShownEntry> _entries;
    /** The view follows the newest message until the student scrolls away from it. */
    bool _followNewest = true;

    QLabel *_name = nullptr;
    QLabel *_status = nullptr;
    QWidget *_compareBox = nullptr;
    QCheckBox *_compare = nullptr;
    TirIconButton *_menu = nullptr;
    QWidget *_offline = nullptr;
    QLabel *_locked = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QLabel *_hello = nullptr;
    QSpacerItem *_tail = nullptr;
    QPlainTextEdit *_composer = nullptr;
    TirIconButton *_send = nullptr;
};

} // namespace tirven
