/*
 * Changes single palette roles by copying the widget's palette, altering the copy and setting it
 * back, which keeps the colours of the other roles.
 */
#include "ui/kit/widget_colors.h"

#include <QWidget>

namespace tirven {

void setPaletteColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void setFillColor(QWidget *widget, const QColor &color)
{
    // Without this flag Qt does not paint a child widget's background, and the Window colour would
    // not show.
    widget->setAutoFillBackground(true);
    setPaletteColor(widget, QPalette::Window, color);
}

} // namespace tirven
