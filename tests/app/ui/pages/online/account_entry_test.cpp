// The sidebar's account slot, the sign-in window and the settings' account section over a real
// account controller against the loopback site, and pictures of every state in the four themes.
#include "ui/pages/online/account_entry.h"
#include "ui/pages/online/account_section.h"
#include "ui/pages/online/network_page.h"

#include "network_fixture.h"
#include "support/render.h"
#include "ui/kit/tir_dialog_route.h"

#include <QCheckBox>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Adds to the network fixture what these tests share: placing a widget in the test window, opening
// the sign-in window, telling whether it is really open, and making the fake browser answer a
// sign-in with success.
class AccountEntryTest : public test::NetworkFixture {
protected:
    // The window's layout takes the widget as a child of the window, so tests pass a bare `new`
    // and don't delete it. The events are settled before the reference is returned, so the widget
    // can be checked at once.
    template<class W>
    W &place(W *widget)
    {
        window.layout()->addWidget(widget);
        window.show();
        settle();
        return *widget;
    }
    void openWindow()
    {
        (void)showSignInWindow(&window, *account);
        // A failed assertion here only leaves this helper; the calling test goes on.
        ASSERT_TRUE(test::waitFor([&] { return shown(u"sign-in-window"_s); }));
    }
    [[nodiscard]] bool windowOpen() const
    {
        const QWidget *w = find(u"sign-in-window"_s);
        const TirDialogRoute *route = w ? TirDialogRoute::of(w) : nullptr;
        // A window that is fading out can still be found by name, so its route is asked too. No
        // widget, no route or a closing route all count as not open.
        return route && !route->isClosing();
    }
    void signInWithCallback()
    {
        // Must be set before the click that starts the sign-in, because the browser answers when
        // it is sent to the page. The callback carries a code, where the failing tests send an
        // error instead.
        browser.visits = [](const QUrl &page) {
            return QStringList{test::FakeBrowser::callback(page, u"codigo=c1"_s)};
        };
    }
};

TEST_F(AccountEntryTest, sidebarShowsTheBadgeUnlessSignedOutOrSigningIn)
{
    auto *badge = new QLabel(u"perfil"_s);
    badge->setObjectName(u"sidebar-profile"_s);
    // Without an account controller the slot just shows the badge, and the visitor card can't even
    // be found, which is stricter than being hidden.
    auto &slot = place(new SidebarAccount(nullptr, badge));
    EXPECT_TRUE(shown(u"sidebar-profile"_s));
    EXPECT_FALSE(find(u"sidebar-visitor"_s));
    // Both badges carry the same object name, so the first slot has to go before the second is
    // placed, or a lookup could find the wrong one.
    delete &slot;

    auto *own = new QLabel(u"perfil"_s);
    own->setObjectName(u"sidebar-profile"_s);
    place(new SidebarAccount(account.get(), own));
    // Loading at start-up: the badge, never the visitor card.
    ASSERT_EQ(account->status(), AccountStatus::loading);
    EXPECT_TRUE(shown(u"sidebar-profile"_s));
    EXPECT_FALSE(shown(u"sidebar-visitor"_s));

    signedOut();
    settle();
    EXPECT_FALSE(shown(u"sidebar-profile"_s));
    EXPECT_EQ(textOf(u"visitor-state"_s), u"Sem conta"_s);
    EXPECT_TRUE(find(u"visitor-portrait"_s)->accessibleName().isEmpty());

    click(u"sidebar-sign-in"_s);
    ASSERT_TRUE(windowOpen());
    click(u"sign-in-google"_s);
    // The browser has been given no callback in this test, so the sign-in stays pending and the
    // waiting state can be looked at for as long as needed.
    ASSERT_EQ(account->status(), AccountStatus::signingIn);
    EXPECT_EQ(textOf(u"visitor-state"_s), u"Entrando…"_s);
    // Closing the window leaves the sign-in running.
    click(u"sign-in-close"_s);
    // Gives the closing time to run before the window is checked.
    pass(400);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(account->status(), AccountStatus::signingIn);
    EXPECT_EQ(textOf(u"visitor-state"_s), u"Entrando…"_s);
    // The card's button opens the window again, on its waiting view.
    click(u"sidebar-sign-in"_s);
    ASSERT_TRUE(windowOpen());
    EXPECT_TRUE(shown(u"sign-in-waiting"_s));
    EXPECT_FALSE(shown(u"sign-in-google"_s));
    // Closing the window wouldn't end the sign-in, as checked above, so it is cancelled first.
    account->cancelSignIn();
    click(u"sign-in-close"_s);
    pass(400);
    EXPECT_FALSE(windowOpen());
}

