#include "ui/effects/frosted_backdrop.h"

#include <QVBoxLayout>

namespace tirven {

FrostedBackdrop::FrostedBackdrop(QImage image, Shape shape, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _image(std::move(image))
    , _shape(std::move(shape))
    , _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_child)
        layout->addWidget(_child);
}

} // namespace tirven
