// The one owner of the online account: whether the user is signed in, the bearer token (kept
// only in memory and in the protected account file, never shown), the friends list, the error
// text of the last user action, and the comparison setting and data the progress charts draw.
// No operation throws: every failure becomes state, and a 401 on any account call ends the
// session, account file included.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"
#include "data/insights/chart_compare_store.h"
#include "data/protected_text_store.h"
#include "domain/study/study_state.h"
#include "platform/online/online_service.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

enum class AccountStatus { loading, signedOut, signingIn, signedIn };

/** The community's subjects of one day as the charts show them. */
struct CommunitySubjectsState {
    std::optional<CommunityDayDetail> detail;
    bool loading = false;
    std::optional<QString> error;
};

class AccountController final : public ChangeNotifier {
    Q_OBJECT

public:
    /** The study uploads, each comparison request and each day's subjects: once per this time. */
    static constexpr qint64 kThrottleMs = 300'000;

    using StateSource = std::function<StudyState()>;
    using ChatEraser = std::function<QCoro::Task<>()>;

    AccountController(ChartCompareStore compareStore, std::shared_ptr<OnlineService> service,
                      ProtectedTextStore accountStore, StateSource stateOf, Clock &clock = systemClock(),
                      QObject *parent = nullptr);
    ~AccountController() override;

    [[nodiscard]] OnlineService &service() const { return *_service; }
    /** The service, for callers whose calls may outlive this controller. */
    [[nodiscard]] std::shared_ptr<OnlineService> sharedService() const { return _service; }
    [[nodiscard]] Clock &clock() const { return *_clock; }
    [[nodiscard]] AccountStatus status() const { return _status; }
    /** The bearer token, for the chat controller's calls only; never show or log it. */
    [[nodiscard]] const std::optional<QString> &token() const { return _token; }
    [[nodiscard]] const std::optional<OnlineAccount> &account() const { return _account; }
    [[nodiscard]] const std::optional<FriendsList> &friends() const { return _friends; }
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] const ChartCompare &compare() const { return _compare; }
    [[nodiscard]] const std::optional<QString> &compareError() const { return _compareError; }
    [[nodiscard]] bool compareLoading() const { return _compareLoading; }
    /** Set by the chat controller: deletes the local conversations after the account is deleted. */
    void setLocalChatEraser(ChatEraser eraser) { _localChatEraser = std::move(eraser); }
    [[nodiscard]] const ChatEraser &localChatEraser() const { return _localChatEraser; }

    /** Reads the comparison setting and the account file; signed in or signed out afterwards. */
    QCoro::Task<> load();
    QCoro::Task<> signIn();
    /** Ends a running sign-in without an error text. */
    void cancelSignIn();
    /** Signs out here at once, then tells the service (its failures are ignored). */
    QCoro::Task<> signOut();
    QCoro::Task<bool> deleteAccount();
    QCoro::Task<> refresh();
    QCoro::Task<> loadFriends(bool quiet = false);
    QCoro::Task<bool> friendAction(FriendAction action, QString code);
    QCoro::Task<bool> setShowsTime(bool value);
    QCoro::Task<> setCommunity(bool value);
    /** Uploads the last seven days of study; at most once per kThrottleMs unless forced. */
    QCoro::Task<> sendStudy(bool force = false);
    /** Drops the session here and deletes the account file. */
    QCoro::Task<> forget();
    void clearError();
    QCoro::Task<> openSitePage(SitePage page);
    QCoro::Task<> openAccountPage() { return openSitePage(SitePage::account); }

    QCoro::Task<> setCompare(ChartCompare setting);
    QCoro::Task<> loadCompare(int days);
    /** The comparison series to draw, or none. */
    [[nodiscard]] std::optional<CompareMinutes> compareMinutes() const;
    [[nodiscard]] std::optional<CommunitySubjectsState> communitySubjectsOf(QDate day) const;
    QCoro::Task<> loadCommunitySubjects(QDate day);

    /** No notifications afterwards; a running sign-in is cancelled. */
    void dispose();

private:
    struct CachedSubjects {
        CommunitySubjectsState state;
        /** Stopwatch reading of the fetch; none lets the next call fetch at once. */
        std::optional<qint64> fetchedAtMs;
    };

    void notify();
    void beginRun();
    /** Ends a user action of the session of `token`; its 401 ends that session only. */
    QCoro::Task<bool> endRun(std::exception_ptr failure, QString token);
    QCoro::Task<> saveSession();
    [[nodiscard]] std::optional<QString> subjectsKey(QDate day) const;
    [[nodiscard]] bool hasGroup() const { return _account && _account->group; }

    std::shared_ptr<OnlineService> _service;
    ProtectedTextStore _accountStore;
    StateSource _stateOf;
    ChartCompareStore _compareStore;
    Clock *_clock;

    AccountStatus _status = AccountStatus::loading;
    std::optional<QString> _token;
    std::optional<OnlineAccount> _account;
    ChatEraser _localChatEraser;
    std::optional<FriendsList> _friends;
    std::optional<QString> _error;
    bool _busy = false;
    std::shared_ptr<SignInCancel> _signInCancel;
    std::optional<qint64> _lastStudySentMs;
    bool _disposed = false;

    ChartCompare _compare;
    std::optional<CompareMinutes> _communityMinutes;
    std::optional<QList<OnlineFriend>> _compareFriends;
    int _compareFriendsDays = 0;
    mutable std::optional<CompareMinutes> _friendsMean;
    std::optional<QString> _compareError;
    bool _compareLoading = false;
    std::optional<QString> _compareKey;
    std::optional<QString> _compareSourceKey;
    std::optional<qint64> _compareLoadedAtMs;
    quint64 _compareGeneration = 0;
    QHash<QString, CachedSubjects> _communitySubjects;
};

/** The text the user sees for a failed online call. */
[[nodiscard]] QString onlineFailureText(std::exception_ptr failure);

} // namespace tirven
