/*
 * Builds a complete theme from a brand and an app theme, and attaches it to widgets. The colour
 * scheme starts from one shared neutral scheme, takes the app theme's surfaces and then the
 * brand's accent; the palette for Qt's own widgets is derived from that result. A theme is stored
 * as a dynamic property on a scope widget, and readers find it by walking up the parents. Setting
 * one schedules a repaint of the whole subtree, since readers look the theme up afresh.
 */
#include "ui/kit/tir_theme.h"

#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariant>
#include <QWidget>

namespace tirven {

namespace {

// The key shared by setTirTheme, which writes the property, and tirThemeOf, which searches for it;
// both must use the same name.
constexpr char kThemeProperty[] = "_tirTheme";

QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Maps the scheme and surfaces onto Qt's palette roles. The three colour groups get the same
// colours except for window, input and button text, which turn to white at alpha 0.36 when
// disabled. Placeholder and tooltip text keep their colour in every group.
QPalette paletteOf(const TirColorScheme &scheme, const AppSurfaces &tones)
{
    const QColor ink = rgba(TirColors::lightInk);
    const QColor muted = rgba(TirColors::muted);
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        const QColor text = off ? TirColors::withAlpha(Qt::white, 0.36) : ink;
        p.setColor(group, QPalette::Window, tones.canvas());
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, tones.inset());
        p.setColor(group, QPalette::AlternateBase, tones.panel());
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::Button, tones.panel());
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, scheme.primary);
        p.setColor(group, QPalette::HighlightedText, scheme.onPrimary);
        p.setColor(group, QPalette::Link, scheme.primary);
        p.setColor(group, QPalette::LinkVisited, scheme.primary);
        p.setColor(group, QPalette::ToolTipBase, tones.highest());
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::Light, tones.highest());
        p.setColor(group, QPalette::Midlight, tones.raised());
        p.setColor(group, QPalette::Mid, tones.border());
        p.setColor(group, QPalette::Dark, tones.inset());
        p.setColor(group, QPalette::Shadow, tones.canvas());
    }
    return p;
}

} // namespace

void TirBoxDecoration::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    // The width test matters because Qt draws a pen of width 0 as a one-pixel line, not as
    // nothing.
    if (side.width > 0 && side.color.alpha() > 0) {
        // The border lies inside the box, like the fill's edge.
        const qreal half = side.width / 2;
        // A pen straddles its path, so the path is moved in by half the width and its radius
        // shrinks by as much. With width 1 and radius 16 the path lies 0.5 inside with radius
        // 15.5, and the stroke's outer edge meets the fill's edge. A radius smaller than half the
        // width becomes 0.
        QPen pen(side.color, side.width);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), qMax(0.0, radius - half),
                                qMax(0.0, radius - half));
    }
    painter.restore();
}

// The scheme is built on the first call and shared by reference afterwards. A caller that wants a
// variant copies it first, as brandColorScheme does.
const TirColorScheme &neutralColorScheme()
{
    static const TirColorScheme scheme = [] {
        TirColorScheme s = TirColorScheme::darkFromSeed(TirColors::defaultAccent);
        s.surface = rgba(0xFF171E2B);
        s.surfaceDim = rgba(0xFF0E131C);
        s.surfaceBright = rgba(0xFF27313F);
        s.surfaceContainerLowest = rgba(0xFF0E131C);
        s.surfaceContainerLow = rgba(0xFF121824);
        s.surfaceContainer = rgba(0xFF171E2B);
        s.surfaceContainerHigh = rgba(0xFF1E2735);
        s.surfaceContainerHighest = rgba(0xFF27313F);
        s.surfaceTint = QColor(Qt::transparent);
        s.outline = rgba(0xFF667487);
        s.outlineVariant = rgba(0xFF344052);
        return s;
    }();
    return scheme;
}

// Works on a copy of the neutral scheme in two steps, surfaces first and accent roles second. The
// order matters because the accent containers are mixed with the surface chosen in the first step.
TirColorScheme brandColorScheme(BrandTheme brand, AppTheme app)
{
    TirColorScheme s = neutralColorScheme();
    // The neutral scheme already carries the navy surfaces, so only the other app themes replace
    // them. The transparent surface tint is kept in both cases.
    if (app != AppTheme::navy) {
        const AppSurfaces t(app);
        s.surface = t.panel();
        s.surfaceDim = t.canvas();
        s.surfaceBright = t.highest();
        s.surfaceContainerLowest = t.canvas();
        s.surfaceContainerLow = t.inset();
        s.surfaceContainer = t.panel();
        s.surfaceContainerHigh = t.raised();
        s.surfaceContainerHighest = t.highest();
        s.outline = t.controlBorder();
        s.outlineVariant = t.border();
    }
    // This brand keeps the accent roles generated from the neutral seed; only the surfaces may
    // have changed.
    if (brand == BrandTheme::tirven)
        return s;

    const QColor a = BrandColors::of(brand).accent;
    const QColor k = rgba(TirColors::darkInk);
    // The container is the accent at alpha 0.14 over the final surface, so the same brand gets a
    // different container under each distinct panel tone.
    const QColor c = TirColors::over(TirColors::withAlpha(a, 0.14), s.surface);
    const QColor l = TirColors::blend(a, Qt::white, 0.25);
    const QColor d = TirColors::blend(a, k, 0.65);
    s.primary = s.secondary = s.tertiary = a;
    s.onPrimary = s.onSecondary = s.onTertiary = k;
    s.primaryContainer = s.secondaryContainer = s.tertiaryContainer = c;
    s.onPrimaryContainer = s.onSecondaryContainer = s.onTertiaryContainer = a;
    s.inversePrimary = d;
    s.primaryFixed = s.secondaryFixed = s.tertiaryFixed = l;
    s.primaryFixedDim = s.secondaryFixedDim = s.tertiaryFixedDim = a;
    s.onPrimaryFixed = s.onPrimaryFixedVariant = k;
    s.onSecondaryFixed = s.onSecondaryFixedVariant = k;
    s.onTertiaryFixed = s.onTertiaryFixedVariant = k;
    return s;
}

