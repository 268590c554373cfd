#include "base/files.h"

#include "base/errors.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

unsigned mode(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(AtomicWrite, replacesTheFileThroughTheCallersTemporaryName)
{
    test::TempDir dir;
    const QString path = dir.write(u"pastas.json"_s, "old");
    dir.write(u"pastas.json.next"_s, "a leftover from a crash, longer than the new text");

    QByteArray seen;
    writeFileAtomically(
        path, "new", { .tempSuffix = u".next"_s, .verify = [&](const QByteArray &b) { seen = b; } });
    EXPECT_EQ(dir.read(u"pastas.json"_s), "new");
    EXPECT_EQ(seen, "new");
    EXPECT_FALSE(exists(path + u".next"_s));

    // A temporary of another shape, and a file that did not exist before.
    const QString index = dir.file(u"flashcards-index.json"_s);
    writeFileAtomically(index, "{}", { .tempPath = dir.file(u"flashcards-index.next.json"_s) });
    EXPECT_EQ(dir.read(u"flashcards-index.json"_s), "{}");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(AtomicWrite, failedCheckKeepsTheOldFileAndRemovesTheTemporary)
{
    test::TempDir dir;
    const QString path = dir.write(u"study.json"_s, "old state");

    const AtomicWriteOptions refusingRead { .tempSuffix = u".next"_s,
        .verify = [](const QByteArray &) { throw FormatError(u"Estado inválido."_s); } };
    try {
        writeFileAtomically(path, "new state", refusingRead);
        FAIL() << "the refused read-back was written";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), u"Estado inválido."_s);
    }
    EXPECT_EQ(dir.read(u"study.json"_s), "old state");
    EXPECT_FALSE(exists(path + u".next"_s));

    const AtomicWriteOptions refusingRename { .beforeRename
        = [] { throw FileSystemError(u"O destino mudou."_s, QString()); } };
    EXPECT_THROW(writeFileAtomically(path, "new state", refusingRename), FileSystemError);
    EXPECT_EQ(dir.read(u"study.json"_s), "old state");
    EXPECT_FALSE(exists(path + u".tmp"_s));
}

TEST(AtomicWrite, fileSystemFailuresNameThePathAndErrorAndLeaveNoTemporary)
{
    test::TempDir dir;
    // Missing parent folder: the temporary cannot be created.
    const QString missing = dir.file(u"nada/arquivo.json"_s);
    try {
        writeFileAtomically(missing, "x");
        FAIL();
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.message(), u"Não foi possível criar o arquivo temporário."_s);
        EXPECT_EQ(e.path(), missing + u".tmp"_s);
        EXPECT_EQ(e.osError(), ENOENT);
    }

    // A folder in the way of the rename: it stays, and the temporary goes.
    const QString folder = dir.file(u"ocupado"_s);
    dir.write(u"ocupado/dentro"_s, "kept");
    try {
        writeFileAtomically(folder, "x");
        FAIL();
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.message(), u"Não foi possível substituir o arquivo."_s);
        EXPECT_EQ(e.path(), folder);
        EXPECT_TRUE(e.osError().has_value());
    }
    EXPECT_EQ(dir.read(u"ocupado/dentro"_s), "kept");
    EXPECT_FALSE(exists(folder + u".tmp"_s));

    EXPECT_THROW(writeFileAtomically(folder, "x", { .tempSuffix = QString() }), ArgumentError);
    EXPECT_EQ(dir.read(u"ocupado/dentro"_s), "kept");
}

TEST(AtomicWrite, ownerOnlyFilesAreCreatedPrivate)
{
    test::TempDir dir;
    const QString path = dir.file(u"chave"_s);
    writeFileAtomically(path, "segredo", { .ownerOnly = true });
    EXPECT_EQ(mode(path), 0600u);
}

