// The update feed's parser, the signed text and its verification, versions and the verdict on
// an offer, with feeds signed here by a key pair made from a fixed seed.
#include "core/update/update_feed.h"
#include "core/update/update_policy.h"

#include "support/builders/update_feed_builders.h"
#include "support/failures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::TestFeed;

// The pair is made on the first call and then shared; the fixed seed gives the same keys in every
// run.
const test::UpdateTestKeys &testKeys()
{
    static const test::UpdateTestKeys keys = test::UpdateTestKeys::fromSeed();
    return keys;
}

// Takes a feed through the whole path: signed JSON, parsed offer, verdict against the test key.
// Without an installed version the choice is left to judgeOffer(), which the rows below expect to
// use 1.0.0 build 343.
UpdateVerdict verdictOf(const TestFeed &feed, std::optional<ReleaseVersion> installed = std::nullopt)
{
    return judgeOffer(UpdateOffer::parse(feed.signedJson(testKeys())), installed, testKeys().publicHex());
}

TEST(UpdateFeedTest, signedFeedReadsEveryField)
{
    TestFeed feed;
    // Version and build differ from the builder's defaults while the file name still says 1.0.1,
    // so a parser that took the version from the name would fail.
    feed.versao = u"2.10.3"_s;
    feed.build = 7;
    const UpdateOffer offer = UpdateOffer::parse(feed.signedJson(testKeys()));
    EXPECT_EQ(offer.fileName, u"Tirven-1.0.1-setup.exe"_s);
    EXPECT_EQ(offer.digest, QString(64, u'a'));
    EXPECT_EQ(offer.size, 1000);
    EXPECT_EQ(offer.channel, u"development"_s);
    EXPECT_EQ(offer.platform, u"windows-x64"_s);
    EXPECT_EQ(offer.version, (ReleaseVersion{.major = 2, .minor = 10, .patch = 3, .build = 7}));
    EXPECT_EQ(offer.versionLabel(), u"2.10.3"_s);
    EXPECT_EQ(offer.minimumSchema, 34);
    EXPECT_EQ(offer.signature.size(), 64);
    // The offer rebuilds the signed text from its parsed fields. It must equal the signer's text
    // byte for byte, or a genuine signature would not verify.
    EXPECT_EQ(offer.signedText().toUtf8(), feed.signedText());
    EXPECT_TRUE(offer.verify(testKeys().publicHex()));
    EXPECT_FALSE(offer.verify(test::UpdateTestKeys::fromSeed(0x11).publicHex()));
}

