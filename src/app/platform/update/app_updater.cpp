/*
 * Fetches an update offer, streams the offered installer to disk and starts it after a second
 * check. fetchOffer gives the offer that download takes, and download gives the record that launch
 * takes. While downloading, pieces are hashed and written under a temporary name; the file gets
 * its final name only once size and digest agree. Launch hashes the file again from disk before
 * starting it. Each step reopens and checks the folder, and creating, checking, renaming and
 * deleting files goes through that folder's descriptor, so a path swapped in between does not
 * redirect them.
 */
#include "platform/update/app_updater.h"

#include "base/async.h"
#include "base/errors.h"
#include "platform/http_exchange.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Only the presence of this file counts: launch deletes it before a new attempt and
// lastAttemptFailed looks for it. Its content is not read here.
const QString kFailureNote = u"falhou.txt"_s;
const QString kInstallerLog = u"instalacao.log"_s;
// Appended to the whole name: "x.exe" is written as "x.exe.baixando" until it is verified, so a
// partial file does not carry the name that launch receives.
const QString kPartSuffix = u".baixando"_s;
const QString kDigestMismatch = u"O arquivo baixado não confere com a assinatura. Nada foi instalado."_s;

// Sole owner of a POSIX descriptor, with -1 for none. Copying is deleted because two owners would
// close the same number twice, and the second close could hit a descriptor opened meanwhile by
// other code.
class UpdateFd {
public:
    explicit UpdateFd(int fd = -1)
        : _fd(fd)
    {
    }
    UpdateFd(UpdateFd &&other) noexcept
        : _fd(std::exchange(other._fd, -1))
    {
    }
    UpdateFd &operator=(UpdateFd &&other) noexcept
    {
        // The exchange runs before reset, so a self-move keeps the descriptor: 5 becomes -1,
        // reset(5) finds nothing to close and stores 5 again.
        reset(std::exchange(other._fd, -1));
        return *this;
    }
    UpdateFd(const UpdateFd &) = delete;
    UpdateFd &operator=(const UpdateFd &) = delete;
    ~UpdateFd() { reset(); }

    [[nodiscard]] int get() const { return _fd; }
    [[nodiscard]] bool isOpen() const { return _fd >= 0; }
    void reset(int fd = -1)
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = fd;
    }

private:
    int _fd;
};

[[noreturn]] void throwUpdateFileError(const QString &path)
{
    // Read first, because building the message may change errno. Callers must come here straight
    // after the failing call, or set errno themselves.
    const int error = errno;
    throw FileSystemError(u"Não foi possível usar a pasta de atualização."_s, path, error);
}

QByteArray updateNative(const QString &name)
{
    return QFile::encodeName(name);
}

// The update folder, made when missing and opened only when it is a real folder (no link) of
// this user that nobody else may enter: the installer that runs from it must be the one checked.
UpdateFd openUpdateFolder(const QString &folder, bool create)
{
    // Parents are made with ordinary permissions, but the folder itself is made 0700 in one call,
    // so it is not open to others even briefly. EEXIST is accepted because the checks below judge
    // whatever is already there.
    if (create) {
        const QFileInfo info(folder);
        if (!QDir().mkpath(info.absolutePath()))
            throwUpdateFileError(info.absolutePath());
        if (::mkdir(updateNative(folder).constData(), 0700) != 0 && errno != EEXIST)
            throwUpdateFileError(folder);
    }
    UpdateFd dir(::open(updateNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isOpen())
        throwUpdateFileError(folder);
    // Asks the open descriptor, not the path, so the answer is about the very folder that later
    // calls will use.
    struct stat status { };
    if (::fstat(dir.get(), &status) != 0)
        throwUpdateFileError(folder);
    // The mask 077 covers group and others: 0750 leaves 050 and is refused, 0700 leaves 0 and
    // passes. An existing folder that is too open is refused, not tightened.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        // No system call failed here, so errno is set by hand for throwUpdateFileError to read.
        errno = EPERM;
        throwUpdateFileError(folder);
    }
    return dir;
}

// The result is ignored on purpose: a missing file is an ordinary case, for instance when a
// download was refused before its first piece was written.
void removeUpdateFile(const UpdateFd &dir, const QString &name)
{
    ::unlinkat(dir.get(), updateNative(name).constData(), 0);
}

