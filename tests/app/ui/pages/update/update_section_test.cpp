// The update section in every stage of a real controller driven against a loopback site: its
// texts, the one button and its state, the progress bar and the message, the failure note read
// once, and a picture of all stages in each of the four themes.
#include "ui/pages/update/update_scroll_button.h"
#include "ui/pages/update/update_section.h"

#include "application/update/update_controller.h"
#include "core/asset_bundle.h"
#include "platform/update/app_updater.h"
#include "support/builders/update_feed_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/render.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_theme.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::FakeReply;
using test::TestFeed;

// The site matches a request by method and path, so this path has to stay equal to the one the
// updater below is built with.
const QString kSectionFeed = u"GET /atualizacao/windows-x64.json"_s;
const QString kSectionInstaller = u"GET /baixar/Tirven-1.0.1-setup.exe"_s;

// Built once, at the first call. The same pair signs the feeds and gives newController() the
// public key it judges them by, so the offers served here are accepted.
const test::UpdateTestKeys &sectionKeys()
{
    static const test::UpdateTestKeys keys = test::UpdateTestKeys::fromSeed();
    return keys;
}

// The panel tone of the theme behind the sections.
class UpdateSectionPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The plain canvas goes down first because the decoration covers just the rectangle inset by 8
    // px. With the 28 px margins of the stages test, the sections start 20 px inside the panel.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), surfaces(this).canvas());
        tirPanelDecoration(surfaces(this)).paint(painter, QRectF(rect()).adjusted(8, 8, -8, -8));
    }
};

class UpdateSectionTest : public ::testing::Test {
protected:
    // Runs while the members are still alive: the controllers are disposed, then the site is
    // closed, then every task kept in `tasks` must finish. A coroutine still suspended past this
    // point could resume into destroyed members.
    ~UpdateSectionTest() override
    {
        for (const auto &controller : controllers)
            controller->dispose();
        // Stalled exchanges end when the site goes; nothing may stay suspended.
        site.close();
        EXPECT_TRUE(test::waitFor([&] {
            return std::all_of(tasks.begin(), tasks.end(),
                               [](const QCoro::Task<> &t) { return t.isReady(); });
        }));
    }

    // The fixture owns the controller through a unique_ptr, so the returned reference holds while
    // the vector grows. All controllers share the updater, the clock and the quits counter.
    UpdateController &newController()
    {
        controllers.push_back(std::make_unique<UpdateController>(
            updater, [this] { ++quits; }, clock,
            [](const UpdateOffer &offer) {
                return judgeOffer(offer, std::nullopt, sectionKeys().publicHex());
            }));
        return *controllers.back();
    }
    // The feed describes exactly the bytes of `installer`, so a test has to serve those same bytes
    // for the install to go through. Called after serveCurrent(), it takes over the feed's reply.
    void serveOffer()
    {
        site.onJson(kSectionFeed, TestFeed::forInstaller(installer).signedJson(sectionKeys()));
    }
    void serveCurrent()
    {
        TestFeed feed;
        feed.versao = u"1.0.0"_s;
        feed.build = 343;
        site.onJson(kSectionFeed, feed.signedJson(sectionKeys()));
    }
    // Returns a fresh controller whose check has already run to its end and found 1.0.1. It sets
    // the feed reply again, which undoes another one a test has set.
    UpdateController &offered()
    {
        UpdateController &c = newController();
        serveOffer();
        test::syncWait(c.check());
        return c;
    }
    template<class T = QWidget>
    static T *in(QWidget &section, const QString &key)
    {
        T *child = section.findChild<T *>(key);
        EXPECT_NE(child, nullptr) << key.toStdString();
        return child;
    }
    static QString textIn(QWidget &section, const QString &key) { return in<QLabel>(section, key)->text(); }

