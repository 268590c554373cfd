// The texts read from one card file kept side by side in a few large blocks instead of one block
// each. Every text handed out is an ordinary QString that holds a reference to its block: copies
// share it, a change detaches as for any shared text, and a block goes when its last text does.
#pragma once

#include <QString>

namespace tirven {

class CardTextArena {
public:
    CardTextArena() = default;
    CardTextArena(const CardTextArena &) = delete;
    CardTextArena &operator=(const CardTextArena &) = delete;
    ~CardTextArena();

    /** The same text, kept in the current block; an empty or a long text is handed back as it
     *  is. */
    [[nodiscard]] QString keep(const QString &text);

private:
    QString::DataPointer _block;
    qsizetype _used = 0;
};

} // namespace tirven
