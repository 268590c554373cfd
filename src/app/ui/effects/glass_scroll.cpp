/*
 * Finds marked widgets by walking down the child tree and asks each for a repaint. A dynamic
 * property is the only link between marking and finding, so there is no list of panels to keep up
 * to date.
 */
#include "ui/effects/glass_scroll.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QVariant>

namespace tirven {

namespace {

constexpr char kGlassProperty[] = "tirvenGlass";

void repaintUnder(QWidget *widget)
{
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Children that are not widgets, such as layouts, give a null cast; a hidden widget is
        // skipped with everything inside it.
        if (!w || w->isHidden())
            continue;
        if (w->property(kGlassProperty).toBool())
            w->update(); // its children paint again over it
        else
            repaintUnder(w);
    }
}

} // namespace

void GlassScroll::follow(QAbstractScrollArea *area)
{
    if (!area)
        return;
    const QPointer<QWidget> viewport = area->viewport();
    const auto repaint = [viewport] {
        if (viewport)
            repaintUnder(viewport);
    };
    // With the viewport as context, the connection ends when the viewport is destroyed.
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, viewport, repaint);
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, viewport, repaint);
}

void GlassScroll::markGlass(QWidget *widget)
{
    if (widget)
        widget->setProperty(kGlassProperty, true);
}

void GlassScroll::repaintGlass(QWidget *root)
{
    if (root)
        repaintUnder(root);
}

} // namespace tirven
