/*
 * Covers the path from a command line and a data folder to a running engine. The entry arguments
 * and folder paths go into an EngineProject, and a controller built from it passes those arguments
 * to an entry function once events are processed. The controller tests use a folder that does not
 * exist, so creation succeeds only where a function is handed in.
 */
#include "host/engine_project.h"
#include "host/engine_view_controller.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

TEST(EngineProject, argumentsPassAsUtf8AndUnconvertibleOnesAsEmpty)
{
    struct Case {
        std::vector<const char *> argv;
        QByteArrayList expected;
    };
    // A bad argument keeps its place as an empty string, so the ones after it do not shift:
    // "a\xff" before the flag still gives two entries. The program name is left out of the result.
    const Case cases[] = {
        {{"tirven"}, {}},
        {{"tirven", "--verify-startup-isolated"}, {"--verify-startup-isolated"}},
        {{"tirven", "a\xff", "--verify-startup-isolated"}, {"", "--verify-startup-isolated"}},
        {{"tirven", "\xed\xa0\x80", "ação"}, {"", "ação"}}, // a lone surrogate is not UTF-8
        {{"tirven", ""}, {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entryArguments(int(c.argv.size()), c.argv.data()), c.expected);
}

TEST(EngineProject, projectFolderHoldsTheLibraryAndTheAssets)
{
    const EngineProject project = EngineProject::forFolder(u"/opt/tirven/data"_s);
    EXPECT_EQ(project.appLibrary, u"/opt/tirven/data/app.so"_s);
    EXPECT_EQ(project.assetFolder, u"/opt/tirven/data/bundle"_s);
    EXPECT_TRUE(project.entryPoint.isEmpty());
}

namespace {

// Globals because recordingEntry is a plain function and cannot capture a test's locals.
QByteArrayList received;
int calls = 0;

void recordingEntry(Engine *, const char *const *arguments, int count)
{
    ++calls;
    received.clear();
    for (int i = 0; i < count; ++i)
        received << QByteArray(arguments[i]);
}

} // namespace

TEST(EngineViewController, entryPointGetsTheArgumentsFromTheEventLoop)
{
    EngineProject project = EngineProject::forFolder(u"/nowhere"_s);
    // The temporary vector lives until this statement ends, long enough for its pointers to be
    // read.
    project.arguments =
        entryArguments(3, std::vector<const char *>{"tirven", "\xff", "--verify-startup-isolated"}.data());
    EngineViewController engine(project);
    calls = 0;
    ASSERT_TRUE(engine.create(QSize(100, 100), recordingEntry));
    // create only queues the entry point; it runs when events are processed.
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, (QByteArrayList{"", "--verify-startup-isolated"}));
}

TEST(EngineViewController, missingLibraryFailsTheCreation)
{
    EngineViewController engine(EngineProject::forFolder(u"/nowhere"_s));
    EXPECT_FALSE(engine.create(QSize(100, 100)));
    EXPECT_EQ(engine.view(), nullptr);
}

TEST(EngineViewController, firstFrameComesOnlyOnceThereIsARootView)
{
    EngineViewController engine(EngineProject::forFolder(u"/nowhere"_s));
    ASSERT_TRUE(engine.create(QSize(100, 100), [](Engine *, const char *const *, int) {}));
    int frames = 0;
    // Registered before there is a root view, so it has to stay pending through the first round of
    // events.
    engine.onNextFrame([&] { ++frames; });
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 0);
    engine.setRootView(new QWidget);
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(engine.rootView()->size(), QSize(100, 100));
    engine.forceRedraw();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1); // a one-shot callback
}
