// The owner of friend chat for the signed-in account: it follows the account controller, keeps
// the account's conversation book (loaded from and saved to its protected file), polls the
// service's message stream (every 10 s while the network page is on screen, 120 s otherwise,
// doubling after failures up to 300 s), sends pending messages and read marks once each, and
// reports the study presence. A conversation file it cannot read locks the chat: nothing is
// sent, polled or written over it then.
#pragma once

#include "application/online/account_controller.h"
#include "base/async.h"
#include "base/clock.h"
#include "base/listenable.h"
#include "data/protected_text_store.h"
#include "domain/online/chat_book.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class ChatController final : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr qint64 kActivePollMs = 10'000;
    static constexpr qint64 kIdlePollMs = 120'000;
    static constexpr qint64 kMaxPollMs = 300'000;
    /** Friends are reloaded when older than this. */
    static constexpr qint64 kFriendsStaleMs = 60'000;
    /** A "studying" presence is sent again after this long. */
    static constexpr qint64 kPresenceRepeatMs = 600'000;

    /** Own friend code -> the protected store of that account's conversation file. */
    using ChatStoreFactory = std::function<ProtectedTextStore(const QString &ownCode)>;

    ChatController(AccountController &account, ChatStoreFactory storeFactory, Clock &clock = systemClock(),
                   QObject *parent = nullptr);
    ~ChatController() override;

    /** Once: hands the account controller the local-chat eraser, follows the account. */
    void start();
    /** One poll; a poll asked for while one runs follows right after it. */
    QCoro::Task<> poll();
    /** True when a message was queued: the text is cleaned, and a book is loaded and not locked. */
    bool send(const QString &friendCode, const QString &text);
    /** Clears the failed mark of this account's message `key`, saves and polls. */
    void retry(const QString &friendCode, const QString &key);
    /** The conversation shown, or none; read at once while the page is on screen. */
    void open(std::optional<QString> friendCode);
    void setActive(bool active);
    void setStudying(bool studying);
    /** Removes the friend through the account; then forgets the conversation here. */
    QCoro::Task<bool> removeFriend(QString friendCode);

    [[nodiscard]] QList<ChatMessage> conversation(const QString &friendCode) const;
    [[nodiscard]] std::optional<ChatMessage> last(const QString &friendCode) const;
    /** Unread messages of the listed friends (of the whole book while no list is loaded). */
    [[nodiscard]] int unread() const;
    /** Unread messages from one friend; 0 without a loaded book. */
    [[nodiscard]] int unreadFrom(const QString &friendCode) const;
    [[nodiscard]] bool locked() const { return _locked; }
    [[nodiscard]] int failures() const { return _failures; }
    [[nodiscard]] bool active() const { return _active; }
    /** A poll is on its way. */
    [[nodiscard]] bool polling() const { return _polling; }
    /** The presence reports that have not had their answer yet. */
    [[nodiscard]] int presenceReportsOnTheWay() const { return _presenceOnTheWay; }
    [[nodiscard]] const std::optional<QString> &openFriend() const { return _openFriend; }
    [[nodiscard]] const std::optional<QString> &ownCode() const { return _ownCode; }
    /** The wait before the next poll as things stand (the failures counted). */
    [[nodiscard]] qint64 pollDelayMs() const;

    /** No notifications or polls afterwards; lets go of the account controller. */
    void dispose();
    /** Completes when every conversation write started so far has ended. */
    [[nodiscard]] QCoro::Task<> settled() { return waitForSaves(); }

private:
    struct SaveTicket;
    struct Eraser;

    void notify();
    void accountChanged();
    QCoro::Task<> loadBook(QString code, quint64 generation);
    void schedule();
    void countFailure();
    QCoro::Task<> finishPoll(std::shared_ptr<ChatBook> book, std::exception_ptr failure, bool more);
    /** False when the book was replaced on the way. */
    QCoro::Task<bool> sendPending(std::shared_ptr<OnlineService> service, std::shared_ptr<ChatBook> book,
                                  QString token);
    QCoro::Task<> sendReadMarks(std::shared_ptr<OnlineService> service, std::shared_ptr<ChatBook> book,
                                QString token);
    QCoro::Task<> sendReadMarksQuietly(std::shared_ptr<OnlineService> service, std::shared_ptr<ChatBook> book,
                                       QString token);
    void markConversationRead(const QString &friendCode);
    void reportPresence();
    QCoro::Task<> sendPresence(QString token, bool value, quint64 report);
    [[nodiscard]] bool friendsStale() const;
    void reloadFriendsQuietly();
    /** Coalesced: a save asked for while one waits shares its result. */
    QCoro::Task<bool> save();
    void saveQuietly();
    QCoro::Task<bool> writeBook();
    QCoro::Task<> waitForSaves();
    QCoro::Task<> eraseLocalChat();

    QPointer<AccountController> _account;
    ChatStoreFactory _storeFactory;
    Clock *_clock;
    ListenerId _accountListener = 0;

    std::optional<QString> _ownCode;
    std::shared_ptr<ChatBook> _book;
    std::optional<ProtectedTextStore> _store;
    bool _locked = false;
    bool _started = false;
    bool _disposed = false;
    /** Raised by every account change; a load keeps its result only within its own. */
    quint64 _generation = 0;

    bool _active = false;
    std::optional<QString> _openFriend;
    Timer _pollTimer;
    int _failures = 0;
    bool _polling = false;
    bool _pollAgain = false;
    std::optional<qint64> _friendsRefreshedAtMs;
    QHash<QString, qint64> _readMarks;

    bool _studying = false;
    std::optional<bool> _presenceSent;
    std::optional<qint64> _presenceSentAtMs;
    /** Numbers the reports: only the failure of the latest one asks for a new report. */
    quint64 _presenceReport = 0;
    int _presenceOnTheWay = 0;
    std::optional<bool> _showsTime;

    SerialChain _saveChain;
    std::shared_ptr<SaveTicket> _saveQueued;
};

} // namespace tirven
