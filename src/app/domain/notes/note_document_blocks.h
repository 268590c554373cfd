// Plain documents made side by side, 64 to an allocation, for a reader that makes thousands at
// once (the sides of a card file). Each is what NoteDocument::plain makes of the text; it holds
// its block, which goes with the last of its documents.
#pragma once

#include "domain/notes/note_document.h"

#include <memory>

namespace tirven {

class NoteDocumentBlocks {
public:
    NoteDocumentBlocks() = default;
    NoteDocumentBlocks(const NoteDocumentBlocks &) = delete;
    NoteDocumentBlocks &operator=(const NoteDocumentBlocks &) = delete;
    ~NoteDocumentBlocks();

    /** NoteDocument::plain(text), kept in the current block. */
    [[nodiscard]] NoteDocumentRef plain(const QString &text);

private:
    struct Block;
    std::shared_ptr<Block> _block;
};

} // namespace tirven
