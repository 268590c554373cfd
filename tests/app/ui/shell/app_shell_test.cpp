// The main shell on a fake clock, a fake host and a fake title bar: the layouts by width, the
// removed-folders notice and the save-error banner, the badges and the navigation, the title-bar
// colours and a custom wallpaper read that became stale.
#include "ui/shell/app_shell.h"

#include "application/flashcards/flashcard_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "base/file_steps.h"
#include "base/messenger_link.h"
#include "core/asset_bundle.h"
#include "data/flashcards/flashcard_store.h"
#include "data/settings/wallpaper_store.h"
#include "domain/settings/title_bar_tone.h"
#include "platform/sessions/compact_window.h"
#include "platform/settings/title_bar_color.h"
#include "support/builders/controller_fixture.h"
#include "support/builders/flashcard_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_engine.h"
#include "support/fakes/fake_session_host.h"
#include "support/render.h"
#include "support/style_sheets.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/editor/flashcard_editor.h"
#include "ui/effects/ambient_beat.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/brand_theme_shortcuts.h"
#include "ui/kit/character_scene.h"
#include "ui/kit/lazy_section_deck.h"
#include "ui/kit/local_profile_badge.h"
#include "ui/kit/local_profile_portrait.h"
#include "ui/kit/motion.h"
#include "ui/kit/panel.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/flashcards/flashcards_page.h"
#include "ui/pages/sessions/session_style.h"
#include "ui/shell/app_shell_nav.h"
#include "ui/shell/progress_page.h"
#include "ui/shell/progress_tab_button.h"
#include "ui/shell/removed_folders_notice.h"
#include "ui/shell/shell_background.h"
#include "ui/shell/shell_wallpaper.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

class ShellTestTitleBar final : public TitleBarColor {
public:
    QCoro::Task<> set(quint32 rgb) const override
    {
        calls->append(u"setColor %1"_s.arg(rgb, 6, 16, QChar(u'0')));
        co_return;
    }
    QCoro::Task<> setNameColor(quint32 rgb) const override
    {
        calls->append(u"setNameColor %1"_s.arg(rgb, 6, 16, QChar(u'0')));
        co_return;
    }
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
};

// Counts the results that workers hand back to this thread.
class ShellTestCallOuts final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FutureCallOut)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

QByteArray shellTestPng(QColor color)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AppShellTest : public ControllerTest {
protected:
    AppShell &shell(AppShellArgs extra = {}, StudyController *study = nullptr)
    {
        if (!_shell) {
            _window = std::make_unique<QWidget>();
            setTirTheme(_window.get(), tirThemeData(BrandTheme::tirven, theme));
            extra.study = study ? study : &controller();
            extra.compactWindow = std::make_shared<WindowsCompactWindow>(link.appSide());
            extra.titleBar = titleBar;
            extra.clock = &clock;
            _shell = new AppShell(std::move(extra), _window.get());
            if (inLayout) {
                // As in the app: a layout of the window gives the shell its size when it shows.
                auto *column = new QVBoxLayout(_window.get());
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(_shell);
            }
            resize(1280, 800);
            _window->show();
            settle();
        }
        return *_shell;
    }
    void resize(int width, int height)
    {
        _window->resize(width, height);
        if (!inLayout)
            _shell->resize(width, height);
        settle();
    }
    template<class T = QWidget>
    T *find(const QString &key)
    {
        return shell().findChild<T *>(key);
    }
    bool shown(const QString &key) { return find(key) && find(key)->isVisibleTo(&shell()); }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        settle();
    }
    void dropShell()
    {
        _window.reset();
        _shell = nullptr;
        FakeSessionHost::settle();
    }
    void TearDown() override { dropShell(); }
    /**
     * Lets the workers (file writes, picture decoding, the title bar's tone) end and the event
     * loop take their results, round after round, until nothing is left. A worker's result comes
     * back as a call-out event, posted before the worker ends: once the pool is idle, the next
     * round takes it. So a round that takes no result back shows that the round before started no
     * worker; three such rounds in a row end the wait. Only the waits for threads are timed, and
     * generously: a loaded machine makes the test slower, never wrong.
     */
    [[nodiscard]] bool drainWorkers()
    {
        ShellTestCallOuts callOuts;
        QCoreApplication::instance()->installEventFilter(&callOuts);
        const auto unhook = qScopeGuard([&] { QCoreApplication::instance()->removeEventFilter(&callOuts); });
        QThreadPool *pool = &workerPool();
        int quiet = 0;
        for (int round = 0; round < 200 && quiet < 3; ++round) {
            if (!pool->waitForDone(60'000))
                return false;
            const int before = callOuts.count;
            settle();
            quiet = callOuts.count == before && pool->activeThreadCount() == 0 ? quiet + 1 : 0;
        }
        return quiet == 3;
    }

    AppTheme theme = AppTheme::black;
    bool inLayout = false;
    MessengerLink link;
    FakeSessionHost host{link.hostSide(), clock};
    std::shared_ptr<ShellTestTitleBar> titleBar = std::make_shared<ShellTestTitleBar>();

private:
    std::unique_ptr<QWidget> _window;
    AppShell *_shell = nullptr;
};

TEST(AppShellRules, breakpoints)
{
    EXPECT_TRUE(AppShell::isWide(900));
    EXPECT_FALSE(AppShell::isWide(899.9));
    EXPECT_EQ(AppShell::sidebarWidth(1200), 260);
    EXPECT_EQ(AppShell::sidebarWidth(1199.9), 224);
    EXPECT_TRUE(AppShell::isTall(750));
    EXPECT_FALSE(AppShell::isTall(749.9));
    EXPECT_FALSE(RemovedFoldersNotice::isStacked(600, 1.3));
    EXPECT_TRUE(RemovedFoldersNotice::isStacked(599, 1));
    EXPECT_TRUE(RemovedFoldersNotice::isStacked(1280, 1.31));
}

TEST_F(AppShellTest, layoutFollowsTheWindowWidthAndHeight)
{
    shell();
    EXPECT_TRUE(shown(u"desktop-sidebar"_s));
    EXPECT_FALSE(shown(u"narrow-bottom-bar"_s));
    EXPECT_FALSE(shown(u"narrow-app-bar"_s));
    EXPECT_EQ(find(u"desktop-sidebar"_s)->width(), 260);
    EXPECT_FALSE(find(u"sidebar-scroll"_s)->isAncestorOf(find(u"sidebar-bottom"_s)))
        << "tall: the corner stays put";

    resize(1000, 700);
    EXPECT_EQ(find(u"desktop-sidebar"_s)->width(), 224);
    EXPECT_TRUE(find(u"sidebar-scroll"_s)->isAncestorOf(find(u"sidebar-bottom"_s))) << "short: all scrolls";

    resize(900, 800);
    EXPECT_TRUE(shown(u"desktop-sidebar"_s));
    resize(899, 800);
    EXPECT_FALSE(shown(u"desktop-sidebar"_s));
    EXPECT_TRUE(shown(u"narrow-bottom-bar"_s));
    EXPECT_TRUE(shown(u"narrow-app-bar"_s));
    EXPECT_FALSE(shown(u"bar-sign-in"_s)) << "no online account";
}

TEST_F(AppShellTest, theNarrowSidebarHoldsItsButtonsAndGearWhole)
{
    shell();
    for (const QSize size :
         {QSize(1280, 720), QSize(1150, 720), QSize(1150, 820), QSize(1366, 768), QSize(1000, 700)}) {
        resize(size.width(), size.height());
        QWidget *sidebar = find(u"desktop-sidebar"_s);
        ASSERT_NE(sidebar, nullptr);
        QList<QWidget *> parts{find(u"nav-settings"_s)};
        for (const QString &key : {u"nav-sessions"_s, u"nav-charts"_s, u"nav-network"_s})
            parts.append(find(key));
        for (QWidget *part : parts) {
            ASSERT_NE(part, nullptr);
            const QRect inSidebar(part->mapTo(sidebar, QPoint()), part->size());
            EXPECT_LE(inSidebar.right(), sidebar->width() - 2)
                << part->objectName().toStdString() << " at " << size.width() << "x" << size.height();
            EXPECT_GE(inSidebar.left(), 0) << part->objectName().toStdString();
        }
    }
}

// With room for its columns the sessions page fills its area itself; without it the page scrolls
// like the others. The window's layout sizes the shell as it shows, as in the app.
TEST_F(AppShellTest, sessionsPageTakesItsPlaceFromTheSizeItIsGiven)
{
    inLayout = true;
    shell();
    QWidget *page = find(u"sessions-page"_s);
    ASSERT_NE(page, nullptr);
    QWidget *scroll = find(u"page-scroll-0"_s);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->isAncestorOf(page)) << "wide and tall: its own columns";
    EXPECT_TRUE(page->isVisibleTo(&shell()));
    EXPECT_EQ(page->geometry(), find(u"page-body-0"_s)->rect());

    resize(1280, 400);
    EXPECT_TRUE(scroll->isAncestorOf(page)) << "short: it scrolls";
    EXPECT_TRUE(page->isVisibleTo(&shell()));
    EXPECT_TRUE(scroll->isVisibleTo(&shell()));

    resize(1280, 800);
    EXPECT_FALSE(scroll->isAncestorOf(page));
    EXPECT_TRUE(page->isVisibleTo(&shell()));
    EXPECT_FALSE(scroll->isVisibleTo(&shell()));
}

// Counts the bodies the sessions page builds: one per arrangement of its parts.
class SessionsBodyCount final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && watched->objectName() == u"sessions-page"_s
            && static_cast<QChildEvent *>(event)->child()->objectName() == u"sessions-body"_s)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

// The sessions page, the first one shown, is arranged once as the shell starts: for the size its
// body gives it, not first for a provisional one and then again.
TEST_F(AppShellTest, theSessionsPageIsArrangedOnceAtStartUp)
{
    for (const bool laidOut : {true, false}) {
        SCOPED_TRACE(laidOut ? "sized by the window's layout" : "sized directly");
        inLayout = laidOut;
        SessionsBodyCount bodies;
        QCoreApplication::instance()->installEventFilter(&bodies);
        const auto unhook = qScopeGuard([&] { QCoreApplication::instance()->removeEventFilter(&bodies); });
        shell();
        EXPECT_EQ(bodies.count, 1);
        dropShell();
    }
}

// The wallpaper layer lies under the whole shell, also when the window's layout sizes the shell
// as it is shown and its inner parts are laid out after it.
TEST_F(AppShellTest, backgroundCoversTheShellLaidOutByItsWindow)
{
    inLayout = true;
    shell(); // shown at 1280 x 800
    for (const QSize size : {QSize(1280, 800), QSize(1000, 760), QSize(800, 600)}) {
        if (size != QSize(1280, 800))
            resize(size.width(), size.height());
        const QWidget *background = find(u"app-background-layer"_s);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(shell().size(), size);
        EXPECT_EQ(background->size(), size) << size.width() << "x" << size.height();
        EXPECT_EQ(background->mapTo(&shell(), QPoint(0, 0)), QPoint(0, 0));
    }
}

