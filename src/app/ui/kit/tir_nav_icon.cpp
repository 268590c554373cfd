/*
 * Draws the navigation glyphs as outlines and gives each one a text name. A TirNavIcon keeps the
 * glyph it was built with; its paintIcon hands over to the static paint, so a glyph can also be
 * drawn without a widget. The outlines come from a hash filled on first use, except for the
 * flashcards glyph, which TirCardGlyph paints.
 */
#include "ui/kit/tir_nav_icon.h"

#include "ui/kit/svg_outline.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_card_glyph.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A cog of six rounded teeth (top, bottom, two each side) around (12, 12),
// with the axle hole.
const QString kGear = u"M9.7 5.39L10.35 3.83C10.58 3.28 11 3 11.6 3L12.4 3C13 3 13.42 3.28 13.65 3.83"
                      "L14.3 5.39A7 7 0 0 1 16.58 6.7L18.25 6.49C18.85 6.41 19.29 6.63 19.59 7.15"
                      "L19.99 7.85C20.29 8.37 20.26 8.86 19.9 9.34L18.88 10.69A7 7 0 0 1 18.88 13.31"
                      "L19.9 14.66C20.26 15.14 20.29 15.63 19.99 16.15L19.59 16.85C19.29 17.37 18.85 17.59 "
                      "18.25 17.51L16.58 17.3A7 7 0 0 1 14.3 18.61L13.65 20.17C13.42 20.72 13 21 12.4 21"
                      "L11.6 21C11 21 10.58 20.72 10.35 20.17L9.7 18.61A7 7 0 0 1 7.42 17.3L5.75 17.51"
                      "C5.15 17.59 4.71 17.37 4.41 16.85L4.01 16.15C3.71 15.63 3.74 15.14 4.1 14.66"
                      "L5.12 13.31A7 7 0 0 1 5.12 10.69L4.1 9.34C3.74 8.86 3.71 8.37 4.01 7.85"
                      "L4.41 7.15C4.71 6.63 5.15 6.41 5.75 6.49L7.42 6.7A7 7 0 0 1 9.7 5.39Z"_s;

// Built on the first call and shared by later ones. Flashcards has no entry, so look glyphs up
// with value(), which gives an empty path for a missing key.
const QHash<TirNavGlyph, QPainterPath> &navPaths()
{
    static const QHash<TirNavGlyph, QPainterPath> paths{
        {TirNavGlyph::sessions,
         svgOutline({u"M12 12m-9 0a9 9 0 1 0 18 0a9 9 0 1 0 -18 0"_s, u"M12 12l3 2"_s, u"M12 7v5"_s})},
        {TirNavGlyph::charts, svgOutline({u"M20 20H4V4"_s, u"M4 16.5L12 9L15 12L19.5 7.5"_s})},
        {TirNavGlyph::notes,
         svgOutline({u"M14 3v4a1 1 0 0 0 1 1h4"_s,
                     u"M17 21h-10a2 2 0 0 1 -2 -2v-14a2 2 0 0 1 2 -2h7l5 5v11a2 2 0 0 1 -2 2z"_s,
                     u"M9 9l1 0"_s, u"M9 13l6 0"_s, u"M9 17l6 0"_s})},
        {TirNavGlyph::network,
         svgOutline({u"M9 7m-4 0a4 4 0 1 0 8 0a4 4 0 1 0 -8 0"_s,
                     u"M3 21v-2a4 4 0 0 1 4 -4h4a4 4 0 0 1 4 4v2"_s, u"M16 3.13a4 4 0 0 1 0 7.75"_s,
                     u"M21 21v-2a4 4 0 0 0 -3 -3.85"_s})},
        {TirNavGlyph::settings, svgOutline({kGear, u"M15 12a3 3 0 1 1-6 0 3 3 0 0 1 6 0Z"_s})},
    };
    return paths;
}

} // namespace

QString tirNavGlyphName(TirNavGlyph glyph)
{
    switch (glyph) {
    case TirNavGlyph::sessions:
        return u"sessions"_s;
    case TirNavGlyph::charts:
        return u"charts"_s;
    case TirNavGlyph::notes:
        return u"notes"_s;
    case TirNavGlyph::flashcards:
        return u"flashcards"_s;
    case TirNavGlyph::network:
        return u"network"_s;
    case TirNavGlyph::settings:
        return u"settings"_s;
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new glyph lacks a name.
    return {};
}

TirNavIcon::TirNavIcon(TirNavGlyph glyph, QWidget *parent)
    : TirPaintedIcon(parent)
    , _glyph(glyph)
{
    setObjectName(u"nav-icon-"_s + tirNavGlyphName(glyph));
}

void TirNavIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _glyph, color);
}

void TirNavIcon::paint(QPainter &painter, qreal side, TirNavGlyph glyph, const QColor &color)
{
    // Has to come before the lookup, since the hash would give this glyph an empty path and
    // nothing would be drawn.
    if (glyph == TirNavGlyph::flashcards) {
        TirCardGlyph::paint(painter, side, true, color);
        return;
    }
    painter.save();
    // The outlines use a grid of 24 units: at side 18 the scale is 0.75, and the centre (12, 12)
    // lands on (9, 9).
    scaleToIconGrid(painter, side);
    painter.setPen(thinStroke(color));
    // Some outlines are open lines, and drawPath would fill the area they enclose with a brush
    // left on the painter.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(navPaths().value(glyph));
    painter.restore();
}

} // namespace tirven
