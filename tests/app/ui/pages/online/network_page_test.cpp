// The network page over a real account and chat controller against the loopback site: signing
// in through the browser seam, the friends list with its requests, search, order and unread
// pills, the list and the chat taking turns on a narrow window, a friend that goes away, the
// add-friend dialog, the show-time question, and a stalled site that blocks nothing.
#include "ui/pages/online/network_page.h"

#include "network_fixture.h"
#include "ui/pages/online/chat_pane.h"
#include "ui/pages/online/network_pieces.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Drives the whole page by the object names of its widgets, with the account and the chat of the
// fixture behind it. A test signs in, calls page() to build and show the page, and loads the
// friends, which also shows that a page already open follows the account.
class NetworkPageTest : public test::NetworkFixture {
protected:
    // Builds the page on the first call and returns the same one afterwards, so a test can call it
    // again just to read its state.
    NetworkPage &page()
    {
        if (!_page) {
            _page = new NetworkPage(
                NetworkPageArgs{.account = account.get(), .chat = chat.get(), .clock = &clock});
            window.layout()->addWidget(_page);
            window.show();
            settle();
        }
        return *_page;
    }
    // The codes of the visible rows from top to bottom.
    [[nodiscard]] QStringList rowOrder() const
    {
        QList<QWidget *> rows;
        for (QWidget *w : window.findChildren<QWidget *>()) {
            // Names beginning with "chat-row-tick" also begin with "chat-row-", so the ticks
            // inside the rows must be left out or they would count as friends.
            if (w->objectName().startsWith(u"chat-row-"_s) && !w->objectName().startsWith(u"chat-row-tick"_s)
                && w->isVisibleTo(&window))
                rows.append(w);
        }
        // The rows are sorted by their position on the screen, as the order of child widgets says
        // nothing about what the student sees. "chat-row-" has nine characters, so mid(9) leaves
        // the code.
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        QStringList codes;
        for (QWidget *row : rows)
            codes.append(row->objectName().mid(9));
        return codes;
    }
    void search(const QString &text)
    {
        find<QLineEdit>(u"network-search"_s)->setText(text);
        settle();
    }

private:
    // Starts null, which is how page() knows that it still has to build the page.
    QPointer<NetworkPage> _page;
};

TEST_F(NetworkPageTest, withoutTheOnlinePartOnlyTheHeadingAndTheUnavailableText)
{
    // Built without controllers, so page() is not used here: it would pass in those of the
    // fixture.
    auto *alone = new NetworkPage(NetworkPageArgs{});
    window.layout()->addWidget(alone);
    window.show();
    settle();
    EXPECT_EQ(textOf(u"network-unavailable"_s), u"Rede de estudos indisponível nesta versão."_s);
    // A null result is stronger than not being shown: the friends panel and the sign-in button are
    // not even created.
    EXPECT_EQ(find(u"friends-panel"_s), nullptr);
    EXPECT_EQ(find(u"account-sign-in"_s), nullptr);
}

TEST_F(NetworkPageTest, signInThroughTheBrowserThenTheFriendsAppear)
{
    signedOut();
    chat->setActive(true);
    page();
    EXPECT_EQ(textOf(u"account-prompt"_s), u"Entre com sua conta Google para conversar com seus amigos."_s);

    // No callback yet: the page waits and offers to cancel, which returns without a text.
    click(u"account-sign-in"_s);
    ASSERT_EQ(account->status(), AccountStatus::signingIn);
    EXPECT_EQ(textOf(u"account-prompt"_s),
              u"Continue no navegador que abriu. Quando terminar, volte aqui."_s);
    EXPECT_FALSE(shown(u"account-sign-in"_s));
    // Cancelling is the student's own choice, so the page returns to the sign-in button without an
    // error text.
    click(u"account-cancel"_s);
    ASSERT_TRUE(test::waitFor([&] { return account->status() == AccountStatus::signedOut; }));
    settle();
    EXPECT_TRUE(shown(u"account-sign-in"_s));
    EXPECT_FALSE(shown(u"account-error"_s));

    // From here on the fake browser answers the page it is sent to with a callback that carries a
    // code, so the second attempt can finish. The first had no such answer and stayed waiting.
    browser.visits = [](const QUrl &page) {
        return QStringList{test::FakeBrowser::callback(page, u"codigo=c1"_s)};
    };
    click(u"account-sign-in"_s);
    ASSERT_TRUE(test::waitFor([&] { return account->status() == AccountStatus::signedIn; }));
    // The test does not call loadFriends(), so the row also shows that signing in brings the
    // friends without any further step.
    ASSERT_TRUE(test::waitFor([&] {
        settle();
        return shown(u"chat-row-JOAO"_s);
    }));
    EXPECT_TRUE(shown(u"chat-none"_s));
    EXPECT_EQ(textOf(u"account-friend-code"_s), u"ANA123"_s);
}

