// The checks that stand before any image decoder: the PNG gate of note images, the still-WebP
// check and the signature check of study materials.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "data/notes/note_image_store.h"
#include "domain/materials/study_material.h"
#include "domain/webp_image.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace tirven::fuzz {

namespace {

const QByteArray &imageFuzzPngSignature()
{
    // Built on the first call and handed out by reference, so repeated runs share one array.
    static const QByteArray signature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
    return signature;
}

} // namespace

// Each check is one-way: acceptance must imply the listed properties, while a refusal of good
// bytes goes unnoticed here.
void fuzzNoteImageCheck(const QByteArray &input)
{
    // The 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk (length 4, type 4, data
    // 13, CRC 4). This require must stay first, because the fixed-offset reads below rely on that
    // size.
    if (accepts([&] { validatePngBytes(input); })) {
        // Only a header that says what the gate promises may pass.
        require(input.size() >= 33 && input.size() <= kMaxPngBytes, "a PNG of a refused size passes");
        // The chunk type sits at offset 12, after the signature and the 4-byte chunk length.
        require(input.startsWith(imageFuzzPngSignature()) && input.mid(12, 4) == "IHDR",
                "bytes without the PNG signature and IHDR first pass");
        // PNG stores its sizes big-endian, so the bytes 00 00 01 00 mean 256 on every host.
        const quint32 width = qFromBigEndian<quint32>(input.constData() + 16);
        const quint32 height = qFromBigEndian<quint32>(input.constData() + 20);
        require(width >= 1 && width <= kMaxNoteImageSide && height >= 1 && height <= kMaxNoteImageSide,
                "a PNG of refused dimensions passes");
    }
    if (accepts([&] { validateStaticWebP(input); }))
        require(hasWebPHeader(input), "bytes without the WebP header pass as a still WebP");
}

void fuzzMaterialCheck(const QByteArray &input)
{
    // The first byte picks the extension; the rest is the file.
    if (input.isEmpty())
        return;
    static const QStringList extensions{u"pdf"_s, u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s};
    // The cast keeps the index from going negative where char is signed: 0xFF counts as 255, and
    // 255 % 5 = 0 gives pdf, while 'a' (97) gives 2, jpg.
    const QString extension = extensions[quint8(input[0]) % extensions.size()];
    const QByteArray bytes = input.mid(1);
    // The declared size is taken from the bytes themselves, so a mismatch between record and file
    // is not what gets an input refused.
    StudyMaterial material{.id = u"0123456789abcdef0123456789abcdef"_s,
                           .name = u"Material."_s + extension,
                           .extension = extension,
                           .disciplineId = u"d0"_s,
                           .size = bytes.size()};
    if (!accepts([&] { validateMaterialBytes(material, bytes); }))
        return;
    require(bytes.size() >= 8, "a material below the smallest size passes");
    // The first four extensions of the list map to three branches: jpg and jpeg both end in the
    // final else.
    if (extension == u"pdf"_s)
        require(bytes.startsWith("%PDF-"), "a PDF without its signature passes");
    else if (extension == u"png"_s)
        require(bytes.startsWith(imageFuzzPngSignature()), "a PNG without its signature passes");
    else if (extension == u"webp"_s)
        require(hasWebPHeader(bytes), "a WebP without its header passes");
    else
        require(bytes.startsWith("\xFF\xD8\xFF"), "a JPEG without its signature passes");
}

} // namespace tirven::fuzz
