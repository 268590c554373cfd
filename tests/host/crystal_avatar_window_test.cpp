// The desktop avatar: its channel's calls and refusals, the window shown, moved and hidden, its
// timer running only while it can be seen, the frames it finds and the place it keeps.
#include "host/crystal_avatar_window.h"

#include "support/fakes/fake_clock.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Handed over through the workArea callback, so the expected corner does not depend on the
// machine's screen: a 112-pixel avatar with a 16-pixel margin lands at (1152, 592).
const QRect kWorkArea(0, 0, 1280, 720);

// Returns the picture as the bytes of an image file, ready for folder.write(). The buffer must be
// open for writing before save() can use it.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// RGB32 carries no transparency, so a white picture made here serves as a mask that is opaque all
// over.
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Gives each test its own folder, clock and settings. The avatar gets a pointer to the clock and
// callbacks that capture the fixture, so it must not outlive the fixture; the tests keep it in a
// local variable, which is destroyed first. Time moves only when a test calls clock.advance().
class AvatarTest : public ::testing::Test {
protected:
    // Avatars made in one test share the folder and the position file, so a second call stands for
    // the next start of the program and finds what the first one left.
    std::unique_ptr<CrystalAvatarWindow> make()
    {
        return std::make_unique<CrystalAvatarWindow>(CrystalAvatarWindow::Options{
            .avatarFolder = folder.path(),
            .positionFile = folder.file(u"config/avatar-position"_s),
            .clock = &clock,
            .animations = [this] { return animations; },
            .systemScale = [this] { return scale; },
            .workArea = [] { return kWorkArea; },
        });
    }

    /** Frames 000 .. count-1 of `character` (colour and mask), `size` each. */
    void writeFrames(const QString &character, int count, QSize size = {40, 30})
    {
        // Frame 7 would be 007.jpg with its mask 007-a.png. The green value grows with k, so the
        // frames differ from one another.
        for (int k = 0; k < count; ++k) {
            const QString stem = u"%1/%2"_s.arg(character, QString::asprintf("%03d", k));
            folder.write(stem + u".jpg"_s, encoded(solid(size, QColor(200, 40 + k, 40)), "JPG"));
            folder.write(stem + u"-a.png"_s, encoded(solid(size, Qt::white), "PNG"));
        }
    }

    void writeBook()
    {
        // An opaque block of 40 x 48 pixels inside a clear border, so a test can tell the book's
        // own pixels from the empty ones around it.
        QImage book(64, 64, QImage::Format_ARGB32);
        book.fill(Qt::transparent);
        for (int y = 8; y < 56; ++y)
            for (int x = 12; x < 52; ++x)
                book.setPixel(x, y, qRgba(90, 60, 170, 255));
        folder.write(u"book/book.png"_s, encoded(book, "PNG"));
    }

    // Goes through handle() with a method name and a Value, the way a channel call arrives. Tests
    // that are not about the channel call the setters directly.
    MethodReply call(CrystalAvatarWindow &avatar, const QString &method, Value argument)
    {
        return avatar.handle({method, std::move(argument)});
    }

    test::TempDir folder;
    test::FakeClock clock;
    // Read through a callback, so a later change shows up the next time the avatar asks; a test
    // that flips it while the avatar is up calls settingsChanged() afterwards.
    bool animations = true;
    // Also read through a callback; the scaling test sets it and then calls setCharacter() to have
    // the size worked out again.
    double scale = 1.0;
};

} // namespace

