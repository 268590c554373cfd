// The account controller against the loopback site on the fake clock: the account file, the
// session ending on a 401, the throttled study upload, sign-in and cancel, and the comparison
// data with its cache.
#include "application/online/account_controller.h"

#include "platform/online/http_online_service.h"
#include "platform/online/online_replies.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::FakeBrowser;
using test::FakeReply;

// Seals by prefixing a marker; refuses on request, as the host can.
class MarkingProtector final : public DataProtector {
public:
    // Sealed bytes are the plain bytes behind "sealed:", so a test can follow the whole way
    // through the store without the system's own protection. The bytes come by value, which keeps
    // them alive in the coroutine frame.
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override
    {
        if (refuse)
            throw Error(u"O Windows não protegeu a sessão."_s);
        co_return "sealed:" + bytes;
    }
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override
    {
        // Bytes without the marker were not made by protect() and are refused with an Error, so
        // text written to the file unsealed cannot pass for a kept session.
        if (!bytes.startsWith("sealed:"))
            throw Error(u"O Windows não abriu a sessão protegida."_s);
        // The marker "sealed:" is 7 bytes long, so "sealed:abc" gives back "abc".
        co_return bytes.mid(7);
    }
    // Read on each protect() call, so a test can set it once the controller is built. unprotect()
    // ignores it: what was sealed earlier still opens.
    bool refuse = false;
};

// Base of the account tests. It joins a real HttpOnlineService to the fake site, clock and
// browser, and keeps its files in a temporary folder. The default replies let a sign-in, refresh,
// upload and sign-out succeed; a test registers a route again to change its reply.
class AccountControllerTest : public ::testing::Test {
protected:
    AccountControllerTest()
    {
        // The name differs from the "Ana" that writeSession() stores, so a test can tell the
        // refreshed account from the one read from the file.
        site.onJson(u"GET /api/eu"_s, "{\"conta\":" + test::accountJson(u"Ana Atual"_s) + "}");
        site.onJson(u"POST /api/estudo"_s, "{}");
        site.onJson(u"POST /api/conta/sair"_s, "{}");
        // A new sign-in gets a token other than the kept "segredo", which lets the tests see which
        // of two sessions a call or a file belongs to.
        site.onJson(u"POST /api/conta/sessao"_s,
                    R"({"token":"novo-segredo","conta":)" + test::accountJson() + "}");
    }

    ~AccountControllerTest() override
    {
        // The controller is disposed of while the site, clock and state it works with still exist.
        // Members are destroyed after this body, in reverse order of declaration.
        controller->dispose();
        // Calls still waiting on the site end at the wait limit, before the site goes.
        clock.advance(HttpOnlineService::kSignInLimitMs);
        // Moving the clock may leave work queued on the event loop; it runs here, before the
        // members go.
        QCoreApplication::processEvents();
    }

    // Writes the file through the same protected store the controller reads, so it must be called
    // before load(). The default token is the one expected later as "Bearer segredo".
    void writeSession(const QString &token = u"segredo"_s)
    {
        test::syncWait(accountStore.write(accountFileText(OnlineSession{
            .token = token, .account = {.name = u"Ana"_s, .email = u"a@b.c"_s, .friendCode = u"ANA123"_s}})));
    }

    [[nodiscard]] bool accountFileExists() const
    {
        return QFileInfo::exists(dir.file(u"online-account.json"_s));
    }

    // Reads the file afresh, past the controller's memory. No file text and text that holds no
    // session both give nullopt, so tests that need to tell them apart use accountFileExists().
    [[nodiscard]] std::optional<OnlineSession> storedSession() const
    {
        const std::optional<QString> text = test::syncWait(accountStore.read());
        return text ? sessionFromAccountFile(*text) : std::nullopt;
    }

    // Loads a kept session and waits for the refresh and its study upload.
    void signedIn()
    {
        // The file must be there before load(), which is what picks the session up.
        writeSession();
        test::syncWait(controller->load());
        ASSERT_EQ(controller->status(), AccountStatus::signedIn);
        // load() returns before the upload is done. Waiting for it gives the tests a fixed start:
        // one upload counted and the throttle already running.
        ASSERT_TRUE(test::waitFor([&] { return uploads() == 1; }));
    }

    // Counts requests that reached the site, whatever the reply was, so uploads answered with 500
    // or 401 count too.
    [[nodiscard]] qsizetype uploads() const { return site.requestsTo(u"POST /api/estudo"_s).size(); }

