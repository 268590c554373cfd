// The version-2 fragment: round trips under fragment ids, the check's counts and sizes at their
// edges, the reader's refusals, canonical base64 only, and the plain text.
#include "data/notes/note_image_fragment_codec.h"

#include "base/base64.h"
#include "support/failures.h"
#include "support/sync_wait.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Encodes fragments built in memory, decodes text, and compares the results or the refusal
// message. V2Pictures collects runs, image records and PNG bytes in step, and v2Pictures gives a
// valid set of any count; a refusal case then spoils one part of such a set. The encoder's checks
// are reached through encodeNoteImageFragment, while the reader's cases start from text that it
// wrote and edit one place in it. formatErrorOf turns each outcome into text, "<no error>"
// standing for success.
QByteArray v2RealPng(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Only the header is read by the checks: a PNG of any length with the given sides.
QByteArray v2HeaderPng(quint32 width, quint32 height, qsizetype size)
{
    // The length 16 is passed because the literal holds zero bytes, which would otherwise end it
    // early: 8 bytes of signature, 4 of chunk length, 4 of chunk type.
    QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // The size must be at least 24, since the two sides are written into bytes 16 to 23. The 0xff
    // filling matters too: it becomes '/' in base64, which the url-safe case of the reader test
    // needs.
    bytes.resize(size, '\xff');
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    return bytes;
}

// The default name is the one the plain text test expects to see in its result.
NoteImageRef v2ImageRecord(const QString &id, int width, int height, const QString &name = u"foto.png"_s)
{
    return makeRef<NoteImage>(NoteImage::make({id, name, width, height, {}, 300}));
}

// The three lists of a fragment, left open so that a test can make them disagree with each other.
struct V2Pictures {
    QList<NoteRun> runs;
    QList<NoteImageRef> images;
    QList<NoteImageFile> files;

    // Adds one run, one record and one file under the same id. The sides go into the record only,
    // so they must match those in the PNG header for the set to be valid. Returns itself so that
    // calls can be chained.
    V2Pictures &add(const QString &id, const QByteArray &png, int width, int height)
    {
        runs.append(NoteRun::ofImage(id));
        images.append(v2ImageRecord(id, width, height));
        files.append({id, png});
        return *this;
    }
    // Builds from the lists as they are now; later changes to them do not reach a fragment already
    // made.
    [[nodiscard]] NoteImageFragment fragment() const { return {NoteDocument::make(runs), images, files}; }
};

// The ids run from img-0, and each picture is 64 bytes with a 4 by 3 header. No text run stands
// between the images.
V2Pictures v2Pictures(int count)
{
    V2Pictures p;
    for (int i = 0; i < count; ++i)
        p.add(u"img-"_s + QString::number(i), v2HeaderPng(4, 3, 64), 4, 3);
    return p;
}

} // namespace

// Ids are replaced by clip-0, clip-1 and so on in the order of the images: f00d becomes clip-0 and
// beef clip-1. The files are given in the opposite order, which shows that bytes are matched by id
// and not by position.
TEST(NoteImageFragment, roundTripsUnderFragmentIds)
{
    const QByteArray first = v2RealPng(5, 4);
    const QByteArray second = v2RealPng(2, 7);
    const NoteImageFragment fragment{
        NoteDocument::make({NoteRun(u"antes "_s, NoteStyle{.bold = true}), NoteRun::ofImage(u"f00d"_s),
                            NoteRun(u"\n"_s), NoteRun::ofImage(u"beef"_s, NoteAlign::center)}),
        {v2ImageRecord(u"f00d"_s, 5, 4, u"a.png"_s), v2ImageRecord(u"beef"_s, 2, 7, u"b.png"_s)},
        {{u"beef"_s, second}, {u"f00d"_s, first}},
    };
    const QString text = encodeNoteImageFragment(fragment);
    EXPECT_TRUE(text.startsWith(u"{\"format\":\"tirven-note-fragment\",\"version\":2,\"runs\":["_s));
    // Attachments keep the order of the files list, so clip-1 is written before clip-0.
    EXPECT_TRUE(text.contains(u"\"attachments\":{\"clip-1\":\""_s + toBase64(second) + u"\",\"clip-0\":\""_s
                              + toBase64(first) + u"\"}"_s));

    const NoteImageFragment read = test::syncWait(parseNoteImageFragment(text));
    // ASSERT, not EXPECT, because the lines below index into the list.
    ASSERT_EQ(read.images.size(), 2);
    EXPECT_EQ(read.images[0]->id, u"clip-0"_s);
    EXPECT_EQ(read.images[1]->name, u"b.png"_s);
    EXPECT_EQ(read.runs->imageIds(), (QStringList{u"clip-0"_s, u"clip-1"_s}));
    EXPECT_EQ(read.runs->runs().last().style().align, NoteAlign::center);
    ASSERT_NE(read.bytesOf(u"clip-1"), nullptr);
    EXPECT_EQ(*read.bytesOf(u"clip-1"), second);
    // The ids are already clip-0 and clip-1, so encoding what was read gives the same text again.
    EXPECT_EQ(encodeNoteImageFragment(read), text);
}

