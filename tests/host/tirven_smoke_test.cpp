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