TEST(LinkGuard, aLinkAnywhereOnThePathIsRefused)
{
    test::TempDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(u"real/a/b"_s);
    dir.write(u"real/a/b/file"_s, "x");
    ASSERT_TRUE(QFile::link(dir.file(u"real"_s), dir.file(u"top-link"_s)));
    ASSERT_TRUE(QFile::link(dir.file(u"real/a/b"_s), dir.file(u"real/a/mid-link"_s)));
    ASSERT_TRUE(QFile::link(dir.file(u"real/a/b/file"_s), dir.file(u"real/a/b/file-link"_s)));

    const struct {
        QString path;
        bool hasLink;
    } cases[] = {
        { u"real/a/b/file"_s, false },
        { u"real/a/b/not-there/either"_s, false }, // a path that does not exist passes
        { u"real/a/b/file-link"_s, true }, // the entry itself
        { u"real/a/mid-link/file"_s, true }, // a folder in the middle
        { u"top-link/a/b/file"_s, true }, // the first folder under the root
        { u"top-link/not-there"_s, true },
        { u"real/a/mid-link/../b/file"_s, true }, // ".." does not hide the link before it
        { u"real/./a//b/file"_s, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathHasLink(dir.file(c.path), root), c.hasLink) << c.path.toStdString();

    // Without a root the walk goes to "/", so a link at any height still counts.
    EXPECT_TRUE(pathHasLink(dir.file(u"top-link/a/b/file"_s)));
    // The root is checked too, but nothing above it.
    EXPECT_TRUE(pathHasLink(dir.file(u"top-link/a/b"_s), dir.file(u"top-link"_s)));
    EXPECT_FALSE(pathHasLink(dir.file(u"top-link/a/b"_s), dir.file(u"top-link/a"_s)));
    // A path outside the root, or climbing out of it, is checked all the way up.
    EXPECT_TRUE(pathHasLink(dir.file(u"top-link/a"_s), dir.file(u"real"_s)));
    EXPECT_TRUE(pathHasLink(dir.file(u"real/../top-link/a"_s), dir.file(u"real"_s)));

    // A relative path is taken from the current folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.file(u"real/a"_s));
    const bool relative = pathHasLink(u"mid-link/file"_s, root);
    QDir::setCurrent(previous);
    EXPECT_TRUE(relative);

    try {
        refuseLinks(
            dir.file(u"real/a/mid-link"_s), root, u"Links não são permitidos na biblioteca de estudo."_s);
        FAIL();
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.message(), u"Links não são permitidos na biblioteca de estudo."_s);
        EXPECT_TRUE(e.path().isEmpty());
    }
    EXPECT_NO_THROW(refuseLinks(dir.file(u"real/a/b"_s), root, u"x"_s));
}

TEST(LockFile, secondLockOnTheSameFileFailsWhileTheFirstHoldsIt)
{
    test::TempDir dir;
    const QString path = dir.write(u"session.lock"_s, "kept");

    auto first = std::make_unique<LockFile>();
    ASSERT_TRUE(first->tryLock(path));
    EXPECT_TRUE(first->isLocked());
    // flock belongs to the open file, so a second object of this very process is refused.
    LockFile second;
    EXPECT_FALSE(second.tryLock(path));
    EXPECT_FALSE(second.isLocked());

    // A move hands the lock over; it is released only when its last holder goes.
    LockFile moved(std::move(*first));
    first.reset();
    EXPECT_TRUE(moved.isLocked());
    EXPECT_FALSE(second.tryLock(path));
    moved.unlock();
    EXPECT_TRUE(second.tryLock(path));
    EXPECT_EQ(dir.read(u"session.lock"_s), "kept"); // opened for appending, never emptied

    try {
        LockFile lock;
        (void)lock.tryLock(dir.file(u"nada/session.lock"_s));
        FAIL();
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.message(), u"Não foi possível abrir o arquivo de trava."_s);
        EXPECT_EQ(e.osError(), ENOENT);
    }
}

TEST(TempFolder, eachCallMakesANewPrivateFolderWithThePrefix)
{
    test::TempDir dir;
    const QString prefix = dir.file(u"tirven-material-copy-"_s);
    const QString a = makeTempFolder(prefix);
    const QString b = makeTempFolder(prefix);
    EXPECT_NE(a, b);
    for (const QString &folder : { a, b }) {
        EXPECT_TRUE(folder.startsWith(prefix));
        EXPECT_GT(folder.size(), prefix.size());
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(mode(folder), 0700u);
    }

    const QString inTemp = makeTempFolder(u"Tirven-materiais-"_s);
    EXPECT_TRUE(inTemp.startsWith(QDir::tempPath() + u"/Tirven-materiais-"_s));
    EXPECT_TRUE(QDir(inTemp).removeRecursively());

    EXPECT_THROW((void)makeTempFolder(dir.file(u"nada/x-"_s)), FileSystemError);
}

TEST(ReadWholeFile, readsEverythingAndRefusesALinkWhenAsked)
{
    test::TempDir dir;
    const QByteArray big(200 * 1024 + 7, 'x');
    const QString target = dir.write(u"dados.bin"_s, big);
    EXPECT_EQ(readWholeFile(target, u"Falhou."_s), big);

    const QString link = dir.file(u"atalho.bin"_s);
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(readWholeFile(link, u"Falhou."_s), big);
    try {
        (void)readWholeFile(link, u"Não foi possível ler o arquivo."_s, false);
        FAIL() << "a link was read";
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.message(), u"Não foi possível ler o arquivo."_s);
        EXPECT_EQ(e.path(), link);
        EXPECT_EQ(e.osError(), ELOOP);
    }
    EXPECT_THROW((void)readWholeFile(dir.file(u"falta.bin"_s), u"Falhou."_s), FileSystemError);
}