TEST_F(AccountEntryTest, successfulSignInClosesTheWindowAndShowsTheBadge)
{
    auto *badge = new QLabel(u"perfil"_s);
    badge->setObjectName(u"sidebar-profile"_s);
    place(new SidebarAccount(account.get(), badge));
    signedOut();
    openWindow();
    signInWithCallback();
    click(u"sign-in-google"_s);
    // Being signed in isn't enough: the controller may still be busy with the rest of the sign-in,
    // so both conditions are awaited.
    ASSERT_TRUE(
        test::waitFor([&] { return account->status() == AccountStatus::signedIn && !account->busy(); }));
    // Nothing clicks the close button here; the window has to close by itself on success.
    EXPECT_TRUE(test::waitFor([&] { return !windowOpen(); }));
    settle();
    EXPECT_TRUE(shown(u"sidebar-profile"_s));
    EXPECT_FALSE(shown(u"sidebar-visitor"_s));
}

TEST_F(AccountEntryTest, cancelAndFailureInTheWindow)
{
    // No widget is placed in this test, so the window that carries the dialog is shown by hand.
    window.show();
    signedOut();
    openWindow();
    click(u"sign-in-google"_s);
    ASSERT_TRUE(shown(u"sign-in-waiting"_s));
    click(u"account-cancel"_s);
    ASSERT_TRUE(test::waitFor([&] { return account->status() == AccountStatus::signedOut; }));
    settle();
    EXPECT_TRUE(shown(u"sign-in-google"_s));
    EXPECT_FALSE(shown(u"sign-in-waiting"_s));
    // Cancelling in the window is the user's own choice, so it returns to the start view without
    // an error, unlike the refusal that comes back from the browser below.
    EXPECT_FALSE(shown(u"account-error"_s));

    browser.visits = [](const QUrl &page) {
        return QStringList{test::FakeBrowser::callback(page, u"erro=cancelado"_s)};
    };
    click(u"sign-in-google"_s);
    // The status alone can't tell a refusal from a plain cancel, since both end signed out; the
    // error makes the difference.
    ASSERT_TRUE(
        test::waitFor([&] { return account->status() == AccountStatus::signedOut && account->error(); }));
    settle();
    // A failure keeps the window open, with the message and the sign-in button both in view for
    // another try.
    EXPECT_TRUE(windowOpen());
    EXPECT_EQ(textOf(u"account-error"_s), u"Entrada cancelada no Google."_s);
    EXPECT_TRUE(shown(u"sign-in-google"_s));
    click(u"sign-in-close"_s);
    pass(400);
    EXPECT_FALSE(windowOpen());
}

TEST_F(AccountEntryTest, narrowWindowStacksTheArtAboveTheContent)
{
    // The two widths sit on either side of the limit: at 703 the art is stacked above the content,
    // at 704 it stands beside it.
    for (const auto &[width, wide] : {std::pair{703, false}, std::pair{704, true}}) {
        window.resize(width, 760);
        window.show();
        // Only the first round finds the account still loading; the second reuses the signed-out
        // state.
        if (account->status() == AccountStatus::loading)
            signedOut();
        openWindow();
        auto *content = find<SignInWindow>(u"sign-in-window"_s);
        EXPECT_EQ(content->wide(), wide) << width;
        const QWidget *art = find(u"sign-in-art"_s);
        const QWidget *title = find(u"sign-in-title"_s);
        // Both positions are mapped to the sign-in content, since widgets with different parents
        // can't be compared by their own coordinates.
        const QPoint artAt = art->mapTo(content, QPoint(0, 0));
        const QPoint titleAt = title->mapTo(content, QPoint(0, 0));
        // In whole pixels, being less than the title's left edge plus one means the art may touch
        // the title but not overlap it.
        if (wide)
            EXPECT_LT(artAt.x() + art->width(), titleAt.x() + 1) << width;
        else
            EXPECT_LE(artAt.y() + art->height(), titleAt.y()) << width;
        // The window is closed at the end of each round so that the next one is opened at the new
        // width.
        click(u"sign-in-close"_s);
        pass(400);
    }
}

