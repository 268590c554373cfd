// The browser sign-in: the loopback callback, its pages, the exchange, cancel and time-out, and
// the port closed after every outcome.
#include "platform/online/http_online_service.h"

#include "online_test_support.h"
#include "platform/online/sign_in_callback_server.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/wait_for.h"

#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::CallOutcome;
using test::FakeBrowser;
using test::FakeReply;
using test::outcomeOf;

// Probes the port with a real TCP connection. waitForConnected gives false both on a refusal and
// when two seconds pass without an answer, so either counts as closed, and a port that still
// listens makes the calling test fail.
bool portRefuses(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return !socket.waitForConnected(2'000);
}

// The expected page comes from the server's own page(), so comparing with it checks which message
// was chosen and leaves the markup free to change.
QByteArray pageWith(const char *message)
{
    return SignInCallbackServer::page(QString::fromUtf8(message));
}

class SignInTest : public ::testing::Test {
protected:
    // The service is built from the site's address, the browser's opener and the clock, so these
    // three must be declared before it. Members are destroyed in reverse order, which also keeps
    // them alive until the service is gone.
    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::FakeBrowser browser;
    HttpOnlineService service{site.address(), browser.opener(), clock};
    // Shared with the running sign-in, so that a test can fire it after signIn has been called.
    std::shared_ptr<SignInCancel> cancel = std::make_shared<SignInCancel>();

    void SetUp() override
    {
        // The default answer is a complete session. A test that needs another answer sets the same
        // route again before it signs in.
        site.onJson(u"POST /api/conta/sessao"_s,
                    R"({"token":"segredo","conta":)" + test::accountJson() + "}");
    }

    // The port is read from the "porta" query item of the first page the browser was asked to
    // open, so at least one sign-in must have got that far.
    [[nodiscard]] quint16 callbackPort() const
    {
        return quint16(QUrlQuery(browser.opened().value(0)).queryItemValue(u"porta"_s).toUInt());
    }
};

TEST_F(SignInTest, validCodeIsExchangedAfterStrayRequests)
{
    // The first two visits must not end the wait: one has an unknown path, the other a code under
    // a foreign state. The last code is percent-encoded UTF-8, where %C3%B3 is "ó" and %20 a
    // space, so it must arrive as "cód igo".
    browser.visits = [](const QUrl &page) {
        return QStringList{u"/favicon.ico"_s, u"/volta?estado=outro&codigo=mau"_s,
                           FakeBrowser::callback(page, u"codigo=c%C3%B3d%20igo"_s)};
    };
    const OnlineSession session = test::syncWait(service.signIn(cancel));
    EXPECT_EQ(session.token, u"segredo"_s);
    EXPECT_EQ(session.account.name, u"Ana"_s);

    const QUrl page = browser.opened().value(0);
    EXPECT_EQ(page.path(), u"/api/conta/google"_s);
    // The state travels in a query string, where these three characters have a meaning of their
    // own or need escaping.
    const QString state = browser.lastState();
    EXPECT_EQ(state.size(), 32);
    for (QChar c : {u'=', u'+', u'/'})
        EXPECT_FALSE(state.contains(c)) << state.toStdString();

    // The session can be ready before the browser has read its last page, so the count is awaited.
    // The ASSERT also keeps the indexing below within range.
    ASSERT_TRUE(test::waitFor([&] { return browser.pages().size() == 3; }));
    EXPECT_EQ(browser.pages()[0], pageWith("Endereço desconhecido."));
    EXPECT_EQ(browser.pages()[1], pageWith("Endereço desconhecido."));
    EXPECT_EQ(browser.pages()[2], pageWith("Pronto! Pode fechar esta aba e voltar ao Tirven."));

    const QList<test::FakeRequest> exchanges = site.requestsTo(u"POST /api/conta/sessao"_s);
    ASSERT_EQ(exchanges.size(), 1);
    // The whole body is compared, so the decoded code, the state sent to the browser and the order
    // of the two keys are all fixed here.
    EXPECT_EQ(exchanges[0].body, (u"{\"codigo\":\"cód igo\",\"estado\":\""_s + state + u"\"}"_s).toUtf8());
    EXPECT_FALSE(exchanges[0].headers.contains("authorization"));
    EXPECT_TRUE(portRefuses(callbackPort()));
}

TEST_F(SignInTest, callbackWithoutCodeEndsWithItsReason)
{
    struct Row {
        QString query;
        QString message;
    };
    // The last row carries neither a code nor a reason and must end like "negado".
    for (const Row &row : {Row{u"erro=cancelado"_s, u"Entrada cancelada no Google."_s},
                           Row{u"erro=negado"_s, u"O Google não confirmou a conta. Tente de novo."_s},
                           Row{QString(), u"O Google não confirmou a conta. Tente de novo."_s}}) {
        SCOPED_TRACE(row.query.toStdString());
        FakeBrowser visitor;
        visitor.visits = [&](const QUrl &page) {
            return QStringList{FakeBrowser::callback(page, row.query)};
        };
        // Each row gets its own browser and service, so the page count and the first opened
        // address belong to this row alone.
        HttpOnlineService signing(site.address(), visitor.opener(), clock);
        const CallOutcome outcome = outcomeOf(signing.signIn(std::make_shared<SignInCancel>()));
        EXPECT_EQ(outcome.kind, u"online"_s);
        EXPECT_EQ(outcome.message, row.message);
        ASSERT_TRUE(test::waitFor([&] { return visitor.pages().size() == 1; }));
        // The page is the same for the three rows; the reason shows only in the error the caller
        // gets.
        EXPECT_EQ(visitor.pages()[0], pageWith("A entrada não terminou. Volte ao Tirven e tente de novo."));
        EXPECT_TRUE(
            portRefuses(quint16(QUrlQuery(visitor.opened().value(0)).queryItemValue(u"porta"_s).toUInt())));
    }
    EXPECT_TRUE(site.requestsTo(u"POST /api/conta/sessao"_s).isEmpty());
}

TEST_F(SignInTest, onlyTheFirstValidCodeIsExchanged)
{
    // The exchange hangs, so that the server still answers the second callback.
    site.on(u"POST /api/conta/sessao"_s, FakeReply{.stall = true});
    browser.visits = [](const QUrl &page) {
        return QStringList{FakeBrowser::callback(page, u"codigo=um"_s),
                           FakeBrowser::callback(page, u"codigo=dois"_s)};
    };
    // The task is kept instead of awaited at once, because the test has to act while the sign-in
    // is still pending.
    QCoro::Task<OnlineSession> signIn = service.signIn(cancel);
    ASSERT_TRUE(test::waitFor([&] { return browser.pages().size() == 2; }));
    EXPECT_EQ(browser.pages()[1], pageWith("Pronto! Pode fechar esta aba e voltar ao Tirven."));
    ASSERT_TRUE(test::waitFor([&] { return !site.requests().isEmpty(); }));
    // Pending events run before each advance, so that a wait which starts late is in place before
    // the clock moves. A wait that begins after one advance can still run out in a later round.
    for (int i = 0; i < 3 && !signIn.isReady(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.advance(HttpOnlineService::kWaitLimitMs);
    }
    EXPECT_EQ(outcomeOf(std::move(signIn)).message, u"O site demorou para responder."_s);
    // The second callback was told that all went well, yet it must not cause a second exchange.
    const QList<test::FakeRequest> exchanges = site.requestsTo(u"POST /api/conta/sessao"_s);
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_TRUE(exchanges[0].body.startsWith(R"({"codigo":"um",)"));
    EXPECT_TRUE(portRefuses(callbackPort()));
}

TEST_F(SignInTest, cancelEndsTheWait)
{
    // With no visits set, no callback comes. A QCoro task runs at once up to its first suspension,
    // which is why the page is already open on the next line.
    QCoro::Task<OnlineSession> signIn = service.signIn(cancel);
    ASSERT_EQ(browser.opened().size(), 1);
    cancel->fire();
    EXPECT_EQ(outcomeOf(std::move(signIn)).message, u"Entrada cancelada."_s);
    EXPECT_TRUE(portRefuses(callbackPort()));
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(SignInTest, cancelDuringTheExchangeEndsIt)
{
    site.on(u"POST /api/conta/sessao"_s, FakeReply{.stall = true});
    browser.visits = [](const QUrl &page) { return QStringList{FakeBrowser::callback(page, u"codigo=c"_s)}; };
    QCoro::Task<OnlineSession> signIn = service.signIn(cancel);
    // The request at the site proves that the exchange has begun; an earlier cancel would only end
    // the wait for the callback, as in the test above.
    ASSERT_TRUE(test::waitFor([&] { return !site.requests().isEmpty(); }));
    cancel->fire();
    // No clock advance: the cancel, not the wait limit, ends the exchange.
    ASSERT_TRUE(test::waitFor([&] { return signIn.isReady(); }));
    EXPECT_EQ(outcomeOf(std::move(signIn)).message, u"Entrada cancelada."_s);
    EXPECT_TRUE(portRefuses(callbackPort()));
}

TEST_F(SignInTest, noCallbackWithinFiveMinutesTimesOut)
{
    QCoro::Task<OnlineSession> signIn = service.signIn(cancel);
    // One millisecond short of the limit must leave the sign-in pending, even after due events
    // have run; the last millisecond ends it. The fake clock spares the real wait.
    clock.advance(HttpOnlineService::kSignInLimitMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(signIn.isReady());
    clock.advance(1);
    EXPECT_EQ(outcomeOf(std::move(signIn)).message, u"A entrada demorou demais."_s);
    EXPECT_TRUE(portRefuses(callbackPort()));
}

TEST_F(SignInTest, exchangeWithoutUsableTokenIsInvalid)
{
    browser.visits = [](const QUrl &page) { return QStringList{FakeBrowser::callback(page, u"codigo=c"_s)}; };
    // An empty token, a token that is a number, and an empty token beside a null account must give
    // the same message. The one service is used again for each, so a failed sign-in must not block
    // the next.
    const QList<QByteArray> replies{QByteArray(R"({"token":"","conta":)") + test::accountJson() + "}",
                                    QByteArray(R"({"token":5,"conta":)") + test::accountJson() + "}",
                                    QByteArray(R"({"token":"","conta":null})")};
    for (const QByteArray &reply : replies) {
        site.onJson(u"POST /api/conta/sessao"_s, reply);
        EXPECT_EQ(outcomeOf(service.signIn(std::make_shared<SignInCancel>())).message,
                  u"Resposta inválida do site."_s)
            << reply.constData();
    }
    // With a usable token the account is read as well, and its missing field arrives as a
    // FormatError, not as an OnlineException.
    site.onJson(u"POST /api/conta/sessao"_s, R"({"token":"t","conta":{"nome":"A"}})");
    const CallOutcome missing = outcomeOf(service.signIn(std::make_shared<SignInCancel>()));
    EXPECT_EQ(missing.kind, u"format"_s);
    EXPECT_EQ(missing.message, u"Campo ausente: email"_s);
}

TEST_F(SignInTest, browserThatCannotStartClosesThePort)
{
    browser.refuse = true;
    // The page address already holds the port, so the callback port is settled before the browser
    // is asked, and this failure has to give it up too.
    EXPECT_EQ(outcomeOf(service.signIn(cancel)).message, u"Não foi possível abrir o navegador."_s);
    EXPECT_TRUE(portRefuses(callbackPort()));
}

} // namespace
} // namespace tirven
