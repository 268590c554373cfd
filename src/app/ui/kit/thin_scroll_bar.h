// The thin scrollbar of scrolling lists and columns: a light rounded thumb, no arrows, no track.
// Drawn by a style of its own, so the bar needs no style sheet (see widget_colors.h).
#pragma once

#include <QColor>

class QScrollBar;

namespace tirven {

struct ThinScrollBarLook {
    int thickness = 8;
    int minimumThumb = 32;
    QColor thumb = QColor(255, 255, 255, 56);
    QColor hoveredThumb = QColor(255, 255, 255, 89);
};

/** Gives `bar` the thin look; the style it draws with belongs to the bar. */
void makeThinScrollBar(QScrollBar *bar, const ThinScrollBarLook &look = {});

} // namespace tirven
