// The image intake: the target size of every input, header limits checked before decoding,
// kinds told by their first bytes, clean names, files read whole or refused, and the picker.
#include "platform/notes/note_image_import.h"

#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Encodes images in memory or patches a PNG header, feeds them to the note image intake and
// compares the resulting size, name, bytes or refusal text. importNoteImage takes bytes directly,
// readNoteImageFile starts from a path and adds checks on the file, and pickNoteImage starts from
// a dialog, played here by a function that answers at once. The coroutines run to their end
// through syncWait, so the tests read as plain calls. Expected failures are turned into text, by
// formatErrorOf or intakeFileOutcome, so that a refusal is compared like any other value.
QByteArray intakeEncoded(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG whose header claims a size it cannot back: refused before any pixel is decoded.
QByteArray intakeClaimedPng(quint32 width, quint32 height)
{
    // Starting from a real 1 x 1 PNG keeps the signature and the chunk layout valid, so only the
    // claimed size differs from an ordinary file.
    QByteArray bytes = intakeEncoded(1, 1, "png");
    // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, which puts the width
    // at byte 16 and the height at byte 20, both big-endian.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    // The IHDR chunk's CRC covers its type and data (bytes 12 to 28).
    quint32 crc = 0xFFFFFFFFu;
    // The range is 17 bytes, 4 of type and 13 of data, and it must be read after the new size is
    // written.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The checksum sits right after the data, at byte 29. With a stale one, a decoder could reject
    // the header as corrupt and the size limit would not be what is tested.
    qToBigEndian(crc ^ 0xFFFFFFFFu, bytes.data() + 29);
    return bytes;
}

} // namespace

TEST(NoteImageIntake, targetSizeKeepsTheLongerSideAtMost1600)
{
    // The shorter side is scaled by the same ratio: 1666 * 1600 / 12000 is 222.1, giving 222. For
    // 4000 x 1 the ratio would give 0.4, but the side stays at 1, since an image cannot have an
    // empty side. An input already at 1600 is left alone.
    const struct {
        QSize in;
        QSize out;
    } cases[] = {
        {{3200, 1000}, {1600, 500}}, {{1000, 3200}, {500, 1600}},    {{1600, 1600}, {1600, 1600}},
        {{4000, 1}, {1600, 1}},      {{12'000, 1'666}, {1600, 222}}, {{3840, 2160}, {1600, 900}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(noteImageTargetSize(c.in.width(), c.in.height()), c.out)
            << c.in.width() << "x" << c.in.height();
}

TEST(NoteImageIntake, decodesEachKindAtItsTargetSize)
{
    // The bytes are JPEG while the name says PNG, so the decoder has to be chosen from the
    // content. The PNG named a.jpg below is the opposite case.
    const ImportedNoteImage photo =
        test::syncWait(importNoteImage(intakeEncoded(3200, 1000, "jpeg"), u"foto.png"_s));
    EXPECT_EQ(QSize(photo.width, photo.height), QSize(1600, 500));
    EXPECT_TRUE(photo.bytes.startsWith("\x89PNG"));
    // Reads the width from the encoded header itself, so a result that reported 1600 but kept the
    // full-size pixels would fail.
    EXPECT_EQ(qFromBigEndian<quint32>(photo.bytes.constData() + 16), 1600u);
    EXPECT_NO_THROW(test::syncWait(verifyNoteImage(photo.bytes, 1600, 500)));

    const ImportedNoteImage png = test::syncWait(importNoteImage(intakeEncoded(30, 20, "png"), u"a.jpg"_s));
    EXPECT_EQ(QSize(png.width, png.height), QSize(30, 20));
    // With no name given, the import falls back to the default one.
    const ImportedNoteImage webp = test::syncWait(importNoteImage(intakeEncoded(8, 9, "webp"), {}));
    EXPECT_EQ(QSize(webp.width, webp.height), QSize(8, 9));
    EXPECT_EQ(webp.name, u"Imagem"_s);
}

TEST(NoteImageIntake, refusesUnknownKindsAndHugeHeaders)
{
    const QString kind = u"Use uma imagem PNG, JPEG ou WEBP estático com até 8 MB."_s;
    const QString huge = u"Imagem com dimensões muito grandes. Use uma versão menor."_s;
    // The row above 8 MiB holds 4 + 8388605 = 8388609 bytes, one past the limit, and begins like a
    // PNG so that its size is what counts. 5000 x 5000 claims 25 million pixels with moderate
    // sides, while 12001 x 10 claims only 120010, so area and side length are both covered.
    const struct {
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), kind},
        {"gif", QByteArray("GIF89a\x01\x00\x01\x00"), kind},
        {"bmp", intakeEncoded(2, 2, "bmp"), kind},
        {"above 8 MiB", QByteArray("\x89PNG") + QByteArray(8'388'605, 'x'), kind},
        {"5000 x 5000", intakeClaimedPng(5000, 5000), huge},
        {"12001 x 10", intakeClaimedPng(12'001, 10), huge},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(importNoteImage(c.bytes, u"x"_s)); }), c.message)
            << c.name;
}

TEST(NoteImageIntake, namesAreCleaned)
{
    // Both kinds of slash end a folder part, and the tab is dropped rather than replaced by a
    // space. A name left with nothing but spaces and a byte order mark becomes the default, and
    // 200 characters are cut to 160.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {u"C:\\fotos\\dia\t1.png"_s, u"dia1.png"_s},
        {u"/home/a/b.png"_s, u"b.png"_s},
        {u"  \uFEFF "_s, u"Imagem"_s},
        {QString(200, u'n'), QString(160, u'n')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanNoteImageName(c.in), c.out);
}

TEST(NoteImageIntake, filesOutsideTheSizeLimitsAreNotRead)
{
    test::TempDir dir;
    // Seven bytes are too few and 8388609 is one above 8 MiB. Neither file holds an image, yet the
    // message is the one about size, so the length is judged before the content.
    const QString small = dir.write(u"small.png"_s, QByteArray(7, 'x'));
    const QString big = dir.write(u"big.png"_s, QByteArray(8'388'609, 'x'));
    for (const QString &path : {small, big})
        EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(readNoteImageFile(path)); }),
                  u"Escolha uma imagem com até 8 MB."_s);
    // PNG bytes under a .webp name import normally. The result keeps the last part of the path,
    // with its extension unchanged.
    const QString good = dir.write(u"pasta/boa.webp"_s, intakeEncoded(4, 4, "png"));
    const ImportedNoteImage image = test::syncWait(readNoteImageFile(good));
    EXPECT_EQ(image.name, u"boa.webp"_s);
    EXPECT_EQ(image.width, 4);
}