// write may take only part of the bytes, so this loops: of 100 bytes with 60 taken, the next call
// offers the remaining 40. An interrupted call is repeated from the same place.
bool writeAllUpdate(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Reads the installer back (no link followed) and tells whether it is still the one the
// offer signed for; runs in a worker, the file may be large.
bool installerStillMatches(QString folder, QString fileName, QString digest, qint64 size)
{
    const UpdateFd dir = openUpdateFolder(folder, false);
    const UpdateFd file(
        ::openat(dir.get(), updateNative(fileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen())
        return false;
    struct stat status { };
    // A different size ends the check without reading the file, and anything but a regular file is
    // refused.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != size)
        return false;
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), std::size_t(buffer.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        total += count;
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char *>(buffer.constData()),
                                  std::size_t(count));
    }
    QByteArray sum(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&hash, reinterpret_cast<unsigned char *>(sum.data()));
    // The bytes read are counted again because the file could change length after fstat. The
    // digest is compared as text, so it must use the same letter case as hexOf.
    return total == size && hexOf(sum) == digest;
}

} // namespace

WindowsAppUpdater::WindowsAppUpdater(QUrl feedUri, QString folder, InstallerLauncher launcher, Clock &clock)
    : _feedUri(std::move(feedUri))
    , _folder(std::move(folder))
    , _launcher(std::move(launcher))
    , _clock(&clock)
{
    // The checks read the members because the parameters were moved from. An empty launcher is
    // refused here rather than after a finished download.
    if (!_feedUri.isValid() || _feedUri.host().isEmpty() || !_feedUri.userInfo().isEmpty()
        || !httpSchemeAllowed(_feedUri) || _folder.isEmpty() || !_launcher)
        throw ArgumentError(u"Endereço de atualização inválido."_s);
}

QString WindowsAppUpdater::defaultFolder()
{
    // The temporary folder here is shared by every account on the machine: a folder of that name
    // left by someone else would block updates. The user's own cache folder is private to them.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(u"tirven-atualizacao"_s);
}

