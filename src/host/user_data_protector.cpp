/*
 * Seals bytes for the current user, opens them again, and serves both operations as method calls.
 * Each operation reads the key file anew, derives the working key from it and erases its key
 * copies when it returns, so no key is kept between calls. Sealing may create the key file;
 * opening never does, since a new key could not open an existing blob. A failure is a non-empty
 * message without bytes, which the call handler turns into an error reply.
 */
#include "host/user_data_protector.h"

#include "base/errors.h"
#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Never change: blobs written by one version must open in the next.
constexpr char kEntropy[] = "TirvenDaxoSessao";
// Counts the characters without the terminating zero, just as the hash in loadKey does.
static_assert(sizeof(kEntropy) - 1 == 16);
constexpr char kMagic[] = "TPD1";
constexpr qsizetype kMagicSize = 4;
// 4 + 24 = 28 bytes come before the authenticated ciphertext.
constexpr qsizetype kHeader = kMagicSize + crypto_secretbox_NONCEBYTES;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Erases the key material when it goes out of scope.
struct KeyGuard {
    Key key{};
    // Unlike a plain memset, sodium_memzero is not optimised away for an object about to die.
    ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

bool readAll(int fd, unsigned char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the file ended early, so a file shorter than the key is refused.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    unsigned char extra;
    // Only end of file gives 0 here: a file even one byte longer than the key is refused too.
    return ::read(fd, &extra, 1) == 0;
}

bool readKeyFile(const QByteArray &path, Key &key)
{
    // O_NOFOLLOW makes the open fail when the path itself ends in a symbolic link.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    // The checks use the open descriptor, so they concern the very file that is read. Any group or
    // other permission refuses it: mode 0600 passes, 0640 leaves 040 and fails.
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0 && readAll(fd, key.data(), key.size());
    ::close(fd);
    return ok;
}

// Writes a new random key through the atomic write, whose last step never replaces a file: two
// programs starting at once agree on the key of the first, and a half-written key is never seen.
bool createKeyFile(const QString &path)
{
    KeyGuard fresh;
    randombytes_buf(fresh.key.data(), fresh.key.size());
    // A view of the key, not a copy: nothing outside the guard holds the key material.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(fresh.key.data()),
                                                     qsizetype(fresh.key.size()));
    try {
        writeFileAtomically(path, bytes, {.ownerOnly = true, .keepExisting = true});
        return true;
    } catch (const FileSystemError &error) {
        // EEXIST means another program created the key first. That counts as success because
        // loadKey reads the file again and so takes the winner's key, not the one made here.
        return error.osError() == EEXIST;
    }
}

// The key for one call: the file's key hashed with the entropy.
std::optional<KeyGuard> loadKey(const QString &keyFile, bool create)
{
    // Repeated calls are fine: sodium_init gives 1 when it has already run and a negative value
    // only on failure.
    if (sodium_init() < 0)
        return std::nullopt;
    const QByteArray path = QFile::encodeName(keyFile);
    KeyGuard stored;
    if (!readKeyFile(path, stored.key)) {
        // A key file that exists but was refused is never replaced, or earlier blobs would be
        // lost. isSymLink is asked as well because exists() is false for a link whose target is
        // gone.
        if (!create || QFileInfo::exists(keyFile) || QFileInfo(keyFile).isSymLink())
            return std::nullopt;
        const QString folder = QFileInfo(keyFile).absolutePath();
        if (!QDir().mkpath(folder))
            return std::nullopt;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!createKeyFile(keyFile) || !readKeyFile(path, stored.key))
            return std::nullopt;
    }
    KeyGuard derived;
    // The entropy is the message and the stored key is the hash's key, so a change to either gives
    // a different working key.
    crypto_generichash(derived.key.data(), derived.key.size(),
                       reinterpret_cast<const unsigned char *>(kEntropy), sizeof(kEntropy) - 1,
                       stored.key.data(), stored.key.size());
    return derived;
}

bool validSize(const QByteArray &bytes)
{
    return !bytes.isEmpty() && bytes.size() <= UserDataProtector::kMaxInput;
}

} // namespace

UserDataProtector::UserDataProtector(QString keyFile)
    : _keyFile(std::move(keyFile))
{
}

QString UserDataProtector::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/tirven/protected-data.key"_s;
}

UserDataProtector::Result UserDataProtector::protect(const QByteArray &plain) const
{
    if (!validSize(plain))
        return {{}, u"Tamanho inválido."_s};
    const auto key = loadKey(_keyFile, true);
    if (!key)
        return {{}, u"O Windows não protegeu a sessão."_s};
    // Layout: magic, nonce, 16-byte tag, ciphertext. A plain text of 10 bytes gives 28 + 16 + 10 =
    // 54 bytes.
    QByteArray blob(kHeader + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(blob.data());
    std::memcpy(out, kMagic, kMagicSize);
    unsigned char *nonce = out + kMagicSize;
    // A new random nonce for each blob: the key is the same every time, and secretbox must not see
    // a nonce twice under one key.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(out + kHeader, reinterpret_cast<const unsigned char *>(plain.constData()),
                              quint64(plain.size()), nonce, key->key.data())
        != 0)
        return {{}, u"O Windows não protegeu a sessão."_s};
    return {blob, {}};
}

UserDataProtector::Result UserDataProtector::unprotect(const QByteArray &blob) const
{
    if (!validSize(blob))
        return {{}, u"Tamanho inválido."_s};
    static const QString failed = u"O Windows não abriu a sessão protegida."_s;
    // Anything under 28 + 16 = 44 bytes cannot hold a header and tag; this also keeps the sizes
    // below from going negative.
    if (blob.size() < kHeader + crypto_secretbox_MACBYTES || !blob.startsWith(kMagic))
        return {{}, failed};
    const auto key = loadKey(_keyFile, false);
    if (!key)
        return {{}, failed};
    const auto *in = reinterpret_cast<const unsigned char *>(blob.constData());
    // Includes the tag: a 54-byte blob gives 26, and 26 - 16 = 10 bytes of plain text.
    const qsizetype cipherSize = blob.size() - kHeader;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // Verifies the tag first, so an altered blob or one sealed under another key fails instead of
    // yielding wrong bytes.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), in + kHeader,
                                   quint64(cipherSize), in + kMagicSize, key->key.data())
        != 0) {
        sodium_memzero(plain.data(), size_t(plain.size()));
        return {{}, failed};
    }
    return {plain, {}};
}

MethodReply handleProtectedData(const UserDataProtector &protector, const MethodCall &call)
{
    const bool protecting = call.method == u"protect"_s;
    if (!protecting && call.method != u"unprotect"_s)
        return MethodReply::notImplemented();
    const QByteArray *bytes = call.arguments.as<QByteArray>();
    if (!bytes)
        return MethodReply::error(u"protected-data-arguments"_s, u"Dados inválidos."_s);
    const auto result = protecting ? protector.protect(*bytes) : protector.unprotect(*bytes);
    // The message alone decides between success and failure.
    if (!result.message.isEmpty())
        return MethodReply::error(u"protected-data"_s, result.message);
    return MethodReply::success(result.bytes);
}

} // namespace tirven
