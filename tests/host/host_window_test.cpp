/*
 * Exercises the window that hosts the app and the frame it is built on. A typical HostWindow test
 * opens the built app, waits for the shown observer to report the first frame, then drives it
 * through channels, app observers, signals or Qt events. The Win32Window tests need no engine:
 * they click on the frame's caption or grab the window and compare pixels. An observer lives on
 * the test's stack, so it is removed before the test ends unless the engine has already gone.
 */
#include "host/engine_view_controller.h"
#include "host/host_window.h"
#include "host/session_end.h"

#include "base/method_channel.h"
#include "support/sync_wait.h"
#include "support/wait_for.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Finds the data folder beside the host program, whose path is fixed at build time, so these tests
// need that program's data to have been built.
EngineProject builtProject()
{
    return EngineProject::forFolder(QFileInfo(QStringLiteral(TIRVEN_HOST_PROGRAM)).absolutePath()
                                    + u"/data"_s);
}

} // namespace

TEST(HostWindow, hiddenUntilTheFirstFrameThenShownNormally)
{
    HostWindow window(builtProject());
    bool shown = false;
    // Set before open, so the first frame cannot come and go unnoticed.
    window.setShownObserver([&] { shown = true; });
    ASSERT_TRUE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));
    // open has only started the app: the first frame needs the event loop, and until then the
    // window must not be seen.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(test::waitFor([&] { return shown; }, 10'000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.geometry(), QRect(10, 10, 1280, 720));
    EXPECT_TRUE(window.hasWordmark());
    ASSERT_NE(window.engine()->rootView(), nullptr);
    // The first thing shown is the start-up preview, not yet the app's own view.
    EXPECT_EQ(window.engine()->rootView()->objectName(), u"startup-preview"_s);
    EXPECT_EQ(window.engine()->view()->geometry(), window.contentArea());
}

TEST(HostWindow, appReachesTheNativeChannels)
{
    HostWindow window(builtProject());
    int beeps = 0;
    window.setAlarmSoundPlayer({.play =
                                    [&] {
                                        ++beeps;
                                        return true;
                                    },
                                .stop = [] {}});
    ASSERT_TRUE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));
    BinaryMessenger &app = window.engine()->messenger();

    MethodChannel titleBar(app, u"tirvenapp/title-bar"_s);
    // The colour is packed as 0xRRGGBB: 0x1E, 0x2A and 0x3B are 30, 42 and 59. The reply carries
    // no value.
    EXPECT_EQ(test::syncWait(titleBar.invokeMethod(u"setColor"_s, qint32(0x1E2A3B))), Value());
    EXPECT_EQ(window.captionColor(), QColor(30, 42, 59));

    MethodChannel alarm(app, u"tirvenapp/session-alarm"_s);
    EXPECT_EQ(test::syncWait(alarm.invokeMethod(u"play"_s)), Value(true));
    EXPECT_EQ(beeps, 1);

    for (const QString &name :
         {u"tirvenapp/compact-window"_s, u"tirvenapp/session-attention"_s, u"tirvenapp/protected-data"_s}) {
        MethodChannel channel(app, name);
        // A method the channel does not know must come back as this exception, not as an empty
        // value or a call that never ends.
        EXPECT_THROW(test::syncWait(channel.invokeMethod(u"unknown"_s)), MissingPluginException)
            << qPrintable(name);
    }
    MethodChannel protectedData(app, u"tirvenapp/protected-data"_s);
    // Caught by hand because EXPECT_THROW checks only the type, and here the code matters: a plain
    // text is not what "protect" takes as its arguments.
    try {
        test::syncWait(protectedData.invokeMethod(u"protect"_s, u"texto"_s));
        FAIL();
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), u"protected-data-arguments"_s);
    }

    // Once the window is gone, so are its channels.
    window.destroyFrame();
    EXPECT_EQ(window.engine(), nullptr);
}