TEST_F(AccountEntryTest, accountSectionSignedOutKeepsTheLegalLinks)
{
    signedOut();
    place(new AccountSection(*account));
    EXPECT_TRUE(shown(u"account-sign-in"_s));
    EXPECT_TRUE(textOf(u"account-prompt"_s).startsWith(u"Entre para ter amigos"_s));
    click(u"account-privacy"_s);
    click(u"account-terms"_s);
    // Both openings are awaited together, then compared in click order. Only the paths are
    // checked, as the host is that of the loopback site.
    ASSERT_TRUE(test::waitFor([&] { return browser.opened().size() == 2; }));
    EXPECT_EQ(browser.opened()[0].path(), u"/privacidade.html"_s);
    EXPECT_EQ(browser.opened()[1].path(), u"/termos.html"_s);
}

TEST_F(AccountEntryTest, accountSectionSwitchesFollowTheSite)
{
    signedIn();
    place(new AccountSection(*account));
    EXPECT_EQ(textOf(u"account-name"_s), u"Ana"_s);
    EXPECT_EQ(textOf(u"account-friend-code"_s), u"ANA123"_s);
    auto *showsTime = find<QCheckBox>(u"account-show-time"_s);
    auto *community = find<QCheckBox>(u"account-community"_s);
    // Both switches are used through their pointers from here on, so the test stops if either is
    // missing.
    ASSERT_TRUE(showsTime && community);
    EXPECT_FALSE(showsTime->isChecked());
    // "Off" shows: the switch stands out from the panel beside it in every theme.
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        settle();
        const QPoint at = showsTime->mapTo(&window, QPoint(0, 0));
        // The picture starts 8 pixels left of the switch. With a switch at x = 100 it begins at
        // 92, so column 2 shows the panel at 94 and the switch itself starts at column 8.
        const QImage shot = window.grab(QRect(at - QPoint(8, 0), showsTime->size() + QSize(8, 0))).toImage();
        const QColor panel = shot.pixelColor(2, shot.height() / 2);
        int standing = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 8; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The distance is the largest difference in one colour channel. From a panel of
                // (20, 20, 20), a pixel of (70, 30, 20) is 50 apart and counts; one of (60, 60,
                // 60) is 40 apart and doesn't.
                const int apart =
                    std::max({std::abs(c.red() - panel.red()), std::abs(c.green() - panel.green()),
                              std::abs(c.blue() - panel.blue())});
                standing += apart >= 48 ? 1 : 0;
            }
        }
        EXPECT_GE(standing, 40) << "theme " << int(theme);
    }

    // Declining the question leaves the switch off and calls nothing.
    click(u"account-show-time"_s);
    // The click alone must not turn the switch, as the question is still open.
    EXPECT_FALSE(showsTime->isChecked());
    confirm(false);
    EXPECT_EQ(requestsTo(u"POST /api/eu/tempo"_s), 0);
    EXPECT_FALSE(showsTime->isChecked());

    // The site's answer carries the new account state, and the switch takes its position from
    // there. The second argument is the community setting, on here and off in the next answer.
    site.onJson(u"POST /api/eu/comunidade"_s, "{\"conta\":" + anaJson(false, true) + "}");
    click(u"account-community"_s);
    // The request is counted when it reaches the site, before its answer has been handled, so the
    // test also waits for the controller to be idle.
    ASSERT_TRUE(
        test::waitFor([&] { return requestsTo(u"POST /api/eu/comunidade"_s) == 1 && !account->busy(); }));
    settle();
    // The community switch asks no question, unlike the one for showing time.
    EXPECT_FALSE(shown(u"confirm-ok"_s));
    EXPECT_TRUE(community->isChecked());
    // The keyboard turns a switch as the mouse does: Space on the focused switch asks the site.
    site.onJson(u"POST /api/eu/comunidade"_s, "{\"conta\":" + anaJson(false, false) + "}");
    community->setFocus();
    QTest::keyClick(community, Qt::Key_Space);
    ASSERT_TRUE(
        test::waitFor([&] { return requestsTo(u"POST /api/eu/comunidade"_s) == 2 && !account->busy(); }));
    settle();
    EXPECT_FALSE(community->isChecked());

    // Confirmed: the switch flips when the site's answer arrives, not before.
    site.on(u"POST /api/eu/tempo"_s, test::FakeReply{.stall = true});
    click(u"account-show-time"_s);
    confirm(true);
    // The site has the request but holds back its answer, which keeps the switch in its in-between
    // state for the checks below.
    ASSERT_TRUE(test::waitFor([&] { return requestsTo(u"POST /api/eu/tempo"_s) == 1; }));
    settle();
    EXPECT_FALSE(showsTime->isChecked());
    // While the answer is out the switch is disabled, so a second click can't start another
    // change.
    EXPECT_FALSE(showsTime->isEnabled());
    // The site goes away without answering: the switch stays as it was, with the error below.
    site.close();
    ASSERT_TRUE(test::waitFor([&] { return !account->busy(); }));
    settle();
    EXPECT_FALSE(showsTime->isChecked());
    EXPECT_TRUE(showsTime->isEnabled());
    EXPECT_TRUE(shown(u"account-error"_s));
}

