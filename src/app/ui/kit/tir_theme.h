// The app's theme data for a (brand theme, app theme) pair: colour scheme,
// accent and surfaces, fonts, button styles, inputs, menus, tooltips, notices.
// A theme is set on a scope widget and read below it (the nearest scope wins).
#pragma once

#include "ui/kit/brand_colors.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button_style.h"
#include "ui/kit/tir_color_scheme.h"

#include "base/ref.h"

#include <QFont>
#include <QMarginsF>
#include <QPalette>
#include <QStringList>

#include <optional>

class QPainter;
class QRectF;
class QWidget;

namespace tirven {

/** The kinds of panel a page declares; every kind is drawn the same. */
enum class PanelVariant { standard, metric, chart, notebook, ledger };

/** A filled, rounded box with a border: the look of panels. */
struct TirBoxDecoration {
    QColor fill;
    qreal radius = 0;
    TirBorderSide side;

    /** Fills `rect` and draws the border inside it. */
    void paint(QPainter &painter, const QRectF &rect) const;
};

/** Snack-bar notices: floating, fixed width, flat, rounded, outlined. */
struct TirNoticeTheme {
    bool floating = true;
    /** Centred at this width; none: placed by `margin` instead. */
    std::optional<qreal> width = 440;
    /** The space kept around a notice that has no fixed width. */
    std::optional<QMarginsF> margin;
    qreal elevation = 0;
    qreal radius = 12;
    TirBorderSide side;
    QColor background;
    QColor actionColor;
    QColor contentColor;
    QFont contentFont;
};

/** Text inputs: filled, outlined, label floating automatically at the start. */
struct TirInputTheme {
    QColor fill;
    qreal radius = 8;
    TirBorderSide side;
    bool floatingLabelAuto = true;
    bool labelAtStart = true;
    bool dense = false;
    bool collapsed = false;
};

struct TirPopupMenuTheme {
    QColor background;
    qreal radius = 8;
    TirBorderSide side;
    QColor surfaceTint;
};

/** When tooltips appear: after `waitMs` of hover, or only on request when `manual`. */
struct TirTooltipTheme {
    int waitMs = 400;
    bool manual = false;
};

struct TirThemeData {
    BrandTheme brand = BrandTheme::tirven;
    AppTheme app = AppTheme::navy;
    bool hints = false;
    QStringList fontFamilies;
    QFont font;
    /** Pages are see-through so that the shell's wallpaper shows behind them. */
    QColor scaffoldBackground;
    TirColorScheme colorScheme;
    std::optional<BrandColors> brandColors;
    std::optional<AppSurfaces> appSurfaces;
    QColor dividerColor;
    QFont headlineSmall;
    TirButtonStyle filledButton;
    TirButtonStyle outlinedButton;
    TirButtonStyle textButton;
    TirInputTheme input;
    TirPopupMenuTheme popupMenu;
    TirTooltipTheme tooltip;
    TirNoticeTheme notice;
    /** The same colours for Qt's own widgets (line edits, scroll bars, menus). */
    QPalette palette;
};

using TirThemeRef = Ref<TirThemeData>;

/** The neutral scheme (seed 0xFF79BAFF, navy surfaces), made once per process. */
[[nodiscard]] const TirColorScheme &neutralColorScheme();

/** The colour scheme of a pair: the app theme's surfaces, and the brand's accent roles unless it is tirven.
 */
[[nodiscard]] TirColorScheme brandColorScheme(BrandTheme brand, AppTheme app);

/** The complete theme data of a pair; `hints` makes tooltips appear on hover (floating note windows). */
[[nodiscard]] TirThemeRef tirThemeData(BrandTheme brand, AppTheme app, bool hints = false);

[[nodiscard]] TirNoticeTheme tirNoticeTheme(const QColor &action, const QColor &border,
                                            const QColor &background);

/** Every panel: the panel tone, radius 16, a 1 px hairline (alpha 0.08) all round. */
[[nodiscard]] TirBoxDecoration tirPanelDecoration(const AppSurfaces &surfaces);

/** Makes `theme` the nearest theme of `scope` and everything below it, and repaints them. */
void setTirTheme(QWidget *scope, TirThemeRef theme);
/** The theme set on `widget` or its nearest ancestor that has one; null when none has. */
[[nodiscard]] TirThemeRef tirThemeOf(const QWidget *widget);

} // namespace tirven
