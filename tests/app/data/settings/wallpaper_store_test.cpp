/*
 * Checks a file-backed wallpaper store in a temporary folder: a picture and its blurred glass copy
 * go in as one WallpaperFiles pair and must come back as one. The tests drive the store's
 * coroutines to their end with syncWait, then compare what is read, or the bytes on disk, with the
 * pair they wrote. Failures are provoked by putting a file or folder in the way, or by file steps
 * whose flush throws. Together the cases hold the store to reading whole pairs only and to letting
 * the write asked for last win.
 */
#include "data/settings/wallpaper_store.h"

#include "base/errors.h"
#include "base/file_steps.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Encodes a one-colour image in memory as real PNG data. Differing sizes and colours give
// differing bytes, which is how the tests tell the pictures apart.
QByteArray png(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class WallpaperStoreTest : public ::testing::Test {
protected:
    test::TempDir temp;
    // Has to stay below temp, because members are built in order and this path comes from it.
    FileWallpaperStore store{temp.file(u"data/wallpaper"_s)};
    WallpaperFiles pair = WallpaperFiles::make(png(8, 6, 0xff336699), png(6, 5, 0xff112233));
};

TEST_F(WallpaperStoreTest, writesBothFilesThenReadsThemBack)
{
    // Before the first write, a read gives an empty optional instead of raising.
    EXPECT_FALSE(test::syncWait(store.read()).has_value());
    test::syncWait(store.write(pair));
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper.png"_s), pair.image());
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper-blur.png"_s), pair.blurred());
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files),
              (QStringList{u"wallpaper-blur.png"_s, u"wallpaper.png"_s}));

    const auto read = test::syncWait(store.read());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->image(), pair.image());
    EXPECT_EQ(read->blurred(), pair.blurred());

    // A second import replaces both.
    const WallpaperFiles next = WallpaperFiles::make(png(4, 4, 0xffffffff), png(3, 3, 0xff000000));
    test::syncWait(store.write(next));
    EXPECT_EQ(test::syncWait(store.read())->image(), next.image());
}

TEST_F(WallpaperStoreTest, glassCopyIsWrittenOnlyOverThePictureItWasMadeFor)
{
    // Same picture as pair but another blurred image, so a glass copy made for the stored picture
    // can be told from the one stored with it.
    const WallpaperFiles glass = WallpaperFiles::make(pair.image(), png(4, 3, 0xff445566));
    EXPECT_FALSE(test::syncWait(store.writeGlassCopy(glass))) << "nothing stored";
    EXPECT_FALSE(QFileInfo::exists(store.imagePath()));

    test::syncWait(store.write(pair));
    // The stored picture now equals glass.image(), so the call answers true and the blurred file
    // takes the new bytes.
    EXPECT_TRUE(test::syncWait(store.writeGlassCopy(glass)));
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper-blur.png"_s), glass.blurred());

    // Another picture was stored meanwhile: it stays with its own glass copy.
    const WallpaperFiles next = WallpaperFiles::make(png(4, 4, 0xffffffff), png(3, 3, 0xff000000));
    test::syncWait(store.write(next));
    EXPECT_FALSE(test::syncWait(store.writeGlassCopy(glass)));
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper.png"_s), next.image());
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper-blur.png"_s), next.blurred());
}

TEST_F(WallpaperStoreTest, aMissingOrBrokenFileReadsAsNone)
{
    test::syncWait(store.write(pair));
    ASSERT_TRUE(QFile::remove(store.blurredPath()));
    EXPECT_FALSE(test::syncWait(store.read()).has_value());

    // The picture beside it is still whole, so the read is refused because of the blurred file
    // alone. The check below shows that such a read leaves the picture as it was.
    temp.write(u"data/wallpaper/wallpaper-blur.png"_s, "GIF89a but not a PNG at all, and long enough");
    EXPECT_FALSE(test::syncWait(store.read()).has_value());
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper.png"_s), pair.image());
}

TEST_F(WallpaperStoreTest, aFailedWriteRaisesAndLeavesNoTemporaryBehind)
{
    // The folder's place is taken by a file: nothing can be created.
    temp.write(u"data/wallpaper"_s, "in the way");
    EXPECT_THROW(test::syncWait(store.write(pair)), FileSystemError);

    // The glass copy's place is a folder: the picture is replaced, the copy fails.
    FileWallpaperStore other(temp.file(u"other"_s));
    // Makes a folder at the blurred file's own path and, on the way, the store's folder, so the
    // picture does have a place to be written.
    ASSERT_TRUE(QDir().mkpath(other.blurredPath()));
    EXPECT_THROW(test::syncWait(other.write(pair)), FileSystemError);
    EXPECT_EQ(temp.read(u"other/wallpaper.png"_s), pair.image());
    // Hidden entries and folders are listed too, so a temporary with a dot name would show. The
    // wallpaper-blur.png found here is the folder made above.
    EXPECT_EQ(
        QDir(other.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{u"wallpaper-blur.png"_s, u"wallpaper.png"_s}));
}

// A disk that fails while the glass copy is written, after the picture was written fine.
class FailingGlassCopy final : public FileSteps {
public:
    // Decides by the target, not by the temporary's own path: the picture's flush goes through to
    // the real step, and the glass copy's throws.
    void flush(TempFile &file) override
    {
        if (file.target.endsWith(u"wallpaper-blur.png"_s))
            throw FileSystemError(u"Falha ao gravar no disco."_s, file.path, 5);
        FileSteps::flush(file);
    }
};

TEST_F(WallpaperStoreTest, thePairIsWrittenAsOneUnit)
{
    test::syncWait(store.write(pair));
    // Works on the same folder as store, so the pair already there is what a half-done write would
    // damage.
    FileWallpaperStore failing(store.folder(), std::make_shared<FailingGlassCopy>());
    const WallpaperFiles next = WallpaperFiles::make(png(4, 4, 0xffffffff), png(3, 3, 0xff000000));
    EXPECT_THROW(test::syncWait(failing.write(next)), FileSystemError);

    // Neither file was replaced: the picture still matches its glass copy.
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper.png"_s), pair.image());
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper-blur.png"_s), pair.blurred());
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"wallpaper-blur.png"_s, u"wallpaper.png"_s}));
}

// Two imports started together, each in its own worker, must not interleave their files: the
// one asked for last is what is read, picture and glass copy alike.
TEST_F(WallpaperStoreTest, twoImportsAtOnceNeverMixTheirPictures)
{
    const WallpaperFiles other = WallpaperFiles::make(png(12, 9, 0xffaa0000), png(7, 7, 0xff00aa00));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds end with other, even rounds with pair. The first write of a round therefore
        // repeats what the round before left, and a lost second write would show as the wrong
        // picture.
        const WallpaperFiles &first = round % 2 ? pair : other;
        const WallpaperFiles &last = round % 2 ? other : pair;
        // A QCoro task starts when it is called, so both writes and the read are under way before
        // the first wait.
        QCoro::Task<> a = store.write(first);
        QCoro::Task<> b = store.write(last);
        QCoro::Task<std::optional<WallpaperFiles>> reading = store.read();
        test::syncWait(std::move(a));
        test::syncWait(std::move(b));
        // The read was asked for after both writes, so it has to give the second pair and not an
        // earlier state.
        const std::optional<WallpaperFiles> read = test::syncWait(std::move(reading));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->image(), last.image());
        EXPECT_EQ(read->blurred(), last.blurred());
    }
}

} // namespace
} // namespace tirven
