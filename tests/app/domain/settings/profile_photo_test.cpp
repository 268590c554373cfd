/*
 * Checks which PNG bytes and texts a profile accepts, and the message given for a refusal. The
 * tests build their own PNG files: png() assembles a spec into chunks, chunk() adds length and
 * CRC, and each bad case changes one thing in a spec or patches the finished bytes. Since the
 * builder writes real compressed pixels and correct checksums, a refusal comes from the rule under
 * test and not from sloppy input. Refusals are compared by message, through formatErrorOf. The
 * last test covers the name and description of LocalProfile in the same way.
 */
#include "domain/settings/local_profile.h"
#include "domain/settings/profile_photo.h"

#include "support/failures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

const QString kBadPng = u"Foto PNG inválida ou fora dos limites."_s;

// Most significant byte first, the order PNG uses: 16 becomes 00 00 00 10, because i = 0 takes the
// top eight bits and i = 3 the lowest.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// An independent CRC-32 (bitwise, no table) so the test does not borrow the code it checks.
quint32 crc(const QByteArray &bytes)
{
    // PNG's CRC starts with all bits set and is inverted at the end; without both steps the sums
    // would not match the format.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= uchar(ch);
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    // The CRC covers type and data but not the length field. A finished chunk is therefore 12
    // bytes longer than its data, which the offsets in the tests below rely on.
    const QByteArray typed = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + typed + be32(crc(typed));
}

// The defaults describe a 16 x 16, 8-bit RGBA picture that is accepted, so a test names only what
// it changes. Designated initializers must follow the declaration order; moving a field can stop
// the tests compiling.
struct PngSpec {
    quint32 width = 16;
    quint32 height = 16;
    char depth = 8;
    char colour = 6;
    char interlace = 0;
    // Holds finished chunks, put between IHDR and the first IDAT; afterData goes between the last
    // IDAT and IEND. They are copied as given, so the caller builds them with chunk().
    QList<QByteArray> beforeData;
    QList<QByteArray> afterData;
    // Must be at least 1, because png() divides by it.
    int dataChunks = 1;
    QByteArray trailing;
};

// A PNG whose pixel data is a real zlib stream of filter-0 rows, so that a decoder can read it.
QByteArray png(const PngSpec &s)
{
    const int channels = s.colour == 6 ? 4 : s.colour == 2 ? 3 : 1;
    // Samples of 16 bits take two bytes. With the default RGBA a width of 5 gives 5 * 4 * 1 = 20
    // bytes, to which each row adds its filter byte.
    const int rowBytes = int(s.width) * channels * (s.depth / 8 > 0 ? s.depth / 8 : 1);
    QByteArray raw;
    for (quint32 y = 0; y < s.height; ++y)
        raw += '\0' + QByteArray(rowBytes, char(0x80 + y));
    const QByteArray zlib = qCompress(raw).mid(4); // qCompress prefixes the plain length
    // 4 + 4 + 1 + 1 + 2 + 1 = 13 bytes. With the 8-byte signature and 12 bytes of chunk framing,
    // the first chunk after IHDR starts at offset 33.
    const QByteArray header = be32(s.width) + be32(s.height) + QByteArray(1, s.depth)
        + QByteArray(1, s.colour) + QByteArray(2, '\0') + QByteArray(1, s.interlace);
    QByteArray bytes("\x89PNG\r\n\x1A\n", 8);
    bytes += chunk("IHDR", header);
    for (const QByteArray &c : s.beforeData)
        bytes += c;
    // Rounds up so that no byte is left over: 100 bytes in 3 chunks give a part of 34, and mid()
    // shortens the last one to 32.
    const qsizetype part = (zlib.size() + s.dataChunks - 1) / s.dataChunks;
    for (int i = 0; i < s.dataChunks; ++i)
        bytes += chunk("IDAT", zlib.mid(i * part, part));
    for (const QByteArray &c : s.afterData)
        bytes += c;
    return bytes + chunk("IEND", {}) + s.trailing;
}

// Gives "<no error>" when the bytes are accepted, so one comparison serves both outcomes.
QString pngError(const QByteArray &bytes)
{
    return formatErrorOf([&] { (void)ProfilePhoto::fromPng(bytes); });
}

} // namespace