namespace {

// How readNoteImageFile ended: the image's size, or the kind and message of its refusal.
QString intakeFileOutcome(const QString &path)
{
    // Only these two kinds of error become text. Another exception leaves the function and fails
    // the test instead of passing for a refusal.
    try {
        const ImportedNoteImage image = test::syncWait(readNoteImageFile(path));
        return u"%1x%2"_s.arg(image.width).arg(image.height);
    } catch (const FormatError &e) {
        return u"format: "_s + e.message();
    } catch (const FileSystemError &e) {
        return u"file system: "_s + e.message();
    }
}

// The fake dialog's answer, given at once.
QCoro::Task<std::optional<QString>> intakePickerAnswer(std::optional<QString> path)
{
    // The path is a by-value parameter, so the coroutine frame owns it and the task does not
    // depend on the caller's variable.
    co_return path;
}

} // namespace

TEST(NoteImageIntake, onlyARegularFileIsRead)
{
    test::TempDir dir;
    const QString normal = dir.write(u"normal.png"_s, intakeEncoded(5, 3, "png"));
    const QString link = dir.file(u"atalho.png"_s);
    ASSERT_TRUE(QFile::link(normal, link));
    const QString fifo = dir.file(u"fila.png"_s);
    // Nobody writes to the FIFO: reading it the plain way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"pasta.png"_s));

    const QString unreadable = u"file system: Não foi possível abrir a imagem."_s;
    // The link gives its target's size, so links are followed before the file's type is judged. A
    // FIFO or a directory is a file system error, whereas an oversize regular file is a format
    // error.
    const struct {
        const char *name;
        QString path;
        QString outcome;
    } cases[] = {
        {"normal file", normal, u"5x3"_s},
        {"link to an image", link, u"5x3"_s},
        {"FIFO", fifo, unreadable},
        {"directory", dir.file(u"pasta.png"_s), unreadable},
        {"oversize", dir.write(u"grande.png"_s, QByteArray(8'388'609, 'x')),
         u"format: Escolha uma imagem com até 8 MB."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(intakeFileOutcome(c.path), c.outcome) << c.name;
}

TEST(NoteImageIntake, pickerOffersTheImageTypesAndReadsTheChosenFile)
{
    test::TempDir dir;
    const QString photo = dir.write(u"fotos/dia.jpg"_s, intakeEncoded(3200, 1000, "png"));
    const QString tiny = dir.write(u"pouco.png"_s, QByteArray(7, 'x'));
    QList<FileTypeGroup> offered;
    const auto answering = [&offered](std::optional<QString> path) -> FileOpenPicker {
        // This inner function is not a coroutine: it hands a copy of the path to one, so the task
        // may outlive the closure. The list is held by reference and must outlive the pickers.
        return [&offered, path](FileTypeGroup types) {
            offered.append(types);
            return intakePickerAnswer(path);
        };
    };

    // A dismissed dialog is an empty result, not an error.
    EXPECT_FALSE(test::syncWait(pickNoteImage(answering(std::nullopt))).has_value());
    const std::optional<ImportedNoteImage> picked = test::syncWait(pickNoteImage(answering(photo)));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(QSize(picked->width, picked->height), QSize(1600, 500));
    EXPECT_EQ(picked->name, u"dia.jpg"_s);
    EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(pickNoteImage(answering(tiny))); }),
              u"Escolha uma imagem com até 8 MB."_s);

    const FileTypeGroup images{
        .label = u"Imagens PNG, JPEG e WEBP estático"_s,
        .mediaTypes = {u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s},
        .extensions = {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s},
        .uniformTypeIdentifiers = {u"public.png"_s, u"public.jpeg"_s, u"org.webmproject.webp"_s}};
    // One entry for each of the three picks, the dismissed and the refused one included.
    ASSERT_EQ(offered.size(), 3);
    for (const FileTypeGroup &types : offered)
        EXPECT_EQ(types, images);
}