TEST(HostWindow, aMessageTheEngineDropsAsItGoesResumesItsSenderWithTheEngineGone)
{
    // There is no window and no call to create, and the event loop is not run, so the message is
    // still unanswered when the engine is reset.
    auto engine = std::make_unique<EngineViewController>(builtProject());
    std::optional<bool> sawEngine;
    // Still queued when the engine goes: its sender resumes with an empty reply.
    const auto send = [](Engine &engine, std::optional<bool> &saw) -> QCoro::Task<> {
        // Taken before the co_await, because the reference may dangle once the sender resumes. A
        // QPointer turns null when its object is destroyed, so it can be tested afterwards.
        const QPointer<Engine> alive = &engine;
        const QByteArray reply = co_await engine.messenger().send(u"tirvenapp/title-bar"_s, "x");
        saw = !alive.isNull();
        // What a sender that finds the engine still there does next.
        if (alive)
            (void)alive->rootView();
        EXPECT_TRUE(reply.isEmpty());
    };
    // The coroutine runs at once up to its co_await. The task is kept so that its frame outlives
    // the reset, and the empty sawEngine shows that it is suspended.
    QCoro::Task<> sending = send(*engine, sawEngine);
    ASSERT_FALSE(sawEngine.has_value());
    // The sender has to resume within this call, as no events are processed before the next check.
    engine.reset();
    ASSERT_TRUE(sawEngine.has_value());
    EXPECT_FALSE(*sawEngine);
}

namespace {

// Answers each exit request with whatever answer holds at that moment, so a test can change its
// mind between two closes. It also keeps the lifecycle states in the order they came.
class HostExitObserver final : public AppEventObserver {
public:
    void appLifecycleChanged(AppLifecycleState state) override { states.push_back(state); }
    QCoro::Task<AppExitResponse> appExitRequested() override
    {
        ++asked;
        co_return answer;
    }
    // Cancel is the default, so a window stays open until a test asks for the exit.
    AppExitResponse answer = AppExitResponse::cancel;
    std::vector<AppLifecycleState> states;
    int asked = 0;
};

} // namespace

