/*
 * Resolves surfaces and accent from a theme, with fixed fallbacks. The widget overloads look up
 * the theme and hand it to the theme overloads, which alone deal with a null or incomplete one.
 */
#include "ui/kit/surfaces.h"

#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_theme.h"

namespace tirven {

std::optional<QColor> AppSurfaces::glassTint() const
{
    if (const auto tint = tones().glassTint)
        return QColor::fromRgba(*tint);
    return std::nullopt;
}

AppSurfaces surfaces(const TirThemeData *theme)
{
    if (theme && theme->appSurfaces)
        return *theme->appSurfaces;
    return AppSurfaces(AppTheme::navy);
}

AppSurfaces surfaces(const QWidget *widget)
{
    // The looked-up theme is held until the full expression ends, and the result is a copy.
    return surfaces(tirThemeOf(widget).get());
}

QColor brandAccent(const TirThemeData *theme)
{
    if (theme && theme->brandColors)
        return theme->brandColors->accent;
    return QColor::fromRgba(TirColors::defaultAccent);
}

QColor brandAccent(const QWidget *widget)
{
    return brandAccent(tirThemeOf(widget).get());
}

QColor brandTint(const TirThemeData *theme, const QColor &color, qreal alpha)
{
    const QColor accent = brandAccent(theme);
    const AppSurfaces tones = surfaces(theme);
    // Both must match: the default accent on another theme is still mixed with that theme's panel.
    if (accent.rgba() == TirColors::defaultAccent && tones.theme() == AppTheme::navy)
        return color;
    return TirColors::over(TirColors::withAlpha(accent, alpha), tones.panel());
}

QColor brandTint(const QWidget *widget, const QColor &color, qreal alpha)
{
    return brandTint(tirThemeOf(widget).get(), color, alpha);
}

} // namespace tirven
