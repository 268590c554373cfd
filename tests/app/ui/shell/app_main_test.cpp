/*
 * Runs the start-up coroutine against a fake engine and checks which root view is up at each
 * point: the preview first, then the app's lifetime view, or the error screen when a step throws.
 * The tests that run it take the real start-up steps and replace the ones they watch or must keep
 * away from real data. A QCoro task starts running when it is called, so a test can look at the
 * preview while it holds the task and then let syncWait drive it to the end.
 */
#include "ui/shell/app_main.h"

#include "base/engine.h"
#include "base/errors.h"
#include "support/fakes/fake_engine.h"
#include "support/render.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "ui/shell/startup_preview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

TEST(AppMain, showsThePreviewUntilTheAppLifetimeReplacesIt)
{
    test::FakeEngine engine(test::builtAssetFolder());
    test::TempDir data;
    StartupSteps steps = StartupSteps::real();
    // Sends the run to a temporary folder whichever flag it is called with, so no real study data
    // is touched.
    steps.dataFolder = [&](bool) -> std::optional<QString> { return data.path(); };
    QCoro::Task<> running = tirven::main(engine, {u"--verify-startup-isolated"_s}, steps);
    ASSERT_NE(engine.rootView(), nullptr);
    EXPECT_EQ(engine.rootView()->objectName(), u"startup-preview"_s);

    QWidget &view = *engine.rootView();
    const QImage image = test::renderWidget(view, QSize(1280, 680));
    test::saveWidgetPng(view, u"startup-preview"_s, QSize(1280, 680));
    // The book is an 84 px square in the centre: (1280 - 84) / 2 = 598 and (680 - 84) / 2 = 298.
    // The pixel checks below rely on it, taking one point 2 px left of the square and one at its
    // centre.
    const QRect book = StartupPreview::bookRect(QSize(1280, 680));
    EXPECT_EQ(book, QRect(598, 298, 84, 84));
    EXPECT_EQ(image.pixel(10, 10), StartupPreview::kBackground);
    EXPECT_EQ(image.pixel(book.left() - 2, book.center().y()), StartupPreview::kBackground);
    EXPECT_NE(image.pixel(book.center()), StartupPreview::kBackground);

    // A QCoro task cannot be copied, so it is moved into the wait that finishes it.
    test::syncWait(std::move(running));
    ASSERT_NE(engine.rootView(), nullptr);
    EXPECT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
    EXPECT_EQ(test::syncWait(engine.requestExit()), AppExitResponse::exit);
}

// Popups and Qt's own dialogs stand outside every themed widget: they take the application font,
// which the start-up makes the kit's text font once the font files are read.
TEST(AppMain, theKitFontBecomesTheApplicationFont)
{
    const QFont original = QApplication::font();
    // The application font outlives the test; the guard puts it back even when an ASSERT leaves
    // early.
    const auto restore = qScopeGuard([original] { QApplication::setFont(original); });
    test::FakeEngine engine(test::builtAssetFolder());
    test::TempDir data;
    StartupSteps steps = StartupSteps::real();
    steps.dataFolder = [&](bool) -> std::optional<QString> { return data.path(); };
    test::syncWait(tirven::main(engine, {u"--verify-startup-isolated"_s}, steps));
    ASSERT_NE(engine.rootView(), nullptr);
    EXPECT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
    const QMenu menu;
    EXPECT_EQ(menu.font().families().value(0), u"Manrope"_s);
    EXPECT_EQ(menu.font().pixelSize(), 14);
    // families() gives only the name asked for; QFontInfo gives the font really used, which would
    // be another family if the files had not been loaded.
    EXPECT_EQ(QFontInfo(menu.font()).family(), u"Manrope"_s) << "the font files were loaded";
    EXPECT_EQ(test::syncWait(engine.requestExit()), AppExitResponse::exit);
}

// The host queues the frame of a new root view; the preview draws no text, so its frame goes out
// before the font files are read.
TEST(AppMain, fontsAreReadAfterTheFrameThatTheHostQueued)
{
    test::FakeEngine engine(test::builtAssetFolder());
    QStringList order;
    // Posted before the start-up is called, so it is ahead of whatever the start-up queues, and it
    // runs only when the event loop turns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { order.append(u"frame"_s); }, Qt::QueuedConnection);
    StartupSteps steps = StartupSteps::real();
    steps.prepareFonts = [&]() -> QCoro::Task<> {
        order.append(u"fonts"_s);
        co_return;
    };
    steps.registerNotices = [&] { order.append(u"notices"_s); };
    test::TempDir data;
    steps.dataFolder = [&](bool) -> std::optional<QString> { return data.path(); };
    QCoro::Task<> running = tirven::main(engine, {u"--verify-startup-isolated"_s}, steps);
    ASSERT_NE(engine.rootView(), nullptr);
    EXPECT_EQ(engine.rootView()->objectName(), u"startup-preview"_s);
    // Calling the start-up has put up the preview without running the queued frame or the font
    // step.
    EXPECT_TRUE(order.isEmpty());
    test::syncWait(std::move(running));
    EXPECT_EQ(order, (QStringList{u"frame"_s, u"fonts"_s, u"notices"_s}));
}

TEST(AppMain, aFailureShowsTheErrorScreenWithItsText)
{
    test::FakeEngine engine(test::builtAssetFolder());
    StartupSteps steps = StartupSteps::real();
    QString shownWhileStarting;
    // The co_return after the throw makes the lambda a coroutine: the error is kept in the task
    // and comes out where the start-up awaits it, not at the call.
    steps.prepareFonts = [&]() -> QCoro::Task<> {
        shownWhileStarting = engine.rootView()->objectName();
        throw FormatError(u"Arquivo de estudo inválido."_s);
        co_return;
    };
    bool noticesRegistered = false;
    steps.registerNotices = [&] { noticesRegistered = true; };
    test::syncWait(tirven::main(engine, {}, steps));

    EXPECT_EQ(shownWhileStarting, u"startup-preview"_s);
    // The notices step comes after the fonts, so the failure must keep it from running.
    EXPECT_FALSE(noticesRegistered);
    ASSERT_NE(engine.rootView(), nullptr);
    EXPECT_EQ(engine.rootView()->objectName(), u"startup-error"_s);
    auto *text = engine.rootView()->findChild<QLabel *>(u"startup-error-text"_s);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(
        text->text(),
        u"Não foi possível abrir o Tirven.\n\nArquivo de estudo inválido.\n\nOs dados foram preservados."_s);
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    test::saveWidgetPng(*engine.rootView(), u"startup-error"_s, QSize(1280, 680));
}

// The argument counts at any position in the list, but only as a whole and exact match: a value
// after it, other letter case or a leading space turns it down.
TEST(AppMain, verifyModeNeedsTheExactArgument)
{
    EXPECT_TRUE(verifyStartupIsolated({u"--verify-startup-isolated"_s}));
    EXPECT_TRUE(verifyStartupIsolated({u""_s, u"--verify-startup-isolated"_s}));
    EXPECT_FALSE(verifyStartupIsolated({}));
    EXPECT_FALSE(verifyStartupIsolated({u"--verify-startup-isolated=1"_s}));
    EXPECT_FALSE(verifyStartupIsolated({u"--VERIFY-STARTUP-ISOLATED"_s}));
    EXPECT_FALSE(verifyStartupIsolated({u" --verify-startup-isolated"_s}));
}
