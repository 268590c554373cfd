// The online service's API as the account and chat controllers see it: one awaitable call per
// operation, a decoded value or a failure. `OnlineException` carries the Portuguese text the user
// sees; a reply that does not read fails with a FormatError instead.
#pragma once

#include "base/errors.h"
#include "domain/online/chat_message.h"
#include "domain/online/community_day_detail.h"
#include "domain/online/friends_list.h"
#include "domain/online/online_account.h"
#include "domain/online/studied_minutes.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tirven {

/** A failed online call: the message the user sees, the HTTP status of a reply that was not 200
 *  and the reply's own "erro" word. */
class OnlineException : public Error {
public:
    explicit OnlineException(QString message, std::optional<int> code = std::nullopt,
                             std::optional<QString> erro = std::nullopt);

    [[nodiscard]] std::optional<int> code() const { return _code; }
    [[nodiscard]] const std::optional<QString> &erro() const { return _erro; }

private:
    std::optional<int> _code;
    std::optional<QString> _erro;
};

enum class FriendAction { request, accept, decline, remove };

/** Pages of the service's web site opened in the browser. */
enum class SitePage { account, privacy, terms };

/** The path of the page on the service's web site. */
[[nodiscard]] QString sitePagePath(SitePage page);

/**
 * A one-shot cancel signal for a running sign-in: `fire` once, and whoever waits sees
 * `cancelled()` at once or `fired()` later. The owner keeps it until the sign-in has ended.
 */
class SignInCancel final : public QObject {
    Q_OBJECT

public:
    SignInCancel() = default;

    [[nodiscard]] bool hasFired() const { return _fired; }
    /** Fires the signal; later calls do nothing. */
    void fire();

Q_SIGNALS:
    void fired();

private:
    bool _fired = false;
};

class OnlineService {
public:
    OnlineService() = default;
    OnlineService(const OnlineService &) = delete;
    OnlineService &operator=(const OnlineService &) = delete;
    virtual ~OnlineService();

    /** The host name of the service's web site, as the user knows it. */
    [[nodiscard]] virtual QString siteHost() const = 0;

    /** Days asked for when the caller does not say. */
    static constexpr int kDefaultFriendDays = 9;

    [[nodiscard]] virtual QCoro::Task<OnlineAccount> me(QString token) = 0;
    /** `days` is clamped to 1..731. */
    [[nodiscard]] virtual QCoro::Task<FriendsList> friends(QString token, int days = kDefaultFriendDays) = 0;
    /** The new list when the reply holds one; none when the caller keeps its list. */
    [[nodiscard]] virtual QCoro::Task<std::optional<FriendsList>>
    friendAction(QString token, FriendAction action, QString code) = 0;
    [[nodiscard]] virtual QCoro::Task<OnlineAccount> setShowsTime(QString token, bool value) = 0;
    [[nodiscard]] virtual QCoro::Task<OnlineAccount> setCommunity(QString token, bool value) = 0;
    [[nodiscard]] virtual QCoro::Task<> setStudying(QString token, bool value) = 0;
    [[nodiscard]] virtual QCoro::Task<> sendStudy(QString token, QList<StudiedDay> days) = 0;
    /** No token; `group` none asks for the general chart. `days` is clamped to 1..731. */
    [[nodiscard]] virtual QCoro::Task<CommunityChart> community(int days, std::optional<QString> group) = 0;
    [[nodiscard]] virtual QCoro::Task<CommunityDayDetail> communitySubjects(QDate day,
                                                                            std::optional<QString> group) = 0;
    /** The stream of messages after `cursor` (a negative one asks from 0). */
    [[nodiscard]] virtual QCoro::Task<ChatPage> messages(QString token, qint64 cursor) = 0;
    /** The message as the service stored it. */
    [[nodiscard]] virtual QCoro::Task<ChatUpdate> sendMessage(QString token, QString code, QString key,
                                                              QString text) = 0;
    /** Tells the service that the friend's messages up to server id `upTo` were read here. */
    [[nodiscard]] virtual QCoro::Task<> markRead(QString token, QString code, qint64 upTo) = 0;
    /** The browser sign-in; ends early with "Entrada cancelada." when `cancel` fires. */
    [[nodiscard]] virtual QCoro::Task<OnlineSession> signIn(std::shared_ptr<SignInCancel> cancel) = 0;
    [[nodiscard]] virtual QCoro::Task<> signOut(QString token) = 0;
    [[nodiscard]] virtual QCoro::Task<> deleteAccount(QString token) = 0;
    [[nodiscard]] virtual QCoro::Task<> openSitePage(SitePage page) = 0;
    [[nodiscard]] QCoro::Task<> openAccountPage() { return openSitePage(SitePage::account); }
};

} // namespace tirven
