/*
 * Checks the random source and the two strict base64 alphabets. The base64 tests go both ways: a
 * table of texts fixes what each reader takes or refuses, then bytes are written and read back.
 * The readers that return an optional report a refusal as nullopt, while the parse functions throw
 * FormatError.
 */
#include "base/base64.h"
#include "base/errors.h"
#include "base/random.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

TEST(Random, idsAreLowerCaseHexOfTheGivenLength)
{
    const QRegularExpression hex(u"^[0-9a-f]{32}$"_s);
    const QString a = randomHexId();
    const QString b = randomHexId();
    EXPECT_TRUE(hex.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
    // The argument counts bytes and each byte gives two digits, so 4 becomes 8 digits.
    EXPECT_EQ(randomHexId(4).size(), 8);

    EXPECT_EQ(secureRandomBytes(64).size(), 64);
    EXPECT_NE(secureRandomBytes(32), secureRandomBytes(32));
    EXPECT_TRUE(secureRandomBytes(0).isEmpty());
    EXPECT_THROW((void)secureRandomBytes(-1), RangeError);
}

TEST(Base64, readersAcceptOnlyCanonicalText)
{
    const struct {
        QString text;
        // An empty array is not a refusal: both readers accept the empty text as zero bytes. In
        // QR== the R is 17, binary 010001, and its last four bits fall outside the single decoded
        // byte, so only QQ== may stand for A.
        std::optional<QByteArray> standard, url;
    } cases[] = {
        {u""_s, QByteArray(), QByteArray()},
        {u"QQ=="_s, "A", std::nullopt}, // base64url takes no padding
        {u"QUI="_s, "AB", std::nullopt},
        {u"QQ"_s, std::nullopt, "A"}, // base64 requires it
        {u"QUI"_s, std::nullopt, "AB"},
        {u"QUJD"_s, "ABC", "ABC"},
        {u"+/+/"_s, "\xfb\xff\xbf", std::nullopt},
        {u"-_-_"_s, std::nullopt, "\xfb\xff\xbf"},
        {u"QR=="_s, std::nullopt, std::nullopt}, // unused bits set
        {u"QR"_s, std::nullopt, std::nullopt},
        {u"QUJ="_s, std::nullopt, std::nullopt},
        {u"QUJ"_s, std::nullopt, std::nullopt},
        {u"Q"_s, std::nullopt, std::nullopt}, // a lone digit holds no byte
        {u"Q==="_s, std::nullopt, std::nullopt},
        {u"QQ="_s, std::nullopt, std::nullopt},
        {u"QQ==="_s, std::nullopt, std::nullopt},
        {u"QQ=A"_s, std::nullopt, std::nullopt},
        {u"=QQ="_s, std::nullopt, std::nullopt},
        {u"===="_s, std::nullopt, std::nullopt},
        {u"QUJD\n"_s, std::nullopt, std::nullopt},
        {u" QUJD"_s, std::nullopt, std::nullopt},
        {u"QU JD"_s, std::nullopt, std::nullopt},
        {u"QU\r\nJD"_s, std::nullopt, std::nullopt},
        {u"QUJä"_s, std::nullopt, std::nullopt},
        {u"QUJ\u0000"_s, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fromBase64Strict(c.text), c.standard);
        EXPECT_EQ(fromBase64UrlStrict(c.text), c.url);
    }

    try {
        (void)parseBase64(u"QR=="_s);
        FAIL();
    } catch (const FormatError &e) {
        EXPECT_EQ(e.message(), u"Texto base64 inválido."_s);
    }
    EXPECT_THROW((void)parseBase64Url(u"QQ=="_s), FormatError);
    EXPECT_EQ(parseBase64(u"QUI="_s), "AB");
    EXPECT_EQ(parseBase64Url(u"QUI"_s), "AB");
}

TEST(Base64, writersRoundTripEveryLengthAndByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    for (qsizetype n = 0; n <= 10; ++n) {
        // The tail of the table brings in bytes near 0xff, whose standard digits include + and /.
        // The length is 2n, so the loop meets all three remainders modulo 3: n = 4 gives 8 bytes,
        // remainder 2 and one padding sign.
        const QByteArray bytes = all.right(n) + secureRandomBytes(n);
        const QString standard = toBase64(bytes);
        const QString url = toBase64Url(bytes);
        EXPECT_EQ(standard.size() % 4, 0);
        EXPECT_FALSE(url.contains(u'=') || url.contains(u'+') || url.contains(u'/'));
        EXPECT_EQ(fromBase64Strict(standard), bytes) << standard.toStdString();
        EXPECT_EQ(fromBase64UrlStrict(url), bytes) << url.toStdString();
    }
    // The literal is split because an A right after \xbf would be read as part of the hex escape.
    EXPECT_EQ(toBase64("\xfb\xff\xbf"
                       "A"),
              u"+/+/QQ=="_s);
    EXPECT_EQ(toBase64Url("\xfb\xff\xbf"
                          "A"),
              u"-_-_QQ"_s);
}
