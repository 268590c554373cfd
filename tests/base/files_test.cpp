#include "base/files.h"

#include "base/errors.h"
#include "base/file_steps.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

unsigned mode(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every name in the test folder: a write leaves its target and nothing else behind.
QStringList entries(const test::TempDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

enum class Step { none, create, write, flush, readBack, wrongReadBack, rename };

// The real steps, except the one chosen to fail; `failOn` picks the file it fails for.
class FaultySteps final : public FileSteps {
public:
    TempFile create(const QString &target, bool ownerOnly) override
    {
        if (hits(Step::create, target))
            throw FileSystemError(u"Sem espaço."_s, target, ENOSPC);
        return FileSteps::create(target, ownerOnly);
    }
    void write(TempFile &file, const QByteArray &bytes) override
    {
        if (!hits(Step::write, file.target))
            return FileSteps::write(file, bytes);
        FileSteps::write(file, bytes.left(bytes.size() / 2)); // the disk filled up halfway
        throw FileSystemError(u"Disco cheio."_s, file.path, ENOSPC);
    }
    void flush(TempFile &file) override
    {
        if (hits(Step::flush, file.target))
            throw FileSystemError(u"Falha ao gravar no disco."_s, file.path, EIO);
        FileSteps::flush(file);
    }
    QByteArray readBack(const TempFile &file) override
    {
        if (hits(Step::readBack, file.target))
            throw FileSystemError(u"Falha ao ler."_s, file.path, EIO);
        QByteArray bytes = FileSteps::readBack(file);
        if (hits(Step::wrongReadBack, file.target))
            bytes[0] = '#';
        return bytes;
    }
    void rename(const QString &from, const QString &to) override
    {
        if (hits(Step::rename, to))
            throw FileSystemError(u"Falha ao renomear."_s, to, EACCES);
        FileSteps::rename(from, to);
    }

    Step failAt = Step::none;
    QString failOn;

private:
    bool hits(Step step, const QString &target) const
    {
        return failAt == step && (failOn.isEmpty() || target.endsWith(failOn));
    }
};

} // namespace

TEST(AtomicWrite, replacesTheFileAndLeavesNothingElse)
{
    test::TempDir dir;
    const QString path = dir.write(u"pastas.json"_s, "a longer old text than the new one");

    QByteArray seen;
    writeFileAtomically(path, "new", {.verify = [&](const QByteArray &b) { seen = b; }});
    EXPECT_EQ(dir.read(u"pastas.json"_s), "new");
    EXPECT_EQ(seen, "new");

    // A file that did not exist before.
    writeFileAtomically(dir.file(u"flashcards-index.json"_s), "{}");
    EXPECT_EQ(dir.read(u"flashcards-index.json"_s), "{}");
    EXPECT_EQ(entries(dir), (QStringList{u"flashcards-index.json"_s, u"pastas.json"_s}));
}

TEST(AtomicWrite, failedCheckKeepsTheOldFileAndRemovesTheTemporary)
{
    test::TempDir dir;
    const QString path = dir.write(u"study.json"_s, "old state");

    const AtomicWriteOptions refusingRead{
        .verify = [](const QByteArray &) { throw FormatError(u"Estado inválido."_s); }};
    try {
        writeFileAtomically(path, "new state", refusingRead);
        FAIL() << "the refused read-back was written";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), u"Estado inválido."_s);
    }
    EXPECT_EQ(dir.read(u"study.json"_s), "old state");
    EXPECT_EQ(entries(dir), QStringList{u"study.json"_s});

    const AtomicWriteOptions refusingRename{
        .beforeRename = [] { throw FileSystemError(u"O destino mudou."_s, QString()); }};
    EXPECT_THROW(writeFileAtomically(path, "new state", refusingRename), FileSystemError);
    EXPECT_EQ(dir.read(u"study.json"_s), "old state");
    EXPECT_EQ(entries(dir), QStringList{u"study.json"_s});
}

