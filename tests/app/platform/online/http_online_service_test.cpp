// The online client against a loopback fake of the service: replies of every shape, limits on
// size and time, no redirects, and the requests each operation sends.
#include "platform/online/http_online_service.h"

#include "online_test_support.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::CallOutcome;
using test::FakeReply;
using test::outcomeOf;

// Drives the HTTP client against a fake site on the loopback address, with a fake clock and a fake
// browser in place of the real ones. A test registers a reply for a method and path, runs one or
// more calls and compares the outcome, flattened by outcomeOf into kind, message, status and site
// error code, or the requests the site recorded. Timeouts come from moving the clock by hand, so
// no test sits through the real limit. The last test needs no fixture, as it only checks which
// addresses the constructor accepts.
class HttpOnlineServiceTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::FakeBrowser browser;
    HttpOnlineService service{site.address(), browser.opener(), clock};

    // Runs the call until the site has seen it, checks that nothing failed just short of the wait
    // limit, then lets the fake clock reach it.
    template<class T>
    CallOutcome outcomeAtWaitLimit(QCoro::Task<T> task)
    {
        // A QCoro task starts as soon as it is created, so the call is already under way here and
        // only the event loop has to turn until the request arrives.
        EXPECT_TRUE(test::waitFor([&] { return !site.requests().isEmpty(); }));
        // Let the reply's head and first bytes reach the client before time moves.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One millisecond short of the limit the call must still be pending. The next step
        // supplies that millisecond, so a limit that fires too early is noticed.
        clock.advance(HttpOnlineService::kWaitLimitMs - 1);
        EXPECT_FALSE(task.isReady());
        clock.advance(1);
        // Bytes that reached the client late restart the wait: time passes until the last one ran out.
        EXPECT_TRUE(test::waitFor([&] {
            // The condition is polled repeatedly, so a full limit is added on each pass while the
            // task is pending, and time stands still once it has ended.
            if (!task.isReady())
                clock.advance(HttpOnlineService::kWaitLimitMs);
            return task.isReady();
        }));
        return outcomeOf(std::move(task));
    }
};

// One canned reply and the outcome it must give. An empty code means that the failure reports no
// status, and an empty erro that no site error code was read.
struct ReplyRow {
    const char *name;
    int status;
    QByteArray body;
    QString kind;
    QString message;
    std::optional<int> code;
    std::optional<QString> erro;
};

TEST_F(HttpOnlineServiceTest, repliesOfEveryShapeGiveTheirMessage)
{
    const QString invalid = u"Resposta inválida do site."_s;
    // A 200 whose body is not a readable JSON object is an "online" failure without a status. A
    // readable object with a missing or wrong account is a "format" failure. The other statuses
    // keep their number, 201 and 204 included, and use the site's sentence only when it is a text;
    // otherwise a sentence is built from the number.
    const QList<ReplyRow> rows{
        {"empty 200", 200, "", u"online"_s, invalid, {}, {}},
        {"array 200", 200, "[]", u"online"_s, invalid, {}, {}},
        {"null 200", 200, "null", u"online"_s, invalid, {}, {}},
        {"bad UTF-8 200", 200, "{\"conta\":\"\xff\"}", u"online"_s, invalid, {}, {}},
        {"404 with message", 404, R"({"mensagem":"x","erro":"sumiu"})", u"online"_s, u"x"_s, 404, u"sumiu"_s},
        {"404 html",
         404,
         "<html><body>Not found</body></html>",
         u"online"_s,
         u"O site respondeu 404. Tente mais tarde."_s,
         404,
         {}},
        {"400 message not a text",
         400,
         R"({"mensagem":5,"erro":7})",
         u"online"_s,
         u"O site respondeu 400. Tente mais tarde."_s,
         400,
         {}},
        {"201", 201, "{}", u"online"_s, u"O site respondeu 201. Tente mais tarde."_s, 201, {}},
        {"204", 204, "", u"online"_s, u"O site respondeu 204. Tente mais tarde."_s, 204, {}},
        {"401", 401, R"({"mensagem":"Sessão encerrada."})", u"online"_s, u"Sessão encerrada."_s, 401, {}},
        {"500", 500, "oops", u"online"_s, u"O site respondeu 500. Tente mais tarde."_s, 500, {}},
        {"no account", 200, "{}", u"format"_s, invalid, {}, {}},
        {"account of the wrong kind", 200, R"({"conta":[]})", u"format"_s, invalid, {}, {}},
        {"account without e-mail",
         200,
         R"({"conta":{"nome":"A","codigoAmigo":"c"}})",
         u"format"_s,
         u"Campo ausente: email"_s,
         {},
         {}},
    };
    for (const ReplyRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Registering the same route again replaces the earlier reply, which lets all the rows
        // share one site and one service.
        site.on(u"GET /api/eu"_s, FakeReply{.status = row.status, .body = row.body});
        const CallOutcome outcome = outcomeOf(service.me(u"tok"_s));
        EXPECT_EQ(outcome.kind, row.kind);
        EXPECT_EQ(outcome.message, row.message);
        EXPECT_EQ(outcome.code, row.code);
        EXPECT_EQ(outcome.erro, row.erro);
    }
}