    // The order of the members matters: each initializer below uses those above it, such as the
    // store with the folder and the protector. The controller comes last, so it is the first to be
    // destroyed.
    test::TempDir dir;
    test::FakeClock clock;
    test::FakeOnlineSite site;
    FakeBrowser browser;
    // Shared with the store, so setting `refuse` through this pointer changes how the store's next
    // write ends.
    std::shared_ptr<MarkingProtector> protector = std::make_shared<MarkingProtector>();
    ProtectedTextStore accountStore{dir.file(u"online-account.json"_s), protector};
    // One discipline and no study time, so the uploaded days carry zero minutes and an empty list
    // of disciplines.
    StudyState state = StudyState(StudyState::Fields{
        .disciplines = {makeRef<Discipline>(Discipline{.id = u"q"_s, .name = u"Química"_s})}});
    // Held by pointer so that a derived fixture can put another controller in its place. The state
    // callback returns a copy of `state` as it is at the moment of the call.
    std::unique_ptr<AccountController> controller = std::make_unique<AccountController>(
        ChartCompareStore(dir.file(u"chart-compare.json"_s)),
        std::make_shared<HttpOnlineService>(site.address(), browser.opener(), clock), accountStore,
        [this] { return state; }, clock);
};

TEST_F(AccountControllerTest, keptSessionSignsInAndRefreshesTheAccount)
{
    signedIn();
    // value(0) gives an empty request when none arrived, so a missing call fails the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(site.requestsTo(u"GET /api/eu"_s).value(0).headers.value("authorization"), "Bearer segredo");
    ASSERT_TRUE(controller->account());
    EXPECT_EQ(controller->account()->name, u"Ana Atual"_s);
    // The refreshed account reaches memory and the file at different moments, so the file is
    // polled rather than read once.
    ASSERT_TRUE(
        test::waitFor([&] { return storedSession() && storedSession()->account.name == u"Ana Atual"_s; }));
    // On disk there is a JSON wrapper around the sealed text, not the session's own JSON.
    EXPECT_TRUE(dir.read(u"online-account.json"_s).startsWith(R"({"protegido")"));
}