TEST_F(AvatarTest, refusesWrongArgumentsAndUnknownMethods)
{
    auto avatar = make();
    struct Row {
        QString method;
        Value argument;
        QString message;
    };
    // Names must match exactly, including case and length: "Mage" and "mage" with a trailing null
    // character are both refused. Types are not converted either, so the number 0 is no theme
    // although theme() reports 0 for "tirven", and neither 1 nor "true" counts as a boolean.
    const Row rows[] = {
        {u"setTheme"_s, Value(u"Tirven"_s), u"Tema inválido."_s},
        {u"setTheme"_s, Value(qint32(0)), u"Tema inválido."_s},
        {u"setTheme"_s, Value(), u"Tema inválido."_s},
        {u"setCharacter"_s, Value(u"Mage"_s), u"Personagem inválido."_s},
        {u"setCharacter"_s, Value(u"mage"_s + QChar(0)), u"Personagem inválido."_s},
        {u"setCharacter"_s, Value(true), u"Personagem inválido."_s},
        {u"setActive"_s, Value(u"true"_s), u"Estado inválido."_s},
        {u"setActive"_s, Value(qint32(1)), u"Estado inválido."_s},
        {u"setActive"_s, Value(), u"Estado inválido."_s},
    };
    for (const Row &row : rows) {
        const MethodReply reply = call(*avatar, row.method, row.argument);
        EXPECT_EQ(reply.kind, MethodReply::Kind::Error) << row.method.toStdString();
        EXPECT_EQ(reply.code, u"avatar-arguments"_s);
        EXPECT_EQ(reply.message, row.message) << row.method.toStdString();
    }
    // Method names are case-sensitive too, and an unknown one is answered with NotImplemented, not
    // with an argument error.
    EXPECT_EQ(call(*avatar, u"setactive"_s, Value(true)).kind, MethodReply::Kind::NotImplemented);
    // Nothing was opened by a refused call.
    EXPECT_EQ(avatar->window(), nullptr);
    // The refused themes left the starting value in place.
    EXPECT_EQ(avatar->theme(), 0);

    EXPECT_EQ(call(*avatar, u"setTheme"_s, Value(u"violet"_s)).kind, MethodReply::Kind::Success);
    EXPECT_EQ(avatar->theme(), 5);
    EXPECT_EQ(call(*avatar, u"setTheme"_s, Value(u"tirven"_s)).kind, MethodReply::Kind::Success);
    EXPECT_EQ(avatar->theme(), 0);
}

