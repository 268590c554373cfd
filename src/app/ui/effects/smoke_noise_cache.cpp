/*
 * Makes the noise texture once per process on a thread-pool worker and hands the same future to
 * each caller.
 */
#include "ui/effects/smoke_noise_cache.h"

#include "domain/effects/smoke_noise.h"

#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace tirven {

namespace {

std::optional<QFuture<QByteArray>> &smokeNoiseMaking()
{
    static std::optional<QFuture<QByteArray>> making;
    return making;
}

} // namespace

QFuture<QByteArray> SmokeNoiseCache::load()
{
    auto &making = smokeNoiseMaking();
    if (!making)
        making = QtConcurrent::run([] { return SmokeNoise::pixels(); });
    return *making;
}

QByteArray SmokeNoiseCache::ready()
{
    const auto &making = smokeNoiseMaking();
    // Finished is checked first because result() would block the caller until the worker is done.
    return making && making->isFinished() ? making->result() : QByteArray();
}

} // namespace tirven