TEST_F(AccountControllerTest, unreadableAccountFileSignsOutAndStays)
{
    const QByteArray other =
        R"({"formato":2,"token":"t","conta":{"nome":"A","email":"e","codigoAmigo":"c"}})";
    // Written through the store, so the seal opens well and what load() turns down is the text
    // inside it.
    test::syncWait(accountStore.write(QString::fromUtf8(other)));
    test::syncWait(controller->load());
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    EXPECT_FALSE(controller->token());
    // An unreadable file is left in place, unlike the file of a session that the site has ended
    // with a 401.
    EXPECT_TRUE(accountFileExists());
    // With no session there is no token to refresh with, so loading makes no request at all.
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(AccountControllerTest, unauthorizedRefreshForgetsTheSessionAndItsFile)
{
    // Replaces the fixture's good reply, and has to come before load(), which starts the refresh.
    site.onJson(u"GET /api/eu"_s, R"({"mensagem":"Sessão encerrada."})", 401);
    writeSession();
    test::syncWait(controller->load());
    // The refresh goes on after load() returns, so both the sign-out and the removal of the file
    // below are waited for.
    ASSERT_TRUE(test::waitFor([&] { return controller->status() == AccountStatus::signedOut; }));
    EXPECT_FALSE(controller->token());
    EXPECT_FALSE(controller->account());
    // A background call shows nothing.
    EXPECT_FALSE(controller->error());
    ASSERT_TRUE(test::waitFor([&] { return !accountFileExists(); }));
}

TEST_F(AccountControllerTest, unauthorizedFriendActionShowsTheMessageAndSignsOut)
{
    signedIn();
    site.onJson(u"POST /api/amigos/pedir"_s, R"({"mensagem":"Entre de novo."})", 401);
    EXPECT_FALSE(test::syncWait(controller->friendAction(FriendAction::request, u"  BIA77 \t"_s)));
    // The code is trimmed at both ends before it is sent: "  BIA77 \t" goes out as "BIA77".
    EXPECT_EQ(site.requestsTo(u"POST /api/amigos/pedir"_s).value(0).body, R"({"codigo":"BIA77"})");
    EXPECT_EQ(controller->error(), u"Entre de novo."_s);
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    // Here the caller awaits the action itself, and the file is already gone when it ends, so no
    // polling is needed.
    EXPECT_FALSE(accountFileExists());
}

TEST_F(AccountControllerTest, deleteWithoutConnectionKeepsTheSession)
{
    signedIn();
    // Closed after signedIn(), whose refresh and upload need the site.
    site.close();
    EXPECT_FALSE(test::syncWait(controller->deleteAccount()));
    EXPECT_EQ(controller->error(), u"Sem conexão com a internet."_s);
    // Without a reply nobody knows that the account was deleted, so the session and its file stay
    // and the user can try again.
    EXPECT_EQ(controller->status(), AccountStatus::signedIn);
    EXPECT_TRUE(accountFileExists());
}

TEST_F(AccountControllerTest, deletedAccountSignsOutAndErasesTheLocalChats)
{
    signedIn();
    site.onJson(u"POST /api/conta/apagar"_s, "{}");
    int erased = 0;
    // The co_return makes the lambda a coroutine, as the Task return type needs. It counts by
    // reference, so `erased` must outlive the deletion awaited below.
    controller->setLocalChatEraser([&erased]() -> QCoro::Task<> {
        ++erased;
        co_return;
    });
    EXPECT_TRUE(test::syncWait(controller->deleteAccount()));
    EXPECT_EQ(site.requestsTo(u"POST /api/conta/apagar"_s).value(0).headers.value("authorization"),
              "Bearer segredo");
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    EXPECT_FALSE(controller->token());
    EXPECT_FALSE(accountFileExists());
    EXPECT_EQ(erased, 1);
}

TEST_F(AccountControllerTest, studyIsSentAtMostOncePerFiveMinutesUnlessForced)
{
    signedIn();
    test::syncWait(controller->sendStudy());
    // The upload made by signedIn() started the wait. One millisecond short of kThrottleMs is
    // still held back; the single millisecond added below reaches the limit exactly, and that is
    // enough.
    clock.advance(AccountController::kThrottleMs - 1);
    test::syncWait(controller->sendStudy());
    EXPECT_EQ(uploads(), 1);
    clock.advance(1);
    test::syncWait(controller->sendStudy());
    EXPECT_EQ(uploads(), 2);

    // No time has passed since the last upload, so what lets this third one through is the force
    // flag.
    test::syncWait(controller->sendStudy(true));
    EXPECT_EQ(uploads(), 3);

    // A failed upload lifts the throttle.
    site.onJson(u"POST /api/estudo"_s, "{}", 500);
    // The forced upload fails as the fourth, and the plain one right after it goes out as the
    // fifth. Had the failure kept the throttle, the count would stop at 4.
    test::syncWait(controller->sendStudy(true));
    test::syncWait(controller->sendStudy());
    EXPECT_EQ(uploads(), 5);
    // A 500 leaves the session alone; compare the next test, where a 401 ends it.
    EXPECT_EQ(controller->status(), AccountStatus::signedIn);

    const QByteArray body = site.requestsTo(u"POST /api/estudo"_s).value(0).body;
    EXPECT_TRUE(body.startsWith(R"({"dias":[{"dia":"2026-03-01","minutos":0,"disciplinas":[]})"))
        << body.constData();
}

TEST_F(AccountControllerTest, unauthorizedUploadSignsOut)
{
    signedIn();
    site.onJson(u"POST /api/estudo"_s, "{}", 401);
    // Forced, because signedIn() has just uploaded and a plain call would be throttled before it
    // could meet the 401.
    test::syncWait(controller->sendStudy(true));
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    EXPECT_FALSE(accountFileExists());
}

TEST_F(AccountControllerTest, signInKeepsTheSessionInTheProtectedFileAndSendsStudy)
{
    test::syncWait(controller->load());
    // Stands in for the user's visit: given the page the sign-in opened, it returns the callback
    // address to visit, here with a code as after a granted sign-in.
    browser.visits = [](const QUrl &page) {
        return QStringList{FakeBrowser::callback(page, u"codigo=c1"_s)};
    };
    test::syncWait(controller->signIn());
    EXPECT_EQ(controller->status(), AccountStatus::signedIn);
    EXPECT_FALSE(controller->error());
    EXPECT_EQ(controller->token(), u"novo-segredo"_s);
    const std::optional<OnlineSession> stored = storedSession();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->token, u"novo-segredo"_s);
    // Looks at the raw bytes: the token can be read back through the store but must not appear in
    // the file as plain text.
    EXPECT_FALSE(dir.read(u"online-account.json"_s).contains("novo-segredo"));
    ASSERT_TRUE(test::waitFor([&] { return uploads() == 1; }));
}

