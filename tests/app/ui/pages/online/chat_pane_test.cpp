// The chat pane over a real chat controller against the loopback site: sending on Enter (and
// not on Shift+Enter, during a composition or with blanks only), the refusal notice, a failed
// message and its retry, the day separators around midnight, the friend's header and trophy
// box, a locked chat, the offline strip and removing the friend.
#include "ui/pages/online/chat_pane.h"

#include "network_fixture.h"
#include "support/render.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/pages/online/network_text.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Each test drives one pane, shown in the inherited window, through its widgets' object names. The
// usual order is to set the clock and the site's replies, then call ready(), then pane().
// composer(), type() and press() go through _pane, so they work only after pane().
class ChatPaneTest : public test::NetworkFixture {
protected:
    // Looks the friend up by code in the list the account has loaded, so loadFriends() must have
    // run and the code must be in that list: the entry found is dereferenced right after the
    // check.
    ChatPane &pane(const QString &code = u"JOAO"_s)
    {
        std::optional<OnlineFriend> person;
        for (const OnlineFriend &f : account->friends()->friends) {
            if (f.code == code)
                person = f;
        }
        EXPECT_TRUE(person);
        _pane = new ChatPane(*account, *chat, *person, {}, clock);
        // The layout hands the pane to the window as its parent. The window is declared after the
        // account and the chat in the fixture, so it is destroyed first and the pane is gone
        // before the controllers it was given.
        window.layout()->addWidget(_pane);
        window.show();
        settle();
        return *_pane;
    }
    // Signing in runs the first poll, so a reply to GET /api/mensagens that the first poll should
    // see must be set before this call.
    void ready()
    {
        signedIn();
        loadFriends();
    }
    QPlainTextEdit *composer() const { return _pane->composer(); }
    // Replaces the whole text in one step instead of sending keys, which leaves the text cursor at
    // the start. A test that edits at the end has to move it there first.
    void type(const QString &text)
    {
        composer()->setPlainText(text);
        composer()->setFocus();
        settle();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(composer(), key, modifiers);
        settle();
    }
    // Takes the first label inside each widget named "notice" and keeps the last one found. With
    // no notice the result is empty, which is what a test can wait on.
    [[nodiscard]] QString noticeText() const
    {
        const QLabel *label = nullptr;
        for (QWidget *w : window.findChildren<QWidget *>(u"notice"_s)) {
            if (const auto *text = w->findChild<QLabel *>())
                label = text;
        }
        return label ? label->text() : QString();
    }
    QString tickOf(const QString &key) const
    {
        const QWidget *tick = find(u"chat-tick-"_s + key);
        return tick ? tick->toolTip() : u"<none>"_s;
    }

    // Turns null when the pane is deleted, so a test can delete one pane and open another.
    QPointer<ChatPane> _pane;
};

TEST_F(ChatPaneTest, enterSendsTrimmedTextAndBlanksStayUnsent)
{
    // The site takes the message and does not answer. settle() leaves the fake clock alone, so the
    // wait cannot run out and the message stays in its waiting state for the checks below.
    site.on(u"POST /api/mensagens"_s, test::FakeReply{.stall = true});
    ready();
    pane();
    EXPECT_EQ(textOf(u"chat-empty"_s), u"Diga oi para João Silva."_s);
    EXPECT_FALSE(find(u"chat-send"_s)->isEnabled());

    type(u"   "_s);
    // Enter on blanks must do nothing at all: no message is added, and the three blanks stay in
    // the composer instead of being cleared as after a send.
    press(Qt::Key_Return);
    EXPECT_FALSE(chat->last(u"JOAO"_s));
    EXPECT_EQ(composer()->toPlainText(), u"   "_s);
    EXPECT_FALSE(find(u"chat-send"_s)->isEnabled());

    type(u"  oi, tudo bem? "_s);
    EXPECT_TRUE(find(u"chat-send"_s)->isEnabled());
    press(Qt::Key_Enter); // the keypad's Enter sends too
    ASSERT_TRUE(chat->last(u"JOAO"_s));
    // The two blanks in front and the one at the end are gone, while those between the words stay.
    EXPECT_EQ(chat->last(u"JOAO"_s)->text, u"oi, tudo bem?"_s);
    EXPECT_TRUE(composer()->toPlainText().isEmpty());
    EXPECT_TRUE(composer()->hasFocus());
    // The widgets of a message carry its key in their names, so the tick is looked up with the key
    // the chat gave it.
    const QString key = chat->last(u"JOAO"_s)->key;
    EXPECT_EQ(tickOf(key), u"Aguardando envio"_s);
    EXPECT_TRUE(shown(u"chat-day-Hoje"_s));
}

