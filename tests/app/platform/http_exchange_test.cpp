// Which addresses the program may talk to, and when a finished reply still counts as a broken
// connection.
#include "platform/http_exchange.h"

#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The program talks https only, in every build type; plain http reaches 127.0.0.1 only while a
// test's fake site lives.
TEST(HttpSchemeAllowed, httpsOnlyUnlessAFakeSiteLives)
{
    struct Case {
        QString url;
        bool inTheProgram;
        bool withAFakeSite;
    };
    const Case cases[] = {
        {u"https://exemplo.com.br/api/eu"_s, true, true}, {u"https://127.0.0.1:8443/"_s, true, true},
        {u"http://127.0.0.1:8080/api/eu"_s, false, true}, {u"http://localhost:8080/"_s, false, false},
        {u"http://exemplo.com.br/"_s, false, false},      {u"ftp://127.0.0.1/x.json"_s, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(httpSchemeAllowed(QUrl(c.url)), c.inTheProgram) << c.url.toStdString();
    {
        const test::FakeOnlineSite site;
        for (const Case &c : cases)
            EXPECT_EQ(httpSchemeAllowed(QUrl(c.url)), c.withAFakeSite) << c.url.toStdString();
    }
    for (const Case &c : cases)
        EXPECT_EQ(httpSchemeAllowed(QUrl(c.url)), c.inTheProgram)
            << "after the site: " << c.url.toStdString();
}

// A build made to look at the program against a site on this computer names plain http on
// 127.0.0.1 with a port: that one port, and nothing else, is then reached over plain http.
TEST(HttpSchemeAllowed, aBuiltLoopbackSiteLetsPlainHttpReachOnlyItsOwnPort)
{
    struct Case {
        QString site;
        QString url;
        bool allowed;
    };
    const Case cases[] = {
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1:47263/api/eu"_s, true},
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1:47263/atualizacao/feed.json"_s, true},
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1:47264/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://localhost:47263/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://exemplo.com.br:47263/"_s, false},
        {u"http://127.0.0.1:47263"_s, u"ftp://127.0.0.1:47263/"_s, false},
        {u"https://tirven.app"_s, u"http://127.0.0.1:443/api/eu"_s, false},
        {u"https://127.0.0.1:47263"_s, u"http://127.0.0.1:47263/api/eu"_s, false},
        {u"http://127.0.0.1"_s, u"http://127.0.0.1/api/eu"_s, false},
        {u"http://exemplo.com.br:80"_s, u"http://exemplo.com.br:80/"_s, false},
        // Addresses that only look like the loopback site.
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1.exemplo.com.br:47263/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1:47263@exemplo.com.br/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1:47263@exemplo.com.br:47263/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://[::1]:47263/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://[::ffff:127.0.0.1]:47263/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"http://127.0.0.1:47263.exemplo.com.br/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"https://127.0.0.1:47264/api/eu"_s, false},
        {u"http://127.0.0.1:47263"_s, u"/api/eu"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(siteLetsLoopbackHttpIn(QUrl(c.site), QUrl(c.url)), c.allowed)
            << c.site.toStdString() << " -> " << c.url.toStdString();
}

TEST(HttpBodyCutShort, onlyABodyShorterThanItsAnnouncedLengthCounts)
{
    struct Case {
        const char *what;
        QByteArray method;
        int status;
        qint64 announced;
        bool decoded;
        qint64 received;
        bool cutShort;
    };
    const Case cases[] = {
        {"half of a download", "GET", 200, 1'000, false, 500, true},
        {"nothing of a body", "GET", 200, 10, false, 0, true},
        {"an error page cut short", "POST", 500, 40, false, 12, true},
        {"the whole body", "GET", 200, 1'000, false, 1'000, false},
        {"more than announced (the reader judges)", "GET", 200, 10, false, 11, false},
        {"no length announced", "GET", 200, -1, false, 0, false},
        {"a reply to HEAD", "HEAD", 200, 1'000, false, 0, false},
        {"no content", "DELETE", 204, 5, false, 0, false},
        {"not modified", "GET", 304, 1'000, false, 0, false},
        {"a decoded body", "GET", 200, 1'000, true, 400, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(httpBodyCutShort(c.method, c.status, c.announced, c.decoded, c.received), c.cutShort)
            << c.what;
    }
}

// A chunked body ends with its last chunk whatever length the head also gives: such a reply is
// whole, not a broken connection.
TEST(HttpExchangeNetwork, aChunkedBodyIsWholeWhateverLengthTheHeadAlsoGives)
{
    test::FakeClock clock;
    test::FakeOnlineSite site;
    // The site also announces the length of the chunked text as it travels, more than the body.
    site.on(u"GET /feed"_s,
            test::FakeReply{.body = "5\r\nhello\r\n0\r\n\r\n", .headers = {"Transfer-Encoding: chunked"}});
    QUrl url = site.address();
    url.setPath(u"/feed"_s);
    QByteArray body;
    const HttpOutcome outcome = test::syncWait(
        runHttpExchange(HttpExchange{.url = url, .clock = &clock}, [&body](int, const QByteArray &piece) {
            body += piece;
            return true;
        }));
    EXPECT_EQ(outcome.failure, HttpFailure::none);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(body, QByteArray("hello"));
}

} // namespace
} // namespace tirven