TEST_F(AccountControllerTest, signInWhoseFileCannotBeWrittenFails)
{
    test::syncWait(controller->load());
    // Set after load(), so the failure falls on the write of the new session, when the site has
    // already granted it.
    protector->refuse = true;
    browser.visits = [](const QUrl &page) {
        return QStringList{FakeBrowser::callback(page, u"codigo=c1"_s)};
    };
    test::syncWait(controller->signIn());
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    // The protector's own message is not shown; the user gets the general one. The granted token
    // is dropped too, so memory and file agree that nobody is signed in.
    EXPECT_EQ(controller->error(), u"Não foi possível falar com o site agora."_s);
    EXPECT_FALSE(controller->token());
    EXPECT_EQ(uploads(), 0);
}

TEST_F(AccountControllerTest, cancelledSignInEndsSignedOutWithoutText)
{
    test::syncWait(controller->load());
    // The task runs at once up to its first wait, so the status is already signingIn on the next
    // line. No visit is set on the browser, which leaves the sign-in waiting for a callback.
    QCoro::Task<> signIn = controller->signIn();
    ASSERT_EQ(controller->status(), AccountStatus::signingIn);
    // A second sign-in while one runs does nothing.
    test::syncWait(controller->signIn());
    EXPECT_EQ(browser.opened().size(), 1);
    controller->cancelSignIn();
    // Cancelling is a request; the first task still has to be awaited to its end before the final
    // status can be checked.
    test::syncWait(std::move(signIn));
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    EXPECT_FALSE(controller->error());
}