TEST_F(HttpOnlineServiceTest, redirectIsNotFollowed)
{
    // The target is on the same site and holds a valid account, so a client that followed the
    // redirect would succeed and the checks below would fail.
    site.on(u"GET /api/eu"_s,
            FakeReply{.status = 302,
                      .body = "",
                      .headers = {"Location: " + site.address().toEncoded() + "/api/outro"}});
    site.onJson(u"GET /api/outro"_s, "{\"conta\":" + test::accountJson() + "}");
    const CallOutcome outcome = outcomeOf(service.me(u"tok"_s));
    EXPECT_EQ(outcome.message, u"O site respondeu 302. Tente mais tarde."_s);
    EXPECT_EQ(outcome.code, 302);
    // A single recorded request shows that the second address was never asked.
    EXPECT_EQ(site.requests().size(), 1);
}

TEST_F(HttpOnlineServiceTest, bodyLimitIsFourMebibytesWhateverTheStatus)
{
    const qsizetype limit = HttpOnlineService::kMaxReplyBytes;
    // Exactly the limit: a valid object of 4194304 bytes.
    const QByteArray prefix = R"({"pad":")";
    // The prefix has 8 bytes and the closing quote and brace have 2, so 4194304 - 10 = 4194294
    // letters bring the object to the exact limit.
    QByteArray exact = prefix + QByteArray(limit - prefix.size() - 2, 'a') + "\"}";
    ASSERT_EQ(exact.size(), limit);
    site.on(u"GET /api/comunidade"_s, FakeReply{.body = exact});
    // At the limit the body is still read whole and parsed, and a chart reply without its list of
    // days is accepted.
    EXPECT_EQ(outcomeOf(service.community(7, std::nullopt)).kind, u"ok"_s);

    // One byte more is refused with the same message for both statuses. The 404 is not reported as
    // a code, so the size takes precedence over the status.
    for (int status : {200, 404}) {
        site.on(u"GET /api/comunidade"_s, FakeReply{.status = status, .body = QByteArray(limit + 1, ' ')});
        const CallOutcome outcome = outcomeOf(service.community(7, std::nullopt));
        EXPECT_EQ(outcome.message, u"Resposta grande demais."_s) << status;
        EXPECT_EQ(outcome.code, std::nullopt);
    }
}

TEST_F(HttpOnlineServiceTest, silentSiteHitsTheWaitLimit)
{
    // The request is received but never answered, so only the clock can end this call.
    site.on(u"GET /api/eu"_s, FakeReply{.stall = true});
    QCoro::Task<OnlineAccount> call = service.me(u"tok"_s);
    const CallOutcome outcome = outcomeAtWaitLimit(std::move(call));
    EXPECT_EQ(outcome.message, u"O site demorou para responder."_s);
    EXPECT_EQ(outcome.code, std::nullopt);
}

TEST_F(HttpOnlineServiceTest, bodyThatStopsHalfWayHitsTheWaitLimit)
{
    // The client gets the first five bytes and then nothing. A reply that has begun is therefore
    // bound by the wait limit as well, and the partial body is not taken for an answer.
    site.on(u"GET /api/eu"_s,
            FakeReply{.body = "{\"conta\":" + test::accountJson() + "}", .stallAfterBytes = 5});
    QCoro::Task<OnlineAccount> call = service.me(u"tok"_s);
    EXPECT_EQ(outcomeAtWaitLimit(std::move(call)).message, u"O site demorou para responder."_s);
}

TEST_F(HttpOnlineServiceTest, brokenOrRefusedConnectionMeansNoInternet)
{
    // Here the site accepts the connection and then breaks it, while after close() nobody listens
    // at all. Both must give the same message, and the closing comes last because the site cannot
    // answer afterwards.
    site.on(u"GET /api/eu"_s, FakeReply{.drop = true});
    EXPECT_EQ(outcomeOf(service.me(u"tok"_s)).message, u"Sem conexão com a internet."_s);

    site.close();
    const CallOutcome refused = outcomeOf(service.me(u"tok"_s));
    EXPECT_EQ(refused.kind, u"online"_s);
    EXPECT_EQ(refused.message, u"Sem conexão com a internet."_s);
}

