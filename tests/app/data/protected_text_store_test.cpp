// The protected store: the envelope on disk, old plain sessions, refusals, and sealed forms
// that the host could never open again.
#include "data/protected_text_store.h"

#include "base/base64.h"
#include "base/errors.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Seals by prefixing a fixed header, as the host's protection adds its own overhead, and
// applies the host's size rule to both directions.
class FakeProtector final : public DataProtector {
public:
    // The size tests work out their limits from this value: with 40 bytes added, 65,496 is the
    // longest ASCII text that can be opened again.
    static constexpr qsizetype kOverhead = 40;

    // The call is counted before any check, so a refused attempt counts too. A count of zero then
    // proves that sealing was not even tried.
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override
    {
        ++protects;
        checkSize(bytes);
        if (refuse)
            throw Error(u"O Windows não protegeu a sessão."_s);
        co_return header() + bytes;
    }

    // The whole sealed form is measured, header included, so a result that protect produced can
    // still be refused here.
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override
    {
        checkSize(bytes);
        if (!bytes.startsWith(header()))
            throw Error(u"O Windows não abriu a sessão protegida."_s);
        co_return bytes.mid(kOverhead);
    }

    static QByteArray header() { return QByteArray(kOverhead, '#'); }

    // Mutable because protect is const in the interface.
    mutable int protects = 0;
    bool refuse = false;

private:
    // Zero bytes are refused too, which is why writing an empty text fails.
    static void checkSize(const QByteArray &bytes)
    {
        if (bytes.isEmpty() || bytes.size() > kMaxBytes)
            throw Error(u"Tamanho inválido."_s);
    }
};

// The store is built from the directory and the protector, so both must be declared before it.
// Each test gets a new fixture, and with it an empty directory and a count of zero.
class ProtectedStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::shared_ptr<FakeProtector> protector = std::make_shared<FakeProtector>();
    ProtectedTextStore store{dir.file(u"online-account.json"_s), protector};

    QByteArray onDisk() const { return dir.read(u"online-account.json"_s); }
    void put(const QByteArray &bytes) const { dir.write(u"online-account.json"_s, bytes); }
    // The marker "(read)" stands for success, so one comparison covers both outcomes. Only Error
    // and types derived from it are caught; anything else fails the test.
    QString readMessage()
    {
        try {
            (void)test::syncWait(store.read());
        } catch (const Error &error) {
            return error.message();
        }
        return u"(read)"_s;
    }
    // Works like readMessage, with "(written)" for success.
    QString writeMessage(const QString &text)
    {
        try {
            test::syncWait(store.write(text));
        } catch (const Error &error) {
            return error.message();
        }
        return u"(written)"_s;
    }
};

TEST_F(ProtectedStoreTest, writesTheCompactEnvelopeAndReadsItBack)
{
    const QString text = u"{\"token\":\"çé\"}"_s;
    test::syncWait(store.write(text));
    // The header goes in front of the UTF-8 bytes, and base64 is applied to the whole, so accented
    // letters are encoded before sealing.
    const QByteArray sealed = FakeProtector::header() + text.toUtf8();
    EXPECT_EQ(onDisk(),
              "{\"protegido\":\"windows\",\"versao\":1,\"dados\":\"" + toBase64(sealed).toUtf8() + "\"}");
    EXPECT_EQ(test::syncWait(store.read()), std::optional(text));
}

TEST_F(ProtectedStoreTest, missingFileReadsAsNone)
{
    EXPECT_FALSE(test::syncWait(store.read()).has_value());
    // Removing a file that does not exist is not an error, so callers need not check first.
    EXPECT_NO_THROW(test::syncWait(store.remove()));
    put("x");
    test::syncWait(store.remove());
    EXPECT_TRUE(onDisk().isEmpty());
}

TEST_F(ProtectedStoreTest, oldPlainSessionIsReturnedAndSealedOnFirstRead)
{
    const QByteArray plain = "{\"token\": \"abc\", \"user\": 7}";
    put(plain);
    // The spaces after the colons must survive: the old text is returned as it was stored, not
    // written anew from parsed JSON.
    EXPECT_EQ(test::syncWait(store.read()), std::optional(QString::fromUtf8(plain)));
    EXPECT_TRUE(onDisk().startsWith("{\"protegido\":\"windows\""));
    EXPECT_EQ(test::syncWait(store.read()), std::optional(QString::fromUtf8(plain)));
    // The second read opens the envelope left by the first, so nothing is sealed twice.
    EXPECT_EQ(protector->protects, 1);
}

