// The shell with an online account: the narrow bar's "Entrar" opens the sign-in window, the
// sidebar's corner shows the visitor card while signed out, the network page is built only when
// first shown, and the settings' account section appears under its entry.
#include "ui/shell/app_shell.h"

#include "application/online/account_controller.h"
#include "application/online/chat_controller.h"
#include "base/messenger_link.h"
#include "platform/online/http_online_service.h"
#include "platform/sessions/compact_window.h"
#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_online_site.h"
#include "support/fakes/fake_session_host.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Shows an AppShell in a plain window, signed out, over account and chat controllers whose site,
// browser and session host are fakes and whose files lie in a temporary folder. This protector
// hands bytes back unchanged, so the stores work without the platform's encryption. The fixture
// loads the account before it builds the shell, and the tests then find widgets by object name and
// press them through click(). On the way out the window goes before the controllers that its shell
// points to.
class ShellSealer final : public DataProtector {
public:
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override { co_return bytes; }
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override { co_return bytes; }
};

// Members are built in the order they are declared, so the folder, site, browser and protector
// must stay above the account that uses them, and the account above the chat.
class ShellNetworkTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        // The motion setting is global and outlives the test, so the old value is kept for
        // TearDown.
        wasReduced = reducedMotion();
        setReducedMotion(true);
        test::syncWait(account->load());
        // If this fails, GoogleTest skips the test body but still runs TearDown, which copes with
        // a null window.
        ASSERT_EQ(account->status(), AccountStatus::signedOut);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The window owns the shell as its parent, so `shell` is never deleted by hand.
        shell =
            new AppShell(AppShellArgs{.study = &controller(),
                                      .compactWindow = std::make_shared<WindowsCompactWindow>(link.appSide()),
                                      .clock = &clock,
                                      .account = account.get(),
                                      .chat = chat.get()},
                         window.get());
        column->addWidget(shell);
        window->resize(1280, 800);
        window->show();
        settle();
    }
    void TearDown() override
    {
        // Deletes the shell too, while the controllers and the clock it was given still exist. The
        // chat is then disposed before the account it was built on.
        window.reset();
        test::FakeSessionHost::settle();
        chat->dispose();
        account->dispose();
        // Moves the clock on by the whole sign-in limit, so a wait bounded by it can end before
        // the members are destroyed.
        clock.advance(HttpOnlineService::kSignInLimitMs);
        QCoreApplication::processEvents();
        setReducedMotion(wasReduced);
    }
    QWidget *find(const QString &key) const
    {
        // Hidden widgets are passed over, so a null result means either never built or built but
        // not showing.
        for (QWidget *w : window->findChildren<QWidget *>(key)) {
            if (w->isVisibleTo(window.get()))
                return w;
        }
        return nullptr;
    }
    void click(const QString &key)
    {
        auto *button = qobject_cast<QAbstractButton *>(find(key));
        // A missing, hidden or non-button widget ends up here as null. The assert returns from
        // click() only; the calling test carries on.
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        settle();
    }

    test::TempDir dir;
    test::FakeOnlineSite site;
    test::FakeBrowser browser;
    std::shared_ptr<ShellSealer> protector = std::make_shared<ShellSealer>();
    std::unique_ptr<AccountController> account = std::make_unique<AccountController>(
        ChartCompareStore(dir.file(u"chart-compare.json"_s)),
        std::make_shared<HttpOnlineService>(site.address(), browser.opener(), clock),
        ProtectedTextStore(dir.file(u"online-account.json"_s), protector), [] { return StudyState(); },
        clock);
    // Each code gets its own file in the test's folder, under the same protector.
    std::unique_ptr<ChatController> chat = std::make_unique<ChatController>(
        *account, [this](const QString &code) { return ProtectedTextStore(dir.file(code), protector); },
        clock);
    MessengerLink link;
    test::FakeSessionHost host{link.hostSide(), clock};
    std::unique_ptr<QWidget> window;
    AppShell *shell = nullptr;
    bool wasReduced = false;
};

TEST_F(ShellNetworkTest, narrowBarSignInOpensTheWindowInsteadOfTheBrowser)
{
    // The fixture's 1280 is too wide for this test, which needs the narrow bar.
    window->resize(820, 700);
    settle();
    click(u"bar-sign-in"_s);
    EXPECT_TRUE(test::waitFor([&] { return find(u"sign-in-window"_s) != nullptr; }));
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_EQ(account->status(), AccountStatus::signedOut);
}

TEST_F(ShellNetworkTest, visitorCardAndPagesBuiltWhenReached)
{
    EXPECT_NE(find(u"sidebar-visitor"_s), nullptr);
    EXPECT_EQ(find(u"sidebar-profile"_s), nullptr);
    // Asks findChildren directly because find() would also give null for a page that was built and
    // hidden.
    EXPECT_TRUE(window->findChildren<QWidget *>(u"page-network"_s).isEmpty());
    click(u"nav-network"_s);
    ASSERT_NE(find(u"page-network"_s), nullptr);
    EXPECT_NE(find(u"account-sign-in"_s), nullptr);

    EXPECT_TRUE(window->findChildren<QWidget *>(u"account-section"_s).isEmpty());
    click(u"nav-settings"_s);
    click(u"settings-nav-account"_s);
    EXPECT_NE(find(u"account-section"_s), nullptr);
    click(u"settings-nav-profile"_s);
    // Only says that the section no longer shows; it may still exist.
    EXPECT_EQ(find(u"account-section"_s), nullptr);
}

} // namespace
} // namespace tirven
