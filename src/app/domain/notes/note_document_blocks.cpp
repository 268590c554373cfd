/*
 * Hands out plain-text note documents built in place inside shared blocks, so many documents cost
 * one allocation. Each returned reference shares ownership of the whole block, while the pool
 * holds just the block being filled. A full block is let go by the pool and lives on through its
 * documents. Empty text bypasses the blocks.
 */
#include "domain/notes/note_document_blocks.h"

#include <array>

namespace tirven {

struct NoteDocumentBlocks::Block {
    static constexpr int kDocuments = 64;

    // Room for one document, made in place when it is handed out.
    union Slot {
        // Starts no document, so a new block does not construct 64 of them; plain() builds each
        // one with placement new.
        Slot() { }
        ~Slot() { }
        NoteDocument document;
    };

    Block() = default;
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    ~Block()
    {
        // Slots from used onwards were never constructed, so running their destructors would touch
        // raw memory.
        for (int i = 0; i < used; ++i)
            slots[std::size_t(i)].document.~NoteDocument();
    }

    std::array<Slot, kDocuments> slots;
    // Slots below this index hold live documents, and the slot at this index is the next to fill.
    int used = 0;
};

NoteDocumentBlocks::~NoteDocumentBlocks() = default;

NoteDocumentRef NoteDocumentBlocks::plain(const QString &text)
{
    if (text.isEmpty())
        return NoteDocument::plain(text);
    if (!_block || _block->used == Block::kDocuments)
        _block = std::make_shared<Block>();
    const NoteDocument *document =
        new (&_block->slots[std::size_t(_block->used)].document) NoteDocument(NoteDocument::PlainText{text});
    // Counted after the construction: if the constructor throws, the slot stays unused and the
    // block's destructor skips it.
    ++_block->used;
    return NoteDocumentRef(_block, document);
}

} // namespace tirven