TEST_F(HttpOnlineServiceTest, failedTlsHandshakeIsARefusedSecureConnection)
{
    // The site answers the client's TLS greeting with plain text, so the handshake cannot
    // complete.
    site.answerPlainText = true;
    QUrl secure = site.address();
    // Only the scheme changes. Host and port still lead to the fake site, and a second service is
    // needed because the fixture's one uses plain http.
    secure.setScheme(u"https"_s);
    HttpOnlineService tls(secure, browser.opener(), clock);
    const CallOutcome outcome = outcomeOf(tls.me(u"tok"_s));
    EXPECT_EQ(outcome.message, u"Conexão segura recusada."_s);
    EXPECT_EQ(outcome.code, std::nullopt);
}

TEST_F(HttpOnlineServiceTest, queriesAreClampedAndAnonymousCallsCarryNoToken)
{
    site.onJson(u"GET /api/amigos"_s, R"({"amigos":[]})");
    site.onJson(u"GET /api/comunidade"_s, R"({"dias":[]})");
    site.onJson(u"GET /api/comunidade/disciplinas"_s, R"({})");
    // The day count is kept within 1 to 731: 0 is sent as 1 and 1000 as 731. Leaving the argument
    // out sends 9.
    EXPECT_EQ(outcomeOf(service.friends(u"tok"_s, 0)).kind, u"ok"_s);
    EXPECT_EQ(outcomeOf(service.friends(u"tok"_s, 1000)).kind, u"ok"_s);
    EXPECT_EQ(outcomeOf(service.friends(u"tok"_s)).kind, u"ok"_s);
    EXPECT_EQ(outcomeOf(service.community(0, std::nullopt)).kind, u"ok"_s);
    // The group name holds a space, an ampersand, an equals sign and a plus, which would split or
    // alter the query unless they were escaped. It must come back from the site unchanged.
    EXPECT_EQ(outcomeOf(service.community(5000, u"turma a&b=c+d"_s)).kind, u"ok"_s);
    EXPECT_EQ(outcomeOf(service.communitySubjects(QDate(2026, 3, 7), std::nullopt)).kind, u"ok"_s);

    const QList<test::FakeRequest> friends = site.requestsTo(u"GET /api/amigos"_s);
    ASSERT_EQ(friends.size(), 3);
    EXPECT_EQ(friends[0].queryValue(u"dias"_s), u"1"_s);
    EXPECT_EQ(friends[1].queryValue(u"dias"_s), u"731"_s);
    EXPECT_EQ(friends[2].queryValue(u"dias"_s), u"9"_s);
    EXPECT_EQ(friends[0].headers.value("authorization"), "Bearer tok");
    EXPECT_EQ(friends[0].headers.value("user-agent"), "Tirven");

    const QList<test::FakeRequest> community = site.requestsTo(u"GET /api/comunidade"_s);
    ASSERT_EQ(community.size(), 2);
    // With no group given, the query names the general one instead of leaving the parameter out.
    EXPECT_EQ(community[0].queryValue(u"grupo"_s), u"geral"_s);
    EXPECT_EQ(community[0].queryValue(u"dias"_s), u"1"_s);
    EXPECT_EQ(community[1].queryValue(u"grupo"_s), u"turma a&b=c+d"_s);
    EXPECT_EQ(community[1].queryValue(u"dias"_s), u"731"_s);
    const QList<test::FakeRequest> subjects = site.requestsTo(u"GET /api/comunidade/disciplinas"_s);
    ASSERT_EQ(subjects.size(), 1);
    EXPECT_EQ(subjects[0].queryValue(u"grupo"_s), u"geral"_s);
    EXPECT_EQ(subjects[0].queryValue(u"dia"_s), u"2026-03-07"_s);
    // The community calls take no token, so their requests must not carry the header that the
    // friends calls send.
    for (const test::FakeRequest &request : community + subjects)
        EXPECT_FALSE(request.headers.contains("authorization"));
}

