// Secure random bytes and ids from the operating system's generator (through libsodium).
// Ids are lower-case hexadecimal: 32 digits from the default 16 bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace tirven {

/** `n` bytes from the secure random source; throws RangeError when `n` is negative. */
[[nodiscard]] QByteArray secureRandomBytes(qsizetype n);

/** `bytes` secure random bytes as lower-case hexadecimal (2 digits a byte). */
[[nodiscard]] QString randomHexId(qsizetype bytes = 16);

} // namespace tirven