// Destroyed without dispose: its sign-in ends at once and the callback port closes.
TEST_F(AccountControllerTest, destroyedControllerEndsItsSignIn)
{
    // A second controller, since the fixture's destructor still calls dispose() on its own one. It
    // has its own comparison file, so the two do not share that setting.
    auto own = std::make_unique<AccountController>(
        ChartCompareStore(dir.file(u"chart-compare-own.json"_s)),
        std::make_shared<HttpOnlineService>(site.address(), browser.opener(), clock), accountStore,
        [this] { return state; }, clock);
    QCoro::Task<> signIn = own->signIn();
    ASSERT_EQ(browser.opened().size(), 1);
    // The page's address carries in "porta" the local port where the callback is awaited. It is
    // read now, while the sign-in is still open.
    const auto port = quint16(QUrlQuery(browser.opened().value(0)).queryItemValue(u"porta"_s).toUInt());
    own.reset();
    // The task is held by the test, not by the controller, so it can still be asked whether it
    // ended after the controller is gone.
    ASSERT_TRUE(test::waitFor([&] { return signIn.isReady(); }));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // A refused connection shows that nothing listens on the port any more.
    EXPECT_FALSE(probe.waitForConnected(2'000));
}

TEST_F(AccountControllerTest, failedSignInShowsItsReason)
{
    test::syncWait(controller->load());
    browser.visits = [](const QUrl &page) {
        // The callback brings an error in place of a code. This refusal has a text to show, while
        // cancelSignIn() leaves none.
        return QStringList{FakeBrowser::callback(page, u"erro=cancelado"_s)};
    };
    test::syncWait(controller->signIn());
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    EXPECT_EQ(controller->error(), u"Entrada cancelada no Google."_s);
}

TEST_F(AccountControllerTest, signOutForgetsHereEvenWhenTheSiteIsGone)
{
    signedIn();
    site.close();
    // The site's sign-out call cannot succeed here. The local session and file go all the same,
    // and the failed call leaves no error to show.
    test::syncWait(controller->signOut());
    EXPECT_EQ(controller->status(), AccountStatus::signedOut);
    EXPECT_FALSE(accountFileExists());
    EXPECT_FALSE(controller->error());
}

// The real client, except that the account calls wait for `release` while `hold` is set: a
// reply that left the site for one session can then arrive after the next session began.
class HeldService final : public OnlineService {
public:
    explicit HeldService(std::shared_ptr<OnlineService> inner)
        : _inner(std::move(inner))
    {
    }

    QString siteHost() const override { return _inner->siteHost(); }
    // Passed straight on: the refresh after a sign-in is not held, so signedIn() works with this
    // service too.
    QCoro::Task<OnlineAccount> me(QString token) override { return _inner->me(std::move(token)); }
    // The token is taken by value, so the frame keeps the one the call began with while it waits.
    // The request itself goes to the site after the release, still under the old session.
    QCoro::Task<FriendsList> friends(QString token, int days) override
    {
        co_await held();
        co_return co_await _inner->friends(std::move(token), days);
    }
    QCoro::Task<std::optional<FriendsList>> friendAction(QString token, FriendAction action,
                                                         QString code) override
    {
        co_await held();
        co_return co_await _inner->friendAction(std::move(token), action, std::move(code));
    }
    QCoro::Task<OnlineAccount> setShowsTime(QString token, bool value) override
    {
        co_await held();
        co_return co_await _inner->setShowsTime(std::move(token), value);
    }
    QCoro::Task<OnlineAccount> setCommunity(QString token, bool value) override
    {
        co_await held();
        co_return co_await _inner->setCommunity(std::move(token), value);
    }
    // This call and the others that return the inner task directly are not affected by `hold`.
    QCoro::Task<> setStudying(QString token, bool value) override
    {
        return _inner->setStudying(std::move(token), value);
    }
    QCoro::Task<> sendStudy(QString token, QList<StudiedDay> days) override
    {
        return _inner->sendStudy(std::move(token), std::move(days));
    }
    QCoro::Task<CommunityChart> community(int days, std::optional<QString> group) override
    {
        return _inner->community(days, std::move(group));
    }
    QCoro::Task<CommunityDayDetail> communitySubjects(QDate day, std::optional<QString> group) override
    {
        return _inner->communitySubjects(day, std::move(group));
    }
    QCoro::Task<ChatPage> messages(QString token, qint64 cursor) override
    {
        return _inner->messages(std::move(token), cursor);
    }
    QCoro::Task<ChatUpdate> sendMessage(QString token, QString code, QString key, QString text) override
    {
        return _inner->sendMessage(std::move(token), std::move(code), std::move(key), std::move(text));
    }
    QCoro::Task<> markRead(QString token, QString code, qint64 upTo) override
    {
        return _inner->markRead(std::move(token), std::move(code), upTo);
    }
    QCoro::Task<OnlineSession> signIn(std::shared_ptr<SignInCancel> cancel) override
    {
        return _inner->signIn(std::move(cancel));
    }
    QCoro::Task<> signOut(QString token) override { return _inner->signOut(std::move(token)); }
    QCoro::Task<> deleteAccount(QString token) override
    {
        co_await held();
        co_await _inner->deleteAccount(std::move(token));
    }
    QCoro::Task<> openSitePage(SitePage page) override { return _inner->openSitePage(page); }

    // Looked at when a call begins. Clearing it lets later calls through but does not free those
    // already waiting; `release` does that.
    bool hold = false;
    SignInCancel release;

private:
    QCoro::Task<> held()
    {
        // Without the hasFired() check, a call begun after the release would wait for a signal
        // that has already gone by, and would not end.
        if (hold && !release.hasFired())
            co_await qCoro(&release, &SignInCancel::fired);
    }

    std::shared_ptr<OnlineService> _inner;
};

// One account call for the stale reply test: the name used in the test's title, the site route to
// answer with 401, and the coroutine that makes the call.
struct StaleCall {
    const char *name;
    QString route;
    std::function<QCoro::Task<>(AccountController &)> run;
};

// GoogleTest finds this by argument type and prints the call's name in its messages instead of the
// bytes of the struct.
void PrintTo(const StaleCall &call, std::ostream *out)
{
    *out << call.name;
}

class AccountHeldTest : public AccountControllerTest {
protected:
    AccountHeldTest()
    {
        // The base constructor has already built a controller on the plain service. It was not
        // loaded, and is replaced here by one whose calls go through `held`.
        controller = std::make_unique<AccountController>(
            ChartCompareStore(dir.file(u"chart-compare.json"_s)), held, accountStore,
            [this] { return state; }, clock);
    }

    std::shared_ptr<HeldService> held = std::make_shared<HeldService>(
        std::make_shared<HttpOnlineService>(site.address(), browser.opener(), clock));

    // Signs out of the kept session and into a new one ("novo-segredo") with the calls held.
    void signInAgain()
    {
        // Signing out first ends the session whose call is still waiting, so that the call's token
        // belongs to nobody by the time it is released.
        test::syncWait(controller->signOut());
        held->hold = false;
        browser.visits = [](const QUrl &page) {
            return QStringList{FakeBrowser::callback(page, u"codigo=c1"_s)};
        };
        test::syncWait(controller->signIn());
        ASSERT_EQ(controller->token(), u"novo-segredo"_s);
    }
};

class AccountStaleReplyTest : public AccountHeldTest, public ::testing::WithParamInterface<StaleCall> { };

// A 401 for the session that was signed out meanwhile says nothing about the one signed in since.
TEST_P(AccountStaleReplyTest, unauthorizedReplyOfAnEndedSessionKeepsTheNewOne)
{
    signedIn();
    // Set after signedIn() and before the call starts, so that the call stops inside held() with
    // the token "segredo" already taken.
    held->hold = true;
    site.onJson(GetParam().route, R"({"mensagem":"Entre de novo."})", 401);
    QCoro::Task<> stale = GetParam().run(*controller);
    signInAgain();

    // The new session is in place by now. The waiting call goes to the site and gets its 401 for
    // the old token.
    held->release.fire();
    test::syncWait(std::move(stale));
    ASSERT_EQ(site.requestsTo(GetParam().route).size(), 1);
    // Proves that the 401 really answered the old session; otherwise the checks below would pass
    // without testing anything.
    EXPECT_EQ(site.requestsTo(GetParam().route).value(0).headers.value("authorization"), "Bearer segredo");
    EXPECT_EQ(controller->status(), AccountStatus::signedIn);
    EXPECT_EQ(controller->token(), u"novo-segredo"_s);
    // The late reply must not leave the controller marked as busy for the new session either.
    EXPECT_FALSE(controller->busy());
    const std::optional<OnlineSession> stored = storedSession();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->token, u"novo-segredo"_s);
}

// Deleting the account of an ended session does not sign out of the session that began since.
TEST_F(AccountHeldTest, lateDeletionOfAnEndedSessionKeepsTheNewOne)
{
    signedIn();
    held->hold = true;
    site.onJson(u"POST /api/conta/apagar"_s, "{}");
    QCoro::Task<bool> deleting = controller->deleteAccount();
    signInAgain();

    held->release.fire();
    // The deletion did succeed for the old account, so the result is true, yet the new session and
    // its file remain.
    EXPECT_TRUE(test::syncWait(std::move(deleting)));
    ASSERT_EQ(site.requestsTo(u"POST /api/conta/apagar"_s).size(), 1);
    EXPECT_EQ(controller->status(), AccountStatus::signedIn);
    EXPECT_EQ(controller->token(), u"novo-segredo"_s);
    const std::optional<OnlineSession> stored = storedSession();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->token, u"novo-segredo"_s);
}

