/*
 * Seeds the generator and draws bounded integers from it.
 */
#include "domain/effects/effect_random.h"

#include <algorithm>

namespace tirven {

EffectRandom EffectRandom::fresh()
{
    std::random_device device;
    return EffectRandom((quint64(device()) << 32) ^ device());
}

int EffectRandom::between(int lo, int hi)
{
    const int span = hi - lo + 1;
    // Clamping to `span - 1` keeps hi the largest result.
    return lo + std::min(int(next() * span), span - 1);
}

} // namespace tirven