    test::FakeClock clock;
    test::FakeOnlineSite site;
    test::TempDir temp;
    int quits = 0;
    // Nine bytes repeated 4,000 times make 36,000 bytes, so a stall at 37% falls after 13,320
    // bytes and one at half after 18,000.
    const QByteArray installer = QByteArray("MZ setup ").repeated(4'000);
    // Takes site, temp and clock in its initialiser, so it must be declared after them; the
    // controllers come after it and are destroyed before it. The lambda starts no process and
    // returns true, which lets install() reach the starting stage.
    WindowsAppUpdater updater{site.address().resolved(QUrl(u"/atualizacao/windows-x64.json"_s)),
                              temp.file(u"tirven-atualizacao"_s),
                              [](const QString &, const QStringList &) { return true; }, clock};
    std::vector<std::unique_ptr<UpdateController>> controllers;
    // Coroutines started without waiting for their end, because a stalled reply holds them; the
    // destructor waits for them once the site is closed.
    std::vector<QCoro::Task<>> tasks;
};

// Parks seven controllers, each at its own point, and then builds new sections over the same
// controllers for every theme. The set-up order matters: a later reply takes over from the earlier
// one for the same address, so the feed that stalls comes after the last offered().
TEST_F(UpdateSectionTest, everyStageInEveryTheme)
{
    // `installShown` picks which of the two buttons is expected on view, and `enabled` speaks of
    // that one. An empty message means that the message label is hidden.
    struct Stage {
        QString name;
        UpdateController *controller;
        QString status;
        bool installShown;
        bool enabled;
        bool progressShown;
        QString message;
    };
    QList<Stage> stages;
    // A null QString compares equal to an empty one, so it also matches the empty text of the
    // hidden label.
    const QString noMessage;

    UpdateController &idle = newController();
    stages.append({u"idle"_s, &idle, u"Versão instalada: 1.0.0."_s, false, true, false, noMessage});

    UpdateController &current = newController();
    serveCurrent();
    test::syncWait(current.check());
    stages.append({u"upToDate"_s, &current, u"Você já está na versão mais nova (1.0.0)."_s, false, true,
                   false, noMessage});

    UpdateController &available = offered();
    stages.append(
        {u"available"_s, &available,
         u"Versão 1.0.1 disponível. O app fecha, atualiza e abre de novo; seus dados ficam como estão."_s,
         true, true, false, noMessage});

    UpdateController &downloading = offered();
    // The product comes before the division, all in integers: 36,000 × 37 / 100 = 13,320 bytes,
    // and then nothing more arrives. That is the 0.37 waited for below and the 37% in the status
    // text.
    site.on(kSectionInstaller, FakeReply{.body = installer, .stallAfterBytes = installer.size() * 37 / 100});
    tasks.push_back(downloading.install());
    ASSERT_TRUE(test::waitFor([&] { return downloading.progress() >= 0.37; }));
    stages.append({u"downloading"_s, &downloading, u"Baixando… 37%"_s, true, false, true, noMessage});

    UpdateController &starting = offered();
    // The full body answers this controller's request; the download already under way stays
    // stalled, as checked before the themes loop.
    site.on(kSectionInstaller, FakeReply{.body = installer});
    test::syncWait(starting.install());
    stages.append({u"starting"_s, &starting, u"Instalando. O Tirven vai fechar e abrir de novo."_s, true,
                   false, false, noMessage});

    UpdateController &refused = offered();
    site.on(kSectionInstaller, FakeReply{.status = 403, .body = "no"});
    test::syncWait(refused.install());
    stages.append(
        {u"available, refused"_s, &refused,
         u"Versão 1.0.1 disponível. O app fecha, atualiza e abre de novo; seus dados ficam como estão."_s,
         true, true, false, u"Download recusado (403)."_s});

    UpdateController &checking = newController();
    site.on(kSectionFeed, FakeReply{.stall = true});
    tasks.push_back(checking.check());
    stages.append({u"checking"_s, &checking, u"Procurando atualização…"_s, false, false, false, noMessage});

    // The two stalled controllers must still be where they were parked after the other installs
    // ran, or their rows would describe a stage already left.
    ASSERT_EQ(downloading.stage(), UpdateStage::downloading);
    ASSERT_EQ(checking.stage(), UpdateStage::checking);
    for (const AppTheme theme : kAppThemes) {
        UpdateSectionPanel window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(22);
        QList<UpdateSection *> sections;
        for (const Stage &stage : stages) {
            auto *section = new UpdateSection(*stage.controller, &window);
            // 420 px of section and two side margins of 28 px give the 476 px used for the window.
            section->setFixedWidth(420);
            column->addWidget(section);
            sections.append(section);
        }
        // Word-wrapped texts need the height for the width; a window does not ask for it itself.
        window.resize(476, column->totalHeightForWidth(476));
        window.show();
        for (qsizetype i = 0; i < stages.size(); ++i) {
            const Stage &stage = stages[i];
            UpdateSection &section = *sections[i];
            SCOPED_TRACE(stage.name.toStdString());
            EXPECT_EQ(textIn(section, u"update-status"_s), stage.status);
            EXPECT_EQ(in(section, u"update-progress"_s)->isVisible(), stage.progressShown);
            EXPECT_EQ(in(section, u"update-message"_s)->isVisible(), !stage.message.isEmpty());
            EXPECT_EQ(textIn(section, u"update-message"_s), stage.message);
            auto *install = in<TirFormButton>(section, u"update-install"_s);
            auto *check = in<TirFormButton>(section, u"update-check"_s);
            EXPECT_EQ(install->isVisible(), stage.installShown);
            EXPECT_EQ(check->isVisible(), !stage.installShown);
            QAbstractButton *shown = stage.installShown ? install : check;
            EXPECT_EQ(shown->isEnabled(), stage.enabled);
            EXPECT_EQ(shown->text(),
                      stage.installShown ? u"Atualizar para 1.0.1"_s : u"Procurar atualização"_s);
            EXPECT_EQ(shown->accessibleName(), shown->text());
        }
        EXPECT_FALSE(
            test::saveWidgetPng(window, u"update-section-"_s + QString::number(int(theme))).isEmpty());
    }
}

TEST_F(UpdateSectionTest, buttonsRunTheControllerAndTheStatusFollowsIt)
{
    UpdateController &c = newController();
    UpdateSection section(c);
    section.show();
    serveOffer();
    QTest::mouseClick(in<QAbstractButton>(section, u"update-check"_s), Qt::LeftButton);
    // Read with no wait in between: the click itself must already have moved the controller and
    // the section to checking, with the button disabled against a second click.
    EXPECT_EQ(textIn(section, u"update-status"_s), u"Procurando atualização…"_s);
    EXPECT_FALSE(in(section, u"update-check"_s)->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return c.stage() == UpdateStage::available; }));
    EXPECT_TRUE(in(section, u"update-install"_s)->isVisible());

    site.on(kSectionInstaller, FakeReply{.body = installer});
    QTest::mouseClick(in<QAbstractButton>(section, u"update-install"_s), Qt::LeftButton);
    EXPECT_TRUE(in(section, u"update-progress"_s)->isVisible());
    EXPECT_EQ(in<QAbstractButton>(section, u"update-install"_s)->text(), u"Atualizar para 1.0.1"_s);
    EXPECT_FALSE(in(section, u"update-install"_s)->isEnabled());
    // The exit is asked for once the installer was checked again and started.
    ASSERT_TRUE(test::waitFor([&] { return quits == 1; }));
    EXPECT_EQ(c.stage(), UpdateStage::starting);
    EXPECT_EQ(textIn(section, u"update-status"_s), u"Instalando. O Tirven vai fechar e abrir de novo."_s);
    EXPECT_FALSE(in(section, u"update-progress"_s)->isVisible());
}

