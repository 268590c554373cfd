// The study network page: the friends as a list of conversations with the friend requests, the
// user's own friend code and, beside or instead of the list, the chat with the chosen friend. It
// holds nothing of its own beyond the search text and the chosen friend; everything else is read
// from the account and chat controllers.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tirven {

class AccountController;
class ChatController;
class NetworkSplit;

struct NetworkPageArgs {
    /** Both none when the online part does not run: the page says it is unavailable. */
    AccountController *account = nullptr;
    ChatController *chat = nullptr;
    Clock *clock = nullptr;
};

/** The page. Keys: "page-network", "friends-panel", "network-unavailable", and those of the
 *  conversation list, the chat pane and the add-friend dialog. */
class NetworkPage final : public QWidget {
    Q_OBJECT

public:
    /** Below this panel width the list and the chat take turns. */
    static constexpr int kSplitFrom = 720;
    /** From this panel width the list column is 340 wide, else 300. */
    static constexpr int kWideListFrom = 1100;
    static constexpr int kMinimumHeight = 480;

    explicit NetworkPage(NetworkPageArgs args, QWidget *parent = nullptr);
    ~NetworkPage() override;

    [[nodiscard]] const std::optional<QString> &chosen() const { return _chosen; }
    /** Chooses a friend (none clears the choice) and tells the chat which conversation is open. */
    void select(std::optional<QString> code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Mode { unavailable, loading, signedOut, signedIn };

    void refresh();
    void fitHeight();

    NetworkPageArgs _args;
    Clock &_clock;
    ListenerId _accountListener = 0;
    ListenerId _chatListener = 0;
    std::optional<QString> _chosen;
    QLineEdit *_search;
    std::optional<Mode> _mode;
    QVBoxLayout *_column;
    QWidget *_body = nullptr;
    NetworkSplit *_split = nullptr;
    bool _shownOnce = false;
    bool _areaFollowed = false;
    bool _clearQueued = false;
};

/** The add-friend dialog's content (key "add-friend-dialog"). */
class AddFriendDialog final : public QWidget {
public:
    explicit AddFriendDialog(AccountController &controller, QWidget *parent = nullptr);
    ~AddFriendDialog() override;

    [[nodiscard]] QLineEdit *field() const { return _field; }

private:
    void refresh();
    void request();

    QPointer<AccountController> _controller;
    ListenerId _listener = 0;
    QLineEdit *_field;
    QWidget *_requestButton = nullptr;
};

} // namespace tirven
