// The texts read from one card file kept side by side in a few large blocks instead of one block
// each. Every text handed out is an ordinary QString that holds a reference to its block: copies
// share it, a change detaches as for any shared text, and a block goes when its last text does.
// The plain sides made of them are kept side by side too (NoteDocumentBlocks).
#pragma once

#include "data/notes/note_text_keeper.h"
#include "domain/notes/note_document_blocks.h"

#include <QString>

namespace tirven {

class CardTextArena final : public NoteTextKeeper {
public:
    CardTextArena() = default;
    CardTextArena(const CardTextArena &) = delete;
    CardTextArena &operator=(const CardTextArena &) = delete;
    ~CardTextArena();

    /** The same text, kept in the current block; an empty or a long text is handed back as it
     *  is. */
    [[nodiscard]] QString keep(const QString &text) override;
    /** NoteDocument::plain of the text kept. */
    [[nodiscard]] NoteDocumentRef plainSide(const QString &text);

private:
    QString::DataPointer _block;
    qsizetype _used = 0;
    NoteDocumentBlocks _sides;
};

} // namespace tirven
