// The private fragment crosses the real X11 clipboard between two processes: one writes a
// version-2 fragment through the app's client and the host's handler, the other reads it back.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each process is ours and ended by its own id when the test is done.
class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // -displayfd 1: Xvfb picks a free display and writes its number on stdout once ready.
        server.start(
            xvfb, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"320x240x24"_s});
        ASSERT_TRUE(server.waitForStarted(10'000));
        while (!server.canReadLine())
            ASSERT_TRUE(server.waitForReadyRead(20'000)) << "Xvfb gave no display";
        display = u":"_s + QString::fromLatin1(server.readLine().trimmed());

        // Under the leak checker the probes would fail for a block that libdbus (loaded by the
        // xcb plugin) keeps for the life of the process; nothing else is let through.
        QFile suppressions(scratch.filePath(u"lsan.supp"_s));
        ASSERT_TRUE(suppressions.open(QIODevice::WriteOnly));
        suppressions.write("leak:libdbus-1.so\n");
        suppressions.close();
    }

    void TearDown() override
    {
        for (QProcess *process : {&writer, &reader, &server}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10'000);
            }
        }
    }

    void startProbe(QProcess &process, const QString &mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"LSAN_OPTIONS"_s, u"suppressions="_s + scratch.filePath(u"lsan.supp"_s));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QString::fromUtf8(TIRVEN_CLIPBOARD_PROBE), {mode});
        ASSERT_TRUE(process.waitForStarted(10'000));
    }

    static QByteArray lineOf(QProcess &process)
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(30'000))
                return "<no answer> " + process.readAllStandardError();
        }
        return process.readLine().trimmed();
    }

    QTemporaryDir scratch;
    QProcess server;
    QProcess writer;
    QProcess reader;
    QString display;
};

} // namespace

TEST_F(X11ClipboardTest, versionTwoFragmentCrossesProcesses)
{
    startProbe(writer, u"write"_s);
    const QByteArray written = lineOf(writer);
    ASSERT_TRUE(written.startsWith("{\"format\":\"tirven-note-fragment\",\"version\":2"))
        << written.constData();

    startProbe(reader, u"read"_s);
    const QByteArray read = lineOf(reader);
    ASSERT_TRUE(reader.waitForFinished(30'000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    EXPECT_EQ(read, written);

    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished(30'000));
}