TEST_F(UpdateSectionTest, failureNoteIsShownOnceUnderTheInstalledVersion)
{
    ASSERT_TRUE(QDir().mkpath(updater.folder()));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. It stays empty, so its presence alone has to bring up the note.
    QFile(QDir(updater.folder()).filePath(u"falhou.txt"_s)).open(QIODevice::WriteOnly);
    UpdateController &c = newController();
    const QString note =
        u"A última atualização não terminou e nada foi mudado. Procure de novo para tentar outra vez."_s;
    {
        // Building the section must not read the note; show() does. The scope ends before the
        // check below, so this section is gone when the second one is built.
        UpdateSection first(c);
        EXPECT_FALSE(c.message().has_value()) << "read only when shown";
        first.show();
        EXPECT_EQ(textIn(first, u"update-status"_s), u"Versão instalada: 1.0.0."_s);
        EXPECT_EQ(textIn(first, u"update-message"_s), note);
        EXPECT_TRUE(in(first, u"update-message"_s)->isVisible());
    }
    // A user check clears the message; opening the settings again does not bring it back.
    serveCurrent();
    test::syncWait(c.check());
    UpdateSection second(c);
    second.show();
    EXPECT_FALSE(in(second, u"update-message"_s)->isVisible());
    EXPECT_EQ(c.message(), std::nullopt);
}

TEST_F(UpdateSectionTest, sidebarScrollShowsWhileAnUpdateIsOfferedOrUnderWay)
{
    // Reduced motion is shared by the whole process, so the old value is put back at the end.
    // Without motion the fill can be compared right after a stage change.
    const bool wasReduced = reducedMotion();
    setReducedMotion(true);
    UpdateController &c = newController();
    QWidget sidebar;
    auto *scroll = new UpdateScrollButton(c, &sidebar);
    // The parent is shown first; otherwise isVisible() would be false whatever the scroll decided.
    sidebar.show();
    EXPECT_FALSE(scroll->isVisible());
    EXPECT_EQ(scroll->toolTip(), u"Atualizar para a nova versão"_s);

    // A background check finds an offer: the scroll appears, live.
    serveOffer();
    test::syncWait(c.check(true));
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_TRUE(scroll->live());
    EXPECT_EQ(scroll->fill(), 0);
    EXPECT_EQ(scroll->toolTip(), u"Atualizar para 1.0.1"_s);
    EXPECT_EQ(scroll->accessibleName(), scroll->toolTip());
    EXPECT_EQ(scroll->sizeHint(), QSize(52, 46));

    // A click installs; a stalled download shows its share and ignores clicks.
    site.on(kSectionInstaller, FakeReply{.body = installer, .stallAfterBytes = installer.size() / 2});
    QTest::mouseClick(scroll, Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return c.progress() >= 0.5; }));
    EXPECT_EQ(c.stage(), UpdateStage::downloading);
    EXPECT_EQ(scroll->toolTip(), u"Baixando a atualização, 50%"_s);
    EXPECT_FALSE(scroll->live());
    // At half the download this is 0.328 + 0.352 × 0.5 = 0.504.
    EXPECT_DOUBLE_EQ(scroll->fill(), 0.328 + 0.352 * c.progress());
    QTest::mouseClick(scroll, Qt::LeftButton);
    EXPECT_EQ(site.requestsTo(kSectionInstaller).size(), 1);

    // The download breaks: the offer stays and so does the scroll.
    site.close();
    ASSERT_TRUE(test::waitFor([&] { return c.stage() == UpdateStage::available; }));
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_EQ(c.message(), u"A conexão caiu durante o download."_s);

    // A user check that fails goes back to idle: the scroll goes.
    test::syncWait(c.check());
    // With the site closed the check cannot connect: the offer is dropped and the message of the
    // broken download is replaced.
    EXPECT_EQ(c.stage(), UpdateStage::idle);
    EXPECT_EQ(c.message(), u"Sem conexão com a internet."_s);
    EXPECT_FALSE(scroll->isVisible());
    setReducedMotion(wasReduced);
}