TEST_F(NetworkPageTest, requestsCallTheirActionsAndSearchFoldsAccents)
{
    signedIn();
    page();
    loadFriends();
    EXPECT_EQ(textOf(u"friends-received"_s), u"Pedidos de amizade"_s);
    EXPECT_EQ(textOf(u"friends-sent"_s), u"Pedidos enviados"_s);
    EXPECT_EQ(textOf(u"friends-title"_s), u"Amigos"_s);
    // The site sends João before Bia. With no messages to order them, the page puts Bia first
    // instead of keeping the order of the reply.
    EXPECT_EQ(rowOrder(), (QStringList{u"BIA"_s, u"JOAO"_s}));

    // "joao" must find "João Silva" without the accent, and "  SILVA " in spite of its case and
    // the blanks around it. Blanks alone filter nothing, and "zé" matches nobody, which brings up
    // the empty text.
    const struct {
        QString text;
        QStringList rows;
        bool empty;
    } searches[] = {
        {u"joao"_s, {u"JOAO"_s}, false},
        {u"  SILVA "_s, {u"JOAO"_s}, false},
        {u"   "_s, {u"BIA"_s, u"JOAO"_s}, false},
        {u"zé"_s, {}, true},
    };
    for (const auto &s : searches) {
        search(s.text);
        EXPECT_EQ(rowOrder(), s.rows) << s.text.toStdString();
        EXPECT_EQ(shown(u"network-search-empty"_s), s.empty) << s.text.toStdString();
    }
    // Clears the filter before the request buttons are used.
    search({});

    // Both routes answer with the unchanged list, so Caio's and Duda's requests are still there
    // for the clicks that follow.
    site.onJson(u"POST /api/amigos/recusar"_s, friendsJson());
    site.onJson(u"POST /api/amigos/aceitar"_s, friendsJson());
    // Declining a received request and cancelling a sent one use the same route and differ only in
    // the code they send.
    const struct {
        QString button;
        QString route;
        QByteArray code;
    } actions[] = {
        {u"friend-decline-CAIO"_s, u"POST /api/amigos/recusar"_s, "CAIO"},
        {u"friend-cancel-DUDA"_s, u"POST /api/amigos/recusar"_s, "DUDA"},
        {u"friend-accept-CAIO"_s, u"POST /api/amigos/aceitar"_s, "CAIO"},
    };
    for (const auto &a : actions) {
        // Two of the actions share a route, so each is checked against the count before its click
        // and not against a fixed number.
        const qsizetype before = requestsTo(a.route);
        click(a.button);
        // The account must be idle again before the next click, since a request still under way
        // could keep that action from starting.
        ASSERT_TRUE(test::waitFor([&] { return requestsTo(a.route) == before + 1 && !account->busy(); }))
            << a.button.toStdString();
        EXPECT_TRUE(site.requestsTo(a.route).last().body.contains(QByteArray("\"" + a.code + "\"")))
            << a.button.toStdString();
        settle();
    }
}

