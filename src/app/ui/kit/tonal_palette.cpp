/*
 * Converts between sRGB and CIE Lab so that a colour can be split into hue, chroma and tone and
 * rebuilt at another tone. The way in goes from sRGB through linear light and XYZ to Lab, and the
 * way out reverses each step. A palette keeps only the hue angle and chroma of its source; tone()
 * adds the lightness and lowers the chroma until the result fits sRGB.
 */
#include "ui/kit/tonal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tirven {

namespace {

// D65 white point, sRGB primaries.
constexpr double kXn = 0.95047;
constexpr double kYn = 1.0;
constexpr double kZn = 1.08883;
// These mark where the cube root gives way to a straight line near black. Their product is 8, so
// at the threshold both branches of labF give 24/116 = 6/29 and the curve has no step.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double toLinear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double fromLinear(double linear)
{
    const double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return c * 255.0;
}

double labF(double t)
{
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}
double labFInverse(double f)
{
    // Testing the cube against the same threshold makes the inverse switch branches exactly where
    // labF does.
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116.0 * f - 16.0) / kKappa;
}

struct Lab {
    double l, a, b;
};

Lab labOf(QRgb color)
{
    const double r = toLinear(qRed(color));
    const double g = toLinear(qGreen(color));
    const double b = toLinear(qBlue(color));
    const double x = 0.4123907993 * r + 0.3575843394 * g + 0.1804807884 * b;
    const double y = 0.2126390059 * r + 0.7151686788 * g + 0.0721923054 * b;
    const double z = 0.0193308187 * r + 0.1191947798 * g + 0.9505321522 * b;
    const double fx = labF(x / kXn), fy = labF(y / kYn), fz = labF(z / kZn);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Linear sRGB of a Lab colour; channels may fall outside 0…1 (out of gamut).
std::array<double, 3> linearOf(const Lab &lab)
{
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0;
    const double fz = fy - lab.b / 200.0;
    const double x = kXn * labFInverse(fx), y = kYn * labFInverse(fy), z = kZn * labFInverse(fz);
    return {3.2409699419 * x - 1.5373831776 * y - 0.4986107603 * z,
            -0.9692436363 * x + 1.8759675015 * y + 0.0415550574 * z,
            0.0556300797 * x - 0.2039769589 * y + 1.0569715142 * z};
}

bool inGamut(const std::array<double, 3> &rgb)
{
    // Rounding can carry a colour on the gamut's edge slightly past 0 or 1; the slack still counts
    // it as inside.
    constexpr double slack = 1e-9;
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -slack && c <= 1.0 + slack; });
}

Lab labAt(double tone, double hue, double chroma)
{
    const double radians = hue * std::numbers::pi / 180.0;
    return {tone, chroma * std::cos(radians), chroma * std::sin(radians)};
}

} // namespace

TonalPalette TonalPalette::of(QRgb color)
{
    const Lab lab = labOf(color);
    // atan2 returns -180 to 180 degrees, and negative angles are moved up a turn: -90 becomes 270.
    // For greys the angle means little, as their chroma is close to 0.
    double hue = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    return {hue, std::hypot(lab.a, lab.b)};
}

double TonalPalette::toneOf(QRgb color)
{
    return labOf(color).l;
}

QColor TonalPalette::tone(double tone) const
{
    if (tone <= 0.0)
        return QColor(0, 0, 0);
    if (tone >= 100.0)
        return QColor(255, 255, 255);
    // The largest chroma up to the asked one that sRGB can show at this tone
    // and hue; chroma 0 (a grey) is always inside.
    double low = 0.0;
    // A negative chroma counts as 0, since it would otherwise point to the opposite hue.
    double high = std::max(0.0, _chroma);
    if (!inGamut(linearOf(labAt(tone, _hue, high)))) {
        // Bisection keeps `low` inside the gamut and `high` outside. Thirty halvings narrow a
        // range of 100 to about 0.0000001, far below one channel step; taking `low` at the end
        // guarantees a colour that passed the test.
        for (int step = 0; step < 30; ++step) {
            const double mid = (low + high) / 2.0;
            (inGamut(linearOf(labAt(tone, _hue, mid))) ? low : high) = mid;
        }
        high = low;
    }
    const auto rgb = linearOf(labAt(tone, _hue, high));
    const auto channel = [](double linear) {
        return std::clamp(int(std::lround(fromLinear(std::clamp(linear, 0.0, 1.0)))), 0, 255);
    };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

} // namespace tirven