// Whichever step fails, the file keeps its old bytes and no temporary is left; the read-back
// check is what catches a disk that lies.
TEST(AtomicWrite, failureAtAnyStepKeepsTheOldFile)
{
    const struct {
        const char *name;
        Step step;
        QString message;
    } cases[] = {
        {"create", Step::create, u"Sem espaço."_s},
        {"half write", Step::write, u"Disco cheio."_s},
        {"flush", Step::flush, u"Falha ao gravar no disco."_s},
        {"read-back", Step::readBack, u"Falha ao ler."_s},
        {"read-back gives other bytes", Step::wrongReadBack, u"Os bytes não conferem."_s},
        {"rename", Step::rename, u"Falha ao renomear."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString path = dir.write(u"dados.json"_s, "old");
        FaultySteps steps;
        steps.failAt = c.step;
        try {
            writeFileAtomically(path, "new content",
                                {.readBack = true, .mismatch = u"Os bytes não conferem."_s, .steps = &steps});
            ADD_FAILURE() << "written";
        } catch (const FileSystemError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(dir.read(u"dados.json"_s), "old");
        EXPECT_EQ(entries(dir), QStringList{u"dados.json"_s});

        steps.failAt = Step::none;
        writeFileAtomically(path, "new content", {.readBack = true, .steps = &steps});
        EXPECT_EQ(dir.read(u"dados.json"_s), "new content");
    }
}

// A pair is one unit: a failure while the second file is written or checked replaces neither.
TEST(AtomicWrite, filesWrittenTogetherFailTogetherBeforeTheirRenames)
{
    for (const Step step : {Step::write, Step::flush, Step::wrongReadBack}) {
        test::TempDir dir;
        dir.write(u"wallpaper.png"_s, "old picture");
        dir.write(u"wallpaper-blur.png"_s, "old glass");
        FaultySteps steps;
        steps.failAt = step;
        steps.failOn = u"wallpaper-blur.png"_s;
        const QList<FileWrite> pair{{dir.file(u"wallpaper.png"_s), "new picture"},
                                    {dir.file(u"wallpaper-blur.png"_s), "new glass"}};
        EXPECT_THROW(writeFilesAtomically(pair, {.readBack = true, .steps = &steps}), FileSystemError);
        EXPECT_EQ(dir.read(u"wallpaper.png"_s), "old picture");
        EXPECT_EQ(dir.read(u"wallpaper-blur.png"_s), "old glass");
        EXPECT_EQ(entries(dir), (QStringList{u"wallpaper-blur.png"_s, u"wallpaper.png"_s}));
    }
}

// A batch larger than the temporaries kept open at once: every file lands with its own bytes, and a
// failure in a later group of temporaries still replaces none and leaves none behind.
TEST(AtomicWrite, aLargeBatchIsOneUnitToo)
{
    for (const Step step : {Step::none, Step::create, Step::flush, Step::wrongReadBack}) {
        SCOPED_TRACE(int(step));
        test::TempDir dir;
        QList<FileWrite> files;
        QStringList names;
        for (int i = 0; i < 70; ++i) {
            const QString name = u"img-%1.png"_s.arg(i, 2, 10, QLatin1Char('0'));
            dir.write(name, "old " + QByteArray::number(i));
            files.append({dir.file(name), "new " + QByteArray::number(i)});
            names.append(name);
        }
        FaultySteps steps;
        steps.failAt = step;
        steps.failOn = u"img-66.png"_s;
        if (step == Step::none) {
            writeFilesAtomically(files, {.readBack = true, .steps = &steps});
        } else {
            EXPECT_THROW(writeFilesAtomically(files, {.readBack = true, .steps = &steps}), FileSystemError);
        }
        for (int i = 0; i < 70; ++i)
            EXPECT_EQ(dir.read(names[i]), (step == Step::none ? "new " : "old ") + QByteArray::number(i))
                << i;
        EXPECT_EQ(entries(dir), names);
    }
}

TEST(AtomicWrite, fileSystemFailuresNameThePathAndErrorAndLeaveNoTemporary)
{
    test::TempDir dir;
    // Missing parent folder: the temporary cannot be created.
    try {
        writeFileAtomically(dir.file(u"nada/arquivo.json"_s), "x");
        FAIL();
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.message(), u"Não foi possível criar o arquivo temporário."_s);
        EXPECT_TRUE(e.path().startsWith(dir.file(u"nada/.arquivo.json."_s))) << e.path().toStdString();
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
    EXPECT_EQ(entries(dir), QStringList{u"ocupado"_s});
}

TEST(AtomicWrite, keepExistingNeverReplacesAFile)
{
    test::TempDir dir;
    const QString path = dir.file(u"chave"_s);
    writeFileAtomically(path, "first", {.ownerOnly = true, .keepExisting = true});
    EXPECT_EQ(mode(path), 0600u);
    try {
        writeFileAtomically(path, "second", {.keepExisting = true});
        FAIL() << "replaced";
    } catch (const FileSystemError &e) {
        EXPECT_EQ(e.osError(), EEXIST);
    }
    EXPECT_EQ(dir.read(u"chave"_s), "first");
    EXPECT_EQ(entries(dir), QStringList{u"chave"_s});
}

// With one shared temporary name, a write could rename away the bytes of another that had
// already been told it succeeded, or fail on a temporary the other removed.
TEST(AtomicWrite, concurrentWritesOfOneFileEachLandWhole)
{
    test::TempDir dir;
    const QString path = dir.file(u"study.json"_s);
    constexpr int kWriters = 4;
    constexpr int kRounds = 60;
    QSet<QByteArray> written;
    for (int w = 0; w < kWriters; ++w) {
        for (int r = 0; r < kRounds; ++r)
            written.insert(QByteArray(1000 + 37 * w, char('a' + w)) + QByteArray::number(r));
    }
    std::atomic<int> failures = 0;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int r = 0; r < kRounds; ++r) {
                try {
                    writeFileAtomically(path,
                                        QByteArray(1000 + 37 * w, char('a' + w)) + QByteArray::number(r),
                                        {.readBack = true});
                } catch (const FileSystemError &) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(written.contains(dir.read(u"study.json"_s)));
    EXPECT_EQ(entries(dir), QStringList{u"study.json"_s});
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
        {u"real/a/b/file"_s, false},
        {u"real/a/b/not-there/either"_s, false}, // a path that does not exist passes
        {u"real/a/b/file-link"_s, true}, // the entry itself
        {u"real/a/mid-link/file"_s, true}, // a folder in the middle
        {u"top-link/a/b/file"_s, true}, // the first folder under the root
        {u"top-link/not-there"_s, true},
        {u"real/a/mid-link/../b/file"_s, true}, // ".." does not hide the link before it
        {u"real/./a//b/file"_s, false},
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
        refuseLinks(dir.file(u"real/a/mid-link"_s), root,
                    u"Links não são permitidos na biblioteca de estudo."_s);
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
    for (const QString &folder : {a, b}) {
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

namespace {

// What readRegularFile made of a path: its bytes, or the kind and message of its refusal.
QString regularReadOutcome(const QString &path, const RegularFileRead &read)
{
    try {
        return u"bytes "_s + QString::fromLatin1(readRegularFile(path, read));
    } catch (const FormatError &e) {
        return u"format: "_s + e.message();
    } catch (const FileSystemError &e) {
        return u"file system: "_s + e.message();
    }
}

RegularFileRead regularReadLimits()
{
    return {.minBytes = 2,
            .maxBytes = 8,
            .wrongSize = u"Tamanho fora do limite."_s,
            .changed = u"O arquivo mudou."_s,
            .failure = u"Não foi possível ler."_s,
            .afterRead = {}};
}

} // namespace

TEST(ReadRegularFile, onlyARegularFileWithinTheLimitsIsRead)
{
    test::TempDir dir;
    const QString normal = dir.write(u"normal.txt"_s, "abcdefgh");
    const QString link = dir.file(u"atalho.txt"_s);
    ASSERT_TRUE(QFile::link(normal, link));
    const QString fifo = dir.file(u"fila"_s);
    // Nobody ever writes to the FIFO: an open that waited for a writer would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoLink = dir.file(u"atalho-fila"_s);
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"pasta"_s));

    const struct {
        const char *name;
        QString path;
        QString outcome;
    } cases[] = {
        {"normal file", normal, u"bytes abcdefgh"_s},
        {"smallest", dir.write(u"dois.txt"_s, "ab"), u"bytes ab"_s},
        {"link to a normal file", link, u"bytes abcdefgh"_s},
        {"FIFO", fifo, u"file system: Não foi possível ler."_s},
        {"link to a FIFO", fifoLink, u"file system: Não foi possível ler."_s},
        {"directory", dir.file(u"pasta"_s), u"file system: Não foi possível ler."_s},
        {"missing", dir.file(u"falta.txt"_s), u"file system: Não foi possível ler."_s},
        {"oversize", dir.write(u"grande.txt"_s, "abcdefghi"), u"format: Tamanho fora do limite."_s},
        {"undersize", dir.write(u"um.txt"_s, "a"), u"format: Tamanho fora do limite."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(regularReadOutcome(c.path, regularReadLimits()), c.outcome) << c.name;
}

TEST(ReadRegularFile, aFileThatChangesWhileReadIsRefused)
{
    test::TempDir dir;
    const QString path = dir.write(u"dados.txt"_s, "abcdef");
    const QByteArray encoded = QFile::encodeName(path);

    RegularFileRead grows = regularReadLimits();
    grows.afterRead = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("g");
    };
    EXPECT_EQ(regularReadOutcome(path, grows), u"format: O arquivo mudou."_s);

    // Same length, new content: only the modification time tells.
    RegularFileRead rewritten = regularReadLimits();
    rewritten.afterRead = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zzzzzz");
        file.close();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 5}};
        ASSERT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, 0), 0);
    };
    EXPECT_EQ(regularReadOutcome(path, rewritten), u"format: O arquivo mudou."_s);

    // Same length, new content, and the modification time set back: the change time tells.
    RegularFileRead disguised = regularReadLimits();
    struct stat original { };
    ASSERT_EQ(::stat(encoded.constData(), &original), 0);
    disguised.afterRead = [&] {
        // Change times come from the coarse clock: let it pass the current one first, so the
        // rewrite cannot share its tick on any kernel.
        for (struct timespec now{};;) {
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (now.tv_sec > original.st_ctim.tv_sec
                || (now.tv_sec == original.st_ctim.tv_sec && now.tv_nsec > original.st_ctim.tv_nsec))
                break;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("yyyyyy");
        file.close();
        const struct timespec times[2] = {{0, UTIME_OMIT}, original.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, 0), 0);
    };
    EXPECT_EQ(regularReadOutcome(path, disguised), u"format: O arquivo mudou."_s);

    // A kernel file reports a size of 0 yet has content: the read stops one byte past the size.
    RegularFileRead anySize = regularReadLimits();
    anySize.minBytes = 0;
    ASSERT_EQ(QFileInfo(u"/proc/self/status"_s).size(), 0);
    EXPECT_EQ(regularReadOutcome(u"/proc/self/status"_s, anySize), u"format: O arquivo mudou."_s);
}
