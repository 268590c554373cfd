#include "platform/notes/note_image_import.h"

#include "base/async.h"
#include "base/errors.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kMinPngBytes = 33;
constexpr qsizetype kMaxPngBytes = 8 * 1024 * 1024;
constexpr quint32 kMaxSide = 1600;

// The same header gate as the image store's: signature, IHDR first, sides 1 to 1600.
void checkPngHeader(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < kMinPngBytes || bytes.size() > kMaxPngBytes || !bytes.startsWith(signature)
        || qFromBigEndian<quint32>(bytes.constData() + 8) != 13 || bytes.mid(12, 4) != "IHDR")
        throw FormatError(u"Imagem PNG inválida ou grande demais."_s);
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + 20);
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        throw FormatError(u"Dimensões de imagem inválidas."_s);
}

void verifyNow(const QByteArray &bytes, int width, int height)
{
    checkPngHeader(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage frame = reader.read();
    if (frame.isNull() || frame.width() != width || frame.height() != height)
        throw FormatError(u"Dimensões da imagem não correspondem ao backup."_s);
}

} // namespace

QCoro::Task<> verifyNoteImage(QByteArray bytes, int width, int height)
{
    co_await runInWorker(verifyNow, std::move(bytes), width, height);
}

} // namespace tirven