// The last argument turns each call's name into the test's suffix, so the names must differ and
// hold just letters and digits.
INSTANTIATE_TEST_SUITE_P(
    AccountCalls, AccountStaleReplyTest,
    ::testing::Values(StaleCall{"friends", u"GET /api/amigos"_s,
                                [](AccountController &c) -> QCoro::Task<> { co_await c.loadFriends(); }},
                      StaleCall{"friendAction", u"POST /api/amigos/pedir"_s,
                                [](AccountController &c) -> QCoro::Task<> {
                                    co_await c.friendAction(FriendAction::request, u"BIA77"_s);
                                }},
                      StaleCall{"showsTime", u"POST /api/eu/tempo"_s,
                                [](AccountController &c) -> QCoro::Task<> { co_await c.setShowsTime(true); }},
                      StaleCall{"community", u"POST /api/eu/comunidade"_s,
                                [](AccountController &c) -> QCoro::Task<> { co_await c.setCommunity(true); }},
                      StaleCall{"deleteAccount", u"POST /api/conta/apagar"_s,
                                [](AccountController &c) -> QCoro::Task<> { co_await c.deleteAccount(); }}),
    [](const ::testing::TestParamInfo<StaleCall> &info) { return std::string(info.param.name); });

class AccountCompareTest : public AccountControllerTest {
protected:
    AccountCompareTest()
    {
        site.onJson(u"GET /api/comunidade"_s,
                    R"({"dias":[{"dia":"2026-03-07","pessoas":4,"mediaMinutos":42}]})");
        // The two friends studied 30 and 10 minutes on the same day: a mean of 20, or 30 once the
        // second is hidden.
        site.onJson(u"GET /api/amigos"_s, R"({"amigos":[
            {"nome":"Bia","codigo":"B","minutosPorDia":{"2026-03-07":30}},
            {"nome":"Caio","codigo":"C","minutosPorDia":{"2026-03-07":10}}]})");
    }

    // Sets a whole new ChartCompare, so fields not named here, such as the hidden friends, go back
    // to their defaults.
    void compareOn(CompareSource source)
    {
        test::syncWait(controller->setCompare(ChartCompare{.on = true, .source = source}));
    }

    [[nodiscard]] qsizetype communityFetches() const
    {
        return site.requestsTo(u"GET /api/comunidade"_s).size();
    }
};