// The app is asked before the window closes; a cancel keeps it open, an exit closes it after the
// app itself (here the isolated start-up check) has run its exit.
TEST(HostWindow, closeAsksTheAppAndGoesOnOnlyOnExit)
{
    EngineProject project = builtProject();
    project.arguments = {"--verify-startup-isolated"};
    HostWindow window(project);
    bool shown = false;
    window.setShownObserver([&] { shown = true; });
    ASSERT_TRUE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));
    ASSERT_TRUE(test::waitFor([&] { return shown; }, 10'000));
    HostExitObserver observer;
    window.engine()->addAppObserver(&observer);

    window.close();
    ASSERT_TRUE(test::waitFor([&] { return observer.asked == 1; }));
    // There is no event to wait for when nothing should happen, so a close that ignored the cancel
    // gets 50 ms to show itself.
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());
    ASSERT_NE(window.engine(), nullptr);

    // The app's own lifetime mounts once start-up ends; it answers after this observer.
    ASSERT_TRUE(test::waitFor([&] { return window.engine()->rootView()->objectName() == u"app-lifetime"_s; },
                              30'000));
    observer.answer = AppExitResponse::exit;
    // Adding the observer a second time must not make it be asked twice for one close: the count
    // ends at 2, one for each close.
    window.engine()->addAppObserver(&observer);
    window.close();
    ASSERT_TRUE(test::waitFor([&] { return !window.isVisible(); }, 30'000));
    EXPECT_EQ(observer.asked, 2);
    // The exit has destroyed the engine, so there is nothing left to remove the observer from.
    EXPECT_EQ(window.engine(), nullptr);
}

// Log-out, shutdown and `kill` end the program through the app's exit, as a close would: the
// app is asked (here it keeps the window open, so both signals can be sent in turn).
TEST(HostWindow, terminationSignalsCloseTheWindowThroughTheAppsExit)
{
    HostWindow window(builtProject());
    bool shown = false;
    window.setShownObserver([&] { shown = true; });
    ASSERT_TRUE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));
    ASSERT_TRUE(test::waitFor([&] { return shown; }, 10'000));
    HostExitObserver observer;
    window.engine()->addAppObserver(&observer);
    // Has to exist before a signal is sent: the default action of SIGTERM and SIGHUP would end the
    // test program itself.
    SessionEnd sessionEnd(window);

    int expected = 0;
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        ++expected;
        // Each signal is waited for before the next is sent, so the count of 1 and then 2 ties
        // each request to its own signal.
        EXPECT_TRUE(test::waitFor([&] { return observer.asked == expected; }));
        EXPECT_TRUE(window.isVisible());
    }
    window.engine()->removeAppObserver(&observer);
}

TEST(HostWindow, minimisingAndActivationReachTheAppAsLifecycle)
{
    HostWindow window(builtProject());
    bool shown = false;
    window.setShownObserver([&] { shown = true; });
    ASSERT_TRUE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));
    ASSERT_TRUE(test::waitFor([&] { return shown; }, 10'000));
    HostExitObserver observer;
    window.engine()->addAppObserver(&observer);
    window.activateWindow();
    // Starts from an active window, so that minimising it and bringing it back are both real
    // changes.
    ASSERT_TRUE(test::waitFor([&] { return window.isActiveWindow(); }));
    window.showMinimized();
    ASSERT_TRUE(
        test::waitFor([&] { return window.engine()->lifecycleState() == AppLifecycleState::paused; }));
    window.showNormal();
    window.activateWindow();
    ASSERT_TRUE(
        test::waitFor([&] { return window.engine()->lifecycleState() == AppLifecycleState::resumed; }));
    ASSERT_FALSE(observer.states.empty());
    EXPECT_EQ(observer.states.back(), AppLifecycleState::resumed);
    // Other states may come in between, so paused is looked for anywhere in the list, while
    // resumed has to be the last.
    EXPECT_NE(std::find(observer.states.begin(), observer.states.end(), AppLifecycleState::paused),
              observer.states.end());
    window.engine()->removeAppObserver(&observer);
}

TEST(SystemDisplay, readsTheTextScaleAndTheAnimationSetting)
{
    struct Case {
        const char *scale;
        const char *reduced;
        PlatformDisplay expected;
    };
    // Scales of 0.5 and 3 are taken as given, while 0.4 and 3.01 fall back to 1 and are not moved
    // to the nearest limit. Blanks around the number are ignored, but a decimal comma, trailing
    // text, nan, inf or an overflow such as 1e400 also gives 1. An empty text or "0" keeps
    // animations on; "1" and "yes" turn them off.
    const Case cases[] = {
        {"", "", {1, true}},        {"1.5", "", {1.5, true}}, {" 2 ", "0", {2, true}},
        {"0.5", "1", {0.5, false}}, {"3", "yes", {3, false}}, {"3.01", "", {1, true}},
        {"0.4", "", {1, true}},     {"nan", "", {1, true}},   {"inf", "", {1, true}},
        {"1,5", "", {1, true}},     {"-1", "", {1, true}},    {"1e400", "", {1, true}},
        {"1e9", "", {1, true}},     {"abc", "", {1, true}},   {"1.5x", "", {1, true}},
        {"-nan", "", {1, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(systemDisplayFrom(c.scale, c.reduced), c.expected) << c.scale << " / " << c.reduced;
}

namespace {

class HostDisplayObserver final : public AppEventObserver {
public:
    void appLifecycleChanged(AppLifecycleState) override { }
    QCoro::Task<AppExitResponse> appExitRequested() override { co_return AppExitResponse::exit; }
    void appDisplayChanged(const PlatformDisplay &display) override { seen.push_back(display); }
    std::vector<PlatformDisplay> seen;
};

} // namespace

// The app starts with the system's text scale and animation setting and hears of a change when
// the desktop's settings change; the desktop avatar reads the same animation setting.
TEST(HostWindow, theSystemsTextScaleAndMotionReachTheAppAndTheAvatar)
{
    HostWindow window(builtProject());
    PlatformDisplay system{.textScale = 1.5, .animations = false};
    // The reader captures system by reference, so assigning to it later plays the part of the user
    // changing the desktop's settings. It is set before open because the engine must start with
    // these values.
    window.setDisplayReader([&] { return system; });
    ASSERT_TRUE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));
    EXPECT_EQ(window.engine()->display(), system);
    ASSERT_NE(window.avatar(), nullptr);
    ASSERT_TRUE(window.avatar()->setActive(true).isEmpty());
    // With animations off, the avatar is active but runs no timer.
    EXPECT_FALSE(window.avatar()->isTimerActive());

    HostDisplayObserver observer;
    window.engine()->addAppObserver(&observer);
    system = {.textScale = 1, .animations = true};
    QEvent themeChange(QEvent::ThemeChange);
    // sendEvent delivers at once, so the new settings must have reached the engine, the observer
    // and the avatar when it returns, with no waiting.
    QCoreApplication::sendEvent(&window, &themeChange);
    EXPECT_EQ(window.engine()->display(), system);
    ASSERT_EQ(observer.seen.size(), 1u);
    EXPECT_EQ(observer.seen.back(), system);
    EXPECT_TRUE(window.avatar()->isTimerActive());
    // Nothing changed: nothing is told.
    QCoreApplication::sendEvent(&window, &themeChange);
    EXPECT_EQ(observer.seen.size(), 1u);
    window.avatar()->close();
    window.engine()->removeAppObserver(&observer);
}

TEST(HostWindow, missingAppLibraryFailsTheOpen)
{
    HostWindow window(EngineProject::forFolder(u"/nowhere"_s));
    EXPECT_FALSE(window.open(u"Tirven"_s, QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(window.isVisible());
}

TEST(Win32Window, captionButtonsActOnPressAndReleaseOnTheSameButton)
{
    Win32Window window;
    window.setGeometry(50, 50, 600, 400);
    window.show();
    const QPoint close = window.captionButtonRect(HitCode::Close).center().toPoint();
    // Left of the buttons, and halfway down the 40-pixel caption band.
    const QPoint caption(200, 20);

    // A press alone does nothing. Moving off the button drops the press, so the release over the
    // caption must not close the window.
    QTest::mousePress(&window, Qt::LeftButton, {}, close);
    EXPECT_EQ(window.pressedButton(), HitCode::Close);
    QTest::mouseMove(&window, caption);
    EXPECT_EQ(window.pressedButton(), HitCode::Nowhere);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, caption);
    EXPECT_TRUE(window.isVisible());

    const QPoint maximise = window.captionButtonRect(HitCode::MaxButton).center().toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, {}, maximise);
    EXPECT_TRUE(window.isMaximized());
    // The rectangle is asked for again because maximising changes the window's width, and the
    // buttons move with its right edge.
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      window.captionButtonRect(HitCode::MaxButton).center().toPoint());
    EXPECT_FALSE(window.isMaximized());

    // A double click on the free part of the caption maximises the window, and a second one
    // restores it.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, caption);
    EXPECT_TRUE(window.isMaximized());
    QTest::mouseDClick(&window, Qt::LeftButton, {}, caption);
    EXPECT_FALSE(window.isMaximized());

    QTest::mouseClick(&window, Qt::LeftButton, {}, close);
    EXPECT_FALSE(window.isVisible());
}

namespace {

// Counts the clicks that reach the pin hook, which a subclass overrides to act on them.
class PinWindow final : public Win32Window {
public:
    int pins = 0;

protected:
    void onPinClicked() override { ++pins; }
};

} // namespace

TEST(Win32Window, pinStyleWindowHasAPinAndNoMaximise)
{
    PinWindow window;
    window.enablePinButton();
    window.resize(400, 300);
    window.show();
    const QRectF pin = window.captionButtonRect(HitCode::Pin);
    // Three buttons of 46 pixels stand at the right edge and the pin is the leftmost, so it starts
    // at 400 - 138 = 262. The pin takes the maximise button's place, which leaves that one an
    // empty rectangle.
    EXPECT_EQ(pin.left(), 400 - 3 * 46);
    EXPECT_TRUE(window.captionButtonRect(HitCode::MaxButton).isEmpty());
    QTest::mouseClick(&window, Qt::LeftButton, {}, pin.center().toPoint());
    EXPECT_EQ(window.pins, 1);
    EXPECT_FALSE(window.isMaximized());
}

TEST(Win32Window, paintsTheCaptionBandAndItsHover)
{
    Win32Window window;
    window.setWindowTitle(u"Tirven"_s);
    window.resize(400, 200);
    window.setCaptionColor(QColor(30, 42, 59));
    window.show();
    const QRectF minimise = window.captionButtonRect(HitCode::MinButton);
    // The pointer is moved before the grab so that the hover colour is in the picture.
    QTest::mouseMove(&window, minimise.center().toPoint());
    EXPECT_EQ(window.hoveredButton(), HitCode::MinButton);

    // Pixels are read at widget coordinates, which match the image only at a device pixel ratio of
    // 1.
    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 3), QColor(30, 42, 59)); // band
    // Sampled near the button's corner, away from the symbol in the middle. The hover adds 21 to
    // each channel: 30, 42, 59 become 51, 63, 80.
    EXPECT_EQ(image.pixelColor(minimise.left() + 2, 3), QColor(51, 63, 80)); // hover: +21
    EXPECT_EQ(image.pixelColor(0, 100), QColor(48, 60, 77)); // border: +18
    // The frame takes 4 pixels at the left, right and bottom and 40 at the top: 400 - 8 = 392 wide
    // and 200 - 44 = 156 high.
    EXPECT_EQ(window.contentArea(), QRect(4, 40, 392, 156));
}

namespace {

// The largest difference of any channel between `shot` and `expected` over `area`.
int largestDifference(const QImage &shot, const QImage &expected, const QRect &area)
{
    // QRect's bottom and right are the last row and column inside it, hence the <= in both loops.
    // An empty area gives 0, which would pass a comparison, so the wordmark test first asserts
    // that its rectangle is not empty.
    int largest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor a = shot.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            largest = std::max({largest, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                std::abs(a.blue() - b.blue())});
        }
    }
    return largest;
}