TEST_F(ProtectedStoreTest, failedSealingOfAnOldSessionIsIgnored)
{
    const QByteArray plain = "{\"token\": \"abc\"}";
    put(plain);
    protector->refuse = true;
    // Sealing is only attempted on the way: when it fails, the caller still gets the session and
    // the plain file stays as it was.
    EXPECT_EQ(test::syncWait(store.read()), std::optional(QString::fromUtf8(plain)));
    EXPECT_EQ(onDisk(), plain);
}

TEST_F(ProtectedStoreTest, otherPlainTextsAreReturnedAndLeftAlone)
{
    // Only an object whose token is text is sealed on reading. These fall short in turn: no token,
    // a numeric token, no JSON, and an array that merely contains the envelope's key.
    for (QByteArray plain : {QByteArray("{\"user\": 7}"), QByteArray("{\"token\": 5}"),
                             QByteArray("não é JSON"), QByteArray("[\"protegido\"]")}) {
        put(plain);
        EXPECT_EQ(test::syncWait(store.read()), std::optional(QString::fromUtf8(plain))) << plain.constData();
        EXPECT_EQ(onDisk(), plain);
    }
    EXPECT_EQ(protector->protects, 0);
}

TEST_F(ProtectedStoreTest, envelopeRefusals)
{
    // Valid sealed data, so rows that use it can be refused only for the version or the kind of
    // protection.
    const QString data = toBase64(FakeProtector::header() + "ok");
    // The prefix ends after the colon, so the members passed in must begin with the value of
    // "protegido".
    auto envelope = [&](const QString &members) {
        return (u"{\"protegido\":"_s + members + u"}"_s).toUtf8();
    };
    struct Case {
        const char *name;
        QByteArray file;
        QString result;
    } cases[] = {
        {"version 1", envelope(u"\"windows\",\"versao\":1,\"dados\":\""_s + data + u'"'), u"(read)"_s},
        {"version 0 reads like 1", envelope(u"\"windows\",\"versao\":0,\"dados\":\""_s + data + u'"'),
         u"(read)"_s},
        {"version 2", envelope(u"\"windows\",\"versao\":2,\"dados\":\""_s + data + u'"'),
         u"Sessão de uma versão mais nova."_s},
        {"version as text", envelope(u"\"windows\",\"versao\":\"1\",\"dados\":\""_s + data + u'"'),
         u"Sessão de uma versão mais nova."_s},
        {"no version", envelope(u"\"windows\",\"dados\":\""_s + data + u'"'),
         u"Sessão de uma versão mais nova."_s},
        {"other protection", envelope(u"\"macos\",\"versao\":1,\"dados\":\""_s + data + u'"'),
         u"Sessão protegida de outro jeito."_s},
        {"protection not text", envelope(u"true,\"versao\":1"_s), u"Sessão protegida de outro jeito."_s},
        {"no data", envelope(u"\"windows\",\"versao\":1"_s), u"Sessão sem dados."_s},
        {"data not text", envelope(u"\"windows\",\"versao\":1,\"dados\":[]"_s), u"Sessão sem dados."_s},
        {"bad base64", envelope(u"\"windows\",\"versao\":1,\"dados\":\"a b=\""_s),
         u"Texto base64 inválido."_s},
        {"another user's data", envelope(u"\"windows\",\"versao\":1,\"dados\":\"AAAA\""_s),
         u"O Windows não abriu a sessão protegida."_s},
    };
    for (const Case &c : cases) {
        put(c.file);
        EXPECT_EQ(readMessage(), c.result) << c.name;
        // No read may rewrite an envelope, not even the accepted one of version 0, which stays at
        // 0.
        EXPECT_EQ(onDisk(), c.file) << c.name;
    }
}

TEST_F(ProtectedStoreTest, sizeRefusalsKeepTheOldFile)
{
    // A valid file must exist first, so that the comparison after the refusals can show it was not
    // touched.
    test::syncWait(store.write(u"antigo"_s));
    const QByteArray old = onDisk();

    // The empty text and the one of 65,537 bytes already fail when protect checks the plain bytes;
    // the third case fails only on its sealed size, 65,497 + 40 = 65,537.
    EXPECT_EQ(writeMessage(QString()), u"Tamanho inválido."_s);
    EXPECT_EQ(writeMessage(QString(65'537, u'a')), u"Tamanho inválido."_s);
    // Within the host's limit as text, but its sealed form would be beyond what "unprotect"
    // accepts: written, it could never be read again.
    EXPECT_EQ(writeMessage(QString(65'536 - FakeProtector::kOverhead + 1, u'a')), u"Tamanho inválido."_s);
    EXPECT_EQ(onDisk(), old);

    // One character less than the refused text: 65,496 + 40 is exactly 65,536, which both
    // directions accept.
    const QString largest(65'536 - FakeProtector::kOverhead, u'a');
    test::syncWait(store.write(largest));
    EXPECT_EQ(test::syncWait(store.read()), std::optional(largest));
}

} // namespace
} // namespace tirven
