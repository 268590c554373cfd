// A card file's bytes, read into pages of their own when the file is large: the same bytes, and the
// same failures, as the store's plain read.
#include "data/flashcards/card_file_bytes.h"

#include "base/errors.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

TEST(CardFileBytes, readsSmallAndLargeFilesWhole)
{
    test::TempDir dir;
    QByteArray large;
    // Stops at the first size of at least 786,439 bytes, past three times 256 KiB, with multi-byte
    // characters throughout.
    for (int i = 0; large.size() < 3 * 256 * 1024 + 7; ++i)
        large += "{\"id\":\"card-" + QByteArray::number(i) + "\",\"front\":\"ação 😀\"},";
    // 2 bytes, then 262,143 and 262,144: one short of 256 KiB and exactly on it.
    const QByteArray cases[] = {"{}", QByteArray(256 * 1024 - 1, 'a'), QByteArray(256 * 1024, 'b'), large};
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const QString path = dir.write(u"cards.json"_s, bytes);
        // Scoped to the pass, so it is gone before the next one rewrites the same path.
        const CardFileBytes read(path);
        EXPECT_EQ(read.bytes(), bytes);
    }
}

TEST(CardFileBytes, failsAsTheStoresReadDoes)
{
    test::TempDir dir;
    const QString missing = dir.file(u"missing.json"_s);
    const QString large = dir.write(u"large.json"_s, QByteArray(300 * 1024, 'x'));
    const QString link = dir.file(u"link.json"_s);
    // Without the link its path would be just another missing file, and the case would pass
    // without testing links.
    ASSERT_TRUE(QFile::link(large, link));
    for (const QString &path : {missing, link}) {
        SCOPED_TRACE(path.toStdString());
        try {
            (void)CardFileBytes(path);
            ADD_FAILURE() << "read";
        } catch (const FileSystemError &error) {
            EXPECT_EQ(error.message(), u"Não foi possível ler o arquivo."_s);
            // For the link, the error must name the link itself, not the large file it leads to.
            EXPECT_EQ(error.path(), path);
        }
    }
}
