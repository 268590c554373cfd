// The write-once note image store and the PNG gate: same bytes twice is fine, other bytes never
// replace an image, bad ids touch nothing, and no link on the way to a file is followed.
#include "data/notes/note_image_store.h"

#include "base/errors.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::syncWait;

// Runs the PNG check on bytes in memory and the image store on a temporary folder, looking at the
// disk directly to see what each call left there. imagePng makes the pictures and imageFailureOf
// turns a refusal into text that also tells whether the error had the expected type. The store's
// calls are asynchronous, so each goes through syncWait before its effect is examined. The link
// tests place symbolic links at different heights above an image and expect a refusal, or a pass
// when the link lies above the data folder.
const QString kImageLinkMessage = u"Link não permitido no arquivo de imagem."_s;

/** A PNG header of the given size in pixels, padded to `size` bytes with `fill`. */
QByteArray imagePng(quint32 width = 10, quint32 height = 10, qsizetype size = 40, char fill = 'x')
{
    QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    char be[4];
    qToBigEndian(width, be);
    bytes.append(be, 4);
    qToBigEndian(height, be);
    bytes.append(be, 4);
    // The header takes 24 bytes. For a smaller size the difference would be negative, so it is
    // held at 0 and left() then cuts the header itself.
    bytes.append(QByteArray(std::max<qsizetype>(0, size - bytes.size()), fill));
    return bytes.left(size);
}

// Error is named by the caller. The expected type gives its bare message, while another exception
// gets a prefix, so the right words from the wrong class still fail the comparison. The specific
// catch must stand before the general one.
template<class Error, class F>
QString imageFailureOf(F &&run)
{
    try {
        run();
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return u"(other failure) "_s + QString::fromUtf8(error.what());
    }
    return u"(no failure)"_s;
}

