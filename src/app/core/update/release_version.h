// A released build of the program: major, minor and patch as the user reads them, and the
// build number that orders two builds of one version.
#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>

namespace tirven {

struct ReleaseVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    qint64 build = 0;

    /**
     * `text` is "major.minor.patch", each part 0 or a decimal number without a leading zero;
     * `build` is at least 1. Throws FormatError("Versão inválida") otherwise.
     */
    [[nodiscard]] static ReleaseVersion parse(const QString &text, qint64 build);

    /** "1.0.0": major, minor and patch without the build. */
    [[nodiscard]] QString label() const;

    // Major, then minor, then patch, then build: the first difference decides.
    friend auto operator<=>(const ReleaseVersion &, const ReleaseVersion &) = default;
};

} // namespace tirven