TEST_F(HttpOnlineServiceTest, postsCarryTheirJsonBodies)
{
    // This reply has no list of friends, so the action returns an empty optional. The next one has
    // a list, and the action returns it read.
    site.onJson(u"POST /api/amigos/pedir"_s, R"({"ok":true})");
    site.onJson(u"POST /api/amigos/aceitar"_s, R"({"amigos":[{"nome":"Bia","codigo":"B"}]})");
    site.onJson(u"POST /api/eu/tempo"_s, "{\"conta\":" + test::accountJson() + "}");
    site.onJson(u"POST /api/estudo"_s, "{}");
    site.onJson(u"POST /api/conta/sair"_s, "{}");

    std::optional<FriendsList> none =
        test::syncWait(service.friendAction(u"tok"_s, FriendAction::request, u"K 1"_s));
    EXPECT_FALSE(none);
    std::optional<FriendsList> list =
        test::syncWait(service.friendAction(u"tok"_s, FriendAction::accept, u"B"_s));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->friends.size(), 1);
    EXPECT_EQ(test::syncWait(service.setShowsTime(u"tok"_s, true)).name, u"Ana"_s);
    // The day has no subjects, and the body checked below still carries them as an empty list, not
    // as a missing key.
    test::syncWait(service.sendStudy(u"tok"_s, {StudiedDay{.day = u"2026-03-07"_s, .minutes = 3}}));
    test::syncWait(service.signOut(u"tok"_s));

    const test::FakeRequest request = site.requestsTo(u"POST /api/amigos/pedir"_s).value(0);
    // Bodies are compared byte for byte, so spacing and key order count. The space inside the
    // friend code is sent as it is.
    EXPECT_EQ(request.body, R"({"codigo":"K 1"})");
    EXPECT_EQ(request.headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(site.requestsTo(u"POST /api/eu/tempo"_s).value(0).body, R"({"mostra":true})");
    EXPECT_EQ(site.requestsTo(u"POST /api/estudo"_s).value(0).body,
              R"({"dias":[{"dia":"2026-03-07","minutos":3,"disciplinas":[]}]})");
    const test::FakeRequest signOut = site.requestsTo(u"POST /api/conta/sair"_s).value(0);
    // Signing out needs only the token in the header, so its body stays empty.
    EXPECT_TRUE(signOut.body.isEmpty());
    EXPECT_EQ(signOut.headers.value("authorization"), "Bearer tok");
}

TEST_F(HttpOnlineServiceTest, sitePagesOpenInTheBrowser)
{
    test::syncWait(service.openAccountPage());
    test::syncWait(service.openSitePage(SitePage::terms));
    ASSERT_EQ(browser.opened().size(), 2);
    // The page path is appended straight to the address, which works because the site's address
    // has no trailing slash.
    EXPECT_EQ(browser.opened()[0], QUrl(site.address().toString() + u"/conta.html"_s));
    EXPECT_EQ(browser.opened()[1].path(), u"/termos.html"_s);
    EXPECT_FALSE(browser.opened()[1].hasQuery());

    // A browser that will not open is reported as an error with its own message, so the caller
    // learns that no page appeared.
    browser.refuse = true;
    EXPECT_EQ(outcomeOf(service.openSitePage(SitePage::privacy)).message,
              u"Não foi possível abrir o navegador."_s);
}

TEST(HttpOnlineServiceAddress, onlyHttpsOrTheLoopbackSite)
{
    // The constructor is the only thing under test, so the opener does nothing. It is still a
    // coroutine, because the service expects a task from it.
    const auto opener = [](QUrl) -> QCoro::Task<> { co_return; };
    EXPECT_NO_THROW(HttpOnlineService(QUrl(u"https://exemplo.com.br"_s), opener));
    // Plain http to the loopback address only while a test's fake site lives.
    EXPECT_THROW(HttpOnlineService(QUrl(u"http://127.0.0.1:8080"_s), opener), ArgumentError);
    {
        const test::FakeOnlineSite site;
        EXPECT_NO_THROW(HttpOnlineService(site.address(), opener));
    }
    // Each entry breaks one rule: plain http to an outside host, localhost by name, a path after
    // the host, a user and password, a query, another scheme, and no address at all.
    for (const QString &bad :
         {u"http://exemplo.com.br"_s, u"http://localhost:80"_s, u"https://exemplo.com.br/api"_s,
          u"https://user:pw@exemplo.com.br"_s, u"https://exemplo.com.br?x=1"_s, u"ftp://x.y"_s, u""_s})
        EXPECT_THROW(HttpOnlineService(QUrl(bad), opener), ArgumentError) << bad.toStdString();
    // The address built into the program has to meet the same demand for https.
    EXPECT_EQ(onlineSiteAddress().scheme(), u"https"_s);
}

} // namespace
} // namespace tirven
