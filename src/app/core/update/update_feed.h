// The signed offer of the update feed: which installer to fetch, its size and SHA-256 digest,
// the version it installs and the conditions it names, with an Ed25519 signature over a fixed
// text built from those fields. Only an offer whose signature verifies may be acted upon.
#pragma once

#include "base/errors.h"
#include "core/update/release_version.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tirven {

/** A failed update step, with the message the user sees as it is. */
class UpdateException : public Error {
public:
    using Error::Error;
};

/** The feed's path on the service's web site. */
inline constexpr auto kUpdateFeedPath = "/atualizacao/windows-x64.json";

/** The feed address on the site `site` (an address without path). */
[[nodiscard]] QUrl updateFeedUri(const QUrl &site);

/** Lower-case hexadecimal, two digits a byte. */
[[nodiscard]] QString hexOf(const QByteArray &bytes);

struct UpdateOffer {
    /** Longest feed body that is read. */
    static constexpr qsizetype kMaxFeedBytes = 65'536;

    QString channel;
    QString platform;
    QString fileName;
    /** SHA-256 of the installer, 64 lower-case hexadecimal digits. */
    QString digest;
    ReleaseVersion version;
    qint64 minimumSchema = 0;
    qint64 size = 0;
    QByteArray signature;

    /**
     * Reads the feed body (UTF-8 bytes). Throws FormatError with the feed's message for a body
     * that is no JSON, a document of another format, a missing field or one of another kind, an
     * invalid file name, digest or size, a malformed signature or an invalid version.
     */
    [[nodiscard]] static UpdateOffer parse(const QByteArray &utf8);

    /** "1.0.1": the version without its build. */
    [[nodiscard]] QString versionLabel() const { return version.label(); }
    /** The nine lines the signature covers, joined by line feeds. */
    [[nodiscard]] QString signedText() const;
    /**
     * Whether the signature verifies with `publicKeyHex` (64 hexadecimal digits) or, without one,
     * with one of the keys built into the program. A signature that is not 64 bytes long fails
     * without any key being tried; a malformed key fails on its own.
     */
    [[nodiscard]] bool verify(const std::optional<QString> &publicKeyHex = std::nullopt) const;
};

} // namespace tirven
