// The chat controller against the loopback site on the fake clock: the poll's rhythm and its
// back-off, pending messages and read marks sent exactly once, presence, the lock on a file it
// cannot read, and a 401 ending the session.
#include "application/online/chat_controller.h"

#include "data/online/chat_file.h"
#include "platform/online/http_online_service.h"
#include "platform/online/online_replies.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::FakeReply;

// Marks bytes with a plain prefix instead of encrypting them, so tests can read the file and still
// see whether the text went through protect(). Reading bytes without the prefix throws, which
// gives the stores a realistic failure path.
class ChatSealingProtector final : public DataProtector {
public:
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override
    {
        // The limit is checked on the plain bytes, before the prefix is added. A book that grows
        // past it makes the save throw, and the tests with long unread messages rely on that.
        if (bytes.size() > kMaxBytes)
            throw Error(u"Tamanho inválido."_s);
        co_return "sealed:" + bytes;
    }
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override
    {
        if (!bytes.startsWith("sealed:"))
            throw Error(u"O Windows não abriu a sessão protegida."_s);
        // Seven is the length of "sealed:", so this gives back exactly what protect() was handed.
        co_return bytes.mid(7);
    }
};

// One message from a friend, with `id` doubling as the sequence number. For id 1 and key "a" it
// yields seq 1, the text "oi a" and the time 1772874000001. There is no "minha" field, which the
// replies to own messages set to true.
QByteArray incomingJson(qint64 id, const QString &key, const QString &from = u"BIA"_s)
{
    // Each arg() call fills the lowest-numbered markers left: %1 twice, then %2 and %3 together,
    // then %4. A key holding something like "%4" would be filled in by the last call.
    return QStringLiteral(R"({"id":%1,"seq":%1,"chave":"%2","amigo":"%3","criadaEm":%4,"texto":"oi %2"})")
        .arg(id)
        .arg(key, from)
        .arg(1'772'874'000'000 + id)
        .toUtf8();
}

// A reply to the message poll. `cursor` is where the next poll should continue, and `more` asks
// for that poll without the usual wait.
QByteArray pageJson(const QList<QByteArray> &updates, qint64 cursor, bool more = false)
{
    QByteArray joined;
    for (const QByteArray &update : updates)
        joined += (joined.isEmpty() ? "" : ",") + update;
    return "{\"mensagens\":[" + joined + "],\"cursor\":" + QByteArray::number(cursor)
        + ",\"mais\":" + (more ? "true" : "false") + "}";
}

// Runs the real account controller, HTTP service and file stores, and replaces just the site, the
// clock, the browser and the protection. A test therefore steers the chat by changing routes and
// moving the clock, and judges it by the requests and files it leaves.
class ChatControllerTest : public ::testing::Test {
protected:
    // The default routes let a quiet chat poll successfully with empty pages. Setting a route
    // again replaces its reply for later requests. POST /api/mensagens has no default, so a test
    // whose messages reach the site must set one.
    ChatControllerTest()
    {
        site.onJson(u"GET /api/eu"_s, "{\"conta\":" + test::accountJson() + "}");
        site.onJson(u"POST /api/estudo"_s, "{}");
        site.onJson(u"GET /api/amigos"_s, R"({"amigos":[{"nome":"Bia","codigo":"BIA"}]})");
        site.onJson(u"GET /api/mensagens"_s, pageJson({}, 0));
        site.onJson(u"POST /api/mensagens/lidas"_s, "{}");
        site.onJson(u"POST /api/eu/estudando"_s, "{}");
        site.onJson(u"POST /api/amigos/remover"_s, R"({"amigos":[]})");
    }

    ~ChatControllerTest() override
    {
        // The chat goes first because it was built on the account and refers to it.
        chat->dispose();
        account->dispose();
        // Calls still waiting on the site end at the wait limit, before the site goes.
        clock.advance(HttpOnlineService::kWaitLimitMs);
        // Moving the clock only makes the waiting calls due; the event loop has to run for them to
        // finish while the site still exists.
        QCoreApplication::processEvents();
    }

    // Signs in from a saved account file rather than through the browser. The token turns up later
    // in the authorization header, and the friend code ANA123 names the chat file.
    void signIn()
    {
        test::syncWait(accountStore.write(accountFileText(OnlineSession{
            .token = u"segredo"_s,
            .account = {
                .name = u"Ana"_s, .email = u"a@b.c"_s, .friendCode = u"ANA123"_s, .showsTime = true}})));
        test::syncWait(account->load());
        // An ASSERT in a helper returns from the helper alone, so the calling test carries on
        // after a failure here.
        ASSERT_EQ(account->status(), AccountStatus::signedIn);
    }

    // Signs in, starts the chat and waits for its first poll to end.
    void started(bool active = true)
    {
        signIn();
        // Set before start(), so the first poll and the wait after it already follow the page's
        // state.
        chat->setActive(active);
        chat->start();
        // The request count alone would be satisfied while the reply is still travelling, hence
        // the second condition.
        ASSERT_TRUE(test::waitFor([&] { return polls() >= 1 && !chat->polling(); }));
        settle();
    }