// The tir character's embers: no layer is built at start-up for another character; with tir and
// the preference on, one layer lies behind the pages and one in front of them (under the notices);
// either preference switched off hides both and stops the effect clock.
TEST_F(AppShellTest, theEmberLayersAreBuiltForTirWithTheEmbersOnAndStopWithEitherPreference)
{
    shell();
    EXPECT_EQ(find(u"tir-embers"_s), nullptr) << "the book character builds no ember layer";
    controller().setCharacter(CharacterTheme::tir);
    settle();
    QWidget *back = find(u"tir-embers"_s);
    QWidget *front = find(u"tir-embers-front"_s);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(front->isVisible());
    EXPECT_TRUE(front->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QObjectList order = back->parentWidget()->children();
    const auto at = [&](const QString &key) {
        return order.indexOf(back->parentWidget()->findChild<QWidget *>(key, Qt::FindDirectChildrenOnly));
    };
    EXPECT_LT(at(u"app-background-layer"_s), at(u"tir-embers"_s));
    EXPECT_LT(at(u"tir-embers"_s), at(u"app-mode"_s));
    EXPECT_LT(at(u"app-mode"_s), at(u"tir-embers-front"_s));
    const AmbientBeat &beat = AmbientBeat::of(back);
    EXPECT_NE(&beat, &AmbientBeat::shared()) << "the shell's effects step on its own clock";
    EXPECT_TRUE(beat.isRunning());

    controller().setEmbers(false);
    settle();
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(front->isVisible());
    EXPECT_FALSE(beat.isRunning());
    controller().setEmbers(true);
    settle();
    EXPECT_TRUE(beat.isRunning());
    controller().setButterflies(false);
    controller().setCharacter(CharacterTheme::mage);
    settle();
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(beat.isRunning());
}

// The mage's butterflies: no layer at start-up for another character; with the mage and the
// preference on, one layer behind the pages and one in front; the preference off stops the clock.
TEST_F(AppShellTest, theButterflyLayersAreBuiltForTheMageWithTheButterfliesOn)
{
    shell();
    EXPECT_EQ(find(u"moon-butterflies"_s), nullptr) << "the book character builds no butterfly layer";
    controller().setCharacter(CharacterTheme::mage);
    settle();
    QWidget *back = find(u"moon-butterflies"_s);
    QWidget *front = find(u"moon-butterflies-glow"_s);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_TRUE(front->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(front->focusPolicy(), Qt::NoFocus);
    const QObjectList order = back->parentWidget()->children();
    const auto at = [&](const QString &key) {
        return order.indexOf(back->parentWidget()->findChild<QWidget *>(key, Qt::FindDirectChildrenOnly));
    };
    EXPECT_LT(at(u"moon-butterflies"_s), at(u"app-mode"_s));
    EXPECT_LT(at(u"app-mode"_s), at(u"moon-butterflies-glow"_s));
    const AmbientBeat &beat = AmbientBeat::of(back);
    EXPECT_TRUE(beat.isRunning());

    controller().setButterflies(false);
    settle();
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(front->isVisible());
    EXPECT_FALSE(beat.isRunning());
}

TEST_F(AppShellTest, theGlassOfThePagesFollowsTheBlurAndTransparencyPreferences)
{
    shell();
    const QWidget *background = find(u"app-background-layer"_s);
    ASSERT_NE(background, nullptr);
    LiveBackdrop *backdrop = LiveBackdrop::of(background);
    ASSERT_NE(backdrop, nullptr);
    // The wallpaper is captured once the window shows, at half scale.
    ASSERT_FALSE(backdrop->published().isNull());
    EXPECT_EQ(backdrop->captureCount(), 1); // not before the window shows, nor again at its first paint
    EXPECT_EQ(backdrop->cover(), QRectF(QPointF(0, 0), QSizeF(background->size())));
    EXPECT_DOUBLE_EQ(backdrop->sigma(), 10.4);
    EXPECT_FALSE(backdrop->sharp());
    EXPECT_DOUBLE_EQ(GlassClarity::of(background), 1.0);

    controller().setGlassLook(0.05, 0.3);
    settle();
    EXPECT_NEAR(backdrop->sigma(), 1.04, 1e-9);
    EXPECT_TRUE(backdrop->sharp());
    EXPECT_DOUBLE_EQ(GlassClarity::of(background), 0.3);
    EXPECT_DOUBLE_EQ(backdrop->publishedScale(), background->devicePixelRatioF());
}

// Embers and butterflies fly behind the pages: over the inside of an opaque panel of a page built
// when first shown (the notes page) the window looks the same with the layers as without them,
// whichever character runs, whether it was chosen before the shell was built (the layers are
// then made while the shell is not shown yet) or later.
TEST_F(AppShellTest, theAmbientLayersLeaveTheInsideOfOpaquePanelsOfALaterPageUntouched)
{
    struct Case {
        CharacterTheme character;
        bool atStart;
        QString back;
        QString front;
    };
    for (const Case &c : {Case{CharacterTheme::tir, true, u"tir-embers"_s, u"tir-embers-front"_s},
                          Case{CharacterTheme::mage, true, u"moon-butterflies"_s, u"moon-butterflies-glow"_s},
                          Case{CharacterTheme::tir, false, u"tir-embers"_s, u"tir-embers-front"_s}}) {
        SCOPED_TRACE(
            QString(c.back + (c.atStart ? u" chosen at start"_s : u" chosen later"_s)).toStdString());
        controller().setCharacter(c.atStart ? c.character : CharacterTheme::book);
        settle();
        shell();
        click(u"nav-notes"_s);
        if (!c.atStart) {
            controller().setCharacter(c.character);
            settle();
        }
        QWidget *back = find(c.back);
        QWidget *front = find(c.front);
        QWidget *pages = find(u"app-mode"_s);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(front, nullptr);
        ASSERT_NE(pages, nullptr);
        const QObjectList order = pages->parentWidget()->children();
        EXPECT_LT(order.indexOf(back), order.indexOf(pages)) << "the back layer lies under the pages";
        EXPECT_GT(order.indexOf(front), order.indexOf(pages)) << "the front layer lies over them";
        for (int i = 0; i < 4 * 30; ++i)
            clock.advance(33);
        settle();
        // The page fades in on the toolkit's own animation timer, and while it fades what lies
        // behind rightly shows through: compare once every fade is over.
        ASSERT_TRUE(waitFor([&] { return shell().findChildren<QGraphicsOpacityEffect *>().isEmpty(); }))
            << "the page's fade ends";
        // The part of each panel the student sees (its scroll area may hide the rest).
        std::vector<QRect> inside;
        // Panel has no meta-object of its own: findChildren<Panel *> would give every widget.
        for (const QWidget *w : shell().findChildren<QWidget *>()) {
            const auto *panel = dynamic_cast<const Panel *>(w);
            if (!panel || !panel->isVisibleTo(&shell()) || panel->width() <= 80 || panel->height() <= 80)
                continue;
            const QRect seen =
                panel->visibleRegion().boundingRect() & panel->rect().adjusted(18, 18, -18, -18);
            if (!seen.isEmpty())
                inside.push_back(QRect(panel->mapTo(&shell(), seen.topLeft()), seen.size()) & shell().rect());
        }
        ASSERT_FALSE(inside.empty()) << "the notes page shows its panels";
        const QImage with = shell().grab().toImage();
        back->hide();
        front->hide();
        const QImage without = shell().grab().toImage();
        back->show();
        front->show();
        ASSERT_EQ(with.size(), without.size());
        // The layers draw something of their own (their sprites may all lie behind panels just now).
        const auto paints = [](QWidget *layer) {
            const QImage own = layer->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < own.height(); ++y) {
                for (int x = 0; x < own.width(); ++x) {
                    if (qAlpha(own.pixel(x, y)) > 0)
                        return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(paints(back) || paints(front)) << "the layers draw something";
        const qreal ratio = with.devicePixelRatio();
        int changed = 0;
        for (const QRect &r : inside) {
            const QRect px(QPoint(qRound(r.left() * ratio), qRound(r.top() * ratio)), r.size() * ratio);
            for (int y = px.top(); y <= px.bottom(); ++y) {
                for (int x = px.left(); x <= px.right(); ++x)
                    changed += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(changed, 0) << "pixels inside opaque panels drawn over by the layers";
        dropShell();
    }
}

// The glass of the first frame shows a small blurred copy of the wallpaper the window shows,
// made while the shell is built (before any turn of the event loop, so no worker is waited for);
// the first capture replaces it. A plain wallpaper gives none.
TEST_F(AppShellTest, theGlassStandInIsTheShownWallpaperMadeSmallBeforeTheWindowShows)
{
    const auto meanLuma = [](const QImage &image) {
        const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb c = pixels.pixel(x, y);
                sum += 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
            }
        return sum / (double(pixels.width()) * pixels.height());
    };
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] { AssetBundle::setRoot(root); });
    AssetBundle::setRoot(test::builtAssetFolder()); // the wallpapers ship with the program
    for (const Wallpaper wallpaper : {Wallpaper::library, Wallpaper::plain}) {
        SCOPED_TRACE(nameOf(wallpaper).toStdString());
        controller().setWallpaper(wallpaper);
        settle();
        QWidget window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        AppShellArgs args;
        args.study = &controller();
        args.compactWindow = std::make_shared<WindowsCompactWindow>(link.appSide());
        args.titleBar = titleBar;
        args.clock = &clock;
        auto *built = new AppShell(std::move(args), &window);
        const auto *background = built->findChild<ShellBackground *>(u"app-background-layer"_s);
        ASSERT_NE(background, nullptr);
        LiveBackdrop *backdrop = LiveBackdrop::of(background);
        ASSERT_NE(backdrop, nullptr);
        const QImage standIn = backdrop->standIn();
        if (wallpaper == Wallpaper::plain) {
            EXPECT_TRUE(standIn.isNull());
        } else {
            ASSERT_FALSE(standIn.isNull()) << "the first frame's glass waits for another decode";
            EXPECT_LE(standIn.width(), 192);
            ASSERT_FALSE(background->picture().isNull());
            // The saturation keeps the luma: the copy is as light as the wallpaper it comes from.
            EXPECT_NEAR(meanLuma(standIn), meanLuma(background->picture()), 12);
        }
        window.resize(1280, 800);
        built->resize(1280, 800);
        window.show();
        settle();
        EXPECT_EQ(backdrop->captureCount(), 1);
        EXPECT_FALSE(backdrop->published().isNull());
        EXPECT_TRUE(backdrop->standIn().isNull()) << "the stand-in is kept after the first capture";
        ASSERT_TRUE(drainWorkers());
    }
}

// The title bar's tone of a built-in wallpaper comes from the picture the window already shows,
// and it is the tone that picture's file gives.
TEST(AppShellWallpaper, eachBuiltInPictureGivesTheTitleBarItsFilesTone)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] { AssetBundle::setRoot(root); });
    AssetBundle::setRoot(test::builtAssetFolder());
    for (const Wallpaper wallpaper : {Wallpaper::library, Wallpaper::mage, Wallpaper::tir}) {
        const QString asset = shellWallpaperAsset(wallpaper);
        SCOPED_TRACE(asset.toStdString());
        const std::optional<QByteArray> bytes = AssetBundle::load(asset);
        ASSERT_TRUE(bytes.has_value());
        const quint32 fileTone = test::syncWait(titleBarToneOfImage(*bytes));
        EXPECT_NE(fileTone, kPlainTitleBarTone);
        EXPECT_EQ(test::syncWait(titleBarToneOfPicture(AssetBundle::png(asset))), fileTone);
    }
}