// Sets only the colours, the 1 px border and the text font; width, radius, elevation and floating
// keep the defaults of TirNoticeTheme.
TirNoticeTheme tirNoticeTheme(const QColor &action, const QColor &border, const QColor &background)
{
    TirNoticeTheme n;
    n.side = TirBorderSide{border, 1};
    n.background = background;
    n.actionColor = action;
    n.contentColor = rgba(TirColors::lightInk);
    n.contentFont = TirFonts::text(12);
    return n;
}

TirBoxDecoration tirPanelDecoration(const AppSurfaces &surfaces)
{
    return TirBoxDecoration{surfaces.panel(), 16, TirBorderSide{TirColors::hairline(0.08), 1}};
}

// Assembles a new object on each call, with nothing cached here. Colours that belong to the brand
// come from its accent, and those that belong to the app theme from its surfaces; a change to
// either source therefore reaches buttons, inputs, menus and notices together.
TirThemeRef tirThemeData(BrandTheme brand, AppTheme app, bool hints)
{
    auto t = std::make_shared<TirThemeData>();
    const AppSurfaces tones(app);
    const QColor accent = BrandColors::of(brand).accent;
    t->brand = brand;
    t->app = app;
    t->hints = hints;
    t->fontFamilies = TirFonts::families();
    t->font = TirFonts::text(14);
    t->scaffoldBackground = QColor(Qt::transparent);
    t->colorScheme = brandColorScheme(brand, app);
    t->brandColors = BrandColors{accent};
    t->appSurfaces = tones;
    t->dividerColor = tones.border();
    t->headlineSmall = TirFonts::text(24, 600, -0.5);
    t->filledButton = tirAccentButtonStyle(accent);
    t->outlinedButton = tirNeutralButtonStyle();
    t->textButton = tirTextButtonStyle(accent);
    t->input = TirInputTheme{tones.inset(), 8, TirBorderSide{tones.controlBorder(), 1}};
    t->popupMenu =
        TirPopupMenuTheme{tones.highest(), 8, TirBorderSide{tones.border(), 1}, QColor(Qt::transparent)};
    // Without hints, tooltips wait a day and only show on request: never on hover.
    t->tooltip = hints ? TirTooltipTheme{400, false} : TirTooltipTheme{86'400'000, true};
    t->notice = tirNoticeTheme(accent, tones.border(), tones.raised());
    // Reads the finished colour scheme, so this has to come after colorScheme is assigned.
    t->palette = paletteOf(t->colorScheme, tones);
    return t;
}

// A null scope is ignored. With a theme, the property serves kit widgets, while the palette and
// font reach Qt's own widgets through normal inheritance.
void setTirTheme(QWidget *scope, TirThemeRef theme)
{
    if (!scope)
        return;
    if (theme) {
        scope->setProperty(kThemeProperty, QVariant::fromValue(theme));
        scope->setPalette(theme->palette);
        scope->setFont(theme->font);
    } else {
        // Setting an invalid QVariant removes a dynamic property, so lookups from here go on to
        // the next ancestor that has a theme.
        scope->setProperty(kThemeProperty, QVariant());
    }
    // Kit widgets read the theme when they paint; palette changes alone would
    // miss those whose colours come only from the theme extensions.
    scope->update();
    // findChildren searches recursively by default, so deeper descendants are repainted too, not
    // just direct children. update() only schedules the paint, and several calls before the next
    // one are merged.
    for (QWidget *child : scope->findChildren<QWidget *>())
        child->update();
}

// The search begins at the widget itself, so a scope sees its own theme. It follows
// parentWidget(), which also leads from a dialog to the widget that owns it, so a parented dialog
// finds its owner's theme. A null widget gives a null theme.
TirThemeRef tirThemeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kThemeProperty);
        if (value.isValid())
            return value.value<TirThemeRef>();
    }
    return {};
}

} // namespace tirven
