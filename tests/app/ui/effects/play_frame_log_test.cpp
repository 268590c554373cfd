// The play frame log on the fake clock: its recordings and their file, the environment switch,
// and a log file that only ever lands in the user's own file, never through a planted link.
#include "ui/effects/play_frame_log.h"

#include "base/json.h"
#include "support/fakes/fake_clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the frame log's variable for one test and puts back what was there.
class FrameVariable {
public:
    explicit FrameVariable(const char *value)
        : _had(qEnvironmentVariableIsSet(PlayFrameLog::kVariable))
        , _old(qgetenv(PlayFrameLog::kVariable))
    {
        if (value)
            qputenv(PlayFrameLog::kVariable, value);
        else
            qunsetenv(PlayFrameLog::kVariable);
    }
    ~FrameVariable()
    {
        if (_had)
            qputenv(PlayFrameLog::kVariable, _old);
        else
            qunsetenv(PlayFrameLog::kVariable);
    }

private:
    bool _had;
    QByteArray _old;
};

class PlayFrameLogTest : public ::testing::Test {
protected:
    [[nodiscard]] Json written() const { return parseJson(readAll(file)); }

    QTemporaryDir folder;
    QString file = folder.filePath(u"logs/tirven-play-frames.json"_s);
    test::FakeClock clock;
    bool running = false;
    PlayFrameLog::Running isRunning = [this] { return running; };
};