// Taking the picture decoded ahead never stalls the interface thread, even when every worker is
// busy with work that waits for that thread: a decode not yet begun is done by the taker itself.
TEST(AppShellWallpaper, thePictureDecodedAheadIsTakenWhileEveryWorkerWaitsForTheInterface)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] {
        forgetPrefetchedShellWallpaper();
        AssetBundle::setRoot(root);
    });
    AssetBundle::setRoot(test::builtAssetFolder());
    const QString mage = shellWallpaperAsset(Wallpaper::mage);
    QSemaphore started;
    QSemaphore interfaceDone;
    std::atomic<bool> timedOut = false;
    const int workers = workerPool().maxThreadCount();
    for (int i = 0; i < workers; ++i)
        (void)QtConcurrent::run(&workerPool(), [&] {
            started.release();
            // Stands for work that waits on the interface thread; it gives up after a while so
            // that a stall fails the test instead of hanging it.
            if (!interfaceDone.tryAcquire(1, 10000))
                timedOut = true;
        });
    const auto letGo = qScopeGuard([&] {
        interfaceDone.release(workers);
        workerPool().waitForDone();
    });
    ASSERT_TRUE(started.tryAcquire(workers, 10000));
    prefetchShellWallpaper(Wallpaper::mage);
    const QImage picture = takePrefetchedShellWallpaper(mage);
    const bool stalled = timedOut;
    EXPECT_FALSE(stalled) << "the interface thread waited for a worker that waited for it";
    EXPECT_EQ(picture, AssetBundle::png(mage));
}

// The start-up also scales the decoded wallpaper to the window in a worker. That picture is the
// one the background would paint itself, and it is handed over only for the picture, size and tone
// it was made for: a background of another size or in another theme scales its own.
TEST(AppShellWallpaper, theWallpaperScaledAheadServesOnlyItsPictureSizeAndTone)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] {
        forgetPrefetchedShellWallpaper();
        AssetBundle::setRoot(root);
    });
    AssetBundle::setRoot(test::builtAssetFolder());
    const QString mage = shellWallpaperAsset(Wallpaper::mage);
    const QColor black = AppSurfaces(AppTheme::black).canvas();
    const QColor white = AppSurfaces(AppTheme::white).canvas();
    const QSize size(640, 360);
    const auto painted = [](const QImage &picture, const QSize &pixels, const QColor &canvas) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        paintShellCover(p, pixels, canvas, picture);
        return image;
    };

    struct Case {
        const char *name;
        bool samePicture;
        QSize pixels;
        QColor canvas;
        bool served;
    };
    const Case cases[] = {
        {"its picture, size and tone", true, size, black, true},
        {"another size", true, QSize(641, 360), black, false},
        {"another tone", true, size, white, false},
        {"the same asset decoded again", false, size, black, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prefetchShellWallpaper(Wallpaper::mage);
        workerPool().waitForDone(); // decoded
        prefetchShellCover({.size = size, .ratio = 1, .canvas = black});
        workerPool().waitForDone(); // scaled
        const QImage picture = c.samePicture ? takePrefetchedShellWallpaper(mage) : AssetBundle::png(mage);
        ASSERT_FALSE(picture.isNull());
        const QImage cover = takePrefetchedShellCover(picture, c.pixels, c.canvas);
        if (!c.served) {
            EXPECT_TRUE(cover.isNull());
            continue;
        }
        ASSERT_FALSE(cover.isNull());
        EXPECT_EQ(cover.convertToFormat(QImage::Format_ARGB32_Premultiplied), painted(picture, size, black));
        EXPECT_TRUE(takePrefetchedShellCover(picture, c.pixels, c.canvas).isNull()) << "served twice";
    }

    // Runs `meanwhile` with every worker busy, then lets them go and waits for what was queued.
    const auto withWorkersHeld = [](const std::function<void()> &meanwhile) {
        QSemaphore started;
        QSemaphore letGo;
        const int workers = workerPool().maxThreadCount();
        for (int i = 0; i < workers; ++i)
            (void)QtConcurrent::run(&workerPool(), [&] {
                started.release();
                (void)letGo.tryAcquire(1, 10000);
            });
        const auto release = qScopeGuard([&] {
            letGo.release(workers);
            workerPool().waitForDone();
        });
        ASSERT_TRUE(started.tryAcquire(workers, 10000));
        meanwhile();
    };
    // A cover still being made is not waited for: the background scales its own meanwhile.
    prefetchShellWallpaper(Wallpaper::mage);
    workerPool().waitForDone();
    withWorkersHeld([&] {
        prefetchShellCover({.size = size, .ratio = 1, .canvas = black});
        const QImage picture = takePrefetchedShellWallpaper(mage);
        EXPECT_TRUE(takePrefetchedShellCover(picture, size, black).isNull()) << "the paint waited for it";
    });
    // Asked for while the picture still decodes, the cover is made in a worker once the decode
    // ends, ready for the first paint.
    withWorkersHeld([&] {
        prefetchShellWallpaper(Wallpaper::mage);
        prefetchShellCover({.size = size, .ratio = 1, .canvas = black});
    });
    {
        const QImage picture = takePrefetchedShellWallpaper(mage);
        ASSERT_FALSE(picture.isNull());
        const QImage cover = takePrefetchedShellCover(picture, size, black);
        ASSERT_FALSE(cover.isNull()) << "no cover made after the decode";
        EXPECT_EQ(cover.convertToFormat(QImage::Format_ARGB32_Premultiplied), painted(picture, size, black));
    }
    // The window's background paints the wallpaper over its tone either way: the same picture.
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "scaled ahead" : "scaled by the background");
        prefetchShellWallpaper(Wallpaper::mage);
        workerPool().waitForDone();
        prefetchShellCover({.size = ahead ? size : QSize(320, 180), .ratio = 1, .canvas = black});
        workerPool().waitForDone();
        const QImage shown = takePrefetchedShellWallpaper(mage);
        test::FakeClock clock;
        LiveBackdrop backdrop{clock};
        QWidget window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::black));
        LiveBackdrop::provide(&window, &backdrop);
        backdrop.hold();
        auto *background = new ShellBackground(&window, backdrop);
        background->setPicture(shown);
        window.resize(size);
        window.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(background->size(), size);
        EXPECT_EQ(background->scalings(), 1);
        EXPECT_EQ(background->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  painted(shown, size, black));
        EXPECT_TRUE(takePrefetchedShellCover(shown, size, black).isNull()) << "the background left it";
    }
}

// The start-up decodes the state's wallpaper in a worker ahead of the shell: the shell shows that
// picture instead of decoding it again, but only when it is the wallpaper the state names; one
// decoded for another wallpaper is left alone and the shell decodes its own.
TEST_F(AppShellTest, theShellShowsTheWallpaperDecodedAheadOnlyWhenTheStateNamesIt)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] {
        forgetPrefetchedShellWallpaper();
        AssetBundle::setRoot(root);
    });
    AssetBundle::setRoot(test::builtAssetFolder()); // the wallpapers ship with the program
    const QString mage = shellWallpaperAsset(Wallpaper::mage);
    const QString tir = shellWallpaperAsset(Wallpaper::tir);
    const QImage magePicture = AssetBundle::png(mage);
    ASSERT_FALSE(magePicture.isNull());
    controller().setWallpaper(Wallpaper::mage);
    settle();
    const auto shownPicture = [&] {
        QWidget window;
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        AppShellArgs args;
        args.study = &controller();
        args.compactWindow = std::make_shared<WindowsCompactWindow>(link.appSide());
        args.titleBar = titleBar;
        args.clock = &clock;
        auto *built = new AppShell(std::move(args), &window);
        const auto *background = built->findChild<ShellBackground *>(u"app-background-layer"_s);
        EXPECT_NE(background, nullptr);
        QImage picture = background ? background->picture() : QImage();
        delete built;
        EXPECT_TRUE(drainWorkers());
        return picture;
    };

    prefetchShellWallpaper(Wallpaper::tir);
    EXPECT_EQ(shownPicture(), magePicture) << "the picture decoded for another wallpaper was shown";
    EXPECT_FALSE(takePrefetchedShellWallpaper(tir).isNull()) << "a picture not taken went away";

    prefetchShellWallpaper(Wallpaper::mage);
    EXPECT_EQ(shownPicture(), magePicture);
    EXPECT_TRUE(takePrefetchedShellWallpaper(mage).isNull()) << "the shell decoded the wallpaper again";

    // A custom wallpaper shows the library picture until its own is read: that one is decoded ahead.
    prefetchShellWallpaper(Wallpaper::custom);
    EXPECT_FALSE(takePrefetchedShellWallpaper(shellWallpaperAsset(Wallpaper::library)).isNull());
    prefetchShellWallpaper(Wallpaper::plain);
    EXPECT_TRUE(takePrefetchedShellWallpaper(shellWallpaperAsset(Wallpaper::library)).isNull());
}

// The start-up measures the title bar's tone with the wallpaper's decode: the shell sends it when
// it is built, before its first frame, even while every worker is still busy with other start-up
// work (the review index, the wallpaper scaled to the window).
TEST_F(AppShellTest, theTitleBarHasTheWallpapersToneBeforeTheFirstFrameWhileTheWorkersAreBusy)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] {
        forgetPrefetchedShellWallpaper();
        AssetBundle::setRoot(root);
    });
    AssetBundle::setRoot(test::builtAssetFolder()); // the wallpapers ship with the program
    const QString mage = shellWallpaperAsset(Wallpaper::mage);
    const QString tone = u"setColor %1"_s.arg(test::syncWait(titleBarToneOfPicture(AssetBundle::png(mage))),
                                              6, 16, QChar(u'0'));
    controller().setWallpaper(Wallpaper::mage);
    settle();
    prefetchShellWallpaper(Wallpaper::mage);
    workerPool().waitForDone(); // decoded
    titleBar->calls->clear();

    QSemaphore started;
    QSemaphore letGo;
    const int workers = workerPool().maxThreadCount();
    for (int i = 0; i < workers; ++i)
        (void)QtConcurrent::run(&workerPool(), [&] {
            started.release();
            (void)letGo.tryAcquire(1, 10000);
        });
    bool released = false;
    const auto letGoAll = [&] {
        if (std::exchange(released, true))
            return;
        letGo.release(workers);
        workerPool().waitForDone();
    };
    const auto release = qScopeGuard(letGoAll);
    ASSERT_TRUE(started.tryAcquire(workers, 10000));
    QWidget window;
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
    AppShellArgs args;
    args.study = &controller();
    args.compactWindow = std::make_shared<WindowsCompactWindow>(link.appSide());
    args.titleBar = titleBar;
    args.clock = &clock;
    auto *built = new AppShell(std::move(args), &window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(titleBar->calls->contains(tone))
        << "the first frame has the plain title bar: " << titleBar->calls->join(u", "_s).toStdString();
    letGoAll();
    ASSERT_TRUE(drainWorkers());
    // Sent once: the worker's path does not paint the bar a second time.
    EXPECT_EQ(titleBar->calls->count(tone), 1) << titleBar->calls->join(u", "_s).toStdString();
    delete built;
}

