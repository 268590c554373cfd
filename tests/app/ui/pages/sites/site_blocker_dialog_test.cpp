// The lock button and the blocker dialog over a controller, a fake host and the fake clock.
#include "ui/pages/sites/site_blocker_dialog.h"

#include "application/sites/site_blocker_controller.h"
#include "base/messenger_link.h"
#include "data/sites/file_site_blocker_store.h"
#include "platform/sites/unsupported_site_blocker.h"
#include "platform/sites/windows_site_blocker.h"
#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_site_blocker_host.h"
#include "support/render.h"
#include "support/style_sheets.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sites/site_blocker_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "support/failures.h"

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// A list in memory whose saves take fake time.
class DialogSiteList final : public SiteBlockerStore {
public:
    explicit DialogSiteList(test::FakeClock &clock)
        : _clock(clock)
    {
    }
    QCoro::Task<QList<BlockedSite>> load() override { co_return sites; }
    QCoro::Task<> save(QList<BlockedSite> next) override
    {
        // With saveMs at 0 the save finishes without waiting, so tests that don't care about the
        // saving state need no extra fake time. Above 0 it stays pending until the test moves the
        // clock that far.
        if (saveMs > 0)
            co_await delay(_clock, saveMs);
        // Replaced only after the delay, so while a save is pending `sites` still holds the old
        // list and a test can tell a saved change from one only shown.
        sites = std::move(next);
    }
    QList<BlockedSite> sites;
    qint64 saveMs = 0;

private:
    test::FakeClock &_clock;
};

// Each test builds a controller over a client and a store, opens the dialog in `window`, finds
// widgets by object name and moves fake time by hand with pass().
class SiteBlockerDialogTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        // Reduced motion outlives the test, so the earlier value is kept here and put back in
        // TearDown.
        wasReduced = reducedMotion();
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 1100);
        window.show();
    }
    void TearDown() override
    {
        // Null when a test ended before it built a controller.
        if (_blocker)
            _blocker->dispose();
        setReducedMotion(wasReduced);
    }

    SiteBlockerController &blocker(SiteBlocker &client, SiteBlockerStore &store)
    {
        // Replaces any earlier controller, which is destroyed here, so a reference from a previous
        // call must not be used after a second one.
        _blocker = std::make_unique<SiteBlockerController>(client, store, controller(), clock);
        return *_blocker;
    }
    SiteBlockerController &loadedBlocker(SiteBlocker &client)
    {
        // Reads the fixture's own `list`, so a test has to fill `list.sites` and set the host's
        // state before calling this.
        SiteBlockerController &c = blocker(client, list);
        (void)c.load();
        // The task of load() is not awaited. These 800 ms of fake time let it and what follows it
        // settle before the test looks at the controller.
        pass(800);
        return c;
    }

    // Moves the clock in steps of at most 10 ms instead of one jump, so work that starts a new
    // delay when an earlier one ends gets its turn in order. pass(25) advances 10, 10 and 5;
    // pass(0) does nothing, not even process events.
    void pass(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 10) {
            clock.advance(std::min<qint64>(10, ms - done));
            // Handling one event can post another, so several rounds let a short chain finish
            // before the clock moves again.
            for (int round = 0; round < 4; ++round)
                QCoreApplication::processEvents();
        }
    }

    template<class T = QWidget>
    T *find(const QString &key) const
    {
        // Searches all descendants by object name and gives null when nothing has both that name
        // and type T. With two widgets of the same name it returns just one, so a closed dialog
        // must be gone before the next is searched.
        return window.findChild<T *>(key);
    }
    QString textOf(const QString &key) const
    {
        const QLabel *label = find<QLabel>(key);
        return label && label->isVisibleTo(&window) ? label->text() : u"<none>"_s;
    }
    bool shown(const QString &key) const
    {
        const QWidget *w = find(key);
        // Asks about visibility up to `window`, so a hidden parent in between counts as hidden
        // too. A widget that doesn't exist also gives false.
        return w && w->isVisibleTo(&window);
    }
    bool enabled(const QString &key) const
    {
        const QWidget *w = find(key);
        // Also false for a missing widget or a disabled parent, so a false result alone does not
        // prove that the control is there.
        return w && w->isEnabled();
    }
    void addTyped(const QString &text)
    {
        // Needs an open dialog: neither the field nor the button is checked for null. setText
        // replaces what a refused entry left behind, so calls can follow each other directly.
        find<QLineEdit>(u"blocked-site-input"_s)->setText(text);
        QTest::mouseClick(find<TirIconButton>(u"blocked-site-add"_s), Qt::LeftButton);
        pass(50);
    }
    void click(const QString &key)
    {
        QWidget *w = find(key);
        // A failed assertion here leaves only this helper; the test goes on after the call.
        ASSERT_NE(w, nullptr) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        pass(20);
    }

    bool wasReduced = false;
    // Declared before `host` and `client` because both are built from its two sides; they are
    // destroyed before it in turn.
    MessengerLink link;
    test::FakeSiteBlockerHost host{link.hostSide(), clock};
    WindowsSiteBlocker client{link.appSide()};
    DialogSiteList list{clock};
    QWidget window;