// The helper returns void because ASSERT_EQ leaves the function with a plain return. That ends the
// helper alone; the calling test goes on with the failure recorded.
void linkImageTo(const QString &target, const QString &link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// GoogleTest makes a new fixture for each test, so every test starts with its own folder and
// store.
class NoteImageStoreTest : public ::testing::Test {
protected:
    [[nodiscard]] QString file(const QString &id) const
    {
        return tmp.file(u"note-images/"_s + id + u".png"_s);
    }

    // Must be declared before store, whose path is taken from it; it is also destroyed after the
    // store.
    test::TempDir tmp;
    FileNoteImageStore store{tmp.file(u"note-images"_s)};
};

TEST(ValidatePngBytes, checksSizeSignatureHeaderAndDimensions)
{
    const QString invalid = u"Imagem PNG inválida ou grande demais."_s;
    const QString dimensions = u"Dimensões de imagem inválidas."_s;
    QByteArray notIhdr = imagePng();
    // Byte 12 begins the chunk type, so this spells "iHDR" and the type no longer matches.
    notIhdr[12] = 'i';
    QByteArray notSignature = imagePng();
    notSignature[1] = 'p';
    // 33 bytes is the 8-byte signature plus a whole 25-byte IHDR chunk, the shortest input
    // accepted. Sides run from 1 to 1600, each judged by itself, and 0xFFFFFFFF must not slip
    // through as a negative number. The byte limit is inclusive. Padding of 'x' passes, so nothing
    // after the dimensions is verified.
    const struct {
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {imagePng(10, 10, 33), u"(no failure)"_s},
        {imagePng(10, 10, 32), invalid},
        {imagePng(1600, 1600), u"(no failure)"_s},
        {imagePng(1, 1), u"(no failure)"_s},
        {imagePng(1601, 10), dimensions},
        {imagePng(10, 1601), dimensions},
        {imagePng(0, 10), dimensions},
        {imagePng(0xFFFFFFFF, 10), dimensions},
        {notIhdr, invalid},
        {notSignature, invalid},
        {QByteArray(), invalid},
        {imagePng(10, 10, kMaxPngBytes), u"(no failure)"_s},
        {imagePng(10, 10, kMaxPngBytes + 1), invalid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(imageFailureOf<FormatError>([&] { validatePngBytes(c.bytes); }), c.expected)
            << c.bytes.size();
}

TEST_F(NoteImageStoreTest, writeIsOnceAndOtherBytesNeverReplaceAnImage)
{
    syncWait(store.write(u"abc-1"_s, imagePng()));
    EXPECT_EQ(tmp.read(u"note-images/abc-1.png"_s), imagePng());
    // Repeating a write with the same bytes succeeds, so a caller can retry.
    syncWait(store.write(u"abc-1"_s, imagePng()));
    // Header and length are equal and just the filling differs, so the refusal must come from
    // comparing the contents.
    EXPECT_EQ(
        imageFailureOf<FormatError>([&] { syncWait(store.write(u"abc-1"_s, imagePng(10, 10, 40, 'y'))); }),
        u"Imagem existente não pode ser substituída."_s);
    EXPECT_EQ(syncWait(store.read(u"abc-1"_s)), imagePng());
    // Hidden files are listed too, so a temporary file left by one of the writes would show up
    // here.
    EXPECT_EQ(QDir(tmp.file(u"note-images"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"abc-1.png"_s});
}

TEST_F(NoteImageStoreTest, aBatchIsCheckedWholeBeforeAnyOfItsImagesIsWritten)
{
    const QByteArray a = imagePng(10, 10, 40, 'a');
    const QByteArray b = imagePng(10, 10, 40, 'b');
    const QByteArray c = imagePng(10, 10, 40, 'c');
    syncWait(store.write(u"kept"_s, a));
    // Lists names in sorted order, hidden ones included, so that stray temporary files would break
    // the comparison.
    const auto images = [&] {
        return QDir(tmp.file(u"note-images"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };

    // An image in place with other bytes: none of the new ones is written.
    EXPECT_EQ(imageFailureOf<FormatError>([&] {
                  // The conflict stands second on purpose: writing one image after another would
                  // already have stored new-1 before reaching it.
                  syncWait(store.writeAll({{u"new-1"_s, b}, {u"kept"_s, c}, {u"new-2"_s, c}}));
              }),
              u"Imagem existente não pode ser substituída."_s);
    // Invalid bytes anywhere in the batch are refused before the disk is touched.
    EXPECT_EQ(imageFailureOf<FormatError>([&] {
                  syncWait(store.writeAll({{u"new-1"_s, b}, {u"bad"_s, "x"}}));
              }),
              u"Imagem PNG inválida ou grande demais."_s);
    // Checked after both refused batches: neither left a new image or a temporary file.
    EXPECT_EQ(images(), QStringList{u"kept.png"_s});

    // The same bytes again are fine; the new ones land with their own bytes.
    syncWait(store.writeAll({{u"new-1"_s, b}, {u"kept"_s, a}, {u"new-2"_s, c}}));
    EXPECT_EQ(images(), (QStringList{u"kept.png"_s, u"new-1.png"_s, u"new-2.png"_s}));
    EXPECT_EQ(syncWait(store.read(u"kept"_s)), a);
    EXPECT_EQ(syncWait(store.read(u"new-1"_s)), b);
    EXPECT_EQ(syncWait(store.read(u"new-2"_s)), c);
}

// Ids become file names, so capitals, dots, backslashes, "../", the empty id and more than 80
// characters are refused, by reading and asking as well as by writing.
TEST_F(NoteImageStoreTest, invalidIdsAreRefusedBeforeTheDiskIsTouched)
{
    for (const QString &id : {u"Abc"_s, u"a.b"_s, u"a\\b"_s, u"../x"_s, QString(), QString(81, u'a')}) {
        const QString message = u"Identificador de imagem inválido."_s;
        EXPECT_EQ(imageFailureOf<FormatError>([&] { syncWait(store.write(id, imagePng())); }), message)
            << id.toStdString();
        EXPECT_EQ(imageFailureOf<FormatError>([&] { syncWait(store.read(id)); }), message);
        EXPECT_EQ(imageFailureOf<FormatError>([&] { syncWait(store.exists(id)); }), message);
    }
    // The folder was not even created, so the id is checked before any directory is made.
    EXPECT_FALSE(QFileInfo::exists(tmp.file(u"note-images"_s)));
    EXPECT_NO_THROW(validateImageKey(QString(80, u'a')));
}

TEST_F(NoteImageStoreTest, writeChecksThePngAndCreatesTheFolder)
{
    // A side of 2000 is over the limit. The folder must still be missing afterwards, which shows
    // that the PNG is checked first; the valid write below then creates it.
    EXPECT_EQ(imageFailureOf<FormatError>([&] { syncWait(store.write(u"a"_s, imagePng(2000, 10))); }),
              u"Dimensões de imagem inválidas."_s);
    EXPECT_FALSE(QFileInfo::exists(tmp.file(u"note-images"_s)));
    syncWait(store.write(u"a"_s, imagePng()));
    EXPECT_TRUE(syncWait(store.exists(u"a"_s)));
}

// The files are put in place directly, past the checks of write, so these refusals come from read
// itself.
TEST_F(NoteImageStoreTest, storedFilesAreCheckedWhenRead)
{
    // The size has its own message here, different from the one validatePngBytes gives for the
    // same bytes.
    tmp.write(u"note-images/big.png"_s, imagePng(10, 10, kMaxPngBytes + 1));
    EXPECT_EQ(imageFailureOf<FormatError>([&] { syncWait(store.read(u"big"_s)); }),
              u"Imagem grande demais."_s);
    tmp.write(u"note-images/full.png"_s, imagePng(10, 10, kMaxPngBytes));
    EXPECT_EQ(syncWait(store.read(u"full"_s)).size(), kMaxPngBytes);
    tmp.write(u"note-images/wide.png"_s, imagePng(1601, 10));
    EXPECT_EQ(imageFailureOf<FormatError>([&] { syncWait(store.read(u"wide"_s)); }),
              u"Dimensões de imagem inválidas."_s);
    // A missing image is an error for read, not an empty result.
    EXPECT_THROW(syncWait(store.read(u"missing"_s)), FileSystemError);
}

TEST_F(NoteImageStoreTest, leftoverTemporaryFileIsNoImageAndIsNeverWrittenThrough)
{
    // What a crash leaves: an earlier version's fixed temporary and a temporary of today's form.
    tmp.write(u"note-images/a.png.next"_s, "metade");
    tmp.write(u"note-images/.a.png.0123456789ab.tmp"_s, "metade");
    // Neither leftover counts as the image: its file name has to match exactly.
    EXPECT_FALSE(syncWait(store.exists(u"a"_s)));
    syncWait(store.write(u"a"_s, imagePng()));
    EXPECT_EQ(tmp.read(u"note-images/a.png"_s), imagePng());
    // The new write succeeds beside the leftovers and neither reuses nor removes them.
    EXPECT_EQ(tmp.read(u"note-images/a.png.next"_s), "metade");
    EXPECT_EQ(tmp.read(u"note-images/.a.png.0123456789ab.tmp"_s), "metade");
}

TEST_F(NoteImageStoreTest, linkedImageFileIsRefusedEverywhere)
{
    const QString outside = tmp.write(u"fora.png"_s, imagePng());
    QDir().mkpath(tmp.file(u"note-images"_s));
    linkImageTo(outside, file(u"a"_s));
    // Even asking whether the image exists fails with the link error, rather than answering true
    // or false.
    EXPECT_EQ(imageFailureOf<FileSystemError>([&] { syncWait(store.exists(u"a"_s)); }), kImageLinkMessage);
    EXPECT_EQ(imageFailureOf<FileSystemError>([&] { syncWait(store.read(u"a"_s)); }), kImageLinkMessage);
    // The bytes equal those of the link's target, so a store that followed the link would take
    // this for a harmless repeat and succeed.
    EXPECT_EQ(imageFailureOf<FileSystemError>([&] { syncWait(store.write(u"a"_s, imagePng())); }),
              kImageLinkMessage);
    EXPECT_EQ(tmp.read(u"fora.png"_s), imagePng());

    // A link where an earlier version put its temporary is never written through: each write
    // makes a new file of its own.
    const QString other = tmp.write(u"outro.png"_s, imagePng(20, 20));
    linkImageTo(other, file(u"b"_s) + u".next"_s);
    syncWait(store.write(u"b"_s, imagePng()));
    EXPECT_EQ(tmp.read(u"outro.png"_s), imagePng(20, 20));
    // The stored image must be a file of its own, not the link renamed into place.
    EXPECT_FALSE(QFileInfo(file(u"b"_s)).isSymLink());
    EXPECT_EQ(tmp.read(u"note-images/b.png"_s), imagePng());
}

TEST_F(NoteImageStoreTest, linkedFolderAboveTheImagesIsRefusedToo)
{
    // The images folder itself, then a folder further up, stand in for a junction.
    QDir().mkpath(tmp.file(u"elsewhere/images"_s));
    linkImageTo(tmp.file(u"elsewhere/images"_s), tmp.file(u"note-images"_s));
    EXPECT_EQ(imageFailureOf<FileSystemError>([&] { syncWait(store.write(u"a"_s, imagePng())); }),
              kImageLinkMessage);
    EXPECT_EQ(imageFailureOf<FileSystemError>([&] { syncWait(store.exists(u"a"_s)); }), kImageLinkMessage);

    // Now the images folder is a real one, reached through a link in its parent. Checking just the
    // last folder of the path would miss it.
    linkImageTo(tmp.file(u"elsewhere"_s), tmp.file(u"data"_s));
    FileNoteImageStore below(tmp.file(u"data/images"_s));
    EXPECT_EQ(imageFailureOf<FileSystemError>([&] { syncWait(below.write(u"a"_s, imagePng())); }),
              kImageLinkMessage);
    EXPECT_EQ(imageFailureOf<FileSystemError>([&] { syncWait(below.read(u"a"_s)); }), kImageLinkMessage);
    // Both refused writes would have ended up in this folder, so it must still be empty.
    EXPECT_TRUE(QDir(tmp.file(u"elsewhere/images"_s)).isEmpty());
}

TEST_F(NoteImageStoreTest, linkAboveTheDataFolderIsTheSystemsAndPasses)
{
    // A home behind "/home -> /var/home": the data folder itself is a real folder.
    QDir().mkpath(tmp.file(u"var/home/aluno"_s));
    // The link stands three levels above the images folder, over "dados", whereas the refused ones
    // were the images folder or its direct parent. Refusing this one as well would shut out users
    // whose system links the home folder.
    linkImageTo(tmp.file(u"var/home"_s), tmp.file(u"home"_s));
    FileNoteImageStore linked(tmp.file(u"home/aluno/dados/note-images"_s));
    // Neither "dados" nor the images folder exists yet; the write creates both behind the link.
    syncWait(linked.write(u"a"_s, imagePng()));
    EXPECT_TRUE(syncWait(linked.exists(u"a"_s)));
    EXPECT_EQ(syncWait(linked.read(u"a"_s)), imagePng());
    // Read through the real path, which shows where the bytes were stored.
    EXPECT_EQ(tmp.read(u"var/home/aluno/dados/note-images/a.png"_s), imagePng());
}

} // namespace
} // namespace tirven