TEST_F(AccountCompareTest, daysAreClampedAndOneKeyIsFetchedOncePerFiveMinutes)
{
    test::syncWait(controller->load());
    compareOn(CompareSource::general);
    // Zero days is raised to 1, as the request's "dias" shows below; 2000 is lowered to 731. The
    // second identical call is answered without a request.
    test::syncWait(controller->loadCompare(0));
    test::syncWait(controller->loadCompare(0));
    EXPECT_EQ(communityFetches(), 1);
    EXPECT_EQ(controller->compareMinutes(), (CompareMinutes{{u"2026-03-07"_s, 42.0}}));
    test::syncWait(controller->loadCompare(2000));
    // Another number of days makes another key, so this goes out at once although the first fetch
    // is still fresh.
    EXPECT_EQ(communityFetches(), 2);
    EXPECT_EQ(site.requestsTo(u"GET /api/comunidade"_s).value(0).queryValue(u"dias"_s), u"1"_s);
    EXPECT_EQ(site.requestsTo(u"GET /api/comunidade"_s).value(1).queryValue(u"dias"_s), u"731"_s);

    clock.advance(AccountController::kThrottleMs - 1);
    test::syncWait(controller->loadCompare(2000));
    EXPECT_EQ(communityFetches(), 2);
    // Now exactly kThrottleMs have passed since the second fetch, and the same key may be fetched
    // again.
    clock.advance(1);
    test::syncWait(controller->loadCompare(2000));
    EXPECT_EQ(communityFetches(), 3);
}

TEST_F(AccountCompareTest, failedRequestIsNotRepeatedForTheSameKeyWithinFiveMinutes)
{
    test::syncWait(controller->load());
    compareOn(CompareSource::general);
    site.onJson(u"GET /api/comunidade"_s, R"({"mensagem":"Fora do ar."})", 503);
    test::syncWait(controller->loadCompare(7));
    test::syncWait(controller->loadCompare(7));
    // The failed request counts for the throttle as a good one does, so the second call stays
    // silent. Study uploads and day subjects, by contrast, may be tried again at once.
    EXPECT_EQ(communityFetches(), 1);
    // The failure is kept apart from the account's own error, which stays empty.
    EXPECT_EQ(controller->compareError(), u"Fora do ar."_s);
    EXPECT_FALSE(controller->error());
    EXPECT_FALSE(controller->compareLoading());
}