TEST_F(ChatPaneTest, shiftEnterAndCompositionDoNotSend)
{
    ready();
    pane();
    type(u"linha"_s);
    // setPlainText() left the cursor at the start. Without this move the line break would land
    // before the word and the text would be "\nlinha".
    composer()->moveCursor(QTextCursor::End);
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(chat->last(u"JOAO"_s));
    EXPECT_EQ(composer()->toPlainText(), u"linha\n"_s);

    // While the input method composes, Enter belongs to it.
    QInputMethodEvent compose(u"ã"_s, {});
    // The event carries "ã" only as composition text, which is not yet part of the document.
    QCoreApplication::sendEvent(composer(), &compose);
    press(Qt::Key_Return);
    EXPECT_FALSE(chat->last(u"JOAO"_s));
    // The commit ends the composition and inserts "ã" at the cursor, after the line break. The
    // next Enter is an ordinary one again and sends.
    QInputMethodEvent commit;
    commit.setCommitString(u"ã"_s);
    QCoreApplication::sendEvent(composer(), &commit);
    press(Qt::Key_Return);
    ASSERT_TRUE(chat->last(u"JOAO"_s));
    EXPECT_TRUE(chat->last(u"JOAO"_s)->text.startsWith(u"linha"_s));
}

TEST_F(ChatPaneTest, overlongTextIsRefusedWithTheNoticeAndKept)
{
    ready();
    pane();
    // One letter more than the 2.000 the notice allows, so this is the shortest text that is
    // refused for its length.
    const QString text(2'001, u'a');
    type(text);
    press(Qt::Key_Return);
    EXPECT_FALSE(chat->last(u"JOAO"_s));
    // The refused text stays whole, so the student can shorten it instead of writing it again.
    EXPECT_EQ(composer()->toPlainText(), text);
    ASSERT_TRUE(test::waitFor([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), u"A mensagem não pode ir assim: até 2.000 letras, sem caracteres especiais."_s);
}

TEST_F(ChatPaneTest, refusedMessageOffersRetryAndWaitsAgain)
{
    // A 400 is a refusal by the site, which marks the message as failed and brings up the retry
    // button.
    site.on(u"POST /api/mensagens"_s, test::FakeReply{.status = 400, .body = R"({"mensagem":"Não."})"});
    ready();
    pane();
    type(u"oi"_s);
    press(Qt::Key_Return);
    // The key is read once and used to the end: the retry sends the same message again, so its
    // tick and its button keep their names.
    const QString key = chat->last(u"JOAO"_s)->key;
    // The condition settles on each try, so the site's reply gets a chance to arrive before the
    // failed mark is read again.
    ASSERT_TRUE(test::waitFor([&] {
        settle();
        return chat->last(u"JOAO"_s)->failed;
    }));
    settle();
    EXPECT_EQ(tickOf(key), u"Não enviada"_s);
    ASSERT_TRUE(shown(u"chat-retry-"_s + key));
    // The retry stands on the accent of the student's own bubble: its words must show there.
    const auto *retry = find<TirButton>(u"chat-retry-"_s + key);
    EXPECT_GE(test::contrast(retry->buttonStyle().foregroundAt({}), brandAccent(retry)), 4.5);
    // Its words are whole under a short message.
    EXPECT_GE(retry->width(), retry->sizeHint().width());

    // Changed before the click, because the route would otherwise answer 400 again and the message
    // could fail before its waiting state is checked.
    site.on(u"POST /api/mensagens"_s, test::FakeReply{.stall = true});
    click(u"chat-retry-"_s + key);
    EXPECT_FALSE(chat->last(u"JOAO"_s)->failed);
    EXPECT_EQ(tickOf(key), u"Aguardando envio"_s);
    EXPECT_FALSE(shown(u"chat-retry-"_s + key));
}

TEST_F(ChatPaneTest, midnightSeparatesTheDays)
{
    // Builds local times, since the separators follow the student's own midnight and not the UTC
    // one.
    const auto ms = [](int month, int day, int hour, int minute) {
        return DateTime::local(2026, month, day, hour, minute).ms();
    };
    clock.setNow(DateTime::local(2026, 3, 7, 9, 0));
    // Messages 2 and 3 are only two minutes apart but lie on either side of midnight, while 3 and
    // 4 are eight hours apart on the same day. Four messages therefore need three separators.
    site.onJson(u"GET /api/mensagens"_s,
                streamPage({incoming(1, u"JOAO"_s, ms(3, 3, 10, 0)), incoming(2, u"JOAO"_s, ms(3, 6, 23, 59)),
                            incoming(3, u"JOAO"_s, ms(3, 7, 0, 1)), incoming(4, u"JOAO"_s, ms(3, 7, 8, 0))},
                           4));
    ready();
    pane();
    // The messages come from the loopback site: on a busy machine they may take longer than a
    // settle to arrive.
    ASSERT_TRUE(test::waitFor([this] { return textOf(u"chat-time-k4"_s) != u"<none>"_s; }));
    QList<QWidget *> chips;
    // Only visible chips count, as a rebuilt part can leave hidden ones behind until the event
    // loop deletes them.
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (w->objectName().startsWith(u"chat-day-"_s) && w->isVisibleTo(&window))
            chips.append(w);
    }
    // The order of child widgets need not be their order on the screen, so the chips are sorted by
    // their height in the pane.
    std::sort(chips.begin(), chips.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QStringList labels;
    // "chat-day-" has nine characters, so mid(9) leaves just the label, such as "Ontem".
    for (QWidget *chip : chips)
        labels.append(chip->objectName().mid(9));
    EXPECT_EQ(labels, (QStringList{u"03/03/2026"_s, u"Ontem"_s, u"Hoje"_s}));
    EXPECT_EQ(textOf(u"chat-time-k2"_s), u"23:59"_s);
}

TEST_F(ChatPaneTest, newMessagesKeepTheShownBubblesAndWhereTheStudentReads)
{
    clock.setNow(DateTime::local(2026, 3, 7, 9, 0));
    // Message n is written at 08:n, so the thirty messages run from 08:01 to 08:30 on the same day
    // and share one separator.
    const auto at = [](int minute) { return DateTime::local(2026, 3, 7, 8, minute).ms(); };
    QList<QByteArray> page;
    for (int id = 1; id <= 30; ++id)
        page.append(incoming(id, u"JOAO"_s, at(id)));
    site.onJson(u"GET /api/mensagens"_s, streamPage(page, 30));
    ready();
    // A small window makes thirty bubbles overflow. Without a scroll range the position checks
    // below would prove nothing.
    window.resize(500, 400);
    pane();
    ASSERT_TRUE(test::waitFor([this] { return textOf(u"chat-time-k30"_s) != u"<none>"_s; }));
    settle();
    auto *scroll = find<QScrollArea>(u"chat-messages"_s);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the fixture must overflow the pane";
    EXPECT_EQ(bar->value(), bar->maximum()) << "opens on the newest message";
    // Kept as QPointers because a deleted widget turns them null. With plain pointers, a new
    // bubble created at the old address could pass for the old one.
    const QPointer<QWidget> oldest = find(u"chat-bubble-k1"_s);
    const QPointer<QWidget> chip = find(u"chat-day-Hoje"_s);
    ASSERT_TRUE(oldest && chip);

    // Reading older messages: a new one arrives below without moving the view.
    bar->setValue(40);
    // The next page holds only the new message, as a stream read from cursor 30 would. The thirty
    // shown before have to come from what the chat already keeps.
    site.onJson(u"GET /api/mensagens"_s, streamPage({incoming(31, u"JOAO"_s, at(31))}, 31));
    syncPoll();
    ASSERT_TRUE(test::waitFor([this] { return shown(u"chat-bubble-k31"_s); }));
    settle();
    // 40 is away from the bottom, so the view must stay there although the content has grown below
    // it.
    EXPECT_EQ(bar->value(), 40);
    EXPECT_EQ(find(u"chat-bubble-k1"_s), oldest.data()) << "a shown bubble was rebuilt";
    EXPECT_EQ(find(u"chat-day-Hoje"_s), chip.data());

    // Back at the bottom, the view follows the next one; only the changed own message is redrawn.
    bar->setValue(bar->maximum());
    // The stalled reply keeps the own message waiting, so its tick has a known state when it is
    // read.
    site.on(u"POST /api/mensagens"_s, test::FakeReply{.stall = true});
    type(u"tudo certo"_s);
    press(Qt::Key_Return);
    const QString key = chat->last(u"JOAO"_s)->key;
    settle();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(tickOf(key), u"Aguardando envio"_s);
    EXPECT_EQ(find(u"chat-bubble-k1"_s), oldest.data());
    // Exactly one visible row per message: nothing shown twice, nothing left behind.
    int rows = 0;
    // Counts rows that are still visible: thirty from the first page, number 31 from the poll and
    // the student's own message make 32. A row left over from a redraw would raise the count.
    for (QWidget *w : window.findChildren<QWidget *>(u"chat-row"_s))
        rows += w->isVisibleTo(&window) ? 1 : 0;
    EXPECT_EQ(rows, 32);
}

TEST_F(ChatPaneTest, messageTimesNoCalendarHoldsShowTheTextWithoutATime)
{
    // The site is free to send any whole number as the time of a message.
    clock.setNow(DateTime::local(2026, 3, 7, 9, 0));
    // Both values fit a signed 64-bit integer, whose limit is about 9.22e18, so they parse as
    // numbers. As milliseconds they lie hundreds of millions of years away from 1970.
    site.onJson(u"GET /api/mensagens"_s,
                streamPage({incoming(1, u"JOAO"_s, 9'000'000'000'000'000'000),
                            incoming(2, u"JOAO"_s, -9'000'000'000'000'000'000)},
                           2));
    ready();
    pane();
    ASSERT_TRUE(test::waitFor([this] {
        return textOf(u"chat-text-k1"_s) != u"<none>"_s && textOf(u"chat-text-k2"_s) != u"<none>"_s;
    }));
    EXPECT_EQ(textOf(u"chat-text-k1"_s), u"oi 1"_s);
    EXPECT_EQ(textOf(u"chat-text-k2"_s), u"oi 2"_s);
    EXPECT_EQ(textOf(u"chat-time-k1"_s), QString());
    EXPECT_EQ(textOf(u"chat-time-k2"_s), QString());
}

// A bubble is as wide as its text needs, up to its share of the pane: a sentence that fits goes
// on one line, a longer one wraps only at the share. The messages stand on the pane's card, with
// no box of the window's colour behind them.
TEST_F(ChatPaneTest, aBubbleTakesTheWidthItsTextNeedsUpToItsShare)
{
    clock.setNow(DateTime::local(2026, 3, 7, 9, 0));
    // The three messages are one millisecond apart, which keeps their order definite.
    const qint64 at = DateTime::local(2026, 3, 7, 8, 0).ms();
    const QString sentence = u"Terminei a lista quatro de física, a questão doze é bem chata."_s;
    site.onJson(u"GET /api/mensagens"_s,
                streamPage({incoming(1, u"JOAO"_s, at, sentence), incoming(2, u"JOAO"_s, at + 1, u"Oi"_s),
                            incoming(3, u"JOAO"_s, at + 2, sentence + u' ' + sentence + u' ' + sentence)},
                           3));
    // Wide enough for the sentence to fit the bubble's share on one line, while three of them in a
    // row do not fit.
    window.resize(1000, 700);
    ready();
    pane();
    ASSERT_TRUE(test::waitFor([this] { return textOf(u"chat-text-k3"_s) != u"<none>"_s; }));
    settle();
    const auto *messages = find<QScrollArea>(u"chat-messages"_s);
    ASSERT_NE(messages, nullptr);
    EXPECT_FALSE(messages->widget()->autoFillBackground());

    // The share is a fraction of the pane's width, cut to whole pixels. The long bubble must match
    // this number exactly.
    const int share = int(_pane->width() * ChatPane::kBubbleShare);
    const auto *text = find<QLabel>(u"chat-text-k1"_s);
    const QFontMetrics metrics(text->font());
    const QWidget *one = find(u"chat-bubble-k1"_s);
    // A label at least as wide as the sentence and lower than two lines can only show it on a
    // single line.
    EXPECT_GE(text->width(), metrics.horizontalAdvance(sentence));
    EXPECT_LT(text->height(), 2 * metrics.lineSpacing());
    EXPECT_LE(one->width(), share);
    EXPECT_LT(find(u"chat-bubble-k2"_s)->width(), one->width());
    const QWidget *wrapped = find(u"chat-bubble-k3"_s);
    EXPECT_EQ(wrapped->width(), share);
    EXPECT_GE(find<QLabel>(u"chat-text-k3"_s)->height(), 2 * metrics.lineSpacing());
}

TEST_F(ChatPaneTest, headerShowsTheWeekAndTheTrophyBoxHidesTheFriend)
{
    // The friend's minutes are stored under fixed dates, so the clock must stand on 7 March 2026
    // for 30 to be today's and for 30 + 15 = 45 to be the week's.
    clock.setNow(DateTime::local(2026, 3, 7, 9, 0));
    ready();
    pane();
    // 30 today and 15 two days ago; the 20th of February is outside the seven days.
    EXPECT_EQ(textOf(u"chat-friend-status"_s), friendStudyLine(30, 45));
    auto *box = find<QCheckBox>(u"chat-compare"_s);
    ASSERT_TRUE(box && box->isVisibleTo(&window));
    EXPECT_TRUE(box->isChecked());
    // A checked box means that the friend is compared, so clearing it adds the code to the hidden
    // ones and checking it takes the code out again.
    click(u"chat-compare"_s);
    EXPECT_TRUE(account->compare().hiddenFriends.contains(u"JOAO"_s));
    EXPECT_FALSE(box->isChecked());
    click(u"chat-compare"_s);
    EXPECT_FALSE(account->compare().hiddenFriends.contains(u"JOAO"_s));
    EXPECT_TRUE(box->isChecked());

    // The first pane has to go before the second opens, since both use the same object names and
    // find() could return a widget of the wrong one.
    delete _pane;
    pane(u"BIA"_s);
    EXPECT_EQ(textOf(u"chat-friend-status"_s), u"Tempo de estudo oculto"_s);
    EXPECT_FALSE(shown(u"chat-compare"_s));
}

TEST_F(ChatPaneTest, lockedChatDisablesTheComposer)
{
    // The chat builds the file name from the signed-in account's code, which is ANA123 in the
    // fixture.
    QFile file(dir.file(u"conversas-ANA123.json"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The "sealed:" prefix lets the fixture's protector open the file, so what locks the chat is
    // the content and not a failure to unseal it.
    file.write(R"(sealed:{"formato":"tirven-conversas","versao":999})");
    file.close();
    // The file must be written before this call, because the chat reads it when it starts.
    ready();
    ASSERT_TRUE(test::waitFor([&] { return chat->locked(); }));
    pane();
    EXPECT_TRUE(shown(u"chat-locked"_s));
    EXPECT_FALSE(shown(u"chat-messages"_s));
    EXPECT_FALSE(composer()->isEnabled());
    // Text can be set on a disabled editor. With words in it, the send button stays off because of
    // the lock and not because the composer is empty.
    composer()->setPlainText(u"oi"_s);
    settle();
    EXPECT_FALSE(find(u"chat-send"_s)->isEnabled());
}

TEST_F(ChatPaneTest, offlineStripFollowsFailedPolls)
{
    ready();
    pane();
    EXPECT_FALSE(shown(u"chat-offline"_s));
    // The first poll, made in ready(), was answered normally, so the strip is hidden at first and
    // appears only through this failure.
    site.on(u"GET /api/mensagens"_s, test::FakeReply{.status = 503, .body = "{}"});
    syncPoll();
    // Makes sure the poll really counted as failed before the strip is checked.
    ASSERT_GT(chat->failures(), 0);
    EXPECT_TRUE(shown(u"chat-offline"_s));
}

TEST_F(ChatPaneTest, removingTheFriendAsksFirst)
{
    // The site answers a removal with the friends that remain, here only Bia.
    site.onJson(u"POST /api/amigos/remover"_s, R"({"amigos":[{"nome":"Bia","codigo":"BIA"}]})");
    ready();
    pane();
    auto *remove = find<QAction>(u"chat-remove-friend"_s);
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_TRUE(test::waitFor([&] { return shown(u"confirm-ok"_s); }));
    // Cancelling comes first, so the count of zero shows that the question alone sends nothing.
    confirm(false);
    EXPECT_EQ(requestsTo(u"POST /api/amigos/remover"_s), 0);
    remove->trigger();
    confirm(true);
    ASSERT_TRUE(test::waitFor([&] { return requestsTo(u"POST /api/amigos/remover"_s) == 1; }));
    // The quotes are part of the search, so the body must hold the exact code as a JSON string.
    EXPECT_TRUE(site.requestsTo(u"POST /api/amigos/remover"_s).last().body.contains("\"JOAO\""));
}

} // namespace
} // namespace tirven