// Covers both ends of the size range, RGB beside RGBA, an extra chunk that decoders may ignore,
// and pixel data split over three chunks.
TEST(ProfilePhoto, acceptsSquareEightBitTruecolourPngs)
{
    for (const PngSpec &shape :
         {PngSpec{.width = 256, .height = 256}, PngSpec{.width = 1, .height = 1}, PngSpec{.colour = 2},
          PngSpec{.beforeData = {chunk("tEXt", "Comment\0ok")}}, PngSpec{.dataChunks = 3}}) {
        const QByteArray bytes = png(shape);
        EXPECT_EQ(pngError(bytes), u"<no error>"_s) << shape.width;
        // The builder makes real PNGs: the decoder agrees on the size.
        EXPECT_EQ(QImage::fromData(bytes, "PNG").width(), int(shape.width));
    }
}

// The photo must keep the given bytes unchanged, not a re-encoded picture, and encoded() must be
// their plain base64.
TEST(ProfilePhoto, acceptsWhatQtWritesForAPreparedPhoto)
{
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const ProfilePhoto photo = ProfilePhoto::fromPng(bytes);
    EXPECT_EQ(photo.bytes(), bytes);
    EXPECT_EQ(photo.encoded(), QString::fromLatin1(bytes.toBase64()));
}

TEST(ProfilePhoto, refusesWhatThePhotoRulesExclude)
{
    QByteArray badCrc = png({});
    // The file ends with 4 CRC bytes of IDAT and 12 bytes of IEND, so size - 20 falls in the IDAT
    // data. Flipping a bit there leaves the stored CRC stale.
    badCrc[badCrc.size() - 20] = char(badCrc.at(badCrc.size() - 20) ^ 1);
    QByteArray hugeLength = png({});
    // Offset 33 is the first chunk boundary after IHDR. There, 33 + 12 + 0xFFFFFFF4 comes to 2^32
    // + 33, so a 32-bit sum would land on 33 again and look in range.
    hugeLength.insert(33, be32(0xFFFFFFF4u) + "tEXt"); // offset + 12 + length would wrap at 32 bits
    // The cases share one message, so the name is what tells a failure apart. The palette case
    // carries a PLTE chunk so that its colour type is the reason for refusal; chopped(12) removes
    // exactly IEND, and left(33) keeps just the signature and IHDR.
    const QList<std::pair<const char *, QByteArray>> cases{
        {"257 px", png({.width = 257, .height = 257})},
        {"100 x 99", png({.width = 100, .height = 99})},
        {"16-bit", png({.depth = 16})},
        {"palette", png({.colour = 3, .beforeData = {chunk("PLTE", QByteArray(3, '\0'))}})},
        {"grey", png({.colour = 0})},
        {"interlaced", png({.interlace = 1})},
        {"animated", png({.beforeData = {chunk("acTL", be32(1) + be32(0))}})},
        {"frame control", png({.afterData = {chunk("fcTL", QByteArray(26, '\0'))}})},
        {"trailing bytes", png({.trailing = "x"})},
        {"bad CRC", badCrc},
        {"huge chunk length", hugeLength},
        {"unknown critical chunk", png({.beforeData = {chunk("ABCD", "x")}})},
        {"type with a digit", png({.beforeData = {chunk("tEX1", "x")}})},
        {"no IEND", png({}).chopped(12)},
        {"no IDAT", png({}).left(33) + chunk("tEXt", QByteArray(30, 'a')) + chunk("IEND", {})},
        {"signature", QByteArray("\x89PNG\r\n\x1A\r", 8) + png({}).mid(8)},
    };
    for (const auto &[name, bytes] : cases) {
        EXPECT_EQ(pngError(bytes), kBadPng) << name;
    }
    // Data chunks must be consecutive; an empty one is refused.
    QByteArray split = png({.dataChunks = 2});
    // indexOf finds the chunk type; the 4-byte length stands before it. Stepping back puts the
    // insertion between two whole chunks, so only the broken run of IDATs is wrong.
    const qsizetype second = split.indexOf("IDAT", split.indexOf("IDAT") + 1) - 4;
    split.insert(second, chunk("tEXt", "a\0b"));
    EXPECT_EQ(pngError(split), kBadPng);
    QByteArray emptyData = png({});
    // The empty chunk goes directly before the real IDAT, so the run stays consecutive and
    // emptiness alone causes the refusal.
    emptyData.insert(33, chunk("IDAT", {}));
    EXPECT_EQ(pngError(emptyData), kBadPng);
    // These bytes are not a PNG either; getting the size message shows that the size is checked
    // first.
    EXPECT_EQ(pngError(QByteArray(ProfilePhoto::kMaxBytes + 1, 'x')), u"Foto do perfil grande demais."_s);
}

