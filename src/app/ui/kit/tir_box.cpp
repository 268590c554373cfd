/*
 * Keeps one decoration and lets it paint the whole widget rectangle; replacing it asks for a
 * repaint but leaves the layout alone.
 */
#include "ui/kit/tir_box.h"

#include <QPainter>

namespace tirven {

TirBox::TirBox(TirBoxDecoration decoration, QWidget *parent)
    : QWidget(parent)
    , _decoration(std::move(decoration))
{
}

void TirBox::setDecoration(TirBoxDecoration decoration)
{
    _decoration = std::move(decoration);
    update();
}

void TirBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _decoration.paint(painter, QRectF(rect()));
}

} // namespace tirven