// The caption band as the window is meant to look: the wordmark in `tint`, scaled smoothly.
QImage expectedBand(const Win32Window &window, const QImage &wordmark, QColor tint)
{
    // As wide as the window and starting at the same corner, so one rectangle picks out the
    // wordmark in both this image and the grab.
    QImage band(window.width(), 40, QImage::Format_ARGB32_Premultiplied);
    band.fill(window.captionColor());
    QPainter painter(&band);
    // Has to match the way the window scales the wordmark; another filter would give different
    // pixels along the letters' edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(window.layout().wordmarkRect(wordmark.size()), tintedImage(wordmark, tint));
    return band;
}

} // namespace

TEST(Win32Window, wordmarkFollowsItsColourAndTheWindowsSize)
{
    const QString file = builtProject().assetFolder + u"/assets/branding/tirven-wordmark.png"_s;
    const QImage wordmark(file);
    ASSERT_FALSE(wordmark.isNull());
    Win32Window window;
    window.resize(600, 300);
    window.setCaptionColor(QColor(30, 42, 59));
    window.loadWordmark(file);
    window.show();
    const QRect mark = window.layout().wordmarkRect(wordmark.size());
    ASSERT_FALSE(mark.isEmpty());

    QImage shot = window.grab().toImage();
    // A difference of 1 per channel is allowed for rounding in the blending.
    EXPECT_LE(largestDifference(shot, expectedBand(window, wordmark, window.nameColor()), mark), 1);

    window.setNameColor(QColor(250, 120, 40));
    shot = window.grab().toImage();
    EXPECT_LE(largestDifference(shot, expectedBand(window, wordmark, QColor(250, 120, 40)), mark), 1);

    // Narrower than the wordmark's title area: it shrinks to fit.
    window.resize(200, 300);
    const QRect narrowed = window.layout().wordmarkRect(wordmark.size());
    // Makes sure that the narrow window really forces a smaller wordmark; otherwise the last
    // comparison would only repeat the one before.
    ASSERT_LT(narrowed.width(), mark.width());
    shot = window.grab().toImage();
    EXPECT_LE(largestDifference(shot, expectedBand(window, wordmark, QColor(250, 120, 40)), narrowed), 1);
}