// A custom wallpaper whose stored blurred copy does not decode still gives the glass of the first
// frame a stand-in: the small copy of the picture the window shows, not clear glass.
TEST_F(AppShellTest, aCustomWallpaperWithABrokenBlurredCopyStillGivesTheGlassAStandIn)
{
    TempDir dir;
    FileWallpaperStore store(dir.file(u"wallpaper"_s));
    StudyController study(StudyController::Stores{.repository = repository, .wallpapers = &store},
                          sampleState(), clock);
    const QByteArray blue = shellTestPng(QColor(0, 0, 255));
    (void)study.setCustomWallpaper(WallpaperFiles::make(blue, blue));
    ASSERT_TRUE(drainWorkers());
    ASSERT_EQ(study.state()->preferences().wallpaper, Wallpaper::custom);
    // The PNG signature passes the stored files' check; what follows it does not decode.
    const QByteArray broken = blue.left(8) + QByteArray(64, 'x');
    QWidget window;
    setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
    AppShellArgs args;
    args.study = &study;
    args.compactWindow = std::make_shared<WindowsCompactWindow>(link.appSide());
    args.titleBar = titleBar;
    args.clock = &clock;
    args.readWallpaper = [blue, broken](QPointer<StudyController>,
                                        qint64) -> QCoro::Task<std::optional<WallpaperFiles>> {
        co_return WallpaperFiles::make(blue, broken);
    };
    auto *built = new AppShell(std::move(args), &window);
    ASSERT_TRUE(drainWorkers()); // the window is not shown yet: nothing is captured
    const auto *background = built->findChild<ShellBackground *>(u"app-background-layer"_s);
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(background->picture().pixelColor(0, 0), QColor(0, 0, 255)) << "the custom picture is shown";
    LiveBackdrop *backdrop = LiveBackdrop::of(background);
    ASSERT_NE(backdrop, nullptr);
    ASSERT_TRUE(backdrop->published().isNull());
    const QImage standIn = backdrop->standIn();
    ASSERT_FALSE(standIn.isNull()) << "the first frame's glass would be clear";
    EXPECT_GT(standIn.pixelColor(standIn.width() / 2, standIn.height() / 2).blue(), 200);
    EXPECT_LT(standIn.pixelColor(standIn.width() / 2, standIn.height() / 2).red(), 60);
}

// The layouts move the sessions page into the page scroll and back out (short or narrow window,
// no room for its columns); its pieces keep the text colours and fonts they were given, the goal's
// and the milestone's titles among them, whichever way the window goes.
TEST_F(AppShellTest, sessionsPageKeepsItsColoursAndFontsAcrossEveryLayoutChange)
{
    inLayout = true;
    controller().setGoal(u"Passar em medicina"_s, clock.now().addDays(90));
    controller().addMilestone(u"Simulado geral"_s, clock.now().addDays(10));
    shell();
    QWidget *page = find(u"sessions-page"_s);
    ASSERT_NE(page, nullptr);
    struct Look {
        QPointer<QWidget> widget;
        QColor text;
        QString font;
    };
    const auto looks = [page] {
        std::vector<Look> all;
        for (QWidget *w : page->findChildren<QWidget *>())
            all.push_back({w, w->palette().color(QPalette::WindowText), w->font().toString()});
        return all;
    };
    const std::vector<Look> before = looks();
    const auto goalTitle = std::find_if(before.begin(), before.end(), [](const Look &look) {
        return look.widget->objectName() == u"daily-goal-text"_s;
    });
    ASSERT_NE(goalTitle, before.end()) << "the goal shows on the page";
    EXPECT_GT(goalTitle->text.lightness(), 160) << "light text on the dark page";

    const struct {
        const char *name;
        QSize away;
    } trips[] = {
        {"below the fixed columns' width", QSize(1150, 800)},
        {"the narrow layout", QSize(820, 800)},
        {"too short for the columns", QSize(1280, 400)},
    };
    for (const auto &trip : trips) {
        SCOPED_TRACE(trip.name);
        resize(trip.away.width(), trip.away.height());
        resize(1280, 800);
        int kept = 0;
        QStringList changed;
        for (const Look &look : before) {
            if (!look.widget)
                continue;
            ++kept;
            const QColor text = look.widget->palette().color(QPalette::WindowText);
            const QString font = look.widget->font().toString();
            if (text != look.text || font != look.font)
                changed.append(QString::fromLatin1(look.widget->metaObject()->className()) + u" "_s
                               + look.widget->objectName() + u": "_s + text.name() + u" "_s + font);
        }
        EXPECT_GT(kept, 0);
        EXPECT_TRUE(changed.isEmpty())
            << changed.size() << " changed, e.g. " << changed.mid(0, 5).join(u"; "_s).toStdString();
        ASSERT_TRUE(goalTitle->widget);
        EXPECT_EQ(goalTitle->widget->palette().color(QPalette::WindowText), goalTitle->text);
        EXPECT_EQ(test::widgetsWithStyleSheets(*page->window()), QStringList{});
    }
}

// Every stop of the Tab path shows where the focus is and says what it is: a scroll area shows
// neither, and Tab reaches the controls inside it anyway.
TEST_F(AppShellTest, everyTabStopOfTheSessionsPageIsANamedControl)
{
    controller().setGoal(u"Passar em medicina"_s, clock.now().addDays(90));
    controller().addMilestone(u"Simulado geral"_s, clock.now().addDays(10));
    shell();
    QWidget *window = shell().window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (const int width : {1280, 820}) {
        SCOPED_TRACE(width);
        resize(width, 800);
        QWidget *first = find(u"sessions-add-discipline"_s);
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::TabFocusReason);
        QStringList unnamed;
        int stops = 0;
        do {
            QWidget *stop = QApplication::focusWidget();
            ASSERT_NE(stop, nullptr);
            if (qobject_cast<QAbstractScrollArea *>(stop) || stop->accessibleName().isEmpty())
                unnamed.append(QString::fromLatin1(stop->metaObject()->className()) + u" "_s
                               + stop->objectName());
            QTest::keyClick(stop, Qt::Key_Tab);
        } while (QApplication::focusWidget() != first && ++stops < 200);
        EXPECT_GT(stops, 10);
        EXPECT_LT(stops, 200) << "the path comes back to its start";
        EXPECT_EQ(unnamed, QStringList{});
    }
}

TEST_F(AppShellTest, narrowBarsFollowAnAppThemeChosenLater)
{
    shell();
    resize(899, 800);
    setTirTheme(shell().parentWidget(), tirThemeData(BrandTheme::tirven, AppTheme::white));
    settle();
    EXPECT_EQ(find(u"narrow-app-bar"_s)->palette().color(QPalette::Window), QColor(0xFF1F2126u));
    EXPECT_EQ(find(u"narrow-bottom-bar"_s)->palette().color(QPalette::Window), QColor(0xFF25282Eu));
}

TEST_F(AppShellTest, removedFoldersNoticeNamesTheDisciplinesUntilDismissed)
{
    shell();
    EXPECT_FALSE(shown(u"removed-folders-notice"_s));
    controller().removedDisciplines().setValue({u"Química"_s});
    settle();
    ASSERT_TRUE(shown(u"removed-folders-notice"_s));
    auto *notice = find<RemovedFoldersNotice>(u"removed-folders-notice"_s);
    EXPECT_EQ(
        notice->textLabel()->text(),
        u"A pasta da disciplina \"Química\" foi apagada, então ela saiu do Tirven com as sessões, o histórico e as anotações."_s);
    controller().removedDisciplines().setValue({u"Química"_s, u"Física"_s});
    settle();
    EXPECT_EQ(
        notice->textLabel()->text(),
        u"As pastas destas disciplinas foram apagadas, então elas saíram do Tirven com as sessões, o histórico e as anotações: Química, Física."_s);
    click(u"removed-folders-dismiss"_s);
    EXPECT_TRUE(controller().removedDisciplines().value().isEmpty());
    EXPECT_FALSE(shown(u"removed-folders-notice"_s));
}

TEST(ShellNavBadge, takesANewBrandColourAtOnceInBothForms)
{
    const auto pixelsOf = [](QWidget *badge, const QColor &color) {
        const QImage image = badge->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == color.rgba();
        }
        return count;
    };
    for (const auto form : {ShellNavButton::Form::row, ShellNavButton::Form::column}) {
        QWidget window;
        const TirThemeRef before = tirThemeData(BrandTheme::tirven, AppTheme::navy);
        const TirThemeRef after = tirThemeData(BrandTheme::crimson, AppTheme::navy);
        ASSERT_NE(brandAccent(before.get()), brandAccent(after.get()));
        setTirTheme(&window, before);
        auto *button =
            new ShellNavButton(u"nav-flashcards"_s, TirNavGlyph::flashcards, u"Cards"_s, form, &window);
        button->resize(form == ShellNavButton::Form::row ? 220 : 72, 64);
        button->setBadge(12, false);
        window.show();
        QApplication::processEvents();
        QLabel *badge = button->badge();
        EXPECT_GT(pixelsOf(badge, brandAccent(before.get())), 0);

        // Only the theme changes, not the count.
        setTirTheme(&window, after);
        QApplication::processEvents();
        EXPECT_GT(pixelsOf(badge, brandAccent(after.get())), 0) << int(form);
        EXPECT_EQ(pixelsOf(badge, brandAccent(before.get())), 0) << int(form);
        saveWidgetPng(*button, u"nav-badge-crimson-"_s + QString::number(int(form)));
    }
}

TEST(RemovedFoldersNoticeText, showsADisciplineNameExactlyAsWritten)
{
    // A name is the student's own text: markup in it is shown, never applied.
    for (const QString &name : {u"<b>Química</b>"_s, u"Física <br> & <i>ótica</i>"_s}) {
        RemovedFoldersNotice notice({name}, {});
        QLabel *label = notice.textLabel();
        label->setSelection(0, int(label->text().size()));
        EXPECT_EQ(label->selectedText(), RemovedFoldersNotice::textFor({name}));
        EXPECT_TRUE(label->selectedText().contains(name)) << label->selectedText().toStdString();
    }
}

TEST_F(AppShellTest, saveErrorBannerShowsTheErrorUntilTheNextSave)
{
    shell();
    repository.failures = 1;
    controller().setDailyGoal(45);
    settle();
    ASSERT_TRUE(controller().saveError().has_value());
    ASSERT_TRUE(shown(u"save-error-banner"_s));
    EXPECT_EQ(find<QLabel>(u"save-error-banner"_s)->text(), *controller().saveError());
    controller().setDailyGoal(50);
    settle();
    EXPECT_FALSE(controller().saveError().has_value());
    EXPECT_FALSE(shown(u"save-error-banner"_s));
}

TEST_F(AppShellTest, waitingCardsBadgeAndReviewRequestFollowTheRunningBlock)
{
    QStringList log;
    auto store = std::make_shared<LoggingFlashcardStore>(
        makeRef<FlashcardLibrary>(library(
            {},
            {card(u"c1"_s, u"a"_s), card(u"c2"_s, u"a"_s), card(u"c3"_s, u"a"_s), card(u"c4"_s, u"b"_s)})),
        log);
    FlashcardController cards(store, clock, [this] { return clock.now(); });
    (void)cards.load();
    settle();
    // The flashcards page takes each request as it comes on screen: the requests are seen here.
    QList<CardScope> requests;
    cards.addListener([&] {
        if (cards.reviewRequest())
            requests.append(*cards.reviewRequest());
    });
    controller().setFlashcards(&cards);
    shell();
    EXPECT_FALSE(shown(u"nav-cards-waiting"_s)) << "no block running";

    controller().start(u"A"_s);
    settle();
    auto *badges = find(u"nav-flashcards"_s)->findChild<QLabel *>(u"nav-cards-waiting"_s);
    ASSERT_NE(badges, nullptr);
    EXPECT_TRUE(badges->isVisibleTo(&shell()));
    EXPECT_EQ(badges->text(), u"3"_s);
    EXPECT_EQ(badges->accessibleName(), u"3 cards esperando"_s);

    click(u"nav-flashcards"_s);
    EXPECT_EQ(shell().pageIndex(), 3);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].disciplineId, u"a"_s);

    // A request made from elsewhere brings the flashcards page forward.
    click(u"nav-sessions"_s);
    cards.requestReview(CardScope{.disciplineId = u"b"_s, .topicId = std::nullopt});
    settle();
    EXPECT_EQ(shell().pageIndex(), 3);
    controller().setFlashcards(nullptr);
}

