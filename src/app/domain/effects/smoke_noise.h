// The session smoke's mist texture: 384 by 128 bytes of domain-warped, five-octave value
// noise that tiles seamlessly both ways. The same bytes on every run (lattice seeded with 7);
// costly enough to be made once, in a worker, at start-up.
#pragma once

#include <QByteArray>

namespace tirven {

struct SmokeNoise {
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 128;

    /** The texture, row by row (kWidth * kHeight bytes). */
    [[nodiscard]] static QByteArray pixels();
};

} // namespace tirven
