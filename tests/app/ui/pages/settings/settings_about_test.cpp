// The about panel of the settings page with the app's update controller against the loopback
// fake site: the update section it places checks the signed feed and shows the offer.
#include "application/update/update_controller.h"
#include "core/update/update_policy.h"
#include "platform/update/app_updater.h"
#include "support/builders/update_feed_builders.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/settings/settings_page.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// The feed is signed and judged with the same generated key pair, so the install button can appear
// only after the download, the signature check and the offer's judgement have all gone through.
TEST(SettingsAbout, theAboutPanelPlacesTheUpdateSectionOfTheAppsController)
{
    setReducedMotion(true);
    // Static storage lets the judging lambda below use the keys without capturing them.
    static const UpdateTestKeys keys = UpdateTestKeys::fromSeed();
    FakeClock clock;
    FakeOnlineSite site;
    TempDir temp;
    // Nine bytes repeated 4,000 times give a 36,000-byte installer; only the feed describing it is
    // served, as the test stops at the offer.
    const QByteArray installer = QByteArray("MZ setup ").repeated(4'000);
    site.onJson(u"GET /atualizacao/windows-x64.json"_s, TestFeed::forInstaller(installer).signedJson(keys));
    // Resolving an absolute path keeps the fake site's host and port, and the path must match the
    // route registered above.
    WindowsAppUpdater updater{site.address().resolved(QUrl(u"/atualizacao/windows-x64.json"_s)),
                              temp.file(u"tirven-atualizacao"_s),
                              [](const QString &, const QStringList &) { return true; }, clock};
    UpdateController controller(
        updater, [] {}, clock,
        [](const UpdateOffer &offer) { return judgeOffer(offer, std::nullopt, keys.publicHex()); });
    {
        // The inner scope destroys the window, and the page it owns, before the controller the
        // page points to is disposed.
        QWidget window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *page = new SettingsPage(
            SettingsPageArgs{.section = SettingsSection::about, .update = &controller}, &window);
        window.resize(900, 700);
        page->resize(window.size());
        window.show();
        auto *check = page->findChild<QAbstractButton *>(u"update-check"_s);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(page->findChild<QLabel *>(u"about-version"_s)->text(),
                  u"1.0.0 · build 343 · desenvolvimento"_s);
        check->click();
        // The button is looked up afresh on each poll, since it may not exist until the offer
        // arrives.
        EXPECT_TRUE(waitFor([page] {
            auto *install = page->findChild<QAbstractButton *>(u"update-install"_s);
            return install && install->isVisible();
        }));
    }
    controller.dispose();
    site.close();
    setReducedMotion(false);
}

} // namespace
} // namespace tirven::test