    // Lets replies already on their way arrive and, unless one is held on purpose, the poll end.
    void settle(bool pollEnds = true)
    {
        // Short passes of real time. The fake clock stands still, so no timer of the controller
        // comes due here.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A test that stalls a poll passes false, since waiting for that poll to end would fail
        // until the clock reaches the wait limit.
        if (pollEnds) {
            ASSERT_TRUE(test::waitFor([&] { return !chat->polling(); }));
        }
    }

    // The poll after the current wait comes exactly `ms` later.
    void expectNextPollAfter(qint64 ms)
    {
        // The previous poll has to be over first, because the next wait is measured from the
        // present clock time.
        settle();
        const qsizetype before = polls();
        // Stops one millisecond short, so a wait of 10'000 is checked at 9'999 with no poll and at
        // 10'000 with one. The clock moves by exactly `ms` in total, which lets calls follow one
        // another without drifting.
        clock.advance(ms - 1);
        settle();
        EXPECT_EQ(polls(), before) << "polled before " << ms << " ms";
        clock.advance(1);
        EXPECT_TRUE(test::waitFor([&] { return polls() == before + 1 && !chat->polling(); }))
            << "no poll at " << ms << " ms";
        settle();
    }

    // Counted at the site, so stalled and failed polls are included. The count grows through the
    // whole test; compare it with an earlier value rather than with a fixed number.
    [[nodiscard]] qsizetype polls() const { return site.requestsTo(u"GET /api/mensagens"_s).size(); }
    [[nodiscard]] QList<test::FakeRequest> posted(const QString &path) const
    {
        return site.requestsTo(u"POST "_s + path);
    }
    [[nodiscard]] QString chatFile() const { return dir.file(u"conversas-ANA123.json"_s); }
    // Reads the file through a fresh store, so it shows what was really saved and not what the
    // controller holds in memory. With no text stored it gives an empty book, whose cursor is 0.
    [[nodiscard]] ChatBook storedBook() const
    {
        const std::optional<QString> text = test::syncWait(chatStore(u"ANA123"_s).read());
        return text ? chatBookFromText(u"ANA123"_s, *text) : ChatBook(u"ANA123"_s);
    }
    // One file for each account code, all sealed by the same protector. The controller gets its
    // stores from here too, so both sides agree on the path.
    [[nodiscard]] ProtectedTextStore chatStore(const QString &code) const
    {
        return ProtectedTextStore(dir.file(u"conversas-"_s + code + u".json"_s), protector);
    }
    // The order of these members matters. Each is built from those above it and destroyed before
    // them, so the chat goes before the account, and both before the site and the clock.
    test::TempDir dir;
    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::FakeBrowser browser;
    std::shared_ptr<ChatSealingProtector> protector = std::make_shared<ChatSealingProtector>();
    ProtectedTextStore accountStore{dir.file(u"online-account.json"_s), protector};
    std::unique_ptr<AccountController> account = std::make_unique<AccountController>(
        ChartCompareStore(dir.file(u"chart-compare.json"_s)),
        std::make_shared<HttpOnlineService>(site.address(), browser.opener(), clock), accountStore,
        [] { return StudyState(); }, clock);
    // The lambda captures the fixture and is called with the code of whoever is signed in, which
    // is how a change of account leads to another file.
    std::unique_ptr<ChatController> chat = std::make_unique<ChatController>(
        *account, [this](const QString &code) { return chatStore(code); }, clock);
};

