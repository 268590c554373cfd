/*
 * Turns a version text and a build number into comparable numbers, and back into a label.
 */
#include "core/update/release_version.h"

#include "base/errors.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tirven {

ReleaseVersion ReleaseVersion::parse(const QString &text, qint64 build)
{
    static const QRegularExpression pattern(u"^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    // A build below 1 is refused with the same message as a malformed text.
    if (!match.hasMatch() || build < 1)
        throw FormatError(u"Versão inválida"_s);
    ReleaseVersion version{.build = build};
    // Capture 0 is the whole match, so part i comes from capture i + 1: "1.20.3" gives major 1,
    // minor 20, patch 3.
    qint64 *parts[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        *parts[i] = match.capturedView(i + 1).toLongLong(&ok);
        // A part too long for a number is no version we could compare.
        if (!ok)
            throw FormatError(u"Versão inválida"_s);
    }
    return version;
}

QString ReleaseVersion::label() const
{
    return u"%1.%2.%3"_s.arg(major).arg(minor).arg(patch);
}

} // namespace tirven
