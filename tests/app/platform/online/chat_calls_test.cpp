// The client's chat calls against the loopback site: the requests they send, and how the
// stream's replies read.
#include "platform/online/http_online_service.h"
#include "platform/online/online_replies.h"

#include "online_test_support.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks the chat side of the online client in two ways. The fixture's tests register canned
// replies on a fake site, run a call of the service to its end and then inspect both the value
// returned and the request the site recorded. The ChatReplies test skips the network and gives
// JSON straight to the readers, where tables of small variations show which fields are required
// and which are tolerated. A reply must be registered before the call that needs it.
class ChatCallsTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::FakeBrowser browser;
    // Declared last because it is built from the three members above, and so it is also destroyed
    // before them.
    HttpOnlineService service{site.address(), browser.opener(), clock};
};

TEST_F(ChatCallsTest, messagesAskAfterTheCursorNeverBelowZero)
{
    site.onJson(
        u"GET /api/mensagens"_s,
        R"({"mensagens":[{"id":3,"seq":8,"chave":"k","amigo":"BIA","criadaEm":5,"texto":"oi"}],"cursor":8,"mais":true})");
    // Cursors -5 and 0 are both sent as 0, and 17 goes out unchanged. The page's own cursor is 8
    // each time because it comes from the reply, not from the argument.
    for (const qint64 cursor : {qint64{-5}, qint64{0}, qint64{17}}) {
        const ChatPage page = test::syncWait(service.messages(u"tok"_s, cursor));
        EXPECT_EQ(page.cursor, 8);
        EXPECT_TRUE(page.more);
        ASSERT_EQ(page.updates.size(), 1);
        EXPECT_EQ(page.updates[0].text, u"oi"_s);
    }
    const QList<test::FakeRequest> requests = site.requestsTo(u"GET /api/mensagens"_s);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].queryValue(u"depois"_s), u"0"_s);
    EXPECT_EQ(requests[1].queryValue(u"depois"_s), u"0"_s);
    EXPECT_EQ(requests[2].queryValue(u"depois"_s), u"17"_s);
    EXPECT_EQ(requests[0].headers.value("authorization"), "Bearer tok");
}

TEST_F(ChatCallsTest, sendAndReadMarksPostTheirBodies)
{
    // The null text and the null delivery instant must read as absent, which is why the expected
    // update below leaves both out.
    site.onJson(
        u"POST /api/mensagens"_s,
        R"({"mensagem":{"id":11,"seq":12,"chave":"chave-1","amigo":"BIA","minha":true,"criadaEm":99,"texto":null,"entregueEm":null}})");
    site.onJson(u"POST /api/mensagens/lidas"_s, R"({})");
    const ChatUpdate echo =
        test::syncWait(service.sendMessage(u"tok"_s, u"BIA"_s, u"chave-1"_s, u"olá \"você\""_s));
    EXPECT_EQ(echo,
              (ChatUpdate{.serverId = 11,
                          .sequence = 12,
                          .key = u"chave-1"_s,
                          .friendCode = u"BIA"_s,
                          .mine = true,
                          .createdMs = 99}));
    test::syncWait(service.markRead(u"tok"_s, u"BIA"_s, 41));

    // value(0) yields a default request when none was recorded, so a missing call shows up as a
    // failed comparison rather than an access out of range.
    const test::FakeRequest sent = site.requestsTo(u"POST /api/mensagens"_s).value(0);
    // Compared as text, so the key order matters too: code, text, key. The quotes inside the
    // message must be escaped, and the accented letters travel as UTF-8.
    EXPECT_EQ(QString::fromUtf8(sent.body),
              uR"({"codigo":"BIA","texto":"olá \"você\"","chave":"chave-1"})"_s);
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer tok");
    EXPECT_EQ(site.requestsTo(u"POST /api/mensagens/lidas"_s).value(0).body, R"({"codigo":"BIA","ate":41})");
}

