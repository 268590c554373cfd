/*
 * Marks a view with a dynamic property and finds it again by walking up the parents.
 */
#include "ui/kit/overlay_host.h"

#include <QVariant>
#include <QWidget>

namespace tirven {

namespace {

constexpr const char *kOverlayHost = "tirvenOverlayHost";

} // namespace

void setOverlayHost(QWidget *view)
{
    view->setProperty(kOverlayHost, true);
}

QWidget *overlayHostOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kOverlayHost).toBool())
            return const_cast<QWidget *>(w);
        // Stops at the window, so a dialog never takes the host of its parent's window.
        if (w->isWindow())
            break;
    }
    return widget->window();
}

} // namespace tirven
