// Glass inside a scrolled area shows what lies behind it in the window, not behind its own
// content: when the content moves, the scroll view copies the old pixels along, which would
// drag the picture with it. Following a scroll area repaints the glass panels inside it (and
// nothing else) on every scroll step.
#pragma once

class QAbstractScrollArea;
class QWidget;

namespace tirven {

struct GlassScroll {
    /** Repaints the glass under `area`'s viewport whenever either scroll bar moves. */
    static void follow(QAbstractScrollArea *area);
    /** Marks `widget` as glass that a scroll must repaint. */
    static void markGlass(QWidget *widget);
    /** Repaints every glass widget under `root`; glass inside glass is repainted with it. */
    static void repaintGlass(QWidget *root);
};

} // namespace tirven
