// The online service over HTTP: one fresh client per call, no redirects followed, 20 seconds for
// every wait, replies of at most 4 MiB, and one mapping of transport failures to the texts the
// user sees. The browser sign-in runs its own loopback callback server for one attempt.
#pragma once

#include "base/clock.h"
#include "platform/online/online_service.h"

#include <QUrl>

#include <functional>

namespace tirven {

/** Opens an address in the user's browser; completes once the browser has been asked to. */
using BrowserOpener = std::function<QCoro::Task<>(QUrl)>;

/** The desktop's browser; fails when the address could not be handed over. */
[[nodiscard]] QCoro::Task<> openInBrowser(QUrl address);

/** The address of the service's web site that the program talks to: a build setting. */
[[nodiscard]] QUrl onlineSiteAddress();

class HttpOnlineService final : public OnlineService {
public:
    /** Longest wait for a connection, the reply's head or the next piece of its body. */
    static constexpr qint64 kWaitLimitMs = 20'000;
    /** Longest accepted reply body. */
    static constexpr qsizetype kMaxReplyBytes = 4 * 1024 * 1024;
    /** Longest wait for the browser to come back from the sign-in. */
    static constexpr qint64 kSignInLimitMs = 300'000;

    /**
     * `baseUri` must be an https address without path, query or user; a plain http one is taken
     * only for 127.0.0.1, while the tests' loopback site lives or at the loopback port the build
     * names (`httpSchemeAllowed`). Throws ArgumentError for anything else.
     */
    HttpOnlineService(QUrl baseUri, BrowserOpener openBrowser, Clock &clock = systemClock());
    ~HttpOnlineService() override;

    [[nodiscard]] const QUrl &baseUri() const { return _baseUri; }

    [[nodiscard]] QString siteHost() const override { return _baseUri.host(); }
    QCoro::Task<OnlineAccount> me(QString token) override;
    QCoro::Task<FriendsList> friends(QString token, int days = kDefaultFriendDays) override;
    QCoro::Task<std::optional<FriendsList>> friendAction(QString token, FriendAction action,
                                                         QString code) override;
    QCoro::Task<OnlineAccount> setShowsTime(QString token, bool value) override;
    QCoro::Task<OnlineAccount> setCommunity(QString token, bool value) override;
    QCoro::Task<> setStudying(QString token, bool value) override;
    QCoro::Task<> sendStudy(QString token, QList<StudiedDay> days) override;
    QCoro::Task<CommunityChart> community(int days, std::optional<QString> group) override;
    QCoro::Task<CommunityDayDetail> communitySubjects(QDate day, std::optional<QString> group) override;
    QCoro::Task<ChatPage> messages(QString token, qint64 cursor) override;
    QCoro::Task<ChatUpdate> sendMessage(QString token, QString code, QString key, QString text) override;
    QCoro::Task<> markRead(QString token, QString code, qint64 upTo) override;
    QCoro::Task<OnlineSession> signIn(std::shared_ptr<SignInCancel> cancel) override;
    QCoro::Task<> signOut(QString token) override;
    QCoro::Task<> deleteAccount(QString token) override;
    QCoro::Task<> openSitePage(SitePage page) override;

private:
    QUrl _baseUri;
    BrowserOpener _openBrowser;
    Clock *_clock;
};

} // namespace tirven
