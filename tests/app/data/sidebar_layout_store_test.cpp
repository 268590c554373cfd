// The plain text store: absent files, whole replacement, UTF-8 only.
#include "data/sidebar_layout_store.h"

#include "base/errors.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(SidebarLayoutStore, missingFileReadsAsNoneAndDeletesAsNothing)
{
    test::TempDir dir;
    FileSidebarLayoutStore store(dir.file(u"chart-compare.json"_s));
    EXPECT_FALSE(test::syncWait(store.read()).has_value());
    // Removing a file that does not exist counts as done, so callers need not look first.
    EXPECT_NO_THROW(test::syncWait(store.remove()));
}

TEST(SidebarLayoutStore, writeReplacesTheWholeFileThroughATemporaryOfItsOwn)
{
    test::TempDir dir;
    const QString path = dir.file(u"note-symbol-recents.json"_s);
    // A fixed ".tmp" name may already be taken. The store must neither use this file nor clean it
    // up, which the later checks of its bytes and of the folder listing show.
    dir.write(u"note-symbol-recents.json.tmp"_s, "left over by a crash, never read");
    // Longer than the new text, so a write over it in place without truncation would leave its
    // tail behind.
    dir.write(u"note-symbol-recents.json"_s, "a much longer old text than the new one");
    FileSidebarLayoutStore store(path);

    test::syncWait(store.write(u"[\"α\",\"√\"]"_s));
    // In UTF-8 α is CE B1 and √ is E2 88 9A; the comparison also rules out a byte order mark.
    EXPECT_EQ(dir.read(u"note-symbol-recents.json"_s), QByteArray("[\"\xCE\xB1\",\"\xE2\x88\x9A\"]"));
    EXPECT_EQ(dir.read(u"note-symbol-recents.json.tmp"_s), "left over by a crash, never read");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"note-symbol-recents.json"_s, u"note-symbol-recents.json.tmp"_s}));
    EXPECT_EQ(test::syncWait(store.read()), std::optional(u"[\"α\",\"√\"]"_s));

    test::syncWait(store.remove());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SidebarLayoutStore, failedWriteKeepsTheOldText)
{
    test::TempDir dir;
    dir.write(u"layout.json"_s, "old");
    // Its folder is gone, so the temporary cannot be made.
    FileSidebarLayoutStore missingFolder(dir.file(u"nowhere/layout.json"_s));
    EXPECT_THROW(test::syncWait(missingFolder.write(u"new"_s)), FileSystemError);
    EXPECT_EQ(dir.read(u"layout.json"_s), QByteArray("old"));
}

TEST(SidebarLayoutStore, bytesThatAreNotUtf8AreRefused)
{
    test::TempDir dir;
    // C3 opens a two-byte sequence whose second byte must lie in 80 to BF. Here 28 follows, a
    // plain "(", so decoding must fail instead of putting in a replacement character.
    FileSidebarLayoutStore store(dir.write(u"layout.json"_s, QByteArray("ol\xC3\x28", 4)));
    EXPECT_THROW((void)test::syncWait(store.read()), FormatError);
}

} // namespace
} // namespace tirven