TEST_F(AccountEntryTest, deletingAsksFirstAndSigningOutLeaves)
{
    // The site's answer must be in place before the deletion is confirmed.
    site.onJson(u"POST /api/conta/apagar"_s, "{}");
    signedIn();
    place(new AccountSection(*account));
    click(u"account-delete"_s);
    confirm(false);
    EXPECT_EQ(requestsTo(u"POST /api/conta/apagar"_s), 0);
    EXPECT_EQ(account->status(), AccountStatus::signedIn);

    click(u"account-delete"_s);
    confirm(true);
    ASSERT_TRUE(test::waitFor([&] { return account->status() == AccountStatus::signedOut; }));
    // Exactly one request in all, so the declined question sent none.
    EXPECT_EQ(requestsTo(u"POST /api/conta/apagar"_s), 1);
    // The section changes its view after the status does, so events are settled at each try.
    EXPECT_TRUE(test::waitFor([&] {
        settle();
        return shown(u"account-sign-in"_s);
    }));

    // Signs in again with the same section still in place, which has to follow the account back to
    // its signed-in view.
    signedIn();
    settle();
    click(u"account-sign-out"_s);
    ASSERT_TRUE(test::waitFor([&] { return account->status() == AccountStatus::signedOut; }));
    // The sign-out request is awaited on its own, so the test doesn't depend on whether it reaches
    // the site before or after the status changes.
    EXPECT_TRUE(test::waitFor([&] { return requestsTo(u"POST /api/conta/sair"_s) == 1; }));
}

TEST_F(AccountEntryTest, everyStateInEveryTheme)
{
    window.resize(1100, 720);
    signedOut();
    auto &page = place(
        new NetworkPage(NetworkPageArgs{.account = account.get(), .chat = chat.get(), .clock = &clock}));
    // Draws the current state once per theme and fails if a picture can't be saved. The theme's
    // number ends the name, as in "network-signed-out-0", so the pictures don't overwrite each
    // other.
    const auto snap = [&](const QString &name) {
        for (const AppTheme theme : kAppThemes) {
            setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
            settle();
            EXPECT_FALSE(
                test::saveWidgetPng(window, u"network-"_s + name + u"-"_s + QString::number(int(theme)))
                    .isEmpty());
        }
    };
    snap(u"signed-out"_s);
    openWindow();
    snap(u"sign-in-window"_s);
    click(u"sign-in-google"_s);
    snap(u"signing-in"_s);
    browser.visits = [](const QUrl &p) {
        return QStringList{test::FakeBrowser::callback(p, u"erro=cancelado"_s)};
    };
    // The sign-in started above is still pending. It has to end first, so that the next click
    // starts a new one that gets the error callback.
    account->cancelSignIn();
    settle();
    click(u"sign-in-google"_s);
    ASSERT_TRUE(test::waitFor([&] { return account->error().has_value(); }));
    settle();
    snap(u"sign-in-error"_s);
    click(u"sign-in-close"_s);
    pass(400);

    // Set before signing in, so the message is there when the chat asks for it. The start time is
    // divided by 1,000 to get milliseconds, and 60,000 less puts the message one minute before the
    // clock's start.
    site.onJson(
        u"GET /api/mensagens"_s,
        streamPage({incoming(1, u"JOAO"_s, test::FakeClock::kStartNowUs / 1000 - 60'000, u"bora estudar?"_s)},
                   1));
    signedIn();
    loadFriends();
    // The conversation is selected only after the friends are loaded, since it is picked by the
    // friend's code.
    page.select(u"JOAO"_s);
    settle();
    snap(u"signed-in"_s);
    EXPECT_TRUE(shown(u"chat-pane"_s));
}

} // namespace
} // namespace tirven
