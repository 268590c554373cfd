/*
 * Drives the protected-data method handler with real key files in temporary folders. Each test
 * builds a protector on a key path and passes calls through one helper, then compares the whole
 * reply or part of it. Protecting creates the key file when it is missing, and unprotecting only
 * reads it, so a blob opens again only with the key that sealed it. The tests also pin the size
 * limits and the exact error codes and texts.
 */
#include "host/user_data_protector.h"

#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

MethodReply send(const UserDataProtector &protector, const QString &method, Value argument)
{
    return handleProtectedData(protector, {method, std::move(argument)});
}

const QString kCode = u"protected-data"_s;

} // namespace

TEST(ProtectedData, roundTripWithAKeyFileMadeOnFirstUse)
{
    // A folder of its own per test, so no key is left over from another one.
    test::TempDir dir;
    const QString keyFile = dir.file(u"config/tirven/protected-data.key"_s);
    const UserDataProtector protector(keyFile);
    const QByteArray plain = "{\"token\":\"segredo\"}";

    const MethodReply sealed = send(protector, u"protect"_s, plain);
    ASSERT_TRUE(sealed.isSuccess());
    const QByteArray blob = sealed.value.toBytes();
    EXPECT_FALSE(blob.contains(plain));
    EXPECT_NE(send(protector, u"protect"_s, plain).value, sealed.value); // a fresh nonce each time

    EXPECT_EQ(send(protector, u"unprotect"_s, blob), MethodReply::success(plain));
    // A second protector on the same path has to read the key from disk, which shows that blobs
    // outlive the object that made them.
    EXPECT_EQ(send(UserDataProtector(keyFile), u"unprotect"_s, blob), MethodReply::success(plain));

    const QFileInfo info(keyFile);
    ASSERT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 32);
    // Masks out the owner's bits, so the check passes only if group and others can neither read
    // nor write the key.
    EXPECT_EQ(info.permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST(ProtectedData, sizeLimits)
{
    test::TempDir dir;
    const UserDataProtector protector(dir.file(u"k/key"_s));
    // Empty and oversized input share one answer; the accepted range is 1 to 65536 bytes for both
    // methods.
    const MethodReply tooBig = MethodReply::error(kCode, u"Tamanho inválido."_s);
    EXPECT_EQ(send(protector, u"protect"_s, QByteArray()), tooBig);
    EXPECT_EQ(send(protector, u"unprotect"_s, QByteArray()), tooBig);
    EXPECT_TRUE(send(protector, u"protect"_s, QByteArray(65536, 'x')).isSuccess());
    EXPECT_EQ(send(protector, u"protect"_s, QByteArray(65537, 'x')), tooBig);
    EXPECT_EQ(send(protector, u"unprotect"_s, QByteArray(65537, 'x')), tooBig);
    // The blob of a full-size input is larger than any input: it cannot be opened again.
    const QByteArray full = send(protector, u"protect"_s, QByteArray(65536, 'x')).value.toBytes();
    EXPECT_EQ(send(protector, u"unprotect"_s, full), tooBig);
    // Sealing adds at most 44 bytes: 65492 bytes of input give a blob of no more than 65536, which
    // still opens.
    EXPECT_TRUE(send(protector, u"unprotect"_s,
                     send(protector, u"protect"_s, QByteArray(65536 - 44, 'x')).value.toBytes())
                    .isSuccess());
}

TEST(ProtectedData, foreignOrDamagedBlobsAreRefused)
{
    test::TempDir dir;
    const UserDataProtector protector(dir.file(u"a/key"_s));
    const UserDataProtector otherUser(dir.file(u"b/key"_s));
    const MethodReply refused = MethodReply::error(kCode, u"O Windows não abriu a sessão protegida."_s);
    const QByteArray blob = send(protector, u"protect"_s, QByteArray("dados")).value.toBytes();

    QByteArray damaged = blob;
    // Flips one bit and keeps the length, so the refusal comes from the content and not from the
    // size check.
    damaged[damaged.size() - 1] = char(damaged.back() ^ 1);
    EXPECT_EQ(send(protector, u"unprotect"_s, damaged), refused);
    EXPECT_EQ(send(protector, u"unprotect"_s, QByteArray("not a protected blob at all, really")), refused);
    EXPECT_EQ(send(protector, u"unprotect"_s, blob.left(20)), refused);
    // Protecting once gives the second protector a key file, so the next refusal is due to a
    // different key, not a missing one.
    EXPECT_TRUE(send(otherUser, u"protect"_s, QByteArray("x")).isSuccess());
    EXPECT_EQ(send(otherUser, u"unprotect"_s, blob), refused);
}

TEST(ProtectedData, unprotectNeverMakesAKeyAndABadKeyFileIsKept)
{
    test::TempDir dir;
    const QString keyFile = dir.file(u"key"_s);
    const UserDataProtector protector(keyFile);
    const QByteArray someBlob = "TPD1" + QByteArray(60, 'a');
    EXPECT_EQ(send(protector, u"unprotect"_s, someBlob).message,
              u"O Windows não abriu a sessão protegida."_s);
    EXPECT_FALSE(QFileInfo::exists(keyFile));

    // Five bytes where a key has 32. Protecting must fail and leave the file as it is, since a new
    // key could not open blobs sealed earlier.
    dir.write(u"key"_s, "short");
    EXPECT_EQ(send(protector, u"protect"_s, QByteArray("x")),
              MethodReply::error(kCode, u"O Windows não protegeu a sessão."_s));
    EXPECT_EQ(dir.read(u"key"_s), QByteArray("short"));
}

TEST(ProtectedData, argumentMustBeBytes)
{
    test::TempDir dir;
    const UserDataProtector protector(dir.file(u"key"_s));
    const MethodReply invalid = MethodReply::error(u"protected-data-arguments"_s, u"Dados inválidos."_s);
    // Text, null, an integer list and a value list: none is converted to bytes, and the error code
    // differs from the one for size and key failures.
    for (const Value &bad : {Value(u"texto"_s), Value(), Value(QList<qint32>{1}), Value(ValueList{})}) {
        EXPECT_EQ(send(protector, u"protect"_s, bad), invalid);
        EXPECT_EQ(send(protector, u"unprotect"_s, bad), invalid);
    }
    EXPECT_TRUE(send(protector, u"seal"_s, QByteArray("x")).isNotImplemented());
}
