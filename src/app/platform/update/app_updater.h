// The file and network side of the self-update: fetches the signed feed, downloads the offered
// installer into the private update folder while checking its size and SHA-256 digest, checks
// it once more and starts it detached with an argument vector (never through a shell).
#pragma once

#include "base/clock.h"
#include "core/update/update_feed.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tirven {

/** An installer in the update folder whose size and digest matched the signed offer. */
struct VerifiedInstaller {
    QString path;
    QString digest;
    qint64 size = 0;
};

/** Starts `program` with `arguments`, detached; false when it could not be started. */
using InstallerLauncher = std::function<bool(const QString &program, const QStringList &arguments)>;

class WindowsAppUpdater {
public:
    /** Longest wait for the connection, the reply's head and each piece of the feed. */
    static constexpr qint64 kWaitLimitMs = 20'000;
    /** Longest pause between two pieces of the installer. */
    static constexpr qint64 kDownloadPauseLimitMs = 120'000;

    /**
     * `feedUri` must be https (plain http only for 127.0.0.1, as `httpSchemeAllowed` says); throws
     * ArgumentError otherwise. `folder` is the update folder, made private to the user.
     */
    WindowsAppUpdater(QUrl feedUri, QString folder, InstallerLauncher launcher, Clock &clock = systemClock());

    /** "tirven-atualizacao" in the user's own cache folder (the shared temporary folder only when there is
     * none). */
    [[nodiscard]] static QString defaultFolder();
    /** The system's detached process start. */
    [[nodiscard]] static InstallerLauncher detachedLauncher();

    [[nodiscard]] const QUrl &feedUri() const { return _feedUri; }
    [[nodiscard]] const QString &folder() const { return _folder; }
    /** The feed address resolved with "/baixar/" + the file name. */
    [[nodiscard]] QUrl downloadUri(const QString &fileName) const;
    /** The installer's command line, in order. */
    [[nodiscard]] QStringList installerArguments() const;

    /** The parsed offer of the feed; fails with UpdateException or FormatError. */
    [[nodiscard]] QCoro::Task<UpdateOffer> fetchOffer();
    /**
     * Downloads the offer's installer; `progress` receives the fraction received so far. Nothing
     * is left in the folder unless the whole file matched the offer's size and digest.
     */
    [[nodiscard]] QCoro::Task<VerifiedInstaller> download(UpdateOffer offer,
                                                          std::function<void(double)> progress);
    /** Deletes an old failure note, checks the installer again and starts it detached. */
    [[nodiscard]] QCoro::Task<> launch(VerifiedInstaller installer);
    /** Whether the installer left its failure note (an error while looking counts as no). */
    [[nodiscard]] bool lastAttemptFailed() const;

private:
    QUrl _feedUri;
    QString _folder;
    InstallerLauncher _launcher;
    Clock *_clock;
};

} // namespace tirven