TEST_F(NetworkPageTest, newestConversationFirstWithUnreadPills)
{
    // The fake clock starts in microseconds. Divided by 1000 it gives milliseconds, and 3'600'000
    // less is one hour before the start.
    const qint64 base = test::FakeClock::kStartNowUs / 1000 - 3'600'000;
    QList<QByteArray> updates;
    // João gets ids 1 to 99, which are 99 messages ending at base + 99. Bia gets ids 100 to 249,
    // which are 150 messages ending at base + 1'249, so hers is the newer conversation.
    for (int i = 1; i <= 99; ++i)
        updates.append(incoming(i, u"JOAO"_s, base + i));
    for (int i = 100; i < 250; ++i)
        updates.append(incoming(i, u"BIA"_s, base + 1'000 + i));
    site.onJson(u"GET /api/mensagens"_s, streamPage(updates, 250));
    signedIn();
    chat->setActive(false);
    page();
    loadFriends();
    // 99 + 150 = 249, so the whole page has been taken in before the rows are read.
    ASSERT_TRUE(test::waitFor([&] { return chat->unread() == 249; }));
    settle();
    EXPECT_EQ(rowOrder(), (QStringList{u"BIA"_s, u"JOAO"_s}));
    ASSERT_TRUE(shown(u"chat-unread-BIA"_s));
    // 99 is the highest number a pill writes out: Bia's 150 become "99+", while João's 99 are
    // shown as they are.
    EXPECT_EQ(find(u"chat-unread-BIA"_s)->accessibleName(), u"99+"_s);
    EXPECT_EQ(find(u"chat-unread-JOAO"_s)->accessibleName(), u"99"_s);
    EXPECT_EQ(textOf(u"chat-preview-BIA"_s), u"oi 249"_s);

    // A newer message from João moves him to the top.
    site.onJson(u"GET /api/mensagens"_s, streamPage({incoming(300, u"JOAO"_s, base + 5'000)}, 300));
    syncPoll();
    // base + 5'000 is later than Bia's last message. This order is also the reverse of the one by
    // name, so only the time can explain it.
    EXPECT_EQ(rowOrder(), (QStringList{u"JOAO"_s, u"BIA"_s}));
}

// A long last message is cut with an ellipsis inside its row: the rows never grow wider than the
// list, so the request buttons, the time and the unread pill at their right stay in view, and
// the list's card shows through behind them.
TEST_F(NetworkPageTest, rowsKeepToTheListsWidthWhateverTheirTextAndStandOnTheCard)
{
    // One hour before the fake clock's start, so the row has an ordinary time to show beside the
    // long preview.
    const qint64 base = test::FakeClock::kStartNowUs / 1000 - 3'600'000;
    const QString longText = u"Terminei a lista quatro de física e a questão doze ficou bem mais curta "
                             "com conservação de energia do que com cinemática"_s;
    site.onJson(u"GET /api/mensagens"_s, streamPage({incoming(1, u"JOAO"_s, base, longText)}, 1));
    signedIn();
    chat->setActive(false);
    // The page is built at the first width and then resized. Coming back to 1200 after 700 shows
    // that a narrow layout leaves nothing behind.
    for (const int width : {1200, 1000, 700, 1200}) {
        window.resize(width, 800);
        page();
        loadFriends();
        const auto *list = find<QScrollArea>(u"network-conversations"_s);
        ASSERT_NE(list, nullptr);
        const QWidget *rows = list->widget();
        // Rows wider than the viewport would push the widgets at their right end out of view.
        EXPECT_LE(rows->width(), list->viewport()->width()) << width;
        EXPECT_FALSE(rows->autoFillBackground()) << width;
        for (const QString &key : {u"friend-accept-CAIO"_s, u"friend-decline-CAIO"_s, u"friend-cancel-DUDA"_s,
                                   u"chat-unread-JOAO"_s, u"chat-time-JOAO"_s, u"chat-preview-JOAO"_s}) {
            const QWidget *w = find(key);
            ASSERT_NE(w, nullptr) << key.toStdString();
            // Each widget sits at its own depth inside a row, so its place is mapped to the
            // viewport before the right edges are compared.
            const QRect inList(w->mapTo(list->viewport(), QPoint(0, 0)), w->size());
            EXPECT_LE(inList.right(), list->viewport()->rect().right())
                << key.toStdString() << " at " << width;
            // A widget squeezed to no width would pass the check of its right edge without being
            // visible.
            EXPECT_GT(w->width(), 0) << key.toStdString() << " at " << width;
        }
    }
    // From the search field the keyboard goes straight to the first request's buttons: the list
    // that holds them is no stop of its own.
    window.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the
    // keyboard check has to wait for the window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    find(u"network-search"_s)->setFocus();
    // One Tab must be enough. If the scroll area took the focus itself, it would be the widget
    // found here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"friend-decline-CAIO"_s);
}

// A one-line text with too little room ends in "…" instead of being cut mid-letter.
TEST(NetworkLabel, aLineWithoutRoomEndsInAnEllipsis)
{
    const QString name = u"Gustavo Henrique Ramos de Albuquerque"_s;
    // The labels have no parent, so the test deletes them itself at the end.
    QLabel *label = networkLabel(name, u"name"_s, 14, 600, Qt::white, false);
    // 120 pixels are too few for the whole name at this size. The expected text is shortened to
    // the same width with the same font.
    label->resize(120, 24);
    const QFontMetrics metrics(label->font());
    // The same label given the shortened text, which fits and is drawn as it is.
    QLabel *expected =
        networkLabel(metrics.elidedText(name, Qt::ElideRight, 120), u"name"_s, 14, 600, Qt::white, false);
    expected->resize(120, 24);
    const QImage shown = label->grab().toImage();
    const QImage wanted = expected->grab().toImage();
    // Compares the two drawings pixel by pixel, because the ellipsis exists only in what is
    // painted: text() still returns the full name.
    EXPECT_EQ(shown, wanted);
    EXPECT_EQ(label->text(), name);
    delete label;
    delete expected;
}

TEST_F(NetworkPageTest, lastMessageAtATimeNoCalendarHoldsStillListsItsFriend)
{
    // The number fits a signed 64-bit integer but lies far beyond the dates a calendar can show.
    site.onJson(u"GET /api/mensagens"_s, streamPage({incoming(1, u"JOAO"_s, 9'000'000'000'000'000'000)}, 1));
    signedIn();
    page();
    loadFriends();
    // By name Bia would come first, so João on top shows that his message still counts for the
    // order.
    EXPECT_EQ(rowOrder(), (QStringList{u"JOAO"_s, u"BIA"_s}));
    EXPECT_EQ(textOf(u"chat-preview-JOAO"_s), u"oi 1"_s);
    EXPECT_EQ(textOf(u"chat-time-JOAO"_s), QString());
}

TEST_F(NetworkPageTest, narrowWindowShowsTheChatAloneAndBackReturnsToTheList)
{
    // At 700 pixels the list and the chat do not fit side by side, so choosing a friend replaces
    // the list.
    window.resize(700, 800);
    signedIn();
    page();
    loadFriends();
    click(u"chat-row-JOAO"_s);
    EXPECT_EQ(page().chosen(), u"JOAO"_s);
    // The page's choice and the chat's open friend must change together, both here and after going
    // back.
    EXPECT_EQ(chat->openFriend(), u"JOAO"_s);
    EXPECT_TRUE(shown(u"chat-pane"_s));
    EXPECT_FALSE(shown(u"network-search"_s));
    click(u"chat-back"_s);
    EXPECT_FALSE(page().chosen());
    EXPECT_FALSE(chat->openFriend());
    EXPECT_TRUE(shown(u"chat-row-JOAO"_s));
    EXPECT_FALSE(shown(u"chat-pane"_s));

    // Wide: both side by side, and no back button.
    window.resize(1000, 800);
    settle();
    click(u"chat-row-BIA"_s);
    EXPECT_TRUE(shown(u"chat-pane"_s));
    EXPECT_TRUE(shown(u"network-search"_s));
    EXPECT_FALSE(shown(u"chat-back"_s));
    // The list keeps a fixed 300 pixels beside the chat, so the rest of the width goes to the
    // conversation.
    EXPECT_EQ(find(u"network-list"_s)->width(), 300);
}

TEST_F(NetworkPageTest, friendRemovedElsewhereClearsTheChoice)
{
    signedIn();
    page();
    loadFriends();
    click(u"chat-row-JOAO"_s);
    ASSERT_TRUE(shown(u"chat-pane"_s));
    // The new list no longer holds João, as if the friendship had ended on another device while
    // his chat was open.
    site.onJson(u"GET /api/amigos"_s, R"({"amigos":[{"nome":"Bia","codigo":"BIA"}]})");
    loadFriends();
    ASSERT_TRUE(test::waitFor([&] { return !page().chosen(); }));
    settle();
    EXPECT_TRUE(shown(u"chat-none"_s));
    EXPECT_FALSE(shown(u"chat-pane"_s));
    // The chat must let go of the friend as well, or it would still hold a conversation open that
    // the page no longer shows.
    EXPECT_FALSE(chat->openFriend());
}

TEST_F(NetworkPageTest, addFriendDialogIgnoresBlanksAndKeepsARefusal)
{
    signedIn();
    page();
    loadFriends();
    click(u"friend-add"_s);
    ASSERT_TRUE(test::waitFor([&] { return shown(u"friend-code-field"_s); }));
    auto *field = find<QLineEdit>(u"friend-code-field"_s);
    field->setText(u"   "_s);
    click(u"friend-request"_s);
    // Moves the fake clock on in five steps of 10 ms and runs the event loop after each, so a
    // request sent by mistake would have time to reach the site.
    pass(50);
    EXPECT_EQ(requestsTo(u"POST /api/amigos/pedir"_s), 0);

    site.on(u"POST /api/amigos/pedir"_s,
            test::FakeReply{.status = 404, .body = R"({"mensagem":"Código não encontrado."})"});
    // The blanks around the code must be gone from the request, and the quotes in the check below
    // would catch any that remained.
    field->setText(u" ZZZZ-9999 "_s);
    // Enter in the field sends the request just as the button does.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(
        test::waitFor([&] { return requestsTo(u"POST /api/amigos/pedir"_s) == 1 && !account->busy(); }));
    settle();
    EXPECT_TRUE(site.requestsTo(u"POST /api/amigos/pedir"_s).last().body.contains("\"ZZZZ-9999\""));
    ASSERT_TRUE(shown(u"add-friend-dialog"_s));
    // The error is looked up inside the dialog, because the page uses the same name for its own
    // error label.
    const QWidget *dialog = find(u"add-friend-dialog"_s);
    const auto *error = dialog->findChild<QLabel *>(u"account-error"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisibleTo(&window));
    EXPECT_EQ(error->text(), u"Código não encontrado."_s);

    site.onJson(u"POST /api/amigos/pedir"_s, friendsJson());
    // The field still holds the refused code, so a second try needs no new typing. This time the
    // site accepts, and the dialog closes by itself.
    click(u"friend-request"_s);
    ASSERT_TRUE(test::waitFor([&] { return !find(u"add-friend-dialog"_s); }));
}

TEST_F(NetworkPageTest, enterInTheCodeFieldWhileARequestWaitsSendsNoSecondOne)
{
    signedIn();
    page();
    loadFriends();
    click(u"friend-add"_s);
    ASSERT_TRUE(test::waitFor([&] { return shown(u"friend-code-field"_s); }));
    auto *field = find<QLineEdit>(u"friend-code-field"_s);
    // The reply is held back, so the account stays busy while Enter is pressed again.
    site.on(u"POST /api/amigos/pedir"_s, test::FakeReply{.stall = true});
    field->setText(u"ZZZZ-9999"_s);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return requestsTo(u"POST /api/amigos/pedir"_s) == 1; }));
    settle();
    EXPECT_FALSE(find(u"friend-request"_s)->isEnabled());

    // The disabled button must not be bypassed from the keyboard.
    QTest::keyClick(field, Qt::Key_Return);
    // The fake clock runs past the wait limit until the stalled request ends. Only then does a
    // count of one show that the second Enter was neither sent nor kept for later.
    ASSERT_TRUE(passUntil([&] { return !account->busy(); }));
    EXPECT_EQ(requestsTo(u"POST /api/amigos/pedir"_s), 1);
    click(u"friend-request-cancel"_s);
    ASSERT_TRUE(test::waitFor([&] { return !find(u"add-friend-dialog"_s); }));
}

TEST_F(NetworkPageTest, showingTheTimeAsksFirstAndHidingItDoesNot)
{
    signedIn();
    page();
    loadFriends();
    // An action is not a widget, so find() returns the first match without looking at visibility,
    // and the menu does not need to be open.
    auto *entry = find<QAction>(u"network-show-time"_s);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(textOf(u"network-time-state"_s), u"Seu tempo de estudo está oculto."_s);

    // Triggering a checkable action flips its mark at once, before the question is answered. After
    // a refusal the page has to take the mark back, which is checked below.
    entry->trigger();
    confirm(false);
    EXPECT_EQ(requestsTo(u"POST /api/eu/tempo"_s), 0);
    EXPECT_FALSE(entry->isChecked());

    // The reply carries the account with its new setting, which the mark and the text then follow.
    site.onJson(u"POST /api/eu/tempo"_s, "{\"conta\":" + anaJson(true, false) + "}");
    entry->trigger();
    confirm(true);
    ASSERT_TRUE(test::waitFor([&] { return requestsTo(u"POST /api/eu/tempo"_s) == 1 && !account->busy(); }));
    settle();
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(textOf(u"network-time-state"_s), u"Seus amigos veem seu tempo de estudo."_s);

    site.onJson(u"POST /api/eu/tempo"_s, "{\"conta\":" + anaJson(false, false) + "}");
    entry->trigger();
    // The request goes out without any answer to a dialog, since hiding the time reveals nothing.
    // The count is two because showing it sent the first one.
    ASSERT_TRUE(test::waitFor([&] { return requestsTo(u"POST /api/eu/tempo"_s) == 2 && !account->busy(); }));
    EXPECT_FALSE(shown(u"confirm-ok"_s));
    EXPECT_TRUE(site.requestsTo(u"POST /api/eu/tempo"_s).last().body.contains("false"));
}

TEST_F(NetworkPageTest, stalledFriendsListLeavesThePageUsable)
{
    // Set before signing in, so no request for the list can be answered. loadFriends() is not
    // called in this test because it would block on that reply.
    site.on(u"GET /api/amigos"_s, test::FakeReply{.stall = true});
    signedIn();
    page();
    // The request comes from the program itself, so the loading text is read while a real one is
    // waiting.
    ASSERT_TRUE(test::waitFor([&] { return requestsTo(u"GET /api/amigos"_s) >= 1; }));
    settle();
    EXPECT_EQ(textOf(u"friends-loading"_s), u"Carregando…"_s);
    // The window keeps answering: typing and the menu work while the reply waits.
    auto *field = find<QLineEdit>(u"network-search"_s);
    QTest::keyClicks(field, u"jo"_s);
    EXPECT_EQ(field->text(), u"jo"_s);
    EXPECT_TRUE(shown(u"friend-add"_s));

    // The wait ends at the limit with the account's error text under the list.
    ASSERT_TRUE(passUntil([&] { return shown(u"account-error"_s); }));
    EXPECT_FALSE(find<QLabel>(u"account-error"_s)->text().isEmpty());
}

} // namespace
} // namespace tirven
