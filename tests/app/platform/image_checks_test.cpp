#include "platform/materials/material_import.h"
#include "platform/notes/note_image_import.h"

#include "base/errors.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

QByteArray encodeGrey(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff808080);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The message of the format error `task` fails with; "<no error>" when it completes. Named apart from
// the updater tests' helper of the same kind: compiled in one batch, the updater's calls would bind
// to this one and lose their error kinds.
QString checkFailureOf(QCoro::Task<> task)
{
    try {
        test::syncWait(std::move(task));
    } catch (const FormatError &e) {
        return e.message();
    } catch (...) {
        return u"<other error>"_s;
    }
    return u"<no error>"_s;
}

StudyMaterial material(const QString &extension, qint64 size)
{
    return StudyMaterial{.id = QString(32, u'1'),
                         .name = u"arquivo."_s + extension,
                         .extension = extension,
                         .disciplineId = u"d"_s,
                         .size = size};
}

TEST(NoteImageCheck, thePixelsMustHaveTheRecordedSize)
{
    const QByteArray png = encodeGrey(100, 51, "PNG");
    EXPECT_EQ(checkFailureOf(verifyNoteImage(png, 100, 51)), u"<no error>"_s);
    EXPECT_EQ(checkFailureOf(verifyNoteImage(png, 100, 50)),
              u"Dimensões da imagem não correspondem ao backup."_s);
    EXPECT_EQ(checkFailureOf(verifyNoteImage(encodeGrey(10, 10, "JPEG"), 10, 10)),
              u"Imagem PNG inválida ou grande demais."_s);
    EXPECT_EQ(checkFailureOf(verifyNoteImage(encodeGrey(1601, 2, "PNG"), 1601, 2)),
              u"Dimensões de imagem inválidas."_s);
}

TEST(MaterialCheck, picturesMustDecodeWithinTwentyMegapixels)
{
    const QByteArray jpeg = encodeGrey(300, 200, "JPEG");
    EXPECT_EQ(checkFailureOf(verifyStudyMaterial(material(u"jpg"_s, jpeg.size()), jpeg)), u"<no error>"_s);
    const QByteArray pdf = "%PDF-1.4\nconteudo\n";
    EXPECT_EQ(checkFailureOf(verifyStudyMaterial(material(u"pdf"_s, pdf.size()), pdf)), u"<no error>"_s);
    EXPECT_EQ(checkFailureOf(verifyStudyMaterial(material(u"pdf"_s, pdf.size() + 1), pdf)),
              u"Material incompleto ou tamanho divergente."_s);
    // Bytes that only start like a JPEG are caught by decoding them.
    const QByteArray broken = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(60, 'z');
    EXPECT_EQ(checkFailureOf(verifyStudyMaterial(material(u"jpg"_s, broken.size()), broken)),
              u"<other error>"_s);
}

} // namespace
} // namespace tirven
