// The texts read from one card file kept side by side in a few large blocks instead of one block
// each. Every text handed out is an ordinary QString that holds a reference to its block: copies
// share it, a change detaches as for any shared text, and a block goes when its last text does.
// The plain sides made of them are kept side by side too (NoteDocumentBlocks), and so are the
// cards' answers and review memories: an answer list is an ordinary QList on its part of a shared
// block (a change to one card's list copies that list alone), a memory holds its block of 64.
#pragma once

#include "base/ref.h"
#include "data/notes/note_text_keeper.h"
#include "domain/flashcards/card_memory.h"
#include "domain/notes/note_document_blocks.h"

#include <QList>
#include <QString>

#include <memory>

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
    /** The same answers, kept in the current block of answers; none, or a long list, is a list
     *  of its own. */
    [[nodiscard]] QList<CardAnswer> keepAnswers(const CardAnswer *answers, qsizetype count);
    /** The same memory, kept in the current block of memories. */
    [[nodiscard]] Ref<CardMemory> keepMemory(const CardMemory &memory);

private:
    struct MemoryBlock;

    QString::DataPointer _block;
    qsizetype _used = 0;
    NoteDocumentBlocks _sides;
    QArrayDataPointer<CardAnswer> _answers;
    qsizetype _answersUsed = 0;
    std::shared_ptr<MemoryBlock> _memories;
};

} // namespace tirven
