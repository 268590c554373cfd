#include "data/flashcards/card_text_arena.h"

#include <algorithm>

namespace tirven {

namespace {

// UTF-16 units per block (64 KiB): a card file's ids and plain sides fill a few dozen of them.
constexpr qsizetype kArenaBlockUnits = 32 * 1024;
// Longer texts keep a block of their own, so that one of them never holds a whole block alive.
constexpr qsizetype kArenaLongestText = 1024;

} // namespace

CardTextArena::~CardTextArena() = default;

QString CardTextArena::keep(const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > kArenaLongestText)
        return text;
    if (!_block.d_ptr() || _used + n + 1 > kArenaBlockUnits) {
        auto [header, units] = QTypedArrayData<char16_t>::allocate(kArenaBlockUnits);
        if (!header)
            return text;
        _block = QString::DataPointer(header, units, 0);
        _used = 0;
    }
    char16_t *start = _block.data() + _used;
    std::copy_n(reinterpret_cast<const char16_t *>(text.constData()), n, start);
    // Each text ends in a zero as any QString's does: utf16() hands it out as it is.
    start[n] = u'\0';
    _used += n + 1;
    _block.d_ptr()->ref();
    return QString(QString::DataPointer(_block.d_ptr(), start, n));
}

NoteDocumentRef CardTextArena::plainSide(const QString &text)
{
    return _sides.plain(keep(text));
}

} // namespace tirven