TEST_F(ChatCallsTest, failuresKeepTheirStatus)
{
    // The site's own sentence becomes the message and the status is kept beside it, so a caller
    // can tell a 429 from other refusals.
    site.onJson(u"POST /api/mensagens"_s, R"({"mensagem":"Devagar.","erro":"limite"})", 429);
    // A well-formed object with status 200 but no list of messages. The transfer succeeds and the
    // reader rejects the content, hence the kind "format" instead of "online".
    site.onJson(u"GET /api/mensagens"_s, R"({"ok":true})");
    const test::CallOutcome refused = test::outcomeOf(service.sendMessage(u"tok"_s, u"B"_s, u"k"_s, u"t"_s));
    EXPECT_EQ(refused.kind, u"online"_s);
    EXPECT_EQ(refused.message, u"Devagar."_s);
    EXPECT_EQ(refused.code, 429);
    const test::CallOutcome shapeless = test::outcomeOf(service.messages(u"tok"_s, 0));
    EXPECT_EQ(shapeless.kind, u"format"_s);
    EXPECT_EQ(shapeless.message, u"Resposta inválida do site."_s);
}

TEST(ChatReplies, updateAndPageRows)
{
    const QByteArray full =
        R"({"id":1,"seq":2,"chave":"k","amigo":"A","criadaEm":3,"texto":"t","minha":true,"entregueEm":4,"lidaEm":5})";
    const ChatUpdate read = chatUpdateFromJson(Json::parse(full.constData()));
    EXPECT_EQ(read,
              (ChatUpdate{.serverId = 1,
                          .sequence = 2,
                          .key = u"k"_s,
                          .friendCode = u"A"_s,
                          .mine = true,
                          .text = u"t"_s,
                          .createdMs = 3,
                          .deliveredMs = 4,
                          .readMs = 5}));

    struct Row {
        const char *name;
        const char *json;
        bool ok;
    };
    // The first row holds the five required fields alone. An optional flag of the wrong type is
    // tolerated, but an optional text or instant of the wrong type fails the update, as does an
    // instant with a fraction.
    const QList<Row> updates{
        {"minimal", R"({"id":1,"seq":2,"chave":"k","amigo":"A","criadaEm":3})", true},
        {"minha not a boolean counts as false",
         R"({"id":1,"seq":2,"chave":"k","amigo":"A","criadaEm":3,"minha":1})", true},
        {"no seq", R"({"id":1,"chave":"k","amigo":"A","criadaEm":3})", false},
        {"id as text", R"({"id":"1","seq":2,"chave":"k","amigo":"A","criadaEm":3})", false},
        {"real instant", R"({"id":1,"seq":2,"chave":"k","amigo":"A","criadaEm":3.5})", false},
        {"no friend", R"({"id":1,"seq":2,"chave":"k","criadaEm":3})", false},
        {"text a number", R"({"id":1,"seq":2,"chave":"k","amigo":"A","criadaEm":3,"texto":5})", false},
        {"read instant as text", R"({"id":1,"seq":2,"chave":"k","amigo":"A","criadaEm":3,"lidaEm":"5"})",
         false},
        {"not an object", R"([1])", false},
    };
    for (const Row &row : updates) {
        SCOPED_TRACE(row.name);
        const QString error = test::formatErrorOf([&] { (void)chatUpdateFromJson(Json::parse(row.json)); });
        // formatErrorOf returns "<no error>" when nothing was thrown, so accepted and refused rows
        // share this comparison.
        EXPECT_EQ(error, row.ok ? u"<no error>"_s : u"Resposta inválida do site."_s);
    }
    // Index 1 is the row whose flag is the number 1, so this line depends on the order of the
    // table.
    EXPECT_FALSE(chatUpdateFromJson(Json::parse(updates[1].json)).mine);

    // The list and the cursor are both required, but the list may be empty. One unreadable update
    // fails the whole page instead of being skipped.
    const QList<Row> pages{
        {"empty page", R"({"mensagens":[],"cursor":0})", true},
        {"no cursor", R"({"mensagens":[]})", false},
        {"no list", R"({"cursor":1})", false},
        {"one bad update", R"({"mensagens":[{"id":1}],"cursor":1})", false},
    };
    for (const Row &row : pages) {
        SCOPED_TRACE(row.name);
        const QString error = test::formatErrorOf([&] { (void)chatPageFromJson(Json::parse(row.json)); });
        EXPECT_EQ(error, row.ok ? u"<no error>"_s : u"Resposta inválida do site."_s);
    }
    // A flag given as text counts as false, and the page is still accepted.
    EXPECT_FALSE(chatPageFromJson(Json::parse(R"({"mensagens":[],"cursor":0,"mais":"sim"})")).more);
}

} // namespace
} // namespace tirven