// Fails every load, as a library written by a newer app or a damaged file does.
class ShellTestUnreadableCards final : public FlashcardStore {
public:
    QCoro::Task<FlashcardLibraryRef> load() override
    {
        throw FormatError(u"Arquivo ilegível."_s);
        co_return makeRef<FlashcardLibrary>();
    }
    QCoro::Task<> save(FlashcardLibraryRef) override { co_return; }
};

TEST_F(AppShellTest, flashcardsPageTakesTheReviewRequestOnceAndShowsTheSaveError)
{
    QStringList log;
    auto store = std::make_shared<LoggingFlashcardStore>(
        makeRef<FlashcardLibrary>(library({}, {card(u"c1"_s, u"a"_s), card(u"c2"_s, u"b"_s)})), log);
    FlashcardController cards(store, clock, [this] { return clock.now(); });
    (void)cards.load();
    settle();
    controller().setFlashcards(&cards);
    shell();

    cards.requestReview(CardScope{.disciplineId = u"a"_s, .topicId = std::nullopt});
    settle();
    EXPECT_EQ(shell().pageIndex(), 3);
    EXPECT_FALSE(cards.reviewRequest().has_value()) << "the page on screen takes it";

    // Later changes of the library no longer pull the window back to the flashcards.
    click(u"nav-sessions"_s);
    store->failures = 1;
    cards.removeDiscipline(u"b"_s);
    settle();
    EXPECT_EQ(shell().pageIndex(), 0);

    // A request made while another page is shown waits for the page, which takes it on arrival.
    cards.requestReview(CardScope{.disciplineId = u"a"_s, .topicId = std::nullopt});
    settle();
    EXPECT_EQ(shell().pageIndex(), 3);
    EXPECT_FALSE(cards.reviewRequest().has_value());

    clock.advance(FlashcardController::kSaveDelayMs);
    settle();
    ASSERT_EQ(log, QStringList{u"cards-failed"_s});
    auto *error = find<QLabel>(u"flashcards-error"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisibleTo(&shell()));
    EXPECT_EQ(error->text(), u"Não foi possível salvar os flashcards."_s);
    EXPECT_EQ(error->accessibleName(), error->text());
    (void)cards.flush();
    settle();
    EXPECT_FALSE(cards.saveError().has_value());
    EXPECT_FALSE(error->isVisibleTo(&shell())) << "a good write clears it";
    controller().setFlashcards(nullptr);
}

// A review or the card manager fills the page's room: it must follow the window as it narrows
// and as it grows back taller, never keeping the size of an earlier layout.
TEST_F(AppShellTest, theFlashcardsOverlayFollowsTheWindowNarrowerAndTallerAgain)
{
    QStringList log;
    FlashcardController cards(std::make_shared<LoggingFlashcardStore>(
                                  makeRef<FlashcardLibrary>(library({}, {card(u"c1"_s, u"a"_s)})), log),
                              clock, [this] { return clock.now(); });
    (void)cards.load();
    settle();
    controller().setFlashcards(&cards);
    shell();
    cards.requestReview(CardScope{.disciplineId = u"a"_s, .topicId = std::nullopt});
    settle();
    ASSERT_EQ(shell().pageIndex(), 3);
    auto *scroll = find<QAbstractScrollArea>(u"page-scroll-3"_s);
    ASSERT_NE(scroll, nullptr);
    const auto overlay = [&] { return find(u"cards-overlays"_s); };
    ASSERT_NE(overlay(), nullptr);
    // Where the overlay stands inside what the page's scroll area shows.
    const auto placed = [&] {
        QWidget *o = overlay();
        return QRect(o->mapTo(scroll->viewport(), QPoint()), o->size());
    };
    // The scroll area drops a scroll bar it no longer needs one turn of events after the resize.
    const auto resizeTo = [&](QSize size) {
        resize(size.width(), size.height());
        settle();
    };
    resizeTo(QSize(1366, 768));
    const QRect wide = placed();
    ASSERT_TRUE(scroll->viewport()->rect().contains(wide)) << "at 1366 × 768";
    struct Step {
        const char *name;
        QSize size;
    } const steps[] = {
        {"narrow", QSize(820, 768)},   {"narrower", QSize(700, 768)},      {"wide again", QSize(1366, 768)},
        {"shorter", QSize(1366, 720)}, {"taller again", QSize(1366, 768)},
    };
    for (const Step &step : steps) {
        resizeTo(step.size);
        const QRect shownAt = placed();
        EXPECT_TRUE(scroll->viewport()->rect().contains(shownAt))
            << step.name << ": the overlay at " << shownAt.x() << "," << shownAt.y() << " " << shownAt.width()
            << "×" << shownAt.height() << " runs out of the page, " << scroll->viewport()->width() << "×"
            << scroll->viewport()->height();
        EXPECT_GE(shownAt.width(), scroll->viewport()->width() - 2 * 24 - 1) << step.name;
    }
    EXPECT_EQ(placed(), wide) << "back at 1366 × 768 the overlay has its first size again";
    controller().setFlashcards(nullptr);
}

