// The theme extension carrying the app theme, whose tone record gives every
// surface colour; and the lookups through which widgets read the nearest
// theme's surfaces and accent.
#pragma once

#include "ui/kit/surface_palette.h"

#include <QColor>

#include <optional>

class QWidget;

namespace tirven {

struct TirThemeData;

class AppSurfaces {
public:
    explicit AppSurfaces(AppTheme theme = AppTheme::navy)
        : _theme(theme)
    {
    }

    [[nodiscard]] AppTheme theme() const { return _theme; }
    [[nodiscard]] QColor canvas() const { return QColor::fromRgba(tones().canvas); }
    [[nodiscard]] QColor inset() const { return QColor::fromRgba(tones().inset); }
    [[nodiscard]] QColor panel() const { return QColor::fromRgba(tones().panel); }
    [[nodiscard]] QColor raised() const { return QColor::fromRgba(tones().raised); }
    [[nodiscard]] QColor highest() const { return QColor::fromRgba(tones().highest); }
    [[nodiscard]] QColor selected() const { return QColor::fromRgba(tones().selected); }
    [[nodiscard]] QColor border() const { return QColor::fromRgba(tones().border); }
    [[nodiscard]] QColor controlBorder() const { return QColor::fromRgba(tones().controlBorder); }
    [[nodiscard]] std::optional<QColor> glassTint() const;

    bool operator==(const AppSurfaces &) const = default;

private:
    [[nodiscard]] const SurfaceTones &tones() const { return surfaceTones(_theme); }

    AppTheme _theme;
};

/** The surfaces of the nearest theme above `widget`, or navy's when it carries none. */
[[nodiscard]] AppSurfaces surfaces(const QWidget *widget);
[[nodiscard]] AppSurfaces surfaces(const TirThemeData *theme);

/** The accent of the nearest theme above `widget`, or 0xFF79BAFF when it carries none. */
[[nodiscard]] QColor brandAccent(const QWidget *widget);
[[nodiscard]] QColor brandAccent(const TirThemeData *theme);

/**
 * A tint of the accent for backgrounds. With the default look (accent exactly
 * 0xFF79BAFF on navy) it is `color` itself, the caller's hand-tuned colour;
 * otherwise the accent at `alpha` over the current panel tone (opaque).
 */
[[nodiscard]] QColor brandTint(const QWidget *widget, const QColor &color, qreal alpha);
[[nodiscard]] QColor brandTint(const TirThemeData *theme, const QColor &color, qreal alpha);

} // namespace tirven
