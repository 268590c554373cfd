// The font inside a WOFF 1.0 file, as the TrueType/OpenType file it was made from: the build
// turns the packaged WOFF fonts into TTF files once, so the app reads them without inflating.
#pragma once

#include <QByteArray>

#include <stdexcept>

namespace tirven {

/** A WOFF file that is damaged or no WOFF 1.0 font; the message names the fault. */
class WoffError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/**
 * The sfnt file (TrueType or CFF) that `woff` wraps: its tables inflated, each checked against
 * the length and checksum the WOFF directory gives, laid out four-byte aligned in directory order
 * with the original header fields; metadata and private blocks are left out. Throws WoffError.
 */
[[nodiscard]] QByteArray sfntFromWoff(const QByteArray &woff);

} // namespace tirven