// After n failures in a row the wait is 10'000 ms doubled n times, capped at 300'000. Five
// failures would give 320'000 and so meet the cap.
TEST_F(ChatControllerTest, pollsEveryTenSecondsOnThePageAndBacksOffAfterFailures)
{
    started(true);
    expectNextPollAfter(10'000);
    expectNextPollAfter(10'000);
    EXPECT_EQ(site.requestsTo(u"GET /api/mensagens"_s).last().headers.value("authorization"),
              "Bearer segredo");

    site.on(u"GET /api/mensagens"_s, FakeReply{.status = 503, .body = "{}"});
    // The first wait still belongs to the last good poll, which is why it is 10'000. The failure
    // it ends in leads to 20'000, and the next to 40'000.
    for (const qint64 wait : {10'000, 20'000, 40'000}) // the failures 1, 2 and 3
        expectNextPollAfter(wait);
    EXPECT_EQ(chat->failures(), 3);
    expectNextPollAfter(80'000);
    expectNextPollAfter(160'000);
    EXPECT_EQ(chat->failures(), 5);
    expectNextPollAfter(300'000);
    expectNextPollAfter(300'000);

    // The site is well again, but the wait already running was set by the last failure and is
    // served in full. The good poll at its end brings the short wait back.
    site.onJson(u"GET /api/mensagens"_s, pageJson({}, 0));
    expectNextPollAfter(300'000);
    EXPECT_EQ(chat->failures(), 0);
    expectNextPollAfter(10'000);
}

// Same doubling from a longer start: 120'000 after a good poll, 240'000 after one failure, and
// 480'000 cut to 300'000 after two.
TEST_F(ChatControllerTest, pageClosedPollsEveryTwoMinutesAndBacksOffToFive)
{
    started(false);
    expectNextPollAfter(120'000);
    site.on(u"GET /api/mensagens"_s, FakeReply{.status = 500, .body = "{}"});
    expectNextPollAfter(120'000);
    EXPECT_EQ(chat->failures(), 1);
    expectNextPollAfter(240'000);
    EXPECT_EQ(chat->failures(), 2);
    expectNextPollAfter(300'000);

    // Opening the page polls at once and waits the short time from then on.
    site.onJson(u"GET /api/mensagens"_s, pageJson({}, 0));
    const qsizetype before = polls();
    // The clock is not moved here, so the poll can come only from the page being opened, even in
    // the middle of a back-off.
    chat->setActive(true);
    ASSERT_TRUE(test::waitFor([&] { return polls() == before + 1 && !chat->polling(); }));
    expectNextPollAfter(10'000);
}

// The first page claims there is more each time it is fetched, so the controller keeps polling
// while the clock stands still. The same message arrives with each of those pages and must end up
// in the book once.
TEST_F(ChatControllerTest, morePagesArePolledAtOnceAndTheCursorIsSaved)
{
    site.onJson(u"GET /api/mensagens"_s, pageJson({incomingJson(1, u"a"_s)}, 5, true));
    signIn();
    chat->start();
    // Three polls without moving the clock show that the controller follows the flag and not its
    // timer.
    ASSERT_TRUE(test::waitFor([&] { return polls() >= 3; }));
    site.onJson(u"GET /api/mensagens"_s, pageJson({incomingJson(2, u"b"_s)}, 9, false));
    const qsizetype before = polls();
    ASSERT_TRUE(test::waitFor([&] { return polls() > before && !chat->polling(); }));
    settle();
    const qsizetype after = polls();
    // The last request had to continue from the cursor of the page before it. The 9 it received is
    // for the next poll.
    EXPECT_EQ(site.requestsTo(u"GET /api/mensagens"_s).last().queryValue(u"depois"_s), u"5"_s);
    // With the flag now false, another round of events must bring no further request.
    settle();
    EXPECT_EQ(polls(), after);
    EXPECT_EQ(chat->conversation(u"BIA"_s).size(), 2);
    EXPECT_EQ(chat->unread(), 2);
    // The save may end after the poll does, so the file is waited for.
    ASSERT_TRUE(test::waitFor([&] { return storedBook().cursor() == 9; }));
    EXPECT_EQ(storedBook().conversation(u"BIA"_s).size(), 2);
}

// send() polls at once, without the clock. The 502 on the message makes that whole poll count as
// failed, while the message stays pending under its key.
TEST_F(ChatControllerTest, pendingMessageSurvivesAFailureAndIsSentOnce)
{
    started(true);
    site.on(u"POST /api/mensagens"_s, FakeReply{.status = 502, .body = "{}"});
    ASSERT_TRUE(chat->send(u"BIA"_s, u"  oi\r\n"_s));
    ASSERT_TRUE(test::waitFor([&] { return chat->failures() == 1 && !chat->polling(); }));
    // The controller makes the key. The site's reply must carry the same one to be matched with
    // the pending message.
    const QString key = chat->last(u"BIA"_s)->key;
    EXPECT_EQ(chat->last(u"BIA"_s)->status(), ChatStatus::pending);
    EXPECT_EQ(chat->last(u"BIA"_s)->text, u"oi"_s);

    site.onJson(u"POST /api/mensagens"_s,
                QStringLiteral(
                    R"({"mensagem":{"id":70,"seq":71,"chave":"%1","amigo":"BIA","minha":true,"criadaEm":5}})")
                    .arg(key)
                    .toUtf8());
    // 20'000 is the wait after one failure, and the message goes out again in that poll. The poll
    // after it is there to catch a third sending.
    expectNextPollAfter(20'000);
    expectNextPollAfter(10'000);
    const QList<test::FakeRequest> sends = posted(u"/api/mensagens"_s);
    ASSERT_EQ(sends.size(), 2);
    // The repeat must be identical, key included. A new key would make it look like a different
    // message.
    EXPECT_EQ(sends[0].body, sends[1].body);
    EXPECT_EQ(QString::fromUtf8(sends[1].body), uR"({"codigo":"BIA","texto":"oi","chave":"%1"})"_s.arg(key));
    // The id comes from the reply's "id", 70, and not from its "seq", 71.
    EXPECT_EQ(chat->last(u"BIA"_s)->serverId, 70);
    EXPECT_EQ(chat->failures(), 0);
    ASSERT_TRUE(test::waitFor(
        [&] { return storedBook().last(u"BIA"_s) && storedBook().last(u"BIA"_s)->serverId == 70; }));
}

// Polls do not overlap: a message written while one is running waits for an extra poll, which
// starts as soon as the first ends.
TEST_F(ChatControllerTest, sendingDuringAPollRunsASecondPollRightAfter)
{
    started(true);
    site.on(u"GET /api/mensagens"_s, FakeReply{.stall = true});
    const qsizetype before = polls();
    clock.advance(10'000);
    ASSERT_TRUE(test::waitFor([&] { return polls() == before + 1; }));
    // Changed after the stalled request has arrived, so that one keeps hanging and the next gets a
    // normal page.
    site.onJson(u"GET /api/mensagens"_s, pageJson({}, 0));
    ASSERT_TRUE(chat->send(u"BIA"_s, u"durante"_s));
    // The reply can be prepared after send() because the message stays here as long as the poll
    // hangs.
    const QString key = chat->last(u"BIA"_s)->key;
    site.onJson(u"POST /api/mensagens"_s,
                QStringLiteral(
                    R"({"mensagem":{"id":5,"seq":5,"chave":"%1","amigo":"BIA","minha":true,"criadaEm":5}})")
                    .arg(key)
                    .toUtf8());
    settle(false);
    EXPECT_TRUE(posted(u"/api/mensagens"_s).isEmpty());

    // The stalled poll ends at the wait limit; the queued one follows at once and sends.
    clock.advance(HttpOnlineService::kWaitLimitMs);
    ASSERT_TRUE(test::waitFor([&] { return polls() == before + 2 && !chat->polling(); }));
    EXPECT_EQ(posted(u"/api/mensagens"_s).size(), 1);
    EXPECT_EQ(chat->last(u"BIA"_s)->serverId, 5);
}

// Follows one message through three answers: 429 leaves it pending, 403 marks it failed, and a
// success after retry() marks it sent.
TEST_F(ChatControllerTest, refusalsByStatus)
{
    started(true);
    // 429 postpones the message; the poll goes on and does not count as failed.
    site.on(u"POST /api/mensagens"_s, FakeReply{.status = 429, .body = R"({"mensagem":"Devagar."})"});
    const qsizetype before = polls();
    ASSERT_TRUE(chat->send(u"BIA"_s, u"primeira"_s));
    ASSERT_TRUE(test::waitFor([&] { return polls() == before + 1 && !chat->polling(); }));
    EXPECT_EQ(chat->failures(), 0);
    EXPECT_EQ(chat->last(u"BIA"_s)->status(), ChatStatus::pending);

    // Any other 4xx refuses it for good, until a retry sends it again with its key.
    site.on(u"POST /api/mensagens"_s, FakeReply{.status = 403, .body = R"({"mensagem":"Não é seu amigo."})"});
    // The wait is 10'000 and not 20'000, since the 429 did not count as a failure. This poll sends
    // the message again by itself and gets the 403.
    expectNextPollAfter(10'000);
    // A copy, so the key stays at hand while the book changes underneath.
    const ChatMessage refused = *chat->last(u"BIA"_s);
    EXPECT_EQ(refused.status(), ChatStatus::failed);
    expectNextPollAfter(10'000);
    // Two requests are the 429 and the 403. The poll in between must leave the failed message
    // alone.
    EXPECT_EQ(posted(u"/api/mensagens"_s).size(), 2);

    site.onJson(u"POST /api/mensagens"_s,
                QStringLiteral(
                    R"({"mensagem":{"id":3,"seq":3,"chave":"%1","amigo":"BIA","minha":true,"criadaEm":5}})")
                    .arg(refused.key)
                    .toUtf8());
    // No clock movement follows, so the third request has to come from retry() itself.
    chat->retry(u"BIA"_s, refused.key);
    ASSERT_TRUE(test::waitFor([&] { return posted(u"/api/mensagens"_s).size() == 3 && !chat->polling(); }));
    settle();
    EXPECT_TRUE(posted(u"/api/mensagens"_s).last().body.contains(refused.key.toUtf8()));
    EXPECT_EQ(chat->last(u"BIA"_s)->status(), ChatStatus::sent);
}

// Opening a conversation on a hidden page reads nothing: the unread count stays at 2 and no mark
// goes out. Showing the page is what turns the open conversation into a read one.
TEST_F(ChatControllerTest, readMarksGoOutOnceAndOnlyWhileThePageIsShown)
{
    site.onJson(u"GET /api/mensagens"_s, pageJson({incomingJson(40, u"a"_s), incomingJson(41, u"b"_s)}, 2));
    started(false);
    chat->open(u"BIA"_s);
    settle();
    EXPECT_TRUE(posted(u"/api/mensagens/lidas"_s).isEmpty());
    EXPECT_EQ(chat->unread(), 2);

    site.on(u"POST /api/mensagens/lidas"_s, FakeReply{.status = 500, .body = "{}"});
    site.onJson(u"GET /api/mensagens"_s, pageJson({}, 2));
    chat->setActive(true);
    // Checked before the event loop runs: the count falls at once and does not wait for the site
    // to accept the mark.
    EXPECT_EQ(chat->unread(), 0);
    ASSERT_TRUE(
        test::waitFor([&] { return !posted(u"/api/mensagens/lidas"_s).isEmpty() && !chat->polling(); }));
    settle();
    // The failed mark stays and goes out with a later poll, once.
    site.onJson(u"POST /api/mensagens/lidas"_s, "{}");
    for (int i = 0; i < 3; ++i)
        expectNextPollAfter(chat->pollDelayMs());
    const QList<test::FakeRequest> marks = posted(u"/api/mensagens/lidas"_s);
    // One request that got the 500 and one repeat that was accepted, although three more polls
    // have run.
    ASSERT_EQ(marks.size(), 2);
    for (const test::FakeRequest &mark : marks)
        EXPECT_EQ(mark.body, R"({"codigo":"BIA","ate":41})");
    const qsizetype sent = marks.size();
    expectNextPollAfter(10'000);
    EXPECT_EQ(posted(u"/api/mensagens/lidas"_s).size(), sent);
    EXPECT_EQ(chat->failures(), 0);
}

// The two texts fail at different points: one is not JSON at all, the other is JSON for the right
// owner with a format the chat does not take. Both are written through the sealing store, so
// unsealing works and the content is what locks the chat.
TEST_F(ChatControllerTest, fileThatDoesNotReadLocksTheChatAndIsLeftAlone)
{
    for (const QString &content : {u"isto não é JSON"_s, uR"({"formato":2,"dono":"ANA123"})"_s}) {
        SCOPED_TRACE(content.toStdString());
        test::syncWait(chatStore(u"ANA123"_s).write(content));
        const QByteArray onDisk = dir.read(u"conversas-ANA123.json"_s);
        signIn();
        // A new controller for each text, so that the file is loaded afresh and no lock is carried
        // over from the round before.
        chat = std::make_unique<ChatController>(
            *account, [this](const QString &code) { return chatStore(code); }, clock);
        const qsizetype before = polls();
        chat->start();
        ASSERT_TRUE(test::waitFor([&] { return chat->locked(); }));
        EXPECT_FALSE(chat->send(u"BIA"_s, u"oi"_s));
        // Three ways to a poll are tried in turn: a direct call, opening the page, and letting the
        // longest wait pass. A locked chat must ask the site for nothing, and the raw bytes on
        // disk must stay as they were.
        test::syncWait(chat->poll());
        chat->setActive(true);
        clock.advance(ChatController::kMaxPollMs);
        settle();
        EXPECT_EQ(polls(), before);
        EXPECT_EQ(dir.read(u"conversas-ANA123.json"_s), onDisk);
        chat->setActive(false);
    }
}

TEST_F(ChatControllerTest, unauthorizedPollSignsOutAndDropsTheBook)
{
    started(true);
    site.onJson(u"GET /api/mensagens"_s, R"({"mensagem":"Sessão encerrada."})", 401);
    clock.advance(10'000);
    // Both are waited for: the account has to sign out and the chat has to follow by dropping its
    // owner.
    ASSERT_TRUE(
        test::waitFor([&] { return account->status() == AccountStatus::signedOut && !chat->ownCode(); }));
    EXPECT_FALSE(chat->ownCode());
    EXPECT_FALSE(chat->send(u"BIA"_s, u"oi"_s));
    const qsizetype after = polls();
    // Even the longest wait brings no poll, so no timer is left running for the ended session.
    clock.advance(ChatController::kMaxPollMs);
    settle();
    EXPECT_EQ(polls(), after);
}

TEST_F(ChatControllerTest, presenceIsReportedWhileStudyingAndFalseOnceAtTheEnd)
{
    started(true);
    // Each report's answer is taken before the fake clock moves on: one still on the wire when
    // the clock passes the wait limit counts as lost, and is rightly sent again at the next poll.
    const auto reported = [&](qsizetype count) {
        // A request seen at the site is not enough. The controller must also have taken the
        // answer, or the next clock step could turn it into a lost report.
        return test::waitFor([&] {
            return posted(u"/api/eu/estudando"_s).size() == count && chat->presenceReportsOnTheWay() == 0;
        });
    };
    chat->setStudying(true);
    ASSERT_TRUE(reported(1));
    EXPECT_EQ(posted(u"/api/eu/estudando"_s)[0].body, R"({"estudando":true})");
    // The first report went out at once. Fifty-nine polls reach 590 s without another, and the
    // sixtieth, at 600 s, repeats it.
    for (int i = 0; i < 59; ++i) // 590 s of polls: not yet again
        expectNextPollAfter(10'000);
    EXPECT_EQ(posted(u"/api/eu/estudando"_s).size(), 1);
    expectNextPollAfter(10'000);
    ASSERT_TRUE(reported(2));

    chat->setStudying(false);
    ASSERT_TRUE(reported(3));
    EXPECT_EQ(posted(u"/api/eu/estudando"_s)[2].body, R"({"estudando":false})");
    // The closing false is not repeated by later polls, unlike the true.
    expectNextPollAfter(10'000);
    settle();
    EXPECT_EQ(posted(u"/api/eu/estudando"_s).size(), 3);
}

// A report is repeated early only after its call has failed. While it is still on its way, polls
// leave it alone, so the site does not get it twice.
TEST_F(ChatControllerTest, aPresenceReportLostOnTheWayIsSentAgainAtTheNextPoll)
{
    started(true);
    site.on(u"POST /api/eu/estudando"_s, FakeReply{.stall = true});
    chat->setStudying(true);
    ASSERT_TRUE(test::waitFor([&] { return posted(u"/api/eu/estudando"_s).size() == 1; }));
    expectNextPollAfter(10'000);
    EXPECT_EQ(posted(u"/api/eu/estudando"_s).size(), 1) << "sent again while the first was on its way";
    // Applies to the next report; the one already stalled still runs into the wait limit.
    site.onJson(u"POST /api/eu/estudando"_s, "{}");
    // The stalled answer ends at the wait limit; the poll after that reports again, long
    // before the ten-minute repeat.
    expectNextPollAfter(10'000);
    expectNextPollAfter(10'000);
    ASSERT_TRUE(test::waitFor([&] { return posted(u"/api/eu/estudando"_s).size() == 2; }));
    EXPECT_EQ(posted(u"/api/eu/estudando"_s)[1].body, R"({"estudando":true})");
    ASSERT_TRUE(test::waitFor([&] { return chat->presenceReportsOnTheWay() == 0; }));
}

// Three reports go out: true, false, true. When the oldest fails late, the newest has already been
// accepted. If that failure made the controller forget what it last reported, the next poll would
// send a fourth.
TEST_F(ChatControllerTest, aLateFailureOfAnOlderPresenceReportDoesNotRepeatTheNewerOne)
{
    started(true);
    site.on(u"POST /api/eu/estudando"_s, FakeReply{.stall = true});
    chat->setStudying(true);
    ASSERT_TRUE(test::waitFor([&] { return posted(u"/api/eu/estudando"_s).size() == 1; }));
    // A pause and a new start while the first report hangs: both are answered.
    site.onJson(u"POST /api/eu/estudando"_s, "{}");
    chat->setStudying(false);
    ASSERT_TRUE(test::waitFor([&] { return posted(u"/api/eu/estudando"_s).size() == 2; }));
    chat->setStudying(true);
    // Both answers are taken before the fake clock moves on (one still on the wire at the wait
    // limit would count as lost): only the first report is left hanging.
    ASSERT_TRUE(test::waitFor(
        [&] { return posted(u"/api/eu/estudando"_s).size() == 3 && chat->presenceReportsOnTheWay() == 1; }));
    // The first report fails at the wait limit; the polls after it have nothing to repeat.
    for (int i = 0; i < 3; ++i)
        expectNextPollAfter(10'000);
    ASSERT_TRUE(test::waitFor([&] { return chat->presenceReportsOnTheWay() == 0; }));
    expectNextPollAfter(10'000);
    settle();
    EXPECT_EQ(posted(u"/api/eu/estudando"_s).size(), 3);
}

// A poll belongs to the account that started it. When it ends after a switch, its result must
// reach neither the new account's book nor its failure count.
TEST_F(ChatControllerTest, switchingAccountsDropsTheBookAndDiscardsTheOldPoll)
{
    started(true);
    // The old account's poll stalls on the wire while the user signs in as someone else.
    site.on(u"GET /api/mensagens"_s, FakeReply{.stall = true});
    const qsizetype before = polls();
    clock.advance(10'000);
    ASSERT_TRUE(test::waitFor([&] { return polls() == before + 1; }));
    ASSERT_TRUE(chat->polling());
    site.onJson(u"GET /api/eu"_s, "{\"conta\":" + test::accountJson(u"Caio"_s, u"CAIO9"_s) + "}");
    // Set before the refresh, so the new account's first poll finds its own page while the old
    // request goes on hanging.
    site.onJson(u"GET /api/mensagens"_s, pageJson({incomingJson(1, u"novo"_s, u"ZECA"_s)}, 1));
    test::syncWait(account->refresh());
    ASSERT_EQ(chat->ownCode(), u"CAIO9"_s);
    EXPECT_TRUE(chat->conversation(u"BIA"_s).isEmpty());
    // Ends the old poll at its limit. The new account's message then arrives, with the failure
    // count still at 0.
    clock.advance(HttpOnlineService::kWaitLimitMs);
    ASSERT_TRUE(test::waitFor([&] { return chat->conversation(u"ZECA"_s).size() == 1 && !chat->polling(); }));
    EXPECT_EQ(chat->failures(), 0);
    // The old account's file may be missing or present, but it must not contain the new account's
    // conversation.
    EXPECT_FALSE(QFileInfo::exists(chatFile()) && storedBook().conversations().contains(u"ZECA"_s));
}

// Twelve long unread messages, six from each of two friends: more than the file may hold.
QByteArray longUnreadPage(qint64 cursor, const QList<QByteArray> &after = {})
{
    QList<QByteArray> updates;
    for (qint64 id = 1; id <= 12; ++id)
        updates.append(
            QStringLiteral(R"({"id":%1,"seq":%1,"chave":"k%1","amigo":"%2","criadaEm":%3,"texto":"%4"})")
                .arg(id)
                .arg(id <= 6 ? u"BIA"_s : u"CAU"_s)
                .arg(1'772'874'000'000 + id)
                .arg(u"€"_s.repeated(2'000))
                .toUtf8());
    return pageJson(updates + after, cursor);
}

// Unread messages are not dropped to make the file fit, so the save fails and the poll counts as
// failed. Messages already read can be left out of the file, which is why reading one conversation
// lets the save succeed.
TEST_F(ChatControllerTest, unreadBeyondTheFileLimitStaysShownUntilReadAndThenSaves)
{
    site.onJson(u"GET /api/amigos"_s,
                R"({"amigos":[{"nome":"Bia","codigo":"BIA"},{"nome":"Cau","codigo":"CAU"}]})");
    started(false);
    site.onJson(u"GET /api/mensagens"_s, longUnreadPage(12));
    clock.advance(ChatController::kIdlePollMs);
    ASSERT_TRUE(test::waitFor([&] { return chat->failures() == 1 && !chat->polling(); }));
    settle();
    // Not saved, but kept here to be read; the stream is asked again from the old cursor.
    EXPECT_EQ(chat->conversation(u"BIA"_s).size(), 6);
    EXPECT_EQ(chat->unread(), 12);
    EXPECT_EQ(storedBook().cursor(), 0);
    // What the next attempt brings is shown as well, though it cannot be saved either.
    int notified = 0;
    chat->addListener([&notified] { ++notified; });
    // The twelve known messages come again with one new one. BIA then has 7 and not 13, since
    // repeated messages are recognised.
    site.onJson(u"GET /api/mensagens"_s, longUnreadPage(13, {incomingJson(13, u"mais"_s)}));
    // Twice the idle wait, because one failure has been counted.
    expectNextPollAfter(2 * ChatController::kIdlePollMs);
    EXPECT_EQ(chat->failures(), 2);
    EXPECT_EQ(chat->conversation(u"BIA"_s).size(), 7);
    EXPECT_GT(notified, 0);

    // Reading one conversation makes room in the file, yet every message read stays on screen.
    chat->open(u"BIA"_s);
    // Showing the page reads BIA's seven messages and polls at once. CAU's six stay unread.
    chat->setActive(true);
    settle();
    EXPECT_EQ(chat->conversation(u"BIA"_s).size(), 7);
    EXPECT_EQ(chat->unread(), 6);
    ASSERT_TRUE(test::waitFor([&] { return chat->failures() == 0 && storedBook().cursor() == 13; }));
    const ChatBook stored = storedBook();
    EXPECT_EQ(stored.unread(u"CAU"_s), 6);
    // The file holds fewer of BIA's messages than the screen does. The trimming touches the saved
    // copy and not the book in memory.
    EXPECT_LT(stored.conversation(u"BIA"_s).size(), 7);
    EXPECT_EQ(stored.conversation(u"BIA"_s).value(0).readMs.has_value(), true);
    EXPECT_EQ(chat->conversation(u"BIA"_s).size(), 7);
}

// The same twelve messages with BIA's conversation already on screen. Marking them read has to
// come before the save; the other way round, the save would fail as in the test above.
TEST_F(ChatControllerTest, openConversationIsReadBeforeTheSaveThatNeedsItsRoom)
{
    started(true);
    chat->open(u"BIA"_s);
    site.onJson(u"GET /api/mensagens"_s, longUnreadPage(12));
    clock.advance(ChatController::kActivePollMs);
    ASSERT_TRUE(test::waitFor([&] { return polls() >= 2 && !chat->polling(); }));
    settle();
    // The conversation on screen is read as it arrives; that leaves room for the rest.
    EXPECT_EQ(chat->failures(), 0);
    // CAU is not in this fixture's friend list, so his six unread messages do not count here,
    // though the stored book still has them.
    EXPECT_EQ(chat->unread(), 0);
    ASSERT_TRUE(test::waitFor([&] { return storedBook().cursor() == 12; }));
    EXPECT_EQ(storedBook().unread(u"CAU"_s), 6);
    ASSERT_TRUE(test::waitFor([&] { return posted(u"/api/mensagens/lidas"_s).size() == 1; }));
    // The mark stops at 6, BIA's last message, and not at the page's cursor of 12.
    EXPECT_EQ(posted(u"/api/mensagens/lidas"_s)[0].body, R"({"codigo":"BIA","ate":6})");
}

// Four rounds: the call hangs in the sending or in the fetching, and the controller is either
// disposed or destroyed meanwhile. When the call ends later, there must be no new poll and no word
// to the listeners.
TEST_F(ChatControllerTest, controllerLeftDuringASendOrAFetchTouchesNothingAfterwards)
{
    signIn();
    for (const QString &route : {u"POST /api/mensagens"_s, u"GET /api/mensagens"_s}) {
        for (const bool destroy : {false, true}) {
            SCOPED_TRACE(QString(route + (destroy ? u" destroyed"_s : u" disposed"_s)).toStdString());
            // Otherwise the message left pending by the round before would be loaded and sent
            // again.
            QFile::remove(chatFile());
            site.onJson(u"GET /api/mensagens"_s, pageJson({}, 0));
            site.onJson(u"POST /api/mensagens"_s, R"({"mensagem":"Não é seu amigo."})", 403);
            chat = std::make_unique<ChatController>(
                *account, [this](const QString &code) { return chatStore(code); }, clock);
            const qsizetype first = polls();
            chat->setActive(true);
            chat->start();
            ASSERT_TRUE(test::waitFor([&] { return polls() > first && !chat->polling(); }));
            settle();
            site.on(route, FakeReply{.stall = true});
            int notified = 0;
            chat->addListener([&notified] { ++notified; });
            ASSERT_TRUE(chat->send(u"BIA"_s, u"no caminho"_s));
            // Read before the event loop runs again, so the request that send() has set off is
            // still to come.
            const qsizetype wire = site.requestsTo(route).size();
            ASSERT_TRUE(test::waitFor([&] { return site.requestsTo(route).size() == wire + 1; }));
            if (destroy)
                chat.reset();
            else
                chat->dispose();
            // Leaving may itself notify; what counts is what happens from here on.
            notified = 0;
            const qsizetype before = polls();
            // First the hanging call ends, then the longest poll wait passes, which would reveal a
            // timer still running.
            clock.advance(HttpOnlineService::kWaitLimitMs);
            settle(false);
            clock.advance(ChatController::kMaxPollMs);
            settle(false);
            EXPECT_EQ(polls(), before);
            EXPECT_EQ(notified, 0);
            if (!destroy) {
                EXPECT_FALSE(chat->polling());
            }
        }
    }
    // The last round leaves `chat` null, and the fixture's destructor calls dispose() on it.
    chat = std::make_unique<ChatController>(
        *account, [this](const QString &code) { return chatStore(code); }, clock);
}

TEST_F(ChatControllerTest, removingAFriendForgetsTheConversation)
{
    site.onJson(u"GET /api/mensagens"_s, pageJson({incomingJson(4, u"a"_s)}, 1));
    started(true);
    chat->open(u"BIA"_s);
    ASSERT_TRUE(test::syncWait(chat->removeFriend(u"BIA"_s)));
    EXPECT_TRUE(chat->conversation(u"BIA"_s).isEmpty());
    EXPECT_FALSE(chat->openFriend());
    // Read without waiting: by the time removeFriend() has finished, the file must already be
    // without the conversation.
    EXPECT_FALSE(storedBook().conversations().contains(u"BIA"_s));
    // value(0) gives an empty request if none was made, so the test fails on the comparison
    // instead of reading outside the list.
    EXPECT_EQ(posted(u"/api/amigos/remover"_s).value(0).body, R"({"codigo":"BIA"})");
}

TEST_F(ChatControllerTest, unreadCountsTheListedFriendsOnlyAndFollowsTheList)
{
    // ZECA is no longer a friend: his conversation stays in the book but not in the count.
    site.onJson(u"GET /api/mensagens"_s,
                pageJson({incomingJson(1, u"a"_s), incomingJson(2, u"b"_s, u"ZECA"_s),
                          incomingJson(3, u"c"_s, u"ZECA"_s)},
                         3));
    started(false);
    // With no friend list loaded yet, there is nothing to filter by and all three messages count.
    ASSERT_FALSE(account->friends());
    EXPECT_EQ(chat->unread(), 3);

    int notified = 0;
    chat->addListener([&notified] { ++notified; });
    test::syncWait(account->loadFriends());
    ASSERT_TRUE(account->friends());
    EXPECT_EQ(chat->unread(), 1);
    // The count changed without a new message, so the listeners must hear about a change of the
    // list too.
    EXPECT_GT(notified, 0);
    EXPECT_EQ(chat->conversation(u"ZECA"_s).size(), 2);

    site.onJson(u"GET /api/amigos"_s,
                R"({"amigos":[{"nome":"Bia","codigo":"BIA"},{"nome":"Zeca","codigo":"ZECA"}]})");
    test::syncWait(account->loadFriends());
    EXPECT_EQ(chat->unread(), 3);
    // A loaded but empty list is not the same as none: here nobody is a friend and the count is 0,
    // where it was 3 before any list.
    site.onJson(u"GET /api/amigos"_s, R"({"amigos":[]})");
    test::syncWait(account->loadFriends());
    EXPECT_EQ(chat->unread(), 0);
}

} // namespace
} // namespace tirven