TEST_F(PlayFrameLogTest, theOpeningRecordsFiveSecondsThenWritesItsFile)
{
    const QString at = clock.now().toIso();
    PlayFrameLog log(file, isRunning, clock);
    ASSERT_TRUE(log.isRecording());
    clock.advance(100);
    const FrameTiming frame{.vsyncStartUs = 100'000,
                            .buildStartUs = 100'500,
                            .buildFinishUs = 102'740,
                            .rasterStartUs = 103'000,
                            .rasterFinishUs = 106'960};
    log.frames(std::span(&frame, 1));
    EXPECT_FALSE(QFile::exists(file)); // nothing is written while the recording runs
    clock.advance(4'900);
    EXPECT_TRUE(log.isRecording()); // exactly 5 s is not more than 5 s
    clock.advance(4);
    EXPECT_FALSE(log.isRecording());
    EXPECT_EQ(clock.pendingTimers(), 0); // the probe stops with the recording
    const QByteArray expected = "{\n"
                                " \"plays\": [\n"
                                "  {\n"
                                "   \"what\": \"abertura\",\n"
                                "   \"n\": 1,\n"
                                "   \"at\": \""
        + at.toUtf8()
        + "\",\n"
          "   \"frames\": [\n"
          "    [\n"
          "     100.0,\n"
          "     2.2,\n"
          "     4.0,\n"
          "     7.0\n"
          "    ]\n"
          "   ],\n"
          "   \"stalls\": []\n"
          "  }\n"
          " ]\n"
          "}";
    EXPECT_EQ(readAll(file), expected);
    EXPECT_FALSE(at.endsWith(u'Z')); // local time, no zone

    // Frames after the end are not kept, and nothing more is written until the next trigger.
    log.frames(std::span(&frame, 1));
    clock.advance(10'000);
    EXPECT_EQ(readAll(file), expected);
}

TEST_F(PlayFrameLogTest, aStartingBlockEndsTheOpeningAndBeginsPlayTwo)
{
    PlayFrameLog log(file, isRunning, clock);
    clock.advance(1'000);
    log.changed(); // nothing runs: no new recording
    EXPECT_FALSE(QFile::exists(file));
    running = true;
    log.changed();
    Json plays = written().at("plays");
    ASSERT_EQ(plays.size(), 1U); // the opening, ended early
    EXPECT_EQ(plays[0].at("what"), "abertura");
    log.changed(); // still running: not a new start
    clock.advance(5'010);
    plays = written().at("plays");
    ASSERT_EQ(plays.size(), 2U);
    EXPECT_EQ(plays[1].at("what"), "play");
    EXPECT_EQ(plays[1].at("n"), 2);
    // A block that stops and starts again is a new play.
    running = false;
    log.changed();
    running = true;
    log.changed();
    EXPECT_TRUE(log.isRecording());
    clock.advance(5'010);
    EXPECT_EQ(written().at("plays").back().at("n"), 3);
}

TEST_F(PlayFrameLogTest, repeatedResizesMakeOneSizeRecording)
{
    PlayFrameLog log(file, isRunning, clock);
    for (int i = 0; i < 5; ++i) {
        log.metricsChanged();
        clock.advance(300);
    }
    clock.advance(5'000);
    const Json plays = written().at("plays");
    ASSERT_EQ(plays.size(), 2U);
    EXPECT_EQ(plays[0].at("what"), "abertura");
    EXPECT_EQ(plays[1].at("what"), "tamanho");
    // Once it has ended, the next resize records again.
    log.metricsChanged();
    EXPECT_TRUE(log.isRecording());
}

TEST_F(PlayFrameLogTest, onlyPausesLongerThanTwelveMillisecondsAreStalls)
{
    struct Case {
        qint64 pauseMs;
        bool recorded;
    };
    for (const Case c : {Case{20, true}, Case{13, true}, Case{12, false}, Case{8, false}}) {
        SCOPED_TRACE(c.pauseMs);
        test::FakeClock own;
        PlayFrameLog log(file, isRunning, own);
        own.advance(40);
        own.stall(c.pauseMs);
        own.advance(5'100);
        const Json stalls = written().at("plays")[0].at("stalls");
        if (!c.recorded) {
            EXPECT_TRUE(stalls.empty());
            continue;
        }
        ASSERT_EQ(stalls.size(), 1U);
        EXPECT_DOUBLE_EQ(stalls[0][0].get<double>(), 40.0); // the last check before the pause
        EXPECT_DOUBLE_EQ(stalls[0][1].get<double>(), static_cast<double>(c.pauseMs));
    }
}

TEST_F(PlayFrameLogTest, aNewLogReplacesAnEarlierProcessesFileAndAFailedWriteIsRetried)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4'000, 'x'));
    }
    {
        PlayFrameLog log(file, isRunning, clock);
        clock.advance(5'010);
    }
    EXPECT_EQ(written().at("plays").size(), 1U); // the whole text is its own: no tail of the old

    // A folder where the file should be: the write fails, the recordings stay and go out later.
    const QString blocked = folder.filePath(u"blocked/tirven-play-frames.json"_s);
    ASSERT_TRUE(QDir().mkpath(blocked));
    PlayFrameLog log(blocked, isRunning, clock);
    clock.advance(5'010);
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    log.metricsChanged();
    clock.advance(5'010);
    EXPECT_EQ(parseJson(readAll(blocked)).at("plays").size(), 2U);
}

TEST_F(PlayFrameLogTest, aLinkPlantedAtTheFileNameIsNeverFollowed)
{
    const QString victim = folder.filePath(u"victim.txt"_s);
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(QFile::link(victim, file));
    {
        PlayFrameLog log(file, isRunning, clock);
        clock.advance(5'010);
    }
    EXPECT_EQ(readAll(victim), "precious");
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_FALSE(PlayFrameLog::writeOwnFile(file, "{}"));
    EXPECT_EQ(readAll(victim), "precious");
}

TEST_F(PlayFrameLogTest, aFolderThatIsALinkOrOpenToOthersIsNotWrittenInto)
{
    // The log's own folder can sit in a place others reach (a cache folder set to a shared
    // one): a link planted in its place, or a folder anyone may change, is never used.
    const QString elsewhere = folder.filePath(u"elsewhere"_s);
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder.filePath(u"linked"_s)));
    const QString open = folder.filePath(u"open"_s);
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    struct Case {
        QString path;
        QString landsAt;
    };
    for (const Case &c : {Case{folder.filePath(u"linked/tirven-play-frames.json"_s),
                               elsewhere + u"/tirven-play-frames.json"_s},
                          Case{open + u"/tirven-play-frames.json"_s, open + u"/tirven-play-frames.json"_s}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_FALSE(PlayFrameLog::writeOwnFile(c.path, "{}"));
        EXPECT_FALSE(QFileInfo::exists(c.landsAt));
    }
    // A folder of the user's that is missing is still made, for the owner only.
    const QString made = folder.filePath(u"made/tirven-play-frames.json"_s);
    ASSERT_TRUE(PlayFrameLog::writeOwnFile(made, "{}"));
    EXPECT_EQ(readAll(made), "{}");
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(made).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
}

TEST_F(PlayFrameLogTest, theFileIsReadableByItsOwnerOnly)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                     | QFileDevice::ReadGroup));
    }
    ASSERT_TRUE(PlayFrameLog::writeOwnFile(file, "{}"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    const QString fresh = folder.filePath(u"fresh.json"_s);
    ASSERT_TRUE(PlayFrameLog::writeOwnFile(fresh, "{}"));
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST(PlayFrameLogSwitch, onlyTheValueOneSwitchesTheLogOn)
{
    struct Case {
        const char *value;
        bool on;
    };
    for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"true", false},
                         Case{"1 ", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const FrameVariable variable(c.value);
        EXPECT_EQ(PlayFrameLog::wanted(), c.on);
        if (c.on)
            continue;
        QWidget window;
        EXPECT_EQ(PlayFrameLog::start([] { return false; }, &window), nullptr);
        EXPECT_FALSE(QFile::exists(PlayFrameLog::defaultFile()));
    }
}

TEST(PlayFrameLogSwitch, theFileLivesInTheUsersOwnCacheNotTheSharedTemporaryFolder)
{
    const QString path = PlayFrameLog::defaultFile();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    ASSERT_FALSE(cache.isEmpty());
    EXPECT_TRUE(path.startsWith(cache + u'/')) << path.toStdString();
    EXPECT_TRUE(path.endsWith(u"/tirven-play-frames.json"_s));
    EXPECT_NE(QFileInfo(path).absolutePath(), QDir(QDir::tempPath()).absolutePath());
}

TEST(PlayFrameLogSwitch, aSwitchedOnLogWatchesTheWindowsFramesAndSize)
{
    const FrameVariable variable("1");
    QWidget window;
    window.resize(300, 200);
    window.show();
    std::unique_ptr<PlayFrameLog> log = PlayFrameLog::start([] { return false; }, &window);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->file(), PlayFrameLog::defaultFile());
    window.resize(320, 220);
    window.resize(340, 240); // the same size recording goes on
    window.repaint();
    window.update();
    QCoreApplication::processEvents();
    const Json plays = parseJson(log->text()).at("plays");
    ASSERT_EQ(plays.size(), 2U);
    EXPECT_EQ(plays[1].at("what"), "tamanho");
    EXPECT_FALSE(plays[1].at("frames").empty());
    log.reset();
    window.update();
    QCoreApplication::processEvents(); // the watch went with the log
}

} // namespace
} // namespace tirven
