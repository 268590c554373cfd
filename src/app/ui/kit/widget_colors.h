// How the kit colours a Qt widget: through its palette, never a style sheet. A style sheet on a
// widget restyles everything below it, and every widget that enters or leaves such a subtree is
// polished again with the palette and font it had when first styled: colours and fonts set in
// between are lost (black text after a page moves into a scroll view and back).
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace tirven {

/** Sets `role` to `color` in every colour group of `widget`'s own palette. */
void setPaletteColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
/** The text of a label or the like: WindowText and Text. */
void setTextColor(QWidget *widget, const QColor &color);
/** A flat fill behind the widget (its Window tone, painted by Qt). */
void setFillColor(QWidget *widget, const QColor &color);

} // namespace tirven