TEST(ProfilePhoto, encodedTextMustBeTheOneStandardForm)
{
    const QByteArray bytes = png({.width = 5, .height = 5}); // 4 * 5 + 1 bytes per row: padded base64
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    // Without padding here, the unpadded case below would pass the same valid text again.
    ASSERT_TRUE(encoded.endsWith(u'='));
    const ProfilePhoto photo = ProfilePhoto::fromEncoded(encoded);
    EXPECT_EQ(photo.bytes(), bytes);
    EXPECT_EQ(photo, ProfilePhoto::fromPng(bytes));
    EXPECT_EQ(qHash(photo), qHash(ProfilePhoto::fromPng(bytes)));

    const QString invalid = u"Codificação da foto inválida."_s;
    QString unpadded = encoded;
    while (unpadded.endsWith(u'='))
        unpadded.chop(1);
    EXPECT_EQ(formatErrorOf([&] { (void)ProfilePhoto::fromEncoded(unpadded); }), invalid);
    // A lenient base64 decoder would skip the line break; here it must be refused.
    EXPECT_EQ(
        formatErrorOf([&] { (void)ProfilePhoto::fromEncoded(encoded.left(40) + u'\n' + encoded.mid(40)); }),
        invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)ProfilePhoto::fromEncoded(encoded + u"é"_s); }), invalid);
    // The length check comes before decoding, hence the size message.
    EXPECT_EQ(
        formatErrorOf([] { (void)ProfilePhoto::fromEncoded(QString(ProfilePhoto::kMaxEncoded + 1, u'A')); }),
        u"Foto do perfil grande demais."_s);
    // Valid base64 for three zero bytes: decoding succeeds and the PNG check refuses the result.
    EXPECT_EQ(formatErrorOf([] { (void)ProfilePhoto::fromEncoded(u"AAAA"_s); }), kBadPng);
}

TEST(LocalProfile, editChecksTheTextsBeforeTrimmingThem)
{
    const LocalProfile profile = LocalProfile::edit(u"  Ana  "_s, u" Estudante "_s, std::nullopt);
    EXPECT_EQ(profile.name, u"Ana"_s);
    EXPECT_EQ(profile.description, u"Estudante"_s);
    EXPECT_NO_THROW((void)LocalProfile::edit(QString(80, u'a'), QString(100, u'b'), std::nullopt));
    EXPECT_NO_THROW((void)LocalProfile::edit(u"Ana \U0001F600"_s, {}, std::nullopt));

    const QString shortText = u"Use texto curto, sem quebras de linha ou caracteres de controle."_s;
    // The first name is 81 units long and would fit in 80 after trimming, so the limit applies to
    // the text as typed. The others hold line separators or bidirectional control characters.
    for (const QString &name : {QString(QString(80, u'a') + u' '), u"Ana\nBeatriz"_s, u"Ana\u202E"_s,
                                u"Ana\u2066"_s, u"Ana\u0085"_s, u"Ana\u2029"_s}) {
        EXPECT_EQ(formatErrorOf([&] { (void)LocalProfile::edit(name, {}, std::nullopt); }), shortText);
    }
    EXPECT_EQ(formatErrorOf([] { (void)LocalProfile::edit({}, QString(101, u'b'), std::nullopt); }),
              shortText);
    // Half a surrogate pair at either end gets its own message. The second literal is split
    // because the A of "Ana" would otherwise be read as another hex digit.
    for (const QString &name : {u"Ana\xD83D"_s,
                                u"\xDE00"
                                "Ana"_s})
        EXPECT_EQ(formatErrorOf([&] { (void)LocalProfile::edit(name, {}, std::nullopt); }),
                  u"Texto do perfil inválido."_s);
}
