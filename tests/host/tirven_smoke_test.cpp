#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Starts the real program with its app library, as a user would, and lets it close itself
// after its first frame (the screenshot development aid).
TEST(TirvenProgram, startsShowsTheStartupPreviewAndClosesCleanly)
{
    tirven::test::TempDir dir;
    const QString shot = dir.file(u"shot.png"_s);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"TIRVEN_SCREENSHOT"_s, shot);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TIRVEN_HOST_PROGRAM), {u"--verify-startup-isolated"_s});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1280, 720));
    EXPECT_EQ(image.pixelColor(640, 3), QColor(24, 24, 24)); // caption band
    EXPECT_EQ(image.pixelColor(100, 400), QColor(0x0F, 0x0F, 0x12)); // preview
    EXPECT_NE(image.pixelColor(640, 380), QColor(0x0F, 0x0F, 0x12)); // the book in the middle
}

namespace {

QImage smokeShot(const tirven::test::TempDir &dir, const QString &name, const QString &paintedName)
{
    const QString shot = dir.file(name);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"TIRVEN_SCREENSHOT"_s, shot);
    if (!paintedName.isEmpty())
        environment.insert(u"TIRVEN_SCREENSHOT_OF"_s, paintedName);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TIRVEN_HOST_PROGRAM), {u"--verify-startup-isolated"_s});
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    return QImage(shot);
}

// Below the caption band the picture looks nothing like the start-up preview.
void expectUnlikeThePreview(const QImage &shot, const QImage &preview)
{
    int differing = 0;
    int sampled = 0;
    for (int y = 60; y < shot.height(); y += 20) {
        for (int x = 0; x < shot.width(); x += 20) {
            ++sampled;
            differing += shot.pixel(x, y) != preview.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, sampled / 5) << differing << " of " << sampled;
}

} // namespace

// Named, the picture waits for the first frame in which that widget painted: the sessions page
// after the start-up, not the preview; its time is still in the picture.
TEST(TirvenProgram, picturesTheFirstFrameOfANamedPage)
{
    tirven::test::TempDir dir;
    const QImage preview = smokeShot(dir, u"preview.png"_s, QString());
    const QImage page = smokeShot(dir, u"page.png"_s, u"sessions-page"_s);
    ASSERT_FALSE(preview.isNull());
    ASSERT_FALSE(page.isNull());
    ASSERT_EQ(page.size(), preview.size());
    bool timed = false;
    EXPECT_GT(page.text(u"first-frame-ns"_s).toLongLong(&timed), 0);
    EXPECT_TRUE(timed);
    expectUnlikeThePreview(page, preview);
}

// scripts/run on a machine without a display: the picture it leaves is the sessions page, not the
// start-up preview. The build steps are stood in for (cmake does nothing, the "built" program is
// this build's), the rest of the script runs as written.
TEST(TirvenProgram, theRunScriptWithoutADisplayPicturesTheSessionsPage)
{
    tirven::test::TempDir dir;
    const QString tools = dir.file(u"tools"_s);
    const QString build = dir.file(u"build"_s);
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_TRUE(QDir().mkpath(build + u"/src/host"_s));
    const auto script = [](const QString &path, const QByteArray &body) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    };
    script(tools + u"/cmake"_s, "exit 0\n");
    script(build + u"/src/host/tirven"_s, "exec '" + QByteArray(TIRVEN_HOST_PROGRAM) + "' \"$@\"\n");

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.insert(u"PATH"_s, tools + u":"_s + environment.value(u"PATH"_s));
    environment.insert(u"TIRVEN_BUILD_DIR"_s, build);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(u"bash"_s, {QStringLiteral(TIRVEN_RUN_SCRIPT), u"--verify-startup-isolated"_s});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0);

    const QImage shot(build + u"/screenshot.png"_s);
    const QImage preview = smokeShot(dir, u"preview.png"_s, QString());
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), preview.size());
    expectUnlikeThePreview(shot, preview);
}