InstallerLauncher WindowsAppUpdater::detachedLauncher()
{
    return [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

QUrl WindowsAppUpdater::downloadUri(const QString &fileName) const
{
    // The leading slash replaces the whole path of the feed: a feed at /a/b and the name x.exe
    // give /baixar/x.exe on the same scheme, host and port. The name is parsed as part of a URL,
    // so a "?" or "#" in it would end the path.
    return _feedUri.resolved(QUrl(u"/baixar/"_s + fileName));
}

QStringList WindowsAppUpdater::installerArguments() const
{
    return {u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s,
            u"/LOG="_s + QDir(_folder).filePath(kInstallerLog)};
}

QCoro::Task<UpdateOffer> WindowsAppUpdater::fetchOffer()
{
    HttpExchange exchange{
        .url = _feedUri, .clock = _clock, .headWaitMs = kWaitLimitMs, .bodyWaitMs = kWaitLimitMs};
    struct Feed {
        QByteArray body;
        bool refused = false;
        bool tooLarge = false;
    };
    // Shared because the reader is moved into the exchange, while this coroutine reads the result
    // afterwards.
    auto feed = std::make_shared<Feed>();
    HttpBodyReader reader = [feed](int status, const QByteArray &piece) {
        if (status != 200) {
            feed->refused = true;
            return false;
        }
        feed->body += piece;
        // The limit is inclusive: a body of exactly kMaxFeedBytes passes, one byte more is
        // refused. The buffer exceeds it by one piece at most.
        if (feed->body.size() <= UpdateOffer::kMaxFeedBytes)
            return true;
        feed->tooLarge = true;
        feed->body.clear();
        return false;
    };
    const HttpOutcome outcome = co_await runHttpExchange(std::move(exchange), std::move(reader));
    // The reader's verdict comes before outcome.failure, so a refused status is told as the site's
    // reply whichever failure the early end produced. The outcome's status is tested too, for a
    // reply that brought the reader no piece.
    if (feed->refused || (outcome.failure == HttpFailure::none && outcome.status != 200))
        throw UpdateException(u"O site respondeu %1. Tente mais tarde."_s.arg(outcome.status));
    if (feed->tooLarge)
        throw UpdateException(u"Resposta grande demais."_s);
    switch (outcome.failure) {
    case HttpFailure::none:
        break;
    case HttpFailure::timeout:
        throw UpdateException(u"O site demorou para responder."_s);
    case HttpFailure::tls:
        throw UpdateException(u"Conexão segura recusada."_s);
    case HttpFailure::stopped:
    case HttpFailure::cancelled:
    case HttpFailure::connection:
        throw UpdateException(u"Sem conexão com a internet."_s);
    }
    co_return UpdateOffer::parse(feed->body);
}

QCoro::Task<VerifiedInstaller> WindowsAppUpdater::download(UpdateOffer offer,
                                                           std::function<void(double)> progress)
{
    // Copied because nothing after the wait reads a member of the updater. Launch does the same
    // with its folder, launcher and arguments.
    const QString folder = _folder;
    const QString partName = offer.fileName + kPartSuffix;
    auto dir = std::make_shared<UpdateFd>(openUpdateFolder(folder, true));

    struct Transfer {
        UpdateFd file;
        crypto_hash_sha256_state hash{};
        qint64 received = 0;
        std::optional<int> refusedStatus;
        bool tooLarge = false;
        bool writeFailed = false;
        int writeError = 0;
    };
    auto transfer = std::make_shared<Transfer>();
    crypto_hash_sha256_init(&transfer->hash);
    const qint64 size = offer.size;
    HttpBodyReader reader = [transfer, dir, partName, size, progress](int status, const QByteArray &piece) {
        Transfer &t = *transfer;
        if (status != 200) {
            t.refusedStatus = status;
            return false;
        }
        // The file is made with the first piece of a 200 reply, so a refused download creates
        // none. O_TRUNC drops what an interrupted attempt left, and 0600 keeps the file from being
        // run before it is verified.
        if (!t.file.isOpen()) {
            t.file.reset(::openat(dir->get(), updateNative(partName).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!t.file.isOpen()) {
                t.writeFailed = true;
                // Saved now because the verdict is given only after the exchange, when errno may
                // hold something else.
                t.writeError = errno;
                return false;
            }
        }
        // Counted before writing, so the disk does not receive more than the offer's size: with
        // 900 of 1000 bytes stored, a piece of 200 makes 1100 and stops the transfer unwritten.
        t.received += piece.size();
        if (t.received > size) {
            t.tooLarge = true;
            return false;
        }
        crypto_hash_sha256_update(&t.hash, reinterpret_cast<const unsigned char *>(piece.constData()),
                                  std::size_t(piece.size()));
        if (!writeAllUpdate(t.file.get(), piece)) {
            t.writeFailed = true;
            t.writeError = errno;
            return false;
        }
        if (progress)
            progress(double(t.received) / double(size));
        return true;
    };
    HttpExchange exchange{.url = downloadUri(offer.fileName),
                          .clock = _clock,
                          .headWaitMs = kWaitLimitMs,
                          .bodyWaitMs = kDownloadPauseLimitMs};
    HttpOutcome outcome;
    try {
        outcome = co_await runHttpExchange(std::move(exchange), std::move(reader));
    } catch (...) {
        transfer->file.reset();
        removeUpdateFile(*dir, partName);
        throw;
    }

    // From here on only a file that matched the offer stays in the folder.
    const bool flushed = !transfer->file.isOpen() || ::fsync(transfer->file.get()) == 0;
    // Takes the error by its own type, so callers can still catch FileSystemError and
    // UpdateException apart. It always throws: the statements after a call to it are not reached.
    const auto failWith = [&](auto error) {
        transfer->file.reset();
        removeUpdateFile(*dir, partName);
        throw error;
    };
    if (transfer->refusedStatus || (outcome.failure == HttpFailure::none && outcome.status != 200))
        failWith(UpdateException(
            u"Download recusado (%1)."_s.arg(transfer->refusedStatus.value_or(outcome.status))));
    if (transfer->tooLarge)
        failWith(UpdateException(u"Arquivo maior que o esperado."_s));
    if (transfer->writeFailed) {
        failWith(FileSystemError(u"Não foi possível gravar a atualização."_s, QDir(folder).filePath(partName),
                                 transfer->writeError));
    }
    switch (outcome.failure) {
    case HttpFailure::none:
        break;
    case HttpFailure::timeout:
        failWith(UpdateException(u"O download parou de responder."_s));
        break;
    case HttpFailure::tls:
        failWith(Error(u"Conexão segura recusada."_s));
        break;
    case HttpFailure::stopped:
    case HttpFailure::cancelled:
    case HttpFailure::connection:
        failWith(UpdateException(u"A conexão caiu durante o download."_s));
        break;
    }
    if (!flushed)
        failWith(
            FileSystemError(u"Não foi possível gravar a atualização."_s, QDir(folder).filePath(partName)));

    QByteArray sum(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&transfer->hash, reinterpret_cast<unsigned char *>(sum.data()));
    // Also catches a reply that ended early without a connection error, such as 900 of 1000 bytes.
    if (transfer->received != offer.size || hexOf(sum) != offer.digest)
        failWith(UpdateException(kDigestMismatch));
    // The installer is a program: once it is the one signed for, its owner may run it (the
    // folder lets nobody else in).
    if (!transfer->file.isOpen() || ::fchmod(transfer->file.get(), 0700) != 0) {
        // ENOENT covers the case where no piece ever opened the file, since no system call has set
        // errno then.
        const int error = transfer->file.isOpen() ? errno : ENOENT;
        failWith(FileSystemError(u"Não foi possível gravar a atualização."_s, QDir(folder).filePath(partName),
                                 error));
    }
    // Closed before the file gets its final name: systems such as Linux refuse to run a program
    // that is still open for writing.
    transfer->file.reset();

    // The previous installer of that name goes first. If the rename then fails, the part file is
    // removed as well and neither remains.
    removeUpdateFile(*dir, offer.fileName);
    if (::renameat(dir->get(), updateNative(partName).constData(), dir->get(),
                   updateNative(offer.fileName).constData())
        != 0) {
        const int error = errno;
        failWith(FileSystemError(u"Não foi possível gravar a atualização."_s, QDir(folder).filePath(partName),
                                 error));
    }
    co_return VerifiedInstaller{
        .path = QDir(folder).filePath(offer.fileName), .digest = offer.digest, .size = offer.size};
}

QCoro::Task<> WindowsAppUpdater::launch(VerifiedInstaller installer)
{
    const QString folder = _folder;
    const InstallerLauncher launcher = _launcher;
    const QStringList arguments = installerArguments();
    // Only the direct parent of the path counts. cleanPath folds "." and ".." as text, so
    // /c/u/../u/x.exe is inside /c/u while /c/u/v/x.exe is not.
    const QFileInfo info(installer.path);
    // Only an installer inside the update folder is ever started.
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        throw UpdateException(kDigestMismatch);
    {
        // Cleared before the launch goes on, so a note found later belongs to this attempt. A
        // missing note is fine; any other error stops the launch, because the old note would be
        // read as a new failure. The block closes the folder before the wait.
        const UpdateFd dir = openUpdateFolder(folder, false);
        if (::unlinkat(dir.get(), updateNative(kFailureNote).constData(), 0) != 0 && errno != ENOENT)
            throwUpdateFileError(QDir(folder).filePath(kFailureNote));
    }
    const bool matches = co_await runInWorker(&installerStillMatches, folder, info.fileName(),
                                              installer.digest, installer.size);
    // A file that no longer matches is deleted, so it cannot be offered to launch again. When the
    // launcher fails instead, the file stays for another try.
    if (!matches) {
        const UpdateFd dir = openUpdateFolder(folder, false);
        removeUpdateFile(dir, info.fileName());
        throw UpdateException(kDigestMismatch);
    }
    if (!launcher(installer.path, arguments))
        throw Error(u"Não foi possível iniciar o instalador."_s);
}

bool WindowsAppUpdater::lastAttemptFailed() const
{
    struct stat status { };
    // lstat does not follow links, so a link with the note's name counts even when its target is
    // gone.
    return ::lstat(updateNative(QDir(_folder).filePath(kFailureNote)).constData(), &status) == 0;
}

} // namespace tirven
