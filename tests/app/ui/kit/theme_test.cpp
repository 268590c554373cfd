/*
 * Pins the colours and metrics that widgets take from the kit's themes, exactly where a colour is
 * fixed and within a tolerance where it comes from tonal palette arithmetic. A brand and an app
 * theme go in together; the tests follow them into the colour scheme, into the theme data built
 * for that pair, and out again through lookups that start at a widget and climb its parents. The
 * lookup tests attach a theme to one widget and read it through a descendant. The last test needs
 * no theme and works on raw premultiplied pixels.
 */
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/tonal_palette.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace tirven {
namespace {

QColor rgb(QRgb value)
{
    // fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor drops. The glass
    // tints need it: 0x332E6A2C must stay at alpha 0x33, that is 51, and not become opaque.
    return QColor::fromRgba(value);
}

TEST(Surfaces, fallBackToNavyAndTheDefaultAccentWithoutATheme)
{
    QWidget bare;
    EXPECT_EQ(surfaces(&bare).theme(), AppTheme::navy);
    EXPECT_EQ(brandAccent(&bare), rgb(0xFF79BAFF));

    // A theme that carries neither extension falls back the same way.
    auto without = std::make_shared<TirThemeData>(*tirThemeData(BrandTheme::crimson, AppTheme::green));
    // The resets act on a copy, so the theme data that tirThemeData returned keeps both
    // extensions.
    without->brandColors.reset();
    without->appSurfaces.reset();
    QWidget scope;
    QWidget child(&scope);
    setTirTheme(&scope, without);
    // The copied theme was built for green, yet the panel is navy's 0xFF171E2B: once the extension
    // is gone, the fallback takes nothing from the rest of the theme.
    EXPECT_EQ(surfaces(&child).panel(), rgb(0xFF171E2B));
    EXPECT_EQ(brandAccent(&child), rgb(0xFF79BAFF));
}

TEST(Surfaces, theNearestThemeWins)
{
    QWidget outer;
    // Parents are declared before their children, so the children are destroyed first and detach
    // themselves. In the reverse order a parent would delete a child that lives on the stack.
    QWidget inner(&outer);
    QWidget leaf(&inner);
    setTirTheme(&outer, tirThemeData(BrandTheme::moss, AppTheme::black));
    EXPECT_EQ(brandAccent(&leaf), rgb(0xFF8DCC59));
    EXPECT_EQ(surfaces(&leaf).canvas(), rgb(0xFF0F0F12));
    // This theme is set after the leaf has already been looked up once, so the checks below also
    // show that the earlier answer is not kept.
    setTirTheme(&inner, tirThemeData(BrandTheme::violet, AppTheme::white));
    EXPECT_EQ(brandAccent(&leaf), rgb(0xFFC58AFF));
    EXPECT_EQ(surfaces(&leaf).controlBorder(), rgb(0xFF99A0AD));
    // A theme reaches only downwards: the one on the inner widget leaves its parent's accent
    // alone.
    EXPECT_EQ(brandAccent(&outer), rgb(0xFF8DCC59));
}

TEST(Surfaces, toneRecordsAndGlassTints)
{
    EXPECT_EQ(AppSurfaces(AppTheme::green).selected(), rgb(0xFF223727));
    EXPECT_EQ(AppSurfaces(AppTheme::white).highest(), rgb(0xFF30333A));
    EXPECT_EQ(AppSurfaces(AppTheme::navy).raised(), rgb(0xFF1E2735));
    EXPECT_EQ(AppSurfaces(AppTheme::black).border(), rgb(0xFF3B3B45));
    // Black and navy have no tint at all, so a caller must test the result before using it as a
    // colour.
    EXPECT_FALSE(AppSurfaces(AppTheme::black).glassTint());
    EXPECT_FALSE(AppSurfaces(AppTheme::navy).glassTint());
    EXPECT_EQ(AppSurfaces(AppTheme::green).glassTint(), rgb(0x332E6A2C));
    EXPECT_EQ(AppSurfaces(AppTheme::white).glassTint(), rgb(0x29F4F6FB));
}

TEST(Surfaces, brandTintKeepsTheHandTunedColourOnlyForTheDefaultLook)
{
    const QColor mine = rgb(0xFF223355);
    const auto navy = tirThemeData(BrandTheme::tirven, AppTheme::navy);
    EXPECT_EQ(brandTint(navy.get(), mine, 0.2), mine);

    // 0xFF79BAFF at 20 % (alpha 51) over 0xFF1B1B1F.
    const auto black = tirThemeData(BrandTheme::tirven, AppTheme::black);
    // Per channel: red 121 * 0.2 + 27 * 0.8 = 45.8, green 186 * 0.2 + 27 * 0.8 = 58.8, blue 255 *
    // 0.2 + 31 * 0.8 = 75.8, each rounded. The hand-tuned colour plays no part.
    EXPECT_EQ(brandTint(black.get(), mine, 0.2), QColor(46, 59, 76));
    EXPECT_EQ(brandTint(black.get(), mine, 0.2).alpha(), 255);

    // Another accent on navy is tinted too.
    const auto kronos = tirThemeData(BrandTheme::kronos, AppTheme::navy);
    // At full strength nothing of the surface shows through, so the result is the accent itself.
    EXPECT_EQ(brandTint(kronos.get(), mine, 1.0), rgb(0xFFF4BE43));
}

TEST(ColorScheme, surfacesFollowTheAppThemeAndAccentsTheBrand)
{
    const TirColorScheme &neutral = neutralColorScheme();
    EXPECT_EQ(neutral.surface, rgb(0xFF171E2B));
    EXPECT_EQ(neutral.surfaceContainerHighest, rgb(0xFF27313F));
    EXPECT_EQ(neutral.outline, rgb(0xFF667487));
    EXPECT_EQ(neutral.surfaceTint.alpha(), 0);
    EXPECT_EQ(brandColorScheme(BrandTheme::tirven, AppTheme::navy), neutral);

    // tirven keeps the seed's accent roles on green surfaces.
    const TirColorScheme green = brandColorScheme(BrandTheme::tirven, AppTheme::green);
    EXPECT_EQ(green.primary, neutral.primary);
    EXPECT_EQ(green.primaryContainer, neutral.primaryContainer);
    EXPECT_EQ(green.surface, rgb(0xFF142017));
    EXPECT_EQ(green.surfaceDim, rgb(0xFF0B120D));
    EXPECT_EQ(green.surfaceContainerLow, rgb(0xFF0F1811));
    EXPECT_EQ(green.outline, rgb(0xFF66826A));
    EXPECT_EQ(green.outlineVariant, rgb(0xFF324834));

    const TirColorScheme moss = brandColorScheme(BrandTheme::moss, AppTheme::black);
    const QColor a = rgb(0xFF8DCC59);
    const QColor k = rgb(0xFF10151E);
    EXPECT_EQ(moss.primary, a);
    EXPECT_EQ(moss.tertiary, a);
    EXPECT_EQ(moss.onSecondary, k);
    EXPECT_EQ(moss.onTertiaryFixedVariant, k);
    EXPECT_EQ(moss.onPrimaryContainer, a);
    EXPECT_EQ(moss.primaryContainer, TirColors::over(TirColors::withAlpha(a, 0.14), rgb(0xFF1B1B1F)));
    // Red, for example: 141 + (255 - 141) * 0.25 = 169.5, rounded to 170.
    EXPECT_EQ(moss.primaryFixed, QColor(170, 217, 131)); // 25 % toward white
    // Red again: 141 * 0.35 + 16 * 0.65 = 59.75, rounded to 60.
    EXPECT_EQ(moss.inversePrimary, QColor(60, 85, 51)); // 65 % toward the dark ink
    EXPECT_EQ(moss.surface, rgb(0xFF1B1B1F));
}

TEST(ColorScheme, seedPalettesKeepHueAndTone)
{
    const TonalPalette seed = TonalPalette::of(0xFF79BAFF);
    const TirColorScheme &s = neutralColorScheme();
    // Accents are light (tone 80) in the seed's hue; their ink is dark (tone 20).
    EXPECT_NEAR(TonalPalette::toneOf(s.primary.rgba()), 80, 0.6);
    // The tone is measured back from an 8-bit colour, whose rounding shifts it a little, hence the
    // tolerance.
    EXPECT_NEAR(TonalPalette::toneOf(s.onPrimary.rgba()), 20, 0.6);
    EXPECT_NEAR(TonalPalette::of(s.primary.rgba()).hue(), seed.hue(), 2.0);
    // Chroma 36, or as much as sRGB shows at that tone and hue.
    EXPECT_GT(TonalPalette::of(s.primary.rgba()).chroma(), 25);
    EXPECT_LT(TonalPalette::of(s.primary.rgba()).chroma(), 36.5);
    // The tertiary hue lies 60 degrees on from the seed's. EXPECT_NEAR compares plain numbers, so
    // fmod first brings a sum past 360 back into the circle.
    EXPECT_NEAR(TonalPalette::of(s.tertiary.rgba()).hue(), std::fmod(seed.hue() + 60, 360), 2.5);
    EXPECT_NEAR(TonalPalette::toneOf(s.onSurface.rgba()), 90, 0.6);
    // At the two ends of the tone scale hue and chroma no longer matter: the result is pure black
    // or white.
    EXPECT_EQ(TonalPalette(200, 40).tone(0), QColor(0, 0, 0));
    EXPECT_EQ(TonalPalette(200, 40).tone(100), QColor(255, 255, 255));
    // A chroma sRGB cannot show is lowered; tone and hue stay.
    const QColor vivid = TonalPalette(140, 200).tone(50);
    EXPECT_NEAR(TonalPalette::toneOf(vivid.rgba()), 50, 0.6);
    EXPECT_NEAR(TonalPalette::of(vivid.rgba()).hue(), 140, 2.0);
}

TEST(ThemeData, carriesTheChoicesLooks)
{
    const auto t = tirThemeData(BrandTheme::crimson, AppTheme::green);
    EXPECT_EQ(t->brandColors->accent, rgb(0xFFFF6B75));
    EXPECT_EQ(t->appSurfaces->theme(), AppTheme::green);
    EXPECT_EQ(t->scaffoldBackground.alpha(), 0);
    EXPECT_EQ(t->dividerColor, rgb(0xFF324834));
    EXPECT_EQ(t->fontFamilies.first(), QStringLiteral("Manrope"));
    EXPECT_EQ(t->headlineSmall.pixelSize(), 24);
    EXPECT_EQ(t->headlineSmall.weight(), QFont::DemiBold);
    EXPECT_EQ(t->headlineSmall.letterSpacing(), -0.5);
    // The input's fill and outline equal surfaceContainerLow and outline of the green scheme
    // checked above.
    EXPECT_EQ(t->input.fill, rgb(0xFF0F1811));
    EXPECT_EQ(t->input.side.color, rgb(0xFF66826A));
    EXPECT_EQ(t->popupMenu.background, rgb(0xFF243627));
    EXPECT_EQ(t->popupMenu.side.color, rgb(0xFF324834));
    EXPECT_EQ(t->notice.background, rgb(0xFF1B2A1E));
    EXPECT_EQ(t->notice.actionColor, rgb(0xFFFF6B75));
    EXPECT_EQ(t->notice.side.color, rgb(0xFF324834));
    EXPECT_EQ(t->notice.width, 440);
    EXPECT_EQ(t->notice.radius, 12);
    EXPECT_EQ(t->notice.contentColor, rgb(0xFFECEAF2));
    EXPECT_EQ(t->notice.contentFont.pixelSize(), 12);
    // The filled default is the accent style, the outlined one the neutral style.
    EXPECT_EQ(t->filledButton.backgroundAt({}), rgb(0xFFFF6B75));
    EXPECT_EQ(t->outlinedButton.backgroundAt({}), TirColors::hairline(0.06));
    EXPECT_EQ(t->textButton.foregroundAt({}), rgb(0xFFFF6B75));

    // Main-window themes never show tooltips on hover; note windows do, after 400 ms.
    EXPECT_TRUE(t->tooltip.manual);
    // This is 24 hours in milliseconds.
    EXPECT_EQ(t->tooltip.waitMs, 86'400'000);
    const auto hinted = tirThemeData(BrandTheme::crimson, AppTheme::green, true);
    EXPECT_FALSE(hinted->tooltip.manual);
    EXPECT_EQ(hinted->tooltip.waitMs, 400);

    const TirBoxDecoration panel = tirPanelDecoration(AppSurfaces(AppTheme::white));
    EXPECT_EQ(panel.fill, rgb(0xFF25282E));
    EXPECT_EQ(panel.radius, 16);
    EXPECT_EQ(panel.side.color, QColor(255, 255, 255, 20));
    EXPECT_EQ(TirColors::hairline(), QColor(255, 255, 255, 20));
}

// The crystal and the book's gem are tinted by multiplying every premultiplied channel by the
// colour's, alpha included: white takes the tint, a half-transparent tint halves the coverage.
TEST(TirColorsTint, multipliesEveryPremultipliedChannel)
{
    struct Case {
        QRgb pixel;
        QColor tint;
        QRgb expected; // premultiplied
    };
    const Case cases[] = {
        {qRgba(255, 255, 255, 255), QColor(200, 100, 50), qRgba(200, 100, 50, 255)},
        {qRgba(128, 64, 0, 255), QColor(255, 255, 255), qRgba(128, 64, 0, 255)},
        {qRgba(255, 255, 255, 255), QColor(200, 100, 50, 128), qPremultiply(qRgba(200, 100, 50, 128))},
        {qPremultiply(qRgba(255, 255, 255, 128)), QColor(255, 0, 0), qRgba(128, 0, 0, 128)},
        {qRgba(0, 0, 0, 0), QColor(10, 20, 30), qRgba(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        // Two pixels wide, so that reading index 1 below shows the tint goes beyond the first
        // pixel of a row. fill takes the raw pixel value, which is why the cases give it already
        // premultiplied.
        QImage source(2, 1, QImage::Format_ARGB32_Premultiplied);
        source.fill(c.pixel);
        const QImage tinted = TirColors::multiplied(source, c.tint);
        // The cast below reads the row as 32-bit QRgb values, so a different format has to stop
        // the test here.
        ASSERT_EQ(tinted.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(tinted.size(), source.size());
        // In the half-transparent tint case red becomes 200 * 128 / 255, about 100, and alpha 128.
        // Scaling the colour by the tint's alpha as well keeps each channel no larger than alpha,
        // as premultiplied pixels require.
        EXPECT_EQ(reinterpret_cast<const QRgb *>(tinted.constScanLine(0))[1], c.expected)
            << std::hex << c.pixel << " " << c.tint.name(QColor::HexArgb).toStdString();
    }
}

} // namespace
} // namespace tirven