TEST_F(AccountCompareTest, friendsWithoutSignInAskToSignInAndFetchNothing)
{
    test::syncWait(controller->load());
    compareOn(CompareSource::friends);
    test::syncWait(controller->loadCompare(7));
    EXPECT_EQ(controller->compareError(), u"Entre com sua conta para comparar com seus amigos."_s);
    EXPECT_TRUE(site.requests().isEmpty());

    compareOn(CompareSource::group);
    test::syncWait(controller->loadCompare(7));
    // Neither a session nor a community is there, so the group source asks for a choice on the
    // site, naming the host the service talks to.
    EXPECT_EQ(controller->compareError(), u"Escolha sua comunidade em 127.0.0.1, na sua conta."_s);
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(AccountCompareTest, changingTheSourceFetchesAtOnceAndDropsTheLateReply)
{
    signedIn();
    // The reply stays open, so the friends' load is still under way when the source changes.
    site.on(u"GET /api/amigos"_s, FakeReply{.stall = true});
    compareOn(CompareSource::friends);
    QCoro::Task<> friendsLoad = controller->loadCompare(7);
    // Makes sure the request has left before it is superseded; otherwise the test might not have a
    // late reply at all.
    ASSERT_TRUE(test::waitFor([&] { return !site.requestsTo(u"GET /api/amigos"_s).isEmpty(); }));
    EXPECT_TRUE(controller->compareLoading());

    compareOn(CompareSource::general);
    test::syncWait(controller->loadCompare(7));
    EXPECT_EQ(communityFetches(), 1);
    EXPECT_FALSE(controller->compareLoading());

    // The friends' reply fails late; it belongs to a superseded request and changes nothing.
    EXPECT_TRUE(test::waitFor([&] {
        // Each poll moves the fake clock by the full wait limit until the stalled call gives up.
        // The check keeps the clock still once the task has ended.
        if (!friendsLoad.isReady())
            clock.advance(HttpOnlineService::kWaitLimitMs);
        return friendsLoad.isReady();
    }));
    test::syncWait(std::move(friendsLoad));
    EXPECT_FALSE(controller->compareError());
    EXPECT_FALSE(controller->compareLoading());
    EXPECT_EQ(controller->compareMinutes(), (CompareMinutes{{u"2026-03-07"_s, 42.0}}));
}

TEST_F(AccountCompareTest, hidingAFriendRecomputesTheMeanWithoutFetching)
{
    signedIn();
    compareOn(CompareSource::friends);
    test::syncWait(controller->loadCompare(1));
    const QList<test::FakeRequest> fetched = site.requestsTo(u"GET /api/amigos"_s);
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0].queryValue(u"dias"_s), u"1"_s);
    // (30 + 10) / 2 = 20.
    EXPECT_EQ(controller->compareMinutes(), (CompareMinutes{{u"2026-03-07"_s, 20.0}}));

    // The two nullopt arguments keep the current switch and source; just the set of hidden codes
    // changes. With "C" left out the mean is 30 / 1 = 30.
    test::syncWait(
        controller->setCompare(controller->compare().copyWith(std::nullopt, std::nullopt, QSet{u"C"_s})));
    EXPECT_EQ(controller->compareMinutes(), (CompareMinutes{{u"2026-03-07"_s, 30.0}}));
    // Asks the site again, because `fetched` is a copy of the list as it was before the change.
    EXPECT_EQ(site.requestsTo(u"GET /api/amigos"_s).size(), 1);
    // The setting is kept in its file.
    EXPECT_TRUE(dir.read(u"chart-compare.json"_s).contains(R"("amigosOcultos":["C"])"));
}

TEST_F(AccountCompareTest, failedDaySubjectsKeepTheOldDetailAndAreRetriedAtOnce)
{
    test::syncWait(controller->load());
    compareOn(CompareSource::general);
    const QDate day(2026, 3, 7);
    site.onJson(u"GET /api/comunidade/disciplinas"_s,
                R"({"pessoas":3,"disciplinas":[{"nome":"Química","pessoas":3,"mediaMinutos":25}]})");
    test::syncWait(controller->loadCommunitySubjects(day));
    test::syncWait(controller->loadCommunitySubjects(day));
    // The second call for the same day falls within the throttle, so one request serves both.
    EXPECT_EQ(site.requestsTo(u"GET /api/comunidade/disciplinas"_s).size(), 1);
    const std::optional<CommunitySubjectsState> first = controller->communitySubjectsOf(day);
    ASSERT_TRUE(first && first->detail);
    EXPECT_EQ(first->detail->people, 3);

    // Lets the first answer grow old, so that the next call really goes out and meets the 500.
    clock.advance(AccountController::kThrottleMs);
    site.onJson(u"GET /api/comunidade/disciplinas"_s, R"({"mensagem":"Tente depois."})", 500);
    test::syncWait(controller->loadCommunitySubjects(day));
    const std::optional<CommunitySubjectsState> failed = controller->communitySubjectsOf(day);
    ASSERT_TRUE(failed && failed->detail);
    // The old detail stays beside the new error, so the day still has something to show after a
    // failed update.
    EXPECT_EQ(failed->detail->people, 3);
    EXPECT_EQ(failed->error, u"Tente depois."_s);
    EXPECT_FALSE(failed->loading);

    // The clock has not moved since the failure. This third request shows that a failed fetch does
    // not start the wait.
    test::syncWait(controller->loadCommunitySubjects(day));
    EXPECT_EQ(site.requestsTo(u"GET /api/comunidade/disciplinas"_s).size(), 3);
}

} // namespace
} // namespace tirven
