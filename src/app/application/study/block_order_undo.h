// How to put the block queue back after a shuffle or a drag-and-drop placement: the id order
// before the change and right after it. The undo applies only while the queue still shows `after`.
#pragma once

#include <QStringList>

namespace tirven {

struct BlockOrderUndo {
    QStringList before;
    QStringList after;
};

} // namespace tirven