private:
    // Declared after `client` and `list`, so the controller is destroyed before them.
    std::unique_ptr<SiteBlockerController> _blocker;
};

TEST_F(SiteBlockerDialogTest, dialogWithAListInEveryTheme)
{
    // One site is off among two that are on, so both states of the check box are seen.
    list.sites = {{.host = u"youtube.com"_s, .enabled = true},
                  {.host = u"instagram.com"_s, .enabled = false},
                  {.host = u"x.com"_s, .enabled = true}};
    SiteBlockerController &c = loadedBlocker(client);
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        // The task is held, not awaited, because it ends only once the dialog closes; awaiting it
        // here would leave nobody to press the close button.
        auto task = showSiteBlockerDialog(&window, c);
        pass(20);
        ASSERT_TRUE(shown(u"site-blocker-dialog"_s));
        EXPECT_EQ(textOf(u"site-blocker-status"_s), u"Bloqueador de sites"_s);
        EXPECT_TRUE(find<QCheckBox>(u"blocked-site-youtube.com"_s)->isChecked());
        EXPECT_FALSE(find<QCheckBox>(u"blocked-site-instagram.com"_s)->isChecked());
        EXPECT_EQ(find<TirIconButton>(u"blocked-site-remove-x.com"_s)->toolTip(), u"Remover x.com"_s);
        EXPECT_EQ(find<QLineEdit>(u"blocked-site-input"_s)->placeholderText(), u"youtube.com"_s);
        EXPECT_EQ(test::widgetsWithStyleSheets(window), QStringList{});
        // The helper is not authorised yet, so the dialog offers both the lasting authorisation
        // and a single use, and hides the button that removes the helper.
        EXPECT_EQ(textOf(u"site-blocker-helper-state"_s),
                  u"Autorize uma vez e o bloqueador passa a ligar sozinho ao abrir o app."_s);
        EXPECT_EQ(find<QAbstractButton>(u"site-blocker-install"_s)->text(), u"Autorizar uma vez"_s);
        EXPECT_EQ(find<QAbstractButton>(u"site-blocker-enable"_s)->text(), u"Só nesta abertura"_s);
        EXPECT_FALSE(shown(u"site-blocker-remove"_s));
        EXPECT_FALSE(shown(u"site-blocker-empty"_s));
        // Every control carries its key and an accessible name.
        for (const QString &key :
             {u"blocked-site-input"_s, u"blocked-site-add"_s, u"site-blocker-install"_s,
              u"site-blocker-enable"_s, u"site-blocker-recover"_s, u"site-blocker-close"_s,
              u"blocked-site-youtube.com"_s, u"blocked-site-remove-youtube.com"_s})
            EXPECT_FALSE(find(key)->accessibleName().isEmpty()) << key.toStdString();
        // The theme's number is in the name, so each theme keeps its own picture.
        EXPECT_FALSE(
            test::saveWidgetPng(window, u"site-blocker-dialog-"_s + QString::number(int(theme))).isEmpty());
        click(u"site-blocker-close"_s);
        test::syncWait(std::move(task));
        // Lets the closed dialog go away before the next theme opens one with the same object
        // names.
        pass(20);
    }
}

