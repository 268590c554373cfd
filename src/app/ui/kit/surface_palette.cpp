/*
 * Holds one constant tone record per theme and returns a reference to it, valid for the whole run.
 */
#include "ui/kit/surface_palette.h"

namespace tirven {

namespace {

// The values are positional and follow the field order of `SurfaceTones`, with alpha in the top
// byte; reordering the fields would silently shift the colours.
constexpr SurfaceTones kBlack{0xFF0F0F12, 0xFF151518, 0xFF1B1B1F, 0xFF24242A,  0xFF2E2E36,
                              0xFF30303A, 0xFF3B3B45, 0xFF73737F, std::nullopt};
constexpr SurfaceTones kNavy{0xFF0E131C, 0xFF121824, 0xFF171E2B, 0xFF1E2735,  0xFF27313F,
                             0xFF233043, 0xFF344052, 0xFF667487, std::nullopt};
constexpr SurfaceTones kGreen{0xFF0B120D, 0xFF0F1811, 0xFF142017, 0xFF1B2A1E, 0xFF243627,
                              0xFF223727, 0xFF324834, 0xFF66826A, 0x332E6A2C};
constexpr SurfaceTones kWhite{0xFF1A1B20, 0xFF1F2126, 0xFF25282E, 0xFF2B2E35, 0xFF30333A,
                              0xFF383B43, 0xFF50555F, 0xFF99A0AD, 0x29F4F6FB};

} // namespace

const SurfaceTones &surfaceTones(AppTheme theme)
{
    switch (theme) {
    case AppTheme::black:
        return kBlack;
    case AppTheme::navy:
        return kNavy;
    case AppTheme::green:
        return kGreen;
    case AppTheme::white:
        return kWhite;
    }
    // Reached only by a value outside the four enumerators.
    return kNavy;
}

} // namespace tirven
