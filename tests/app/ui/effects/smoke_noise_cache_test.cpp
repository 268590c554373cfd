// The noise texture is made once per process, in a worker, and shared while in flight.
#include "ui/effects/smoke_noise_cache.h"

#include "domain/effects/smoke_noise.h"

#include <gtest/gtest.h>

namespace tirven {
namespace {

TEST(SmokeNoiseCache, makesTheTextureOnceAndSharesIt)
{
    SmokeNoiseCache::precache();
    QFuture<QByteArray> first = SmokeNoiseCache::load();
    QFuture<QByteArray> second = SmokeNoiseCache::load();
    first.waitForFinished();
    ASSERT_TRUE(second.isFinished()); // the same making, not a second one
    EXPECT_EQ(first.result().size(), SmokeNoise::kWidth * SmokeNoise::kHeight);
    EXPECT_EQ(SmokeNoiseCache::ready().constData(), first.result().constData());
}

} // namespace
} // namespace tirven
