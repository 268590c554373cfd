#include "data/settings/wallpaper_store.h"

#include "base/errors.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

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
    FileWallpaperStore store{temp.file(u"data/wallpaper"_s)};
    WallpaperFiles pair = WallpaperFiles::make(png(8, 6, 0xff336699), png(6, 5, 0xff112233));
};

TEST_F(WallpaperStoreTest, writesBothFilesThenReadsThemBack)
{
    EXPECT_FALSE(test::syncWait(store.read()).has_value());
    test::syncWait(store.write(pair));
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper.png"_s), pair.image());
    EXPECT_EQ(temp.read(u"data/wallpaper/wallpaper-blur.png"_s), pair.blurred());
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files), (QStringList{u"wallpaper-blur.png"_s, u"wallpaper.png"_s}));

    const auto read = test::syncWait(store.read());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->image(), pair.image());
    EXPECT_EQ(read->blurred(), pair.blurred());

    // A second import replaces both.
    const WallpaperFiles next = WallpaperFiles::make(png(4, 4, 0xffffffff), png(3, 3, 0xff000000));
    test::syncWait(store.write(next));
    EXPECT_EQ(test::syncWait(store.read())->image(), next.image());
}

TEST_F(WallpaperStoreTest, aMissingOrBrokenFileReadsAsNone)
{
    test::syncWait(store.write(pair));
    ASSERT_TRUE(QFile::remove(store.blurredPath()));
    EXPECT_FALSE(test::syncWait(store.read()).has_value());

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
    ASSERT_TRUE(QDir().mkpath(other.blurredPath()));
    EXPECT_THROW(test::syncWait(other.write(pair)), FileSystemError);
    EXPECT_EQ(temp.read(u"other/wallpaper.png"_s), pair.image());
    EXPECT_FALSE(QFile::exists(other.blurredPath() + u".tmp"_s));
}

} // namespace
} // namespace tirven