// The place actions stand at the foot of the tree card: at every width the window takes, and
// after it narrows and widens again, each of the three buttons shows whole inside the card (on
// one line or on two), never cut by the card or by the page.
TEST_F(AppShellTest, theFlashcardsPlaceActionsShowWholeInsideTheTreeCardAtEveryWidth)
{
    QStringList log;
    // A limit of new cards adds the line of what is left today above the buttons.
    FlashcardController cards(
        std::make_shared<LoggingFlashcardStore>(
            makeRef<FlashcardLibrary>(library({topic(u"t1"_s, u"a"_s, u"Estequiometria"_s)},
                                              {card(u"c1"_s, u"a"_s), card(u"c2"_s, u"a"_s, u"t1"_s)}, 20)),
            log),
        clock, [this] { return clock.now(); });
    (void)cards.load();
    settle();
    controller().setFlashcards(&cards);
    shell();
    click(u"nav-flashcards"_s);
    ASSERT_EQ(shell().pageIndex(), 3);
    auto *scroll = find<QAbstractScrollArea>(u"page-scroll-3"_s);
    ASSERT_NE(scroll, nullptr);
    // The part of `w` that shows: clipped by every widget between it and the card, by the card
    // and by what the page's scroll area shows.
    const auto shownPart = [&](QWidget *w, QWidget *card) {
        QRect r = w->rect();
        for (QWidget *at = w; at != card; at = at->parentWidget()) {
            r.translate(at->pos());
            r &= at->parentWidget()->rect();
        }
        const QRect inView(card->mapTo(scroll->viewport(), r.topLeft()), r.size());
        return inView & scroll->viewport()->rect();
    };
    // The windows' sizes: the shell gets them less the 40 px of the window's title bar. The
    // window takes any width; 300 is narrower than any phone.
    struct Step {
        const char *name;
        QSize window;
    } const steps[] = {
        {"1280 × 720", QSize(1280, 720)}, {"1366 × 768", QSize(1366, 768)}, {"820 × 720", QSize(820, 720)},
        {"700 × 720", QSize(700, 720)},   {"300 × 720", QSize(300, 720)},   {"820 again", QSize(820, 720)},
        {"1280 again", QSize(1280, 720)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        resize(step.window.width(), step.window.height() - 40);
        settle();
        QWidget *card = find(u"cards-tree"_s);
        ASSERT_NE(card, nullptr);
        for (const QString &key : {u"cards-add"_s, u"cards-add-topic"_s, u"cards-panel"_s}) {
            auto *button = find(key);
            ASSERT_NE(button, nullptr) << key.toStdString();
            ASSERT_TRUE(button->isVisibleTo(&shell())) << key.toStdString();
            const QRect shown = shownPart(button, card);
            EXPECT_EQ(shown.size(), button->size())
                << key.toStdString() << ": " << shown.width() << "×" << shown.height() << " of "
                << button->width() << "×" << button->height() << " shows, the card being " << card->width()
                << "×" << card->height();
            EXPECT_GE(button->width(), button->sizeHint().width()) << key.toStdString() << " is squeezed";
        }
    }
    controller().setFlashcards(nullptr);
}

TEST_F(AppShellTest, flashcardsPageShowsTheLoadError)
{
    FlashcardController cards(std::make_shared<ShellTestUnreadableCards>(), clock,
                              [this] { return clock.now(); });
    (void)cards.load();
    settle();
    ASSERT_TRUE(cards.loadError().has_value());
    controller().setFlashcards(&cards);
    setReducedMotion(true); // the picture shows the page, not its fade
    shell();
    click(u"nav-flashcards"_s);
    setReducedMotion(false);
    auto *error = find<QLabel>(u"flashcards-error"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisibleTo(&shell()));
    EXPECT_EQ(error->text(), *cards.loadError());
    saveWidgetPng(shell(), u"app-shell-1280-flashcards-error"_s, QSize(1280, 800));
    controller().setFlashcards(nullptr);
}

// Reads an empty library and names many disciplines it could not read: a notice long enough to
// scroll, on a page that holds no control.
class ShellTestManyUnreadCards final : public FlashcardStore {
public:
    QCoro::Task<FlashcardLibraryRef> load() override { co_return makeRef<FlashcardLibrary>(); }
    QCoro::Task<> save(FlashcardLibraryRef) override { co_return; }
    [[nodiscard]] QStringList unreadDisciplines() const override
    {
        QStringList ids;
        for (int i = 0; i < 400; ++i)
            ids.append(u"disciplina-%1"_s.arg(i));
        return ids;
    }
};

// The page's scroll area is no Tab stop while the page holds controls (Tab brings them into view);
// a page without any must still scroll from the keyboard.
TEST_F(AppShellTest, aPageWithoutControlsStillScrollsFromTheKeyboard)
{
    FlashcardController cards(std::make_shared<ShellTestManyUnreadCards>(), clock,
                              [this] { return clock.now(); });
    (void)cards.load();
    settle();
    ASSERT_TRUE(cards.loadNotice().has_value());
    controller().setFlashcards(&cards);
    setReducedMotion(true);
    shell();
    QWidget *window = shell().window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    click(u"nav-flashcards"_s);
    setReducedMotion(false);
    auto *scroll = find<QAbstractScrollArea>(u"page-scroll-3"_s);
    ASSERT_NE(scroll, nullptr);
    const QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the notice is longer than the page";
    QWidget *first = find(u"nav-flashcards"_s);
    first->setFocus(Qt::TabFocusReason);
    int stops = 0;
    do {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        if (bar->value() > 0)
            break;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } while (QApplication::focusWidget() != first && ++stops < 200);
    EXPECT_GT(bar->value(), 0) << "no stop of the Tab path scrolls the page";
    if (QWidget *stop = QApplication::focusWidget(); stop && bar->value() > 0) {
        EXPECT_FALSE(stop->accessibleName().isEmpty()) << stop->objectName().toStdString();
    }
    controller().setFlashcards(nullptr);
}

TEST_F(AppShellTest, badgeReadsItsCountForAssistiveTechnology)
{
    struct Case {
        int count;
        bool chat;
        QString text;
    } const cases[] = {
        {1, true, u"1 mensagem não lida"_s},
        {4, true, u"4 mensagens não lidas"_s},
        {1, false, u"1 card esperando"_s},
        {3, false, u"3 cards esperando"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(navBadgeAccessibleText(c.count, c.chat), c.text);
}

TEST_F(AppShellTest, settingsReturnToThePageTheyWereOpenedFrom)
{
    shell();
    click(u"nav-notes"_s);
    EXPECT_EQ(shell().pageIndex(), 2);
    click(u"nav-notes"_s);
    EXPECT_EQ(shell().pageIndex(), 2);
    click(u"nav-settings"_s);
    EXPECT_EQ(shell().pageIndex(), 5);
    EXPECT_TRUE(shown(u"sidebar-settings"_s));
    EXPECT_FALSE(shown(u"sidebar-pages"_s));
    EXPECT_FALSE(find(u"settings-nav-account"_s)) << "no online account";
    EXPECT_TRUE(find(u"settings-nav-backup"_s));
    EXPECT_EQ(find(u"nav-settings"_s)->accessibleName(), u"Fechar Configurações"_s);
    click(u"settings-back"_s);
    EXPECT_EQ(shell().pageIndex(), 2);
    click(u"nav-settings"_s);
    click(u"nav-settings"_s);
    EXPECT_EQ(shell().pageIndex(), 2);
    EXPECT_TRUE(shown(u"sidebar-pages"_s));
}

// A page left for the settings comes back whole after the window crossed into the narrow layout
// and back meanwhile (or the settings were opened narrow, or left narrow): once its entrance is
// over, the page draws its content over the wallpaper rather than leaving the area empty. One trip
// to a case, each on a window of its own; without motion, so that no case waits for a fade (the
// whole-window render that a fade makes is made by the case itself).
struct ShellPageTrip {
    const char *name;
    int page;
    const char16_t *open;
    bool openWide;
    bool leaveWide;
};

void PrintTo(const ShellPageTrip &trip, std::ostream *out)
{
    *out << trip.name;
}

class AppShellPageTripTest : public AppShellTest, public ::testing::WithParamInterface<ShellPageTrip> {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        _wasReduced = reducedMotion();
        setReducedMotion(true);
    }
    void TearDown() override
    {
        AppShellTest::TearDown();
        setReducedMotion(_wasReduced);
    }

private:
    bool _wasReduced = false;
};

TEST_P(AppShellPageTripTest, aPageLeftForTheSettingsDrawsItsContentAfterTheLayoutChanged)
{
    const ShellPageTrip &trip = GetParam();
    inLayout = true;
    const auto fadesOver = [&] {
        return waitFor([&] { return shell().findChildren<QGraphicsOpacityEffect *>().isEmpty(); });
    };
    // The pixels of the window that the page's section changes: the window with and without it.
    const auto drawnBy = [&](int index) {
        auto *deck = find<LazySectionDeck>(u"section-transition"_s);
        DormantSection *section = deck ? deck->sectionHolder(index) : nullptr;
        if (!section || !section->isVisible())
            return -1;
        const QImage with = shell().grab().toImage();
        section->hide();
        const QImage without = shell().grab().toImage();
        section->show();
        settle();
        int changed = 0;
        for (int y = 0; y < with.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(with.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
            for (int x = 0; x < with.width(); ++x)
                changed += a[x] != b[x] ? 1 : 0;
        }
        return changed;
    };
    const QSize wide(1280, 720);
    const QSize narrow(820, 720);
    const QString open = QString::fromUtf16(trip.open);
    const QSize openAt = trip.openWide ? wide : narrow;
    const QSize leaveAt = trip.leaveWide ? wide : narrow;
    shell();
    resize(openAt.width(), openAt.height());
    if (trip.page != 0)
        click(open);
    ASSERT_TRUE(fadesOver());
    // What the page draws before: its heading and panels, not a stray pixel.
    const int before = drawnBy(trip.page);
    ASSERT_GT(before, 1'000) << "the page draws before the settings open";
    click(trip.openWide ? u"nav-settings"_s : u"bar-nav-settings"_s);
    ASSERT_EQ(shell().pageIndex(), 5);
    ASSERT_TRUE(fadesOver());
    for (const QSize size : {trip.openWide ? narrow : wide, leaveAt}) {
        resize(size.width(), size.height());
        // A fade over the window renders it whole, the hidden pages too: the toolkit then sends
        // them their pending resizes with updates held off.
        (void)shell().window()->grab();
        settle();
    }
    click(trip.leaveWide ? u"settings-back"_s : open);
    ASSERT_EQ(shell().pageIndex(), trip.page);
    ASSERT_TRUE(fadesOver());
    EXPECT_GT(drawnBy(trip.page), before / 2) << "the page draws again";
    // A widget whose updates stay off is never painted on screen, though a grab still draws it.
    QStringList frozen;
    for (const QWidget *w :
         find<LazySectionDeck>(u"section-transition"_s)->section(trip.page)->findChildren<QWidget *>()) {
        if (w->isVisible() && !w->updatesEnabled())
            frozen.append(QString::fromLatin1(w->metaObject()->className()) + u" "_s + w->objectName());
    }
    EXPECT_TRUE(frozen.isEmpty()) << frozen.size() << " never painted, e.g. "
                                  << frozen.mid(0, 5).join(u"; "_s).toStdString();
    if (trip.page == 0) {
        const QWidget *page = find(u"sessions-page"_s);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->visibleRegion().isEmpty());
    }
    // And still after a trip to another page and back.
    const QString prefix = trip.leaveWide ? u"nav-"_s : u"bar-nav-"_s;
    click(prefix + (trip.page == 1 ? u"notes"_s : u"charts"_s));
    click(prefix + open.section(u'-', -1));
    ASSERT_TRUE(fadesOver());
    EXPECT_GT(drawnBy(trip.page), before / 2) << "the page draws after another page was shown";
}

INSTANTIATE_TEST_SUITE_P(
    Trips, AppShellPageTripTest,
    ::testing::Values(ShellPageTrip{"sessionsWideNarrowWide", 0, u"nav-sessions", true, true},
                      ShellPageTrip{"chartsWideNarrowWide", 1, u"nav-charts", true, true},
                      ShellPageTrip{"notesWideNarrowWide", 2, u"nav-notes", true, true},
                      ShellPageTrip{"flashcardsWideNarrowWide", 3, u"nav-flashcards", true, true},
                      ShellPageTrip{"networkWideNarrowWide", 4, u"nav-network", true, true},
                      ShellPageTrip{"sessionsOpenedNarrowLeftWide", 0, u"bar-nav-sessions", false, true},
                      ShellPageTrip{"sessionsOpenedWideLeftNarrow", 0, u"nav-sessions", true, false}),
    [](const ::testing::TestParamInfo<ShellPageTrip> &info) { return std::string(info.param.name); });

// The sidebar's badge opens the settings on the profile section with the editor open; a photo
// picked in the file dialog reaches the profile and the badge.
TEST_F(AppShellTest, theSidebarBadgeOpensTheProfileEditorAndAPickedPhotoReachesIt)
{
    TempDir dir;
    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString path = dir.write(u"eu.png"_s, png);
    int dialogs = 0;
    shell(AppShellArgs{.openFile = [&dialogs, path](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
        ++dialogs;
        co_return std::optional<QString>(path);
    }});
    click(u"nav-notes"_s);
    QWidget *window = shell().window();
    const auto inWindow = [window](const QString &key) { return window->findChild<QWidget *>(key); };
    auto *badge = find<LocalProfileBadge>(u"sidebar-profile"_s);
    ASSERT_NE(badge, nullptr);
    QTest::mouseClick(badge, Qt::LeftButton);
    settle();
    EXPECT_EQ(shell().pageIndex(), 5);
    ASSERT_TRUE(waitFor([&] { return inWindow(u"profile-editor"_s) != nullptr; }));
    EXPECT_TRUE(shown(u"settings-section-profile"_s));

    auto *choose = window->findChild<QAbstractButton *>(u"profile-photo-choose"_s);
    choose->click();
    ASSERT_TRUE(waitFor([&] {
        EXPECT_TRUE(drainWorkers());
        return choose->text() == u"Trocar foto"_s;
    }));
    EXPECT_EQ(dialogs, 1);
    window->findChild<QLineEdit *>(u"profile-name"_s)->setText(u"Ana"_s);
    window->findChild<QAbstractButton *>(u"profile-save"_s)->click();
    settle();
    const LocalProfile &profile = controller().state()->profile();
    ASSERT_TRUE(profile.photo.has_value());
    EXPECT_EQ(QImage::fromData(profile.photo->bytes(), "PNG").size(), QSize(60, 60));
    EXPECT_EQ(badge->nameLabel()->text(), u"Ana"_s);
    EXPECT_TRUE(badge->portrait()->showsPhoto());
}

TEST_F(AppShellTest, notesSelectTheRunningBlocksDiscipline)
{
    shell();
    ASSERT_EQ(controller().selectedDisciplineId(), u"a"_s);
    controller().start(u"C"_s);
    settle();
    click(u"nav-notes"_s);
    EXPECT_EQ(controller().selectedDisciplineId(), u"b"_s);
    controller().selectDiscipline(u"a"_s);
    click(u"nav-notes"_s);
    EXPECT_EQ(controller().selectedDisciplineId(), u"a"_s) << "already on the notes page";
    controller().pause();
}

TEST_F(AppShellTest, titleBarIsPaintedOnlyWhenItsSourceChanges)
{
    controller().setWallpaper(Wallpaper::plain);
    settle();
    shell();
    EXPECT_EQ(
        *titleBar->calls,
        (QStringList{u"setNameColor %1"_s.arg(accentOf(BrandTheme::tirven) & 0xFFFFFF, 6, 16, QChar(u'0')),
                     u"setColor 181818"_s}));
    titleBar->calls->clear();

    controller().setBrandTheme(BrandTheme::crimson);
    settle();
    EXPECT_EQ(
        *titleBar->calls,
        QStringList{u"setNameColor %1"_s.arg(accentOf(BrandTheme::crimson) & 0xFFFFFF, 6, 16, QChar(u'0'))});
    titleBar->calls->clear();

    controller().setDailyGoal(40);
    settle();
    EXPECT_TRUE(titleBar->calls->isEmpty()) << titleBar->calls->join(u", "_s).toStdString();
}

TEST_F(AppShellTest, staleCustomWallpaperReadIsDropped)
{
    TempDir dir;
    FileWallpaperStore store(dir.file(u"wallpaper"_s));
    StudyController study(StudyController::Stores{.repository = repository, .wallpapers = &store},
                          sampleState(), clock);
    const QByteArray blue = shellTestPng(QColor(0, 0, 255));
    const QByteArray green = shellTestPng(QColor(0, 200, 0));
    (void)study.setCustomWallpaper(WallpaperFiles::make(blue, blue));
    ASSERT_TRUE(drainWorkers());
    ASSERT_EQ(study.wallpaperRevision(), 1);

    // The first revision's read takes far longer than the second's, so it ends stale.
    AppShellArgs args;
    args.readWallpaper = [this, blue, green](QPointer<StudyController>,
                                             qint64 revision) -> QCoro::Task<std::optional<WallpaperFiles>> {
        const bool first = revision == 1;
        co_await delay(clock, first ? 5'000 : 10);
        co_return WallpaperFiles::make(first ? blue : green, first ? blue : green);
    };
    shell(std::move(args), &study);
    // Whatever fails below, the first read is let go and run to its end: nothing is left waiting.
    bool firstLetGo = false;
    const auto letGo = qScopeGuard([&] {
        if (!firstLetGo) {
            clock.advance(5'000);
            (void)drainWorkers();
        }
    });
    titleBar->calls->clear();
    (void)study.setCustomWallpaper(WallpaperFiles::make(green, green));
    ASSERT_TRUE(drainWorkers());
    ASSERT_EQ(study.wallpaperRevision(), 2);
    clock.advance(10);
    ASSERT_TRUE(drainWorkers());
    ASSERT_FALSE(titleBar->calls->isEmpty()) << "the second revision's picture is shown";
    // The stale read ends now, its pictures decoded and handed back before anything is checked.
    firstLetGo = true;
    clock.advance(5'000);
    ASSERT_TRUE(drainWorkers());

    const QString greenTone = u"setColor %1"_s.arg(titleBarTone(0, 200, 0), 6, 16, QChar(u'0'));
    EXPECT_EQ(*titleBar->calls, QStringList{greenTone});
    const QImage picture = find(u"app-background-layer"_s)->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(0, 200, 0));
    dropShell();
}

// The file writes of one picture wait until they are let go, as on a slow disk.
class ShellTestHeldWrites final : public FileSteps {
public:
    explicit ShellTestHeldWrites(QByteArray held)
        : _held(std::move(held))
    {
    }
    void write(TempFile &file, const QByteArray &bytes) override
    {
        if (bytes == _held) {
            entered = true;
            while (!released)
                QThread::msleep(1);
        }
        FileSteps::write(file, bytes);
    }
    std::atomic<bool> entered = false;
    std::atomic<bool> released = false;

private:
    const QByteArray _held;
};

TEST_F(AppShellTest, wallpaperChosenWhileTheOldGlassCopyIsMadeAgainIsKept)
{
    TempDir dir;
    const QByteArray blue = shellTestPng(QColor(0, 0, 255));
    const QByteArray green = shellTestPng(QColor(0, 200, 0));
    auto steps = std::make_shared<ShellTestHeldWrites>(green);
    const auto letGo = qScopeGuard([&] { steps->released = true; });
    FileWallpaperStore store(dir.file(u"wallpaper"_s), steps);
    StudyController study(StudyController::Stores{.repository = repository, .wallpapers = &store},
                          sampleState(), clock);
    shell({}, &study);
    // The student picks another picture as soon as the shell starts reading the first one; the
    // new picture's write is slow.
    bool pickedAgain = false;
    const ListenerId picker = study.addListener([&] {
        if (study.wallpaperRevision() == 1 && !pickedAgain) {
            pickedAgain = true;
            (void)study.setCustomWallpaper(WallpaperFiles::make(green, green));
        }
    });
    // Its glass copy has not the width made for this picture: the first read makes it again.
    (void)study.setCustomWallpaper(WallpaperFiles::make(blue, blue));
    ASSERT_TRUE(waitFor([&] { return steps->entered.load(); }));
    ASSERT_TRUE(pickedAgain);
    // The first read's glass copy is made meanwhile (on a worker, hence the real wait), and
    // whatever it writes is queued. Were it slower, the test could only pass, never fail wrongly.
    QTest::qWait(100);
    ASSERT_TRUE(waitFor([] { return workerPool().activeThreadCount() <= 1; }));
    settle();
    steps->released = true;
    ASSERT_TRUE(waitFor([&] { return study.wallpaperRevision() == 2; }));
    ASSERT_TRUE(waitFor([] { return workerPool().activeThreadCount() == 0; }));
    settle();

    Started read(store.read());
    ASSERT_TRUE(waitFor([&] { return read.done(); }));
    const std::optional<WallpaperFiles> stored = read.value();
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->image() == green) << "the new picture stays";
    study.removeListener(picker);
    dropShell();
}

TEST_F(AppShellTest, everyVisibleControlHasItsKeyAndNameAndTakesTheFocus)
{
    for (const QSize size : {QSize(1280, 800), QSize(899, 800)}) {
        shell();
        resize(size.width(), size.height());
        for (QAbstractButton *button : shell().findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(&shell()))
                continue;
            EXPECT_FALSE(button->objectName().isEmpty()) << size.width();
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->objectName().toStdString();
        }
    }
}

TEST_F(AppShellTest, ctrlZReachesTheNewestUndoNoticeFromAnywhereInTheWindow)
{
    shell();
    int undone = 0;
    QWidget *deep = find(u"nav-charts"_s);
    showUndoNotice(find(u"section-transition"_s), u"Blocos pendentes embaralhados."_s, [&] { ++undone; });
    settle();
    deep->setFocus();
    QTest::keyClick(deep, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(deep, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
}

TEST_F(AppShellTest, progressPageShowsThePlanningTabWhenAsked)
{
    shell();
    click(u"nav-charts"_s);
    EXPECT_EQ(shell().pageIndex(), 1);
    EXPECT_FALSE(find(u"planning"_s)) << "the studied tab first";
    click(u"tab-planning"_s);
    ASSERT_TRUE(find(u"planning"_s));
    EXPECT_TRUE(shown(u"planning"_s));
    saveWidgetPng(shell(), u"app-shell-1280-planning"_s, QSize(1280, 800));
    click(u"tab-studied"_s);
    EXPECT_EQ(find<LazySectionDeck>(u"progress-content-transition"_s)->index(), 0);
    EXPECT_TRUE(find<ProgressTabButton>(u"tab-studied"_s)->isSelected());
}

// The tab on view is tinted, framed and labelled in the accent; the other is bare and grey. A tap
// on the tab on view keeps it selected.
TEST_F(AppShellTest, progressTabsShowWhichOneIsOnView)
{
    const bool wasReduced = reducedMotion();
    setReducedMotion(true);
    const auto restore = qScopeGuard([wasReduced] { setReducedMotion(wasReduced); });
    shell();
    click(u"nav-charts"_s);
    const auto fillAt = [](QAbstractButton *button) {
        // Inside the rounded box, clear of the centred label.
        return button->grab().toImage().pixelColor(12, button->height() / 2);
    };
    // The last tap falls on the tab already on view.
    for (const auto &[on, off] :
         {std::pair{u"tab-studied"_s, u"tab-planning"_s}, std::pair{u"tab-planning"_s, u"tab-studied"_s},
          std::pair{u"tab-planning"_s, u"tab-studied"_s}}) {
        SCOPED_TRACE(on.toStdString());
        click(on);
        auto *selected = find<QAbstractButton>(on);
        auto *other = find<QAbstractButton>(off);
        ASSERT_TRUE(selected && other);
        EXPECT_TRUE(selected->isChecked()) << "assistive technology hears which tab is on view";
        EXPECT_FALSE(other->isChecked());
        EXPECT_NE(fillAt(selected), fillAt(other));
        auto *tab = qobject_cast<ProgressTabButton *>(selected);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->labelColor(), brandAccent(tab));
        EXPECT_EQ(tab->labelFont().weight(), QFont::DemiBold);
        EXPECT_EQ(tab->fillColor(), brandTint(tab, surfaces(tab).selected(), 0.14));
        auto *bare = qobject_cast<ProgressTabButton *>(other);
        EXPECT_EQ(bare->labelColor(), QColor(0xFFA9B1C0u));
        EXPECT_EQ(bare->labelFont().weight(), QFont::Normal);
        EXPECT_EQ(bare->fillColor().alpha(), 0);
    }
}

// A page that comes into view shows its tab selected at once: only a change of tab fades.
TEST_F(AppShellTest, progressPageOpensWithItsTabAlreadySelected)
{
    const bool wasReduced = reducedMotion();
    setReducedMotion(false);
    const auto restore = qScopeGuard([wasReduced] { setReducedMotion(wasReduced); });
    shell();
    click(u"nav-charts"_s);
    auto *studied = find<ProgressTabButton>(u"tab-studied"_s);
    ASSERT_NE(studied, nullptr);
    for (auto *fade : studied->findChildren<QVariantAnimation *>())
        EXPECT_NE(fade->state(), QAbstractAnimation::Running) << "no fade on the way in";
    EXPECT_EQ(studied->selectedAmount(), 1);
    EXPECT_EQ(find<ProgressTabButton>(u"tab-planning"_s)->selectedAmount(), 0);
}

TEST(ProgressTabs, standSideBySideFrom290TimesTheTextScale)
{
    EXPECT_FALSE(ProgressPage::tabsSideBySide(289.9, 1));
    EXPECT_TRUE(ProgressPage::tabsSideBySide(290, 1));
    EXPECT_FALSE(ProgressPage::tabsSideBySide(434.9, 1.5));
    EXPECT_TRUE(ProgressPage::tabsSideBySide(435, 1.5));
}

// Each settings section shows its own icon before its label; only "Voltar" has the back arrow.
TEST_F(AppShellTest, settingsSectionsEachShowTheirOwnIcon)
{
    shell();
    click(u"nav-settings"_s);
    // The icon's strokes, told from the button's own background by their lightness.
    const auto iconShape = [this](const QString &key) {
        auto *button = find<QAbstractButton>(key);
        EXPECT_NE(button, nullptr) << key.toStdString();
        if (!button)
            return QImage();
        const QImage picture = button->grab().toImage().copy(12, (button->height() - 18) / 2, 18, 18);
        const int ground = picture.pixelColor(0, 0).lightness();
        QImage shape(picture.size(), QImage::Format_Mono);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                shape.setPixel(x, y, std::abs(picture.pixelColor(x, y).lightness() - ground) > 60 ? 1 : 0);
        }
        return shape;
    };
    QList<std::pair<QString, QImage>> icons{{u"settings-back"_s, iconShape(u"settings-back"_s)}};
    for (const QString &section : {u"profile"_s, u"personalization"_s, u"backup"_s, u"about"_s}) {
        const QString key = u"settings-nav-"_s + section;
        icons.append({key, iconShape(key)});
    }
    for (qsizetype i = 0; i < icons.size(); ++i) {
        EXPECT_FALSE(icons[i].second.isNull()) << icons[i].first.toStdString();
        for (qsizetype j = i + 1; j < icons.size(); ++j)
            EXPECT_NE(icons[i].second, icons[j].second)
                << icons[i].first.toStdString() << " and " << icons[j].first.toStdString();
    }
}

// Narrow, the settings page lists every section: the one chosen in the wide sidebar stays in view
// across the threshold, and the page opens on it.
TEST_F(AppShellTest, theChosenSettingsSectionStaysInViewWhenEverySectionIsListed)
{
    shell();
    resize(1280, 500);
    click(u"nav-settings"_s);
    click(u"settings-nav-backup"_s);
    ASSERT_TRUE(shown(u"settings-section-backup"_s));
    EXPECT_FALSE(shown(u"settings-section-profile"_s));
    resize(820, 500);
    settle();
    ASSERT_TRUE(shown(u"settings-section-profile"_s));
    auto *scroll = find<QScrollArea>(u"page-scroll-5"_s);
    ASSERT_NE(scroll, nullptr);
    QWidget *backup = find(u"settings-section-backup"_s);
    // The panels fade in from a little lower: the backup panel comes to rest at the top.
    const auto top = [&] { return backup->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    EXPECT_TRUE(waitFor([&] { return top() == 0; })) << "the backup panel rests at " << top();
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// The planning tab as the student finds it: the planning documents under the goal, and the
// "Gerenciar" button and each discipline's edit button open their dialogs over the page.
TEST_F(AppShellTest, thePlanningTabHoldsItsDocumentsAndOpensTheDisciplineDialogs)
{
    shell({.messenger = &link.appSide()});
    click(u"nav-charts"_s);
    click(u"tab-planning"_s);
    EXPECT_TRUE(shown(u"planning-documents-panel"_s));

    // The dialogs open in the window's overlay, over the whole shell.
    const auto openAndClose = [this](QAbstractButton *button, const QString &dialog) {
        ASSERT_NE(button, nullptr) << dialog.toStdString();
        button->click();
        settle();
        auto *opened = shell().window()->findChild<QWidget *>(dialog);
        ASSERT_TRUE(opened && opened->isVisible()) << dialog.toStdString();
        TirDialogRoute::of(opened)->pop();
        settle();
    };
    QAbstractButton *manage = nullptr;
    for (auto *b : shell().findChildren<QAbstractButton *>(u"planning-manage-disciplines"_s))
        manage = b->isVisibleTo(&shell()) ? b : manage;
    openAndClose(manage, u"discipline-manager"_s);
    openAndClose(find<QAbstractButton>(u"planning-edit-b"_s), u"discipline-editor"_s);
}

// At 1280 × 720 the planning tab's left column holds its panels whole: nothing stands past the
// column's right edge, under its scroll bar or cut off.
TEST_F(AppShellTest, thePlanningTabsLeftColumnHoldsItsPanelsWithinItsWidth)
{
    shell({.messenger = &link.appSide()});
    resize(1280, 720);
    click(u"nav-charts"_s);
    click(u"tab-planning"_s);
    auto *scroll = find<QScrollArea>(u"planning-left-scroll"_s);
    ASSERT_NE(scroll, nullptr) << "the columns stand side by side";
    QWidget *viewport = scroll->viewport();
    auto *left = find(u"planning-left"_s);
    ASSERT_NE(left, nullptr);
    EXPECT_LE(left->width(), viewport->width());
    for (const QString &key : {u"planning-edit-goal"_s, u"planning-add-milestone"_s,
                               u"planning-document-add"_s, u"planning-document-folder"_s}) {
        auto *control = find(key);
        ASSERT_NE(control, nullptr) << key.toStdString();
        const int right = control->mapTo(viewport, QPoint(control->width(), 0)).x();
        EXPECT_LE(right, viewport->width()) << key.toStdString();
    }
}

// The goal on the sessions page opens the planning tab. Pressed from the keyboard, the focus lands
// on the planning tab's button, from where Tab goes on into the page; pressed with the mouse,
// nothing takes the focus.
TEST_F(AppShellTest, thePlanningOpenedFromTheKeyboardTakesTheFocusToItsTab)
{
    shell();
    QApplication::setActiveWindow(shell().window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell().window()));
    auto *goal = find(u"daily-goal-open"_s);
    ASSERT_NE(goal, nullptr);
    QTest::mouseClick(goal, Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    ASSERT_EQ(shell().pageIndex(), 1);
    EXPECT_FALSE(QApplication::focusWidget() && shell().isAncestorOf(QApplication::focusWidget()));

    click(u"nav-sessions"_s);
    goal = find(u"daily-goal-open"_s);
    ASSERT_NE(goal, nullptr);
    goal->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(goal->hasFocus());
    QTest::keyClick(goal, Qt::Key_Return);
    settle();
    ASSERT_EQ(shell().pageIndex(), 1);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), u"tab-planning"_s);
}

TEST_F(AppShellTest, anotherControllerRebuildsThePagesAndTheOldOneMayGo)
{
    shell();
    click(u"nav-charts"_s);
    click(u"tab-planning"_s);
    auto other = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                   sampleState(), clock);
    shell().setStudy(*other);
    settle();
    EXPECT_EQ(shell().pageIndex(), 1);
    // The pages of the first controller are gone: changing it reaches nothing of the shell.
    titleBar->calls->clear();
    controller().setDailyGoal(55);
    controller().setBrandTheme(BrandTheme::crimson);
    controller().setWallpaper(Wallpaper::plain);
    settle();
    EXPECT_TRUE(titleBar->calls->isEmpty()) << titleBar->calls->join(u", "_s).toStdString();
    other->setWallpaper(Wallpaper::plain);
    settle();
    EXPECT_EQ(titleBar->calls->last(), u"setColor 181818"_s);
    dropShell();
}

TEST_F(AppShellTest, picturesOfBothLayoutsInEveryTheme)
{
    controller().removedDisciplines().setValue({u"Química"_s});
    for (AppTheme t : {AppTheme::black, AppTheme::navy, AppTheme::green, AppTheme::white}) {
        theme = t;
        const QString name = QString::number(int(t));
        shell();
        saveWidgetPng(shell(), u"app-shell-1280-"_s + name, QSize(1280, 800));
        EXPECT_TRUE(shown(u"removed-folders-notice"_s));
        resize(899, 800);
        saveWidgetPng(shell(), u"app-shell-899-"_s + name, QSize(899, 800));
        EXPECT_TRUE(shown(u"narrow-bottom-bar"_s));
        dropShell();
    }
}

TEST_F(AppShellTest, theSidebarArtFollowsTheCharacterAndPicksTheAccent)
{
    shell();
    ASSERT_NE(find(u"sidebar-book"_s), nullptr);
    auto *book = find<QAbstractButton>(u"open-book-theme"_s);
    ASSERT_NE(book, nullptr);
    EXPECT_NE(find(u"sidebar-book-turn"_s), nullptr);
    // Above the page list.
    EXPECT_LT(find(u"sidebar-book"_s)->mapTo(&shell(), QPoint()).y(),
              find(u"sidebar-pages"_s)->mapTo(&shell(), QPoint()).y());
    book->click();
    settle();
    EXPECT_EQ(state().preferences().brandTheme, BrandTheme::violet); // tirven comes before violet

    controller().setCharacter(CharacterTheme::tir);
    settle();
    EXPECT_EQ(find(u"open-book-theme"_s), nullptr);
    ASSERT_NE(find(u"character-scene"_s), nullptr);
    auto *weapon = find<QAbstractButton>(u"weapon-violet"_s);
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(weapon->isChecked());
    find<QAbstractButton>(u"weapon-moss"_s)->click();
    settle();
    EXPECT_EQ(state().preferences().brandTheme, BrandTheme::moss);
    EXPECT_TRUE(find<QAbstractButton>(u"weapon-moss"_s)->isChecked());
    EXPECT_FALSE(weapon->isChecked());
}

// Across the width threshold the focus of a hidden bar goes to the same page's button of the other
// layout, and focus in the hidden sidebar goes away: it never falls on a weapon, which would light
// it beside the chosen one.
TEST_F(AppShellTest, theFocusFollowsAcrossTheLayoutsAndNeverLandsOnAWeapon)
{
    controller().setCharacter(CharacterTheme::tir);
    shell();
    QApplication::setActiveWindow(shell().window());
    auto *scene = find<CharacterScene>(u"character-scene"_s);
    ASSERT_NE(scene, nullptr);
    const auto weaponFocused = [&] {
        const QWidget *focused = QApplication::focusWidget();
        return focused && focused->objectName().startsWith(u"weapon-"_s);
    };

    resize(820, 800);
    auto *barNotes = find<QAbstractButton>(u"bar-nav-notes"_s);
    ASSERT_NE(barNotes, nullptr);
    barNotes->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(barNotes->hasFocus());
    resize(1366, 800);
    EXPECT_EQ(QApplication::focusWidget(), find(u"nav-notes"_s));
    EXPECT_FALSE(weaponFocused());
    EXPECT_EQ(scene->hovered(), std::nullopt);

    find(u"weapon-moss"_s)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(weaponFocused());
    resize(1100, 800); // still wide: the weapon keeps the focus
    EXPECT_TRUE(weaponFocused());
    for (const int width : {820, 1366}) {
        resize(width, 800);
        EXPECT_FALSE(weaponFocused()) << width;
        EXPECT_EQ(scene->hovered(), std::nullopt) << width;
    }

    // The gear and the settings entry of the bottom bar stand for each other.
    find(u"nav-settings"_s)->setFocus(Qt::TabFocusReason);
    resize(820, 800);
    EXPECT_EQ(QApplication::focusWidget(), find(u"bar-nav-settings"_s));

    // With the settings open the sidebar lists their sections, not the pages: a page button of the
    // bottom bar has no twin to hand the focus to.
    click(u"bar-nav-settings"_s);
    find(u"bar-nav-charts"_s)->setFocus(Qt::TabFocusReason);
    resize(1366, 800);
    EXPECT_FALSE(weaponFocused());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// The system's text scale reaches the sidebar live: above 1.3 the art is the compact menu, and the
// pages follow the new scale (the session controls leave their dense form).
TEST_F(AppShellTest, theTextScaleTurnsTheSidebarArtIntoTheQuickMenuAndBack)
{
    struct Case {
        CharacterTheme character;
        const char *wideArt;
    };
    for (const Case &c :
         {Case{CharacterTheme::book, "open-book-theme"}, Case{CharacterTheme::mage, "weapon-moss"}}) {
        controller().setCharacter(c.character);
        settle();
        shell();
        EXPECT_EQ(shell().textScale(), 1);
        EXPECT_NE(find(QString::fromLatin1(c.wideArt)), nullptr);
        EXPECT_EQ(find(u"quick-theme-menu"_s), nullptr);
        EXPECT_TRUE(find<SessionControlDensity>(u"session-density-0"_s)->compact().value_or(false));

        shell().setTextScale(1.31);
        settle();
        auto *menu = find<QToolButton>(u"quick-theme-menu"_s);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisibleTo(&shell()));
        EXPECT_EQ(find(QString::fromLatin1(c.wideArt)), nullptr);
        ASSERT_NE(find<SessionControlDensity>(u"session-density-0"_s), nullptr);
        EXPECT_FALSE(find<SessionControlDensity>(u"session-density-0"_s)->compact().value_or(false));
        // Choosing from the menu still reaches the preferences.
        menu->menu()->actions()[2]->trigger();
        settle();
        EXPECT_EQ(state().preferences().brandTheme, BrandTheme::silver);

        shell().setTextScale(1.3);
        settle();
        EXPECT_EQ(find(u"quick-theme-menu"_s), nullptr);
        EXPECT_NE(find(QString::fromLatin1(c.wideArt)), nullptr);
        EXPECT_TRUE(find<SessionControlDensity>(u"session-density-0"_s)->compact().value_or(false));
        dropShell();
    }
}

// A change of the text scale while the student writes a card leaves the card being written, its
// text and the open page where they were: nothing typed is dropped by the new scale.
TEST_F(AppShellTest, aTextScaleChangeKeepsTheCardBeingWritten)
{
    QStringList log;
    auto store = std::make_shared<LoggingFlashcardStore>(
        makeRef<FlashcardLibrary>(library({}, {card(u"c1"_s, u"a"_s)})), log);
    FlashcardController cards(store, clock, [this] { return clock.now(); });
    (void)cards.load();
    settle();
    controller().setFlashcards(&cards);
    shell();
    click(u"nav-flashcards"_s);
    auto *page = find<FlashcardsPage>(u"page-flashcards"_s);
    ASSERT_NE(page, nullptr);
    page->edit(CardScope{.disciplineId = u"a"_s, .topicId = std::nullopt});
    settle();
    QPointer<FlashcardEditor> editor = find<FlashcardEditor>(u"card-editor"_s);
    ASSERT_NE(editor, nullptr);
    auto *front = editor->findChild<QWidget *>(u"card-editor-front"_s);
    ASSERT_NE(front, nullptr);
    front->setFocus();
    QTest::keyClicks(front, u"Pergunta"_s);
    settle();
    ASSERT_EQ(editor->front().text(), u"Pergunta"_s);

    for (const qreal scale : {1.5, 1.0}) {
        shell().setTextScale(scale);
        settle();
        EXPECT_EQ(shell().pageIndex(), 3) << scale;
        ASSERT_FALSE(editor.isNull()) << scale;
        EXPECT_EQ(editor->front().text(), u"Pergunta"_s) << scale;
        EXPECT_TRUE(editor->isDirty()) << scale;
    }
    EXPECT_EQ(cards.library()->cards.size(), 1) << "nothing half-written was saved";
    controller().setFlashcards(nullptr);
}

} // namespace
} // namespace tirven::test
