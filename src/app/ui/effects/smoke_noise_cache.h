// The process's one copy of the smoke noise texture, made once in a worker: start-up asks
// for it early (precache) so that the first running block finds it ready.
#pragma once

#include <QByteArray>
#include <QFuture>

namespace tirven {

struct SmokeNoiseCache {
    /** Starts making the texture unless it exists or is being made. */
    static void precache() { (void)load(); }
    /** The texture's one making: finished once made, shared while in flight. */
    [[nodiscard]] static QFuture<QByteArray> load();
    /** The texture when made, else empty. */
    [[nodiscard]] static QByteArray ready();
};

} // namespace tirven
