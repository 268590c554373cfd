// Where in-window overlays (dialogs, the end-of-block notice) lie: over the app's own content
// view, never over the window frame around it, whose painted title bar must keep working.
#pragma once

class QWidget;

namespace tirven {

/** Marks `view` as the app's content view: the overlays of the widgets inside it go over it. */
void setOverlayHost(QWidget *view);

/** The nearest marked ancestor of `widget` (itself included), else its window. */
[[nodiscard]] QWidget *overlayHostOf(const QWidget *widget);

} // namespace tirven
