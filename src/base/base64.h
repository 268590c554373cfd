// Strict base64 (RFC 4648 section 4) and base64url (section 5). The readers accept only the
// canonical text of some bytes: no white space or line breaks, no letters outside the alphabet,
// unused bits of the last group zero.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace tirven {

// Padding: base64 is always written and read with "=" padding (length a multiple of 4).
// base64url is written without padding and its reader refuses "=": its length is a multiple
// of 4 plus 0, 2 or 3.

[[nodiscard]] QString toBase64(const QByteArray &bytes);
/** The bytes of canonical padded base64 text, or nothing. */
[[nodiscard]] std::optional<QByteArray> fromBase64Strict(QStringView text);
/** As `fromBase64Strict`, but throws FormatError("Texto base64 inválido."). */
[[nodiscard]] QByteArray parseBase64(QStringView text);

[[nodiscard]] QString toBase64Url(const QByteArray &bytes);
/** The bytes of canonical unpadded base64url text, or nothing. */
[[nodiscard]] std::optional<QByteArray> fromBase64UrlStrict(QStringView text);
/** As `fromBase64UrlStrict`, but throws FormatError("Texto base64 inválido."). */
[[nodiscard]] QByteArray parseBase64Url(QStringView text);

} // namespace tirven