TEST(UpdateFeedTest, malformedFeedsFailWithTheirMessage)
{
    const TestFeed good;
    const QByteArray text = good.signedJson(testKeys());
    // Edits the good JSON as text, which allows types the builder cannot produce. The check that
    // `from` occurs keeps a row from silently testing the unchanged feed.
    const auto replaced = [&](const char *from, const char *to) {
        QByteArray copy = text;
        EXPECT_TRUE(copy.contains(from)) << from;
        return copy.replace(from, to);
    };
    struct Row {
        const char *name;
        QByteArray text;
        QString message;
    };
    // These variants are signed after the change, so their signatures match and the refusal comes
    // from the field's own content.
    TestFeed upper = good;
    upper.sha256 = QString(64, u'A');
    TestFeed spaced = good;
    spaced.arquivo = u"Tirven setup.exe"_s;
    TestFeed noExe = good;
    noExe.arquivo = u"Tirven-setup.msi"_s;
    TestFeed empty = good;
    empty.bytes = 0;
    TestFeed leadingZero = good;
    leadingZero.versao = u"1.02.0"_s;
    TestFeed buildZero = good;
    buildZero.build = 0;
    TestFeed twoParts = good;
    twoParts.versao = u"1.0"_s;
    TestFeed hugePart = good;
    // The middle part has twenty digits and is larger than any 64-bit integer, so it has to fail
    // rather than wrap around to a small number.
    hugePart.versao = u"1.99999999999999999999.0"_s;
    const QString invalidFile = u"Arquivo de atualização inválido."_s;
    // A wrong type or a missing key names its field, while a well-typed but unacceptable value
    // gets a shared message. Numbers must be written as integers: 1.0 is not format 1. The size
    // 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit integer but not the signed
    // one.
    const Row rows[] = {
        {"not JSON", "{\"formato\":1,", u"Resposta de atualização inválida."_s},
        {"not UTF-8", "{\"formato\":1,\"arquivo\":\"\xff\"}", u"Resposta de atualização inválida."_s},
        {"an array", "[1]", u"Formato de atualização desconhecido."_s},
        {"format 2", replaced("\"formato\":1", "\"formato\":2"), u"Formato de atualização desconhecido."_s},
        {"format as a real", replaced("\"formato\":1", "\"formato\":1.0"),
         u"Formato de atualização desconhecido."_s},
        {"size as a real", replaced("\"bytes\":1000", "\"bytes\":5.0"), u"Campo inválido: bytes"_s},
        {"size as a text", replaced("\"bytes\":1000", "\"bytes\":\"1000\""), u"Campo inválido: bytes"_s},
        {"size past 64 bits", replaced("\"bytes\":1000", "\"bytes\":18446744073709551615"),
         u"Campo inválido: bytes"_s},
        {"no file name", replaced("\"arquivo\"", "\"arquivos\""), u"Campo inválido: arquivo"_s},
        {"digest a number",
         replaced(QByteArray("\"sha256\":\"" + good.sha256.toLatin1() + "\"").constData(), "\"sha256\":5"),
         u"Campo inválido: sha256"_s},
        {"build a text", replaced("\"build\":344", "\"build\":\"344\""), u"Campo inválido: build"_s},
        {"no schema", replaced("\"esquemaMinimo\"", "\"esquema\""), u"Campo inválido: esquemaMinimo"_s},
        {"channel null", replaced("\"canal\":\"development\"", "\"canal\":null"), u"Campo inválido: canal"_s},
        {"upper-case digest", upper.signedJson(testKeys()), invalidFile},
        {"space in the file name", spaced.signedJson(testKeys()), invalidFile},
        {"no .exe ending", noExe.signedJson(testKeys()), invalidFile},
        {"size 0", empty.signedJson(testKeys()), invalidFile},
        {"signature not base64", good.json("x").replace("\"eA==\"", "\"*not base64*\""),
         u"Assinatura inválida."_s},
        {"leading zero", leadingZero.signedJson(testKeys()), u"Versão inválida"_s},
        {"build 0", buildZero.signedJson(testKeys()), u"Versão inválida"_s},
        {"two parts", twoParts.signedJson(testKeys()), u"Versão inválida"_s},
        {"part past 64 bits", hugePart.signedJson(testKeys()), u"Versão inválida"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(test::formatErrorOf([&] { (void)UpdateOffer::parse(row.text); }), row.message);
    }
}

// Major, minor and patch are compared in that order, and the build decides only between equal
// versions. Against 1.0.0 build 343, version 0.10.99 build 999 already loses at the major number,
// while 1.0.1 build 1 wins at the patch.
TEST(UpdateFeedTest, versionsDecideTheVerdict)
{
    struct Row {
        const char *name;
        QString version;
        qint64 build;
        UpdateVerdict verdict;
    };
    const Row rows[] = {
        {"same version, next build", u"1.0.0"_s, 344, UpdateVerdict::install},
        {"same version and build", u"1.0.0"_s, 343, UpdateVerdict::upToDate},
        {"older version, larger build", u"0.9.9"_s, 999, UpdateVerdict::upToDate},
        {"next patch, smaller build", u"1.0.1"_s, 1, UpdateVerdict::install},
        {"minor beats patch", u"1.1.0"_s, 1, UpdateVerdict::install},
        {"older minor, larger patch", u"0.10.99"_s, 999, UpdateVerdict::upToDate},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestFeed feed;
        feed.versao = row.version;
        feed.build = row.build;
        EXPECT_EQ(verdictOf(feed), row.verdict);
    }
    // The installed version may be given.
    TestFeed feed;
    // The same default feed, 1.0.1 build 344, is an install when no version is given, so this
    // verdict comes from the argument.
    EXPECT_EQ(verdictOf(feed, ReleaseVersion{.major = 1, .minor = 0, .patch = 1, .build = 344}),
              UpdateVerdict::upToDate);
}

// Each feed is correctly signed and newer than the installed version, so the one changed condition
// alone causes the rejection. A minimum schema of 34 passes in the other tests and 35 fails here,
// which puts the limit at 34.
TEST(UpdateFeedTest, otherConditionsAreRejected)
{
    TestFeed schema;
    schema.esquemaMinimo = 35;
    TestFeed channel;
    channel.canal = u"stable"_s;
    TestFeed platform;
    platform.plataforma = u"windows-arm64"_s;
    for (const TestFeed &feed : {schema, channel, platform})
        EXPECT_EQ(verdictOf(feed), UpdateVerdict::rejected) << feed.canal.toStdString();
    TestFeed lowerSchema;
    lowerSchema.esquemaMinimo = 1;
    EXPECT_EQ(verdictOf(lowerSchema), UpdateVerdict::install);
}

TEST(UpdateFeedTest, changingAnySignedFieldBreaksTheSignature)
{
    const TestFeed good;
    // This one signature, made for the unchanged feed, is reused for every altered feed below.
    const QByteArray signature = testKeys().sign(good.signedText());
    // The unchanged feed has to pass first; otherwise the failures below would prove nothing about
    // the changes.
    ASSERT_EQ(judgeOffer(UpdateOffer::parse(good.json(signature)), std::nullopt, testKeys().publicHex()),
              UpdateVerdict::install);
    // Each change is tiny, such as one letter's case or the last digit of the digest, and leaves a
    // feed that still parses. A new signed field needs its own entry here.
    const std::function<void(TestFeed &)> changes[] = {
        [](TestFeed &f) { f.canal = u"developmenT"_s; },
        [](TestFeed &f) { f.plataforma = u"windows-x65"_s; },
        [](TestFeed &f) { f.versao = u"1.0.2"_s; },
        [](TestFeed &f) { f.build = 345; },
        [](TestFeed &f) { f.esquemaMinimo = 33; },
        [](TestFeed &f) { f.arquivo = u"Tirven-1.0.1-setuP.exe"_s; },
        [](TestFeed &f) { f.bytes = 1001; },
        [](TestFeed &f) { f.sha256[63] = u'b'; },
    };
    int index = 0;
    for (const auto &change : changes) {
        SCOPED_TRACE(index++);
        TestFeed changed = good;
        change(changed);
        const UpdateOffer offer = UpdateOffer::parse(changed.json(signature));
        // Verification is asked directly because judgeOffer() would reject a changed channel or
        // platform even with a good signature.
        EXPECT_FALSE(offer.verify(testKeys().publicHex()));
        EXPECT_EQ(judgeOffer(offer, std::nullopt, testKeys().publicHex()), UpdateVerdict::rejected);
    }
    // The ninth line, the fixed first one, is checked by signing without it.
    QByteArray withoutHeader = good.signedText();
    // Cuts up to and including the first line break. If there were none, indexOf() would give -1,
    // nothing would be removed and the expected rejection would not come.
    withoutHeader.remove(0, withoutHeader.indexOf('\n') + 1);
    EXPECT_EQ(judgeOffer(UpdateOffer::parse(good.json(testKeys().sign(withoutHeader))), std::nullopt,
                         testKeys().publicHex()),
              UpdateVerdict::rejected);
}

TEST(UpdateFeedTest, signatureOfAnotherLengthOrKeyFails)
{
    const TestFeed feed;
    QByteArray signature = testKeys().sign(feed.signedText());
    const UpdateOffer good = UpdateOffer::parse(feed.json(signature));
    // A malformed key fails on its own; the right key still verifies.
    EXPECT_FALSE(good.verify(u"zz"_s));
    // The first key has the right length but no hexadecimal digits; the next has valid digits but
    // is one byte short.
    EXPECT_FALSE(good.verify(QString(64, u'g')));
    EXPECT_FALSE(good.verify(testKeys().publicHex().left(62)));
    // Key digits may be in either case, unlike the feed's digest, where upper case is refused.
    EXPECT_TRUE(good.verify(testKeys().publicHex().toUpper()));

    // Signatures of 63 and 65 bytes are still valid base64, so parsing succeeds and the length is
    // refused by verify().
    signature.chop(1);
    EXPECT_FALSE(UpdateOffer::parse(feed.json(signature)).verify(testKeys().publicHex()));
    EXPECT_FALSE(UpdateOffer::parse(feed.json(signature + "xx")).verify(testKeys().publicHex()));
}

TEST(UpdateFeedTest, withoutBuiltInKeysEveryFeedIsRejected)
{
    // A build with keys cannot show what an empty key list does, so the test is skipped there.
    if (!builtInUpdateKeys().isEmpty())
        GTEST_SKIP() << "this build carries update keys";
    const UpdateOffer offer = UpdateOffer::parse(TestFeed().signedJson(testKeys()));
    // The signature is good under the test key, so the refusals that follow come from the missing
    // built-in keys.
    EXPECT_TRUE(offer.verify(testKeys().publicHex()));
    EXPECT_FALSE(offer.verify());
    EXPECT_EQ(judgeOffer(offer), UpdateVerdict::rejected);
}

TEST(UpdateFeedTest, hexAndAddresses)
{
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // end. The result keeps leading zeros: 0x0f becomes 0f.
    EXPECT_EQ(hexOf(QByteArray("\x00\x0f\xa0\xff", 4)), u"000fa0ff"_s);
    EXPECT_EQ(updateFeedUri(QUrl(u"https://example.org"_s)).toString(),
              u"https://example.org/atualizacao/windows-x64.json"_s);
}

} // namespace
} // namespace tirven
