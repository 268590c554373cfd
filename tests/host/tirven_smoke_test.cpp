#include "support/temp_dir.h"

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
    // Below the caption band the page looks nothing like the preview.
    int differing = 0;
    int sampled = 0;
    for (int y = 60; y < page.height(); y += 20) {
        for (int x = 0; x < page.width(); x += 20) {
            ++sampled;
            differing += page.pixel(x, y) != preview.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, sampled / 5) << differing << " of " << sampled;
}