// An image turns into its name in brackets and a fraction into "(1)/(2)". No space is put between
// them: the ones in the result come from the text runs.
TEST(NoteImageFragment, plainTextNamesTheImages)
{
    V2Pictures p;
    p.runs.append(NoteRun(u"Veja "_s));
    p.add(u"x1"_s, v2HeaderPng(1, 1, 40), 1, 1);
    p.runs.append(NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s}));
    p.runs.append(NoteRun(u" ok"_s));
    EXPECT_EQ(p.fragment().plainText(), u"Veja [Imagem: foto.png](1)/(2) ok"_s);
}

TEST(NoteImageFragment, checkRefusesCountsIdsAndSizes)
{
    const QString counts =
        u"Seleção com imagens inválida ou grande demais. Use até 10 imagens e 8 MiB no conjunto."_s;
    // Record and bytes agree, but no run shows the image.
    V2Pictures unshown = v2Pictures(1);
    unshown.images.append(v2ImageRecord(u"solta"_s, 4, 3));
    unshown.files.append({u"solta"_s, v2HeaderPng(4, 3, 64)});
    // The second file now belongs to no image, though the number of files is still right.
    V2Pictures strayBytes = v2Pictures(2);
    strayBytes.files[1].id = u"outra"_s;
    // Both files now carry the id img-0, which leaves img-1 without bytes and gives a message
    // different from that of a stray id.
    V2Pictures twiceBytes = v2Pictures(2);
    twiceBytes.files[1].id = twiceBytes.files[0].id;
    V2Pictures wrongSize = v2Pictures(1);
    wrongSize.files[0].bytes = v2HeaderPng(4, 4, 64);
    V2Pictures nulName = v2Pictures(1);
    nulName.images[0] = v2ImageRecord(u"img-0"_s, 4, 3, u"a"_s + QChar(0));
    V2Pictures atLimit = v2Pictures(2);
    // 8,388,508 + 100 is exactly 8 * 1024 * 1024, the most the whole set may hold. overLimit is
    // copied from this one, so the 101 bytes there put it one over.
    atLimit.files[0].bytes = v2HeaderPng(4, 3, 8'388'608 - 100);
    atLimit.files[1].bytes = v2HeaderPng(4, 3, 100);
    V2Pictures overLimit = atLimit;
    overLimit.files[1].bytes = v2HeaderPng(4, 3, 101);

    const struct {
        const char *name;
        NoteImageFragment fragment;
        QString message;
    } cases[] = {
        {"ten", v2Pictures(10).fragment(), u"<no error>"_s},
        {"eleven", v2Pictures(11).fragment(), counts},
        {"no image", NoteImageFragment{NoteDocument::plain(u"a"_s), {}, {}}, counts},
        {"listed, not shown", unshown.fragment(), counts},
        {"bytes of no image", strayBytes.fragment(), counts},
        {"bytes missing", twiceBytes.fragment(), u"Imagem copiada ausente."_s},
        {"header size differs", wrongSize.fragment(), u"Dimensões da imagem copiada inconsistentes."_s},
        {"nul in name", nulName.fragment(), u"Metadados de imagem inválidos."_s},
        {"exactly 8 MiB", atLimit.fragment(), u"<no error>"_s},
        {"one byte more", overLimit.fragment(), u"As imagens copiadas excedem 8 MiB no conjunto."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatErrorOf([&] { (void)encodeNoteImageFragment(c.fragment); }), c.message) << c.name;
}

// Each case changes one place in a text the reader accepts, so the message can be traced to that
// place.
TEST(NoteImageFragment, readerRefusesEachMalformedPart)
{
    const QString valid = encodeNoteImageFragment(v2Pictures(1).fragment());
    const QString png = toBase64(v2HeaderPng(4, 3, 64));
    // Works on a copy, so valid stays whole for the next case. The check that the searched part is
    // present matters: an edit that matched nothing would hand the reader the valid text.
    const auto edited = [&](const QString &from, const QString &to) {
        QString text = valid;
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        return text.replace(from, to);
    };
    QString urlSafe = png;
    urlSafe.replace(u'+', u'-').replace(u'/', u'_');
    // 64 bytes leave one over after groups of three, so the base64 ends in "==" and the character
    // before it holds two data bits and four unused bits. Both B (000001) and C (000010) set
    // unused bits, which a canonical encoder leaves at zero.
    QString looseBits = png;
    looseBits[looseBits.size() - 3] = QChar(looseBits[looseBits.size() - 3].unicode() == u'B' ? u'C' : u'B');
    // Put in front of the one image already there, these make twelve. They are empty objects, yet
    // the refusal is about the count and not about their metadata.
    QStringList elevenImages;
    for (int i = 0; i < 11; ++i)
        elevenImages.append(u"{}"_s);

    // The top level takes its five keys and no more, and the version must be the number 2, not
    // text. An image run must keep the default bold and font size. The last case gets the same
    // message as the encoder's count and id check.
    const struct {
        const char *name;
        QString text;
        QString message;
    } cases[] = {
        {"version 1", edited(u"\"version\":2"_s, u"\"version\":1"_s),
         u"Seleção com imagens inválida ou de versão mais recente."_s},
        {"version text", edited(u"\"version\":2"_s, u"\"version\":\"2\""_s),
         u"Seleção com imagens inválida ou de versão mais recente."_s},
        {"sixth key", edited(u"{\"format\""_s, u"{\"x\":0,\"format\""_s),
         u"Seleção com imagens inválida ou de versão mais recente."_s},
        {"eleven images", edited(u"\"images\":["_s, u"\"images\":["_s + elevenImages.join(u',') + u","_s),
         u"Seleção com imagens inválida ou grande demais."_s},
        {"run extra key", edited(u"\"imageId\":\"clip-0\""_s, u"\"imageId\":\"clip-0\",\"x\":1"_s),
         u"Trecho copiado inválido."_s},
        {"bold image", edited(u"\"bold\":false"_s, u"\"bold\":true"_s),
         u"Objeto de imagem copiado inválido."_s},
        {"sized image", edited(u"\"fontSize\":16.0"_s, u"\"fontSize\":18.0"_s),
         u"Objeto de imagem copiado inválido."_s},
        {"image five keys", edited(u",\"caption\":\"\""_s, {}), u"Metadados de imagem copiada inválidos."_s},
        {"attachment number", edited(u"\""_s + png + u"\""_s, u"12"_s),
         u"Imagem copiada ausente ou grande demais."_s},
        {"url-safe base64", edited(png, urlSafe), u"Texto base64 inválido."_s},
        {"non-canonical base64", edited(png, looseBits),
         u"Conjunto de imagens copiado inválido ou grande demais."_s},
        {"image shown nowhere", edited(u"\"imageId\":\"clip-0\""_s, u"\"imageId\":\"clip-9\""_s),
         u"Seleção com imagens inválida ou grande demais. Use até 10 imagens e 8 MiB no conjunto."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteImageFragment(c.text); }), c.message) << c.name;

    // The align key is missing from the valid text and is accepted when added, so alignment is the
    // one style here that an image may carry.
    const QString centred = edited(u"\"fontSize\":16.0}"_s, u"\"fontSize\":16.0,\"align\":\"center\"}"_s);
    EXPECT_EQ(decodeNoteImageFragment(centred).runs->runs().first().style().align, NoteAlign::center);
}

TEST(NoteImageFragment, readerLimitsTheImageBytes)
{
    V2Pictures p = v2Pictures(2);
    p.files[0].bytes = v2HeaderPng(4, 3, 8'388'608 - 100);
    p.files[1].bytes = v2HeaderPng(4, 3, 100);
    const QString text = encodeNoteImageFragment(p.fragment());
    EXPECT_NO_THROW((void)decodeNoteImageFragment(text));
    // The encoder refuses a set of this size, so the text has to be made by swapping the small
    // picture's base64 for one a byte longer.
    const QString over =
        QString(text).replace(toBase64(v2HeaderPng(4, 3, 100)), toBase64(v2HeaderPng(4, 3, 101)));
    EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteImageFragment(over); }),
              u"Conjunto de imagens copiado inválido ou grande demais."_s);
    // One character more than 16 * 1024 * 1024. Spaces alone are not JSON either, so the message
    // shows that length is judged before parsing.
    EXPECT_EQ(formatErrorOf([] { (void)decodeNoteImageFragment(QString(16'777'217, u' ')); }),
              u"Seleção copiada grande demais."_s);
}