TEST_F(AvatarTest, showsTheCrystalAtTheCornerWithoutTheBookAndStopsItsTimerWhenHidden)
{
    auto avatar = make();
    ASSERT_EQ(call(*avatar, u"setActive"_s, Value(true)).kind, MethodReply::Kind::Success);
    ASSERT_NE(avatar->window(), nullptr);
    EXPECT_EQ(avatar->selectedCharacter(), -1); // the book first
    EXPECT_EQ(avatar->lastPicture(), AvatarPicture::crystal); // no book picture in the folder
    EXPECT_TRUE(avatar->isShown());
    // Size 112 with a margin of 16 to the right and bottom edges of the work area, so the window
    // starts at (1152, 592).
    EXPECT_EQ(avatar->window()->geometry(), QRect(1280 - 16 - 112, 720 - 16 - 112, 112, 112));
    const Qt::WindowFlags flags = avatar->window()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(avatar->window()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(avatar->window()->objectName(), u"crystal-avatar"_s);
    EXPECT_EQ(avatar->window()->accessibleName(), u"Cristal Tirven"_s);

    EXPECT_TRUE(avatar->isTimerActive());
    // The crystal's period, about 30 pictures a second; the book uses 50 ms.
    EXPECT_EQ(avatar->timerPeriodMs(), 33);
    const QImage first = avatar->canvas();
    clock.advance(3'000);
    EXPECT_NE(avatar->canvas(), first) << "the crystal turns on the clock";

    ASSERT_EQ(call(*avatar, u"setActive"_s, Value(false)).kind, MethodReply::Kind::Success);
    EXPECT_FALSE(avatar->isShown());
    EXPECT_FALSE(avatar->isTimerActive());
    // Taken after hiding, so a picture drawn while the window was still shown cannot upset the
    // comparison.
    const QImage hidden = avatar->canvas();
    clock.advance(3'000);
    EXPECT_EQ(avatar->canvas(), hidden) << "nothing is drawn while hidden";

    EXPECT_EQ(call(*avatar, u"setActive"_s, Value(true)).kind, MethodReply::Kind::Success);
    EXPECT_TRUE(avatar->isShown());
    EXPECT_TRUE(avatar->isTimerActive());
}

TEST_F(AvatarTest, aRightClickHidesItUntilTheAppHidesAndShowsItAgain)
{
    auto avatar = make();
    (void)avatar->setActive(true);
    avatar->dismiss();
    EXPECT_FALSE(avatar->isShown());
    EXPECT_FALSE(avatar->isTimerActive());
    (void)avatar->setActive(true);
    EXPECT_FALSE(avatar->isShown());
    EXPECT_FALSE(avatar->isTimerActive());
    (void)avatar->setActive(false);
    (void)avatar->setActive(true);
    EXPECT_TRUE(avatar->isShown());
    EXPECT_TRUE(avatar->isTimerActive());
}

TEST_F(AvatarTest, withoutAnimationsItIsDrawnOnceAndNoTimerRuns)
{
    animations = false;
    auto avatar = make();
    (void)avatar->setActive(true);
    EXPECT_TRUE(avatar->isShown());
    EXPECT_FALSE(avatar->isTimerActive());
    EXPECT_EQ(avatar->lastPicture(), AvatarPicture::crystal);
    // QImage equality also compares size and format, so the reference has to be 112 x 112 and
    // premultiplied like the canvas.
    QImage still(112, 112, QImage::Format_ARGB32_Premultiplied);
    avatar::drawCrystal(still, 0, 1.0, false);
    EXPECT_EQ(avatar->canvas(), still); // the angle of t = 1 s, no sparkles
}

// The system's animation setting changes while the avatar is up: off, the timer stops and the
// still picture stands; on again, it moves. A dismissed avatar stays hidden through both.
TEST_F(AvatarTest, aChangedAnimationSettingStopsOrRestartsItsMotion)
{
    writeBook();
    auto avatar = make();
    (void)avatar->setActive(true);
    ASSERT_TRUE(avatar->isTimerActive());
    clock.advance(450); // the book away from its still place
    QImage still(112, 112, QImage::Format_ARGB32_Premultiplied);
    // Drawn from the same file and by the same function the avatar uses, so the still picture can
    // be compared pixel for pixel.
    avatar::drawBookScene(still, avatar::layoutBookImage(QImage(folder.file(u"book/book.png"_s))), 0, false);
    EXPECT_NE(avatar->canvas(), still);

    animations = false;
    // The flag has to change before this call, which acts on the callback's current answer.
    avatar->settingsChanged();
    EXPECT_FALSE(avatar->isTimerActive());
    EXPECT_EQ(avatar->canvas(), still);
    clock.advance(1'000);
    // A second of clock time leaves the picture as it was, so no tick is still pending from before
    // the change.
    EXPECT_EQ(avatar->canvas(), still);

    animations = true;
    avatar->settingsChanged();
    EXPECT_TRUE(avatar->isTimerActive());
    // The same 450 ms as above, nine ticks of 50 ms, take the book away from its still place
    // again.
    clock.advance(450);
    EXPECT_NE(avatar->canvas(), still);

    avatar->dismiss();
    animations = false;
    avatar->settingsChanged();
    animations = true;
    avatar->settingsChanged();
    EXPECT_FALSE(avatar->isShown());
    EXPECT_FALSE(avatar->isTimerActive());
}

TEST_F(AvatarTest, theBookBobsOnItsOwnTimer)
{
    writeBook();
    auto avatar = make();
    (void)avatar->setActive(true);
    EXPECT_EQ(avatar->lastPicture(), AvatarPicture::book);
    EXPECT_EQ(avatar->timerPeriodMs(), 50);
    // The book's pixels grab the avatar, the clear ones around it do not.
    EXPECT_TRUE(avatar->grabsAt(QPoint(56, 56)));
    EXPECT_FALSE(avatar->grabsAt(QPoint(2, 2)));
    const QImage rest = avatar->canvas();
    clock.advance(1'200); // 6 steps: from +6 to -6
    EXPECT_NE(avatar->canvas(), rest);
}

TEST_F(AvatarTest, findsTheCharactersFramesAndScalesWithTheSystem)
{
    writeFrames(u"mage"_s, 3);
    auto avatar = make();
    // An empty string means the name was accepted; otherwise the setter returns the message that
    // the channel reports.
    ASSERT_EQ(avatar->setCharacter(u"mage"_s), QString());
    EXPECT_EQ(avatar->frameCount(), 3);
    EXPECT_EQ(avatar->activeCharacter(), 0);
    EXPECT_EQ(avatar->canvasSize(), QSize(80, 60));
    (void)avatar->setActive(true);
    EXPECT_EQ(avatar->lastPicture(), AvatarPicture::character);
    EXPECT_GT(qAlpha(avatar->canvas().pixel(40, 30)), 200); // the opaque figure
    EXPECT_EQ(qAlpha(avatar->canvas().pixel(0, 0)), 0); // the clear border of the frame
    EXPECT_TRUE(avatar->grabsAt(QPoint(40, 30)));
    EXPECT_FALSE(avatar->grabsAt(QPoint(0, 0)));
    // The window takes the canvas size but keeps the 16-pixel margin, so the smaller picture sits
    // closer to the corner, at (1184, 644).
    EXPECT_EQ(avatar->window()->geometry(), QRect(1280 - 16 - 80, 720 - 16 - 60, 80, 60));

    struct Row {
        double scale;
        QSize size;
    };
    // The scale is held between 1 and 1.5: 2.0 gives the same 120 x 90 as 1.5, and 0.5 stays at 80
    // x 60. Between the limits it is applied directly, so 1.25 gives 100 x 75.
    for (const Row row :
         {Row{1.5, {120, 90}}, Row{2.0, {120, 90}}, Row{0.5, {80, 60}}, Row{1.25, {100, 75}}}) {
        scale = row.scale;
        (void)avatar->setCharacter(u"mage"_s);
        EXPECT_EQ(avatar->canvasSize(), row.size) << row.scale;
        EXPECT_EQ(avatar->window()->size(), row.size) << row.scale;
    }

    // Without frames of its own the character shows the crystal, at the crystal's size.
    (void)avatar->setCharacter(u"tir"_s);
    // -1 means no character is being drawn, although a valid one was chosen.
    EXPECT_EQ(avatar->activeCharacter(), -1);
    EXPECT_EQ(avatar->canvasSize(), QSize(112, 112));
    EXPECT_EQ(avatar->lastPicture(), AvatarPicture::crystal);
}

// The app sends the theme and the character as it starts, long before any block runs: neither
// opens the window nor starts reading frames. The first block shows the character chosen.
TEST_F(AvatarTest, noWindowAndNoFrameLoadingUntilABlockShowsIt)
{
    writeFrames(u"mage"_s, 3);
    auto avatar = make();
    EXPECT_EQ(call(*avatar, u"setTheme"_s, Value(u"violet"_s)).kind, MethodReply::Kind::Success);
    EXPECT_EQ(call(*avatar, u"setCharacter"_s, Value(u"mage"_s)).kind, MethodReply::Kind::Success);
    EXPECT_EQ(avatar->window(), nullptr);
    EXPECT_FALSE(avatar->framesLoading());
    // The count is known without loading, because it comes from which files exist and not from
    // their pixels.
    EXPECT_EQ(avatar->frameCount(), 3);
    EXPECT_EQ(call(*avatar, u"setActive"_s, Value(false)).kind, MethodReply::Kind::Success);
    // Hiding an avatar that was never shown must not create a window just to hide it.
    EXPECT_EQ(avatar->window(), nullptr);
    EXPECT_FALSE(avatar->framesLoading());

    EXPECT_EQ(call(*avatar, u"setActive"_s, Value(true)).kind, MethodReply::Kind::Success);
    ASSERT_NE(avatar->window(), nullptr);
    EXPECT_TRUE(avatar->isShown());
    // The window opens at the character's size straight away, not at the crystal's 112 x 112.
    EXPECT_EQ(avatar->window()->geometry(), QRect(1280 - 16 - 80, 720 - 16 - 60, 80, 60));
    EXPECT_EQ(avatar->lastPicture(), AvatarPicture::character);
    EXPECT_GT(qAlpha(avatar->canvas().pixel(40, 30)), 200);
    // Forty ticks cover 1.32 s, and the character must still be the picture at the end, with no
    // fall back to the crystal while frames arrive.
    for (int step = 0; step < 40; ++step)
        clock.advance(33); // the idle sway reads frames as the loader hands them over
    EXPECT_EQ(avatar->lastPicture(), AvatarPicture::character);
}

TEST_F(AvatarTest, framesCountOnlyWhileBothFilesExist)
{
    writeFrames(u"mage"_s, 4);
    QFile::remove(folder.file(u"mage/002-a.png"_s));
    // Counting starts at 000 and stops at the first gap: frame 003 is complete, but it no longer
    // counts once 002 has lost its mask.
    EXPECT_EQ(countAvatarFrames(folder.file(u"mage"_s)), 2);
    QFile::remove(folder.file(u"mage/000-a.png"_s));
    // With the very first pair broken the character has no frames, even though 001 and 003 are
    // whole.
    EXPECT_EQ(countAvatarFrames(folder.file(u"mage"_s)), 0);
    QDir().mkpath(folder.file(u"tir/000.jpg"_s)); // a folder is no frame
    folder.write(u"tir/000-a.png"_s, "x");
    EXPECT_EQ(countAvatarFrames(folder.file(u"tir"_s)), 0);

    auto avatar = make();
    (void)avatar->setCharacter(u"mage"_s);
    // The folder is there, but a count of zero is treated like having no frames.
    EXPECT_EQ(avatar->activeCharacter(), -1);
}

TEST_F(AvatarTest, aFrameWhoseFilesDisagreeStaysEmpty)
{
    writeFrames(u"mage"_s, 1, {40, 30});
    EXPECT_FALSE(loadAvatarFrame(folder.file(u"mage"_s), 0, 80, 60).isNull());
    // The mask is one pixel wider than the colour picture, which is enough to make the frame null.
    folder.write(u"mage/000-a.png"_s, encoded(solid({41, 30}, Qt::white), "PNG"));
    EXPECT_TRUE(loadAvatarFrame(folder.file(u"mage"_s), 0, 80, 60).isNull());
    folder.write(u"mage/000.jpg"_s, "not a picture");
    EXPECT_TRUE(loadAvatarFrame(folder.file(u"mage"_s), 0, 80, 60).isNull());
    // Colour and mask agree here; at 2049 pixels wide the frame is refused all the same.
    writeFrames(u"tir"_s, 1, {2049, 4});
    EXPECT_TRUE(loadAvatarFrame(folder.file(u"tir"_s), 0, 80, 60).isNull());
}

TEST_F(AvatarTest, theDraggedPlaceIsKeptForTheNextStart)
{
    // A kept place is used only if it lies on a real screen, so this test works from the primary
    // screen and not from kWorkArea.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint place = screen.topLeft() + QPoint(40, 50);
    {
        // The inner scope destroys this avatar before the next is made, so the place can only
        // reach it through the position file.
        auto avatar = make();
        (void)avatar->setActive(true);
        avatar->window()->move(place);
        // Moving the window alone does not stand for a drag; this call reports the place where it
        // ended.
        avatar->dragEnded(place);
    }
    auto again = make();
    (void)again->setActive(true);
    EXPECT_EQ(again->window()->pos(), place);

    // A place off every screen, or a damaged file, falls back to the corner.
    folder.write(u"config/avatar-position"_s, "-90000 -90000\n");
    auto offScreen = make();
    (void)offScreen->setActive(true);
    EXPECT_EQ(offScreen->window()->geometry(), QRect(1280 - 16 - 112, 720 - 16 - 112, 112, 112));
    // One text is no number at all. The others are the limits of a 32-bit integer, where adding
    // the avatar's width or height would overflow.
    for (const char *text : {"x\n", "2147483647 2147483647\n", "-2147483648 -2147483648\n"}) {
        folder.write(u"config/avatar-position"_s, text);
        auto damaged = make();
        (void)damaged->setActive(true);
        EXPECT_EQ(damaged->window()->geometry(), QRect(1280 - 16 - 112, 720 - 16 - 112, 112, 112)) << text;
    }
}

TEST(AvatarPlacement, resizedWindowKeepsItsCornerInsideTheWorkArea)
{
    const QRect area(0, 0, 800, 600);
    EXPECT_EQ(CrystalAvatarWindow::defaultGeometry(area, {112, 112}), QRect(800 - 128, 600 - 128, 112, 112));
    // Each side is corrected on its own: x goes from -20 to 0, and y from 580 to 600 - 90 = 510.
    EXPECT_EQ(CrystalAvatarWindow::clampedInto(QRect(-20, 580, 120, 90), area), QRect(0, 510, 120, 90));
    // A window larger than the area keeps its size and is put at the top left, so it is the right
    // and bottom that stick out.
    EXPECT_EQ(CrystalAvatarWindow::clampedInto(QRect(100, 100, 900, 700), area), QRect(0, 0, 900, 700));
}

// When a screen is removed or shrinks, the avatar goes to the screen it shares most with, else the
// closest one; with no screen at all, the configured work area.
TEST(AvatarPlacement, theNearestScreenHoldsTheAvatar)
{
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 984);
    const QRect fallback(0, 0, 800, 600);
    struct Case {
        const char *what;
        QRect avatar;
        QRect expected;
    };
    // Starting at x 1850, 70 of the 112 columns lie on the left screen; at 1900 only 20 do. The
    // avatar at (2600, 1500) touches neither screen: the right one is 516 pixels straight above
    // it, the left one is further off, 680 to the side and 460 up.
    const Case cases[] = {
        {"inside the right screen", QRect(2500, 500, 112, 112), right},
        {"straddling, mostly left", QRect(1850, 100, 112, 112), left},
        {"straddling, mostly right", QRect(1900, 100, 112, 112), right},
        {"below the right screen, where a third one was", QRect(2600, 1500, 112, 112), right},
        {"far left of every screen", QRect(-3000, 200, 112, 112), left},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CrystalAvatarWindow::nearestWorkArea(c.avatar, {left, right}, fallback), c.expected)
            << c.what;
    // With an empty list there is nothing to measure against.
    EXPECT_EQ(CrystalAvatarWindow::nearestWorkArea(QRect(10, 10, 112, 112), {}, fallback), fallback);
}

TEST_F(AvatarTest, aChangedScreenMovesTheAvatarBackOntoIt)
{
    auto avatar = make();
    (void)avatar->setActive(true);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // Where a screen that has just been removed stood, to the right and below.
    avatar->window()->setGeometry(QRect(area.right() + 400, area.bottom() + 300, 112, 112));
    // The screen itself does not change; sending its signal by hand with the same area is enough
    // to start the correction.
    Q_EMIT screen->availableGeometryChanged(area);
    // Lets a correction that was queued run before the geometry is read.
    QCoreApplication::processEvents();
    // QRect::right() is the last column inside, so the + 1 gives the true edge. The avatar ends
    // flush with the screen, without the 16-pixel margin of the default corner.
    EXPECT_EQ(avatar->window()->geometry(), QRect(area.right() + 1 - 112, area.bottom() + 1 - 112, 112, 112));
    EXPECT_TRUE(avatar->isShown());

    // Never dragged: nothing is kept, the next start opens at the corner of its day.
    EXPECT_FALSE(QFile::exists(folder.file(u"config/avatar-position"_s)));

    // Already on the screen: it stays where the student put it.
    const QRect placed(area.topLeft() + QPoint(30, 40), QSize(112, 112));
    avatar->window()->setGeometry(placed);
    Q_EMIT screen->availableGeometryChanged(area);
    QCoreApplication::processEvents();
    EXPECT_EQ(avatar->window()->geometry(), placed);
}

// A place the student chose and a screen change then corrected is the one the next start uses.
TEST_F(AvatarTest, aPlaceCorrectedAfterAScreenChangeIsKept)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QPoint gone(area.right() + 400, area.bottom() + 300);
    // The nearest place fully on the screen, flush with its bottom right corner.
    const QRect corrected(area.right() + 1 - 112, area.bottom() + 1 - 112, 112, 112);
    {
        auto avatar = make();
        (void)avatar->setActive(true);
        avatar->window()->move(gone);
        // Makes this a place the student chose, which is the difference from the test above, where
        // nothing is written to the position file.
        avatar->dragEnded(gone); // dragged onto a screen that is then removed
        Q_EMIT screen->availableGeometryChanged(area);
        QCoreApplication::processEvents();
        ASSERT_EQ(avatar->window()->geometry(), corrected);
    }
    auto again = make();
    (void)again->setActive(true);
    EXPECT_EQ(again->window()->geometry(), corrected);
    // Rules out a match by chance: had the kept place been ignored, the window would have opened
    // at the default corner, (1152, 592).
    EXPECT_NE(again->window()->geometry(), CrystalAvatarWindow::defaultGeometry(kWorkArea, {112, 112}));
}