TEST_F(UpdateSectionTest, sidebarScrollPictureInEveryTheme)
{
    // The build's own pictures, when the asset bundle was made (the app target makes it).
    const QString bundle = test::buildFolder() + u"/src/host/data/bundle"_s;
    const QString oldRoot = AssetBundle::root();
    AssetBundle::setRoot(bundle);
    const bool wasReduced = reducedMotion();
    setReducedMotion(true);
    UpdateController &available = offered();
    UpdateController &downloading = offered();
    site.on(kSectionInstaller, FakeReply{.body = installer, .stallAfterBytes = installer.size() / 2});
    tasks.push_back(downloading.install());
    ASSERT_TRUE(test::waitFor([&] { return downloading.progress() >= 0.5; }));
    UpdateController &starting = offered();
    site.on(kSectionInstaller, FakeReply{.body = installer});
    test::syncWait(starting.install());
    for (const AppTheme theme : kAppThemes) {
        UpdateSectionPanel strip;
        setTirTheme(&strip, tirThemeData(BrandTheme::tirven, theme));
        auto *row = new QHBoxLayout(&strip);
        row->setContentsMargins(24, 20, 24, 20);
        row->setSpacing(20);
        QList<UpdateScrollButton *> scrolls;
        // The order fixes the indexes used below: 0 is offered, 1 is half downloaded, 2 is
        // starting.
        for (UpdateController *c : {&available, &downloading, &starting}) {
            scrolls.append(new UpdateScrollButton(*c, &strip));
            row->addWidget(scrolls.last());
        }
        // Three scrolls of 52 px, two gaps of 20 and two margins of 24 take 244 of the 260 px; a
        // height of 46 with margins of 20 takes 86 of the 90.
        strip.resize(260, 90);
        strip.show();
        EXPECT_EQ(scrolls[0]->fill(), 0);
        EXPECT_GT(scrolls[1]->fill(), 0.328);
        EXPECT_DOUBLE_EQ(scrolls[2]->fill(), 0.68);
        EXPECT_FALSE(test::saveWidgetPng(strip, u"update-scroll-"_s + QString::number(int(theme))).isEmpty());
    }
    setReducedMotion(wasReduced);
    AssetBundle::setRoot(oldRoot);
}

// The fill runs from 0.328 to 0.68 as the download goes from 0 to 1, so half gives 0.504. Progress
// counts only while downloading: available with 0.5 gives 0, and starting with 0 still gives 0.68.
TEST(UpdateScrollButtonTest, fillGrowsWithTheDownload)
{
    struct Row {
        UpdateStage stage;
        double progress;
        qreal fill;
    };
    const Row rows[] = {
        {UpdateStage::available, 0.5, 0},    {UpdateStage::downloading, 0, 0.328},
        {UpdateStage::downloading, 1, 0.68}, {UpdateStage::downloading, 0.5, 0.504},
        {UpdateStage::starting, 0, 0.68},    {UpdateStage::idle, 1, 0},
    };
    for (const Row &row : rows)
        EXPECT_NEAR(UpdateScrollButton::fillFraction(row.stage, row.progress), row.fill, 1e-12)
            << int(row.stage) << " " << row.progress;
    for (const UpdateStage stage : {UpdateStage::idle, UpdateStage::checking, UpdateStage::upToDate})
        EXPECT_FALSE(UpdateScrollButton::showsIn(stage));
    for (const UpdateStage stage : {UpdateStage::available, UpdateStage::downloading, UpdateStage::starting})
        EXPECT_TRUE(UpdateScrollButton::showsIn(stage));
}

} // namespace
} // namespace tirven