TEST_F(SiteBlockerDialogTest, addNormalisesRefusesRepeatsAndClearsTheField)
{
    SiteBlockerController &c = loadedBlocker(client);
    auto task = showSiteBlockerDialog(&window, c);
    pass(20);
    EXPECT_TRUE(shown(u"site-blocker-empty"_s));
    addTyped(u"  WWW.Example.org "_s);
    EXPECT_EQ(c.sites(), (QList<BlockedSite>{{.host = u"example.org"_s, .enabled = true}}));
    EXPECT_EQ(find<QLineEdit>(u"blocked-site-input"_s)->text(), QString());
    ASSERT_NE(find<QCheckBox>(u"blocked-site-example.org"_s), nullptr);

    const struct {
        QString typed;
        QString message;
    } refusals[] = {
        {u"https://www.example.org/videos"_s, u"Esse site já está na lista."_s},
        {u"example.org:80"_s, u"Use somente o domínio ou cole a URL completa."_s},
        {u"intranet.lan"_s, u"Use um domínio público válido, como youtube.com."_s},
    };
    for (const auto &r : refusals) {
        addTyped(r.typed);
        EXPECT_EQ(textOf(u"blocked-site-input-error"_s), r.message);
        // A refused entry stays in the field to be corrected; only an accepted one clears it.
        EXPECT_EQ(find<QLineEdit>(u"blocked-site-input"_s)->text(), r.typed);
    }
    addTyped(u"b.org"_s);
    EXPECT_EQ(textOf(u"blocked-site-input-error"_s), u"<none>"_s);

    QList<BlockedSite> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append({.host = u"s%1.org"_s.arg(i), .enabled = true});
    // change() replaces the whole list: example.org and b.org give way to s0.org to s49.org, which
    // makes exactly 50, and the next entry is one too many.
    test::syncWait(c.change(fifty));
    pass(20);
    addTyped(u"new.org"_s);
    EXPECT_EQ(textOf(u"blocked-site-input-error"_s), u"Limite de 50 sites."_s);
    EXPECT_EQ(find<QLineEdit>(u"blocked-site-input"_s)->text(), u"new.org"_s);
    EXPECT_EQ(c.sites().size(), 50);
    click(u"site-blocker-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(SiteBlockerDialogTest, savingDisablesTheListAndTheField)
{
    list.sites = {{.host = u"a.co"_s, .enabled = true}};
    SiteBlockerController &c = loadedBlocker(client);
    auto task = showSiteBlockerDialog(&window, c);
    pass(20);
    // Set after loading, so only the saves made from the dialog are slow.
    list.saveMs = 500;
    // On the box's indicator: the row is wider than the box's own text.
    auto *box = find<QCheckBox>(u"blocked-site-a.co"_s);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    pass(20);
    // About 20 of the 500 ms have passed, so the save is still pending.
    EXPECT_TRUE(c.saving());
    for (const QString &key : {u"blocked-site-input"_s, u"blocked-site-add"_s, u"blocked-site-a.co"_s,
                               u"blocked-site-remove-a.co"_s})
        EXPECT_FALSE(enabled(key)) << key.toStdString();
    // The box already shows the new choice while the save is under way.
    EXPECT_FALSE(find<QCheckBox>(u"blocked-site-a.co"_s)->isChecked());
    // Together with the 20 ms above this goes past the 500 ms of the save.
    pass(600);
    EXPECT_FALSE(c.saving());
    EXPECT_TRUE(enabled(u"blocked-site-a.co"_s));
    EXPECT_EQ(list.sites, (QList<BlockedSite>{{.host = u"a.co"_s, .enabled = false}}));
    click(u"blocked-site-remove-a.co"_s);
    pass(600);
    EXPECT_TRUE(list.sites.isEmpty());
    EXPECT_TRUE(shown(u"site-blocker-empty"_s));
    click(u"site-blocker-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(SiteBlockerDialogTest, damagedListIsLeftAsItIsAndOnlyRecoveryStaysOpen)
{
    test::TempDir dir;
    // Valid JSON, but the same host is there twice, and that alone makes the store refuse the
    // list.
    const QByteArray damaged =
        R"({"version":1,"sites":[{"host":"a.co","enabled":true},{"host":"a.co","enabled":true}]})";
    dir.write(u"site-blocker.json"_s, damaged);
    FileSiteBlockerStore file(dir.file(u"site-blocker.json"_s));
    SiteBlockerController &c = blocker(client, file);
    (void)c.load();
    // This store reads a real file, which the fake clock does not drive, so the test waits for the
    // loaded state instead of passing a fixed time.
    ASSERT_TRUE(test::waitFor([&] { return c.loaded(); }));
    pass(200);
    auto task = showSiteBlockerDialog(&window, c);
    pass(20);
    EXPECT_EQ(textOf(u"site-blocker-error"_s),
              u"Não foi possível ler sua lista. O arquivo foi preservado."_s);
    EXPECT_FALSE(enabled(u"blocked-site-input"_s));
    EXPECT_FALSE(enabled(u"blocked-site-add"_s));
    EXPECT_FALSE(enabled(u"site-blocker-enable"_s));
    EXPECT_TRUE(enabled(u"site-blocker-recover"_s));
    EXPECT_FALSE(test::saveWidgetPng(window, u"site-blocker-dialog-damaged"_s).isEmpty());

    // The recovery asks first, then runs with the one-time helper.
    click(u"site-blocker-recover"_s);
    ASSERT_NE(find(u"confirm-ok"_s), nullptr);
    EXPECT_EQ(
        find<QLabel>(u"confirm-message"_s)->text(),
        u"O Windows pedirá permissão de administrador para remover somente as regras do Tirven. Regras de "
        "outros programas serão preservadas."_s);
    click(u"confirm-ok"_s);
    pass(20);
    // filter() keeps the calls that contain "start", so this also proves there was just one.
    // "start:false" is the one-time helper; a ready helper gives "start:true".
    EXPECT_EQ(host.calls.filter(u"start"_s), QStringList{u"start:false"_s});
    EXPECT_EQ(textOf(u"site-blocker-status"_s), u"Bloqueador: requer atenção"_s);
    pass(2'000);
    EXPECT_EQ(host.phase, u"stopped"_s);
    // Compared byte for byte: neither loading nor the recovery may rewrite a list that could not
    // be read.
    EXPECT_EQ(dir.read(u"site-blocker.json"_s), damaged);
    click(u"site-blocker-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(SiteBlockerDialogTest, readyHelperSwitchesOnWithoutAskingButRecoveryAsks)
{
    // Must be set before loading, which is when the controller learns about the helper.
    host.helperState = u"ready"_s;
    SiteBlockerController &c = loadedBlocker(client);
    // Switched off first, so that the dialog opens with the button that turns the blocker on.
    test::syncWait(c.disable());
    pass(1'000);
    ASSERT_FALSE(c.enabled());
    auto task = showSiteBlockerDialog(&window, c);
    pass(20);
    EXPECT_EQ(find<QAbstractButton>(u"site-blocker-enable"_s)->text(), u"Ativar"_s);
    EXPECT_FALSE(shown(u"site-blocker-install"_s));
    EXPECT_TRUE(shown(u"site-blocker-remove"_s));
    EXPECT_EQ(textOf(u"site-blocker-footer"_s),
              u"Lista salva apenas neste dispositivo, fora do backup de estudo. Se o computador desligar no "
              u"meio de "
              "uma sessão, o ajudante libera os sites quando o Windows iniciar."_s);

    click(u"site-blocker-recover"_s);
    ASSERT_NE(find(u"confirm-cancel"_s), nullptr);
    click(u"confirm-cancel"_s);
    pass(300);
    // Counted after the cancelled recovery and compared as a difference, because loading with a
    // ready helper may have made starts of its own.
    const int starts = host.count(u"start"_s);

    click(u"site-blocker-enable"_s);
    EXPECT_EQ(find(u"confirm-ok"_s), nullptr);
    EXPECT_EQ(host.count(u"start"_s), starts + 1);
    EXPECT_EQ(host.calls.filter(u"start"_s).last(), u"start:true"_s);
    // The click passes only 20 ms, so the host has not answered yet and the button shows the
    // waiting text; 700 ms later it offers to switch off.
    EXPECT_EQ(find<QAbstractButton>(u"site-blocker-enable"_s)->text(), u"Aguarde…"_s);
    pass(700);
    EXPECT_EQ(find<QAbstractButton>(u"site-blocker-enable"_s)->text(), u"Desativar"_s);
    click(u"site-blocker-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(SiteBlockerDialogTest, withoutABlockerTheListStillEdits)
{
    UnsupportedSiteBlocker unsupported;
    SiteBlockerController &c = loadedBlocker(unsupported);
    auto task = showSiteBlockerDialog(&window, c);
    pass(20);
    EXPECT_EQ(textOf(u"site-blocker-unavailable"_s), u"Bloqueio do sistema disponível somente no Windows."_s);
    EXPECT_FALSE(shown(u"site-blocker-helper-state"_s));
    EXPECT_FALSE(shown(u"site-blocker-install"_s));
    EXPECT_FALSE(enabled(u"site-blocker-enable"_s));
    EXPECT_FALSE(enabled(u"site-blocker-recover"_s));
    // Editing depends on the store alone, so the entry is accepted although the enable and
    // recovery buttons are disabled.
    addTyped(u"a.co"_s);
    EXPECT_EQ(c.sites().size(), 1);
    click(u"site-blocker-close"_s);
    test::syncWait(std::move(task));
}

TEST_F(SiteBlockerDialogTest, lockButtonLightsDuringABlockAndShowsErrors)
{
    list.sites = {{.host = u"a.co"_s, .enabled = true}};
    SiteBlockerController &c = loadedBlocker(client);
    auto *button = new SiteBlockerButton(c, &window);
    button->move(20, 20);
    button->show();
    EXPECT_EQ(button->objectName(), u"site-blocker-lock"_s);
    EXPECT_EQ(button->toolTip(), u"Bloqueador de sites"_s);
    EXPECT_EQ(button->brightness(), 0);

    controller().start(u"A"_s);
    pass(20);
    // a.co is in the list and enabled, but the blocker itself is not on, so a running session
    // lights the lock while the tip says nothing is blocked.
    EXPECT_EQ(button->toolTip(), u"Sessão em andamento · nenhum site bloqueado agora"_s);
    EXPECT_EQ(button->brightness(), 1);
    EXPECT_FALSE(button->showsErrorDot());

    // Set after loading, so it is the enable below that fails.
    host.refuseStart = true;
    (void)c.enable(true);
    pass(700);
    EXPECT_TRUE(button->showsErrorDot());
    EXPECT_EQ(button->toolTip(), u"Bloqueador: requer atenção"_s);
    EXPECT_EQ(button->accessibleName(), button->toolTip());
    controller().pause();
    pass(20);
    // Brightness follows the study session, not the error: pausing puts the light out.
    EXPECT_EQ(button->brightness(), 0);

    // The lit shield during a block and the grey one with its error dot, in every theme.
    for (const AppTheme theme : kAppThemes) {
        // A new strip for each theme owns its button and takes it along at the end of the round.
        // The controller is shared, so each round ends paused and the next start() lights the
        // button again.
        QWidget strip;
        setTirTheme(&strip, tirThemeData(BrandTheme::tirven, theme));
        strip.resize(48, 48);
        auto *shown = new SiteBlockerButton(c, &strip);
        shown->move(6, 6);
        controller().start(u"A"_s);
        pass(20);
        EXPECT_FALSE(
            test::saveWidgetPng(strip, u"site-blocker-lock-lit-"_s + QString::number(int(theme))).isEmpty());
        controller().pause();
        pass(20);
        EXPECT_FALSE(
            test::saveWidgetPng(strip, u"site-blocker-lock-off-"_s + QString::number(int(theme))).isEmpty());
    }
}

} // namespace
} // namespace tirven