namespace {

class SolidView final : public QWidget {
public:
    SolidView(QColor color, QWidget *parent)
        : QWidget(parent)
        , _color(color)
    {
        // Promises Qt that the view paints all its pixels, so Qt need not paint what lies behind
        // it. paintEvent keeps the promise by filling the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _color); }

private:
    QColor _color;
};

} // namespace

TEST(Win32Window, opaqueContentAndTheFrameAroundItAreBothPainted)
{
    Win32Window window;
    window.resize(400, 200);
    window.setCaptionColor(QColor(30, 42, 59));
    // Content as the app mounts it: a plain view holding an opaque view that fills it.
    auto *content = new QWidget;
    window.setContent(content);
    auto *view = new SolidView(QColor(200, 10, 10), content);
    // Sized after setContent, so that it takes the size the content has inside the window.
    view->setGeometry(content->rect());
    window.show();

    const QImage image = window.grab().toImage();
    const QRect area = window.contentArea();
    EXPECT_EQ(image.pixelColor(area.center()), QColor(200, 10, 10));
    EXPECT_EQ(image.pixelColor(200, 3), QColor(30, 42, 59)); // band
    // The border is one pixel wide and 18 lighter per channel than the caption colour. On a 400 by
    // 200 window its outermost pixels are at x 0 and 399 and y 0 and 199.
    for (const QPoint border : {QPoint(0, 100), QPoint(399, 100), QPoint(200, 0), QPoint(200, 199)})
        EXPECT_EQ(image.pixelColor(border), QColor(48, 60, 77)) << border.x() << ',' << border.y();
    // One pixel further in, the rest of the 4-pixel frame has the plain caption colour.
    for (const QPoint inside : {QPoint(1, 100), QPoint(398, 100), QPoint(200, 198), QPoint(2, 198)})
        EXPECT_EQ(image.pixelColor(inside), QColor(30, 42, 59)) << inside.x() << ',' << inside.y();
}

TEST(Win32Window, contentThatPaintsNothingShowsTheCaptionColour)
{
    Win32Window window;
    window.resize(400, 200);
    window.setCaptionColor(QColor(30, 42, 59));
    // A plain QWidget paints no background of its own here, so the window's colour has to show
    // through wherever the corner view does not reach.
    auto *content = new QWidget;
    auto *corner = new SolidView(QColor(200, 10, 10), content); // opaque, over a corner only
    corner->setGeometry(0, 0, 20, 20);
    window.setContent(content);
    window.show();

    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(window.contentArea().center()), QColor(30, 42, 59));
    // (5, 5) from the content's corner lies inside the 20 by 20 opaque view, which must still be
    // painted over the caption colour.
    EXPECT_EQ(image.pixelColor(window.contentArea().topLeft() + QPoint(5, 5)), QColor(200, 10, 10));
}
