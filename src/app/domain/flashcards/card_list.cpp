/*
 * Keeps a list in shared chunks and copies a chunk only when it is about to change. Both writers,
 * replace and append, reach their slot through ownChunk, which guarantees that no other list sees
 * the change. Every chunk but the last must be full, since lookups find slot `i` by division
 * alone.
 */
#include "domain/flashcards/card_list.h"

#include <algorithm>

namespace tirven {

CardList::CardList(const QList<FlashcardRef> &cards)
{
    // Rounds up: 257 cards need two chunks.
    _chunks.reserve((cards.size() + kChunk - 1) / kChunk);
    for (const FlashcardRef &card : cards)
        append(card);
}

CardList::CardList(std::initializer_list<FlashcardRef> cards)
{
    for (const FlashcardRef &card : cards)
        append(card);
}

QList<FlashcardRef> CardList::toList() const
{
    QList<FlashcardRef> cards;
    cards.reserve(_size);
    for (const std::shared_ptr<Chunk> &chunk : _chunks) {
        for (const FlashcardRef &card : *chunk)
            cards.append(card);
    }
    return cards;
}

bool CardList::contains(const FlashcardRef &card) const
{
    return std::find(begin(), end(), card) != end();
}

CardList::Chunk &CardList::ownChunk(qsizetype chunk)
{
    // Taking the slot detaches the chunk list first: from then on a chunk that another list
    // still reaches counts that list's hold, so a shared one is copied before it changes.
    std::shared_ptr<Chunk> &slot = _chunks[chunk];
    if (slot.use_count() != 1) {
        auto copy = std::make_shared<Chunk>();
        // Reserved before the cards are copied in, so that later appends to this chunk need no
        // reallocation.
        copy->reserve(std::size_t(kChunk));
        copy->assign(slot->cbegin(), slot->cend());
        slot = std::move(copy);
    }
    return *slot;
}

void CardList::replace(qsizetype i, FlashcardRef card)
{
    Q_ASSERT(i >= 0 && i < _size);
    // Slot 300 is position 44 of chunk 1.
    ownChunk(i / kChunk)[std::size_t(i % kChunk)] = std::move(card);
}

void CardList::append(FlashcardRef card)
{
    // A multiple of the chunk size means that there is no chunk yet or that the last one is full.
    if (_size % kChunk == 0) {
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(std::size_t(kChunk));
        _chunks.append(std::move(chunk));
    }
    // A partly filled last chunk may be shared with a copy. Pushing into it directly would make
    // the extra card turn up in that copy's toList.
    ownChunk(_chunks.size() - 1).push_back(std::move(card));
    ++_size;
}

void CardList::clear()
{
    // Only this list's hold on the chunks ends; copies keep theirs.
    _chunks.clear();
    _size = 0;
}

bool CardList::sharesChunkAt(const CardList &other, qsizetype i) const
{
    const qsizetype chunk = i / kChunk;
    // A slot whose chunk lies past the end of either list counts as not shared.
    return chunk < _chunks.size() && chunk < other._chunks.size()
        && _chunks.at(chunk).get() == other._chunks.at(chunk).get();
}

bool CardList::isSharedWith(const CardList &other) const
{
    if (_size != other._size || _chunks.size() != other._chunks.size())
        return false;
    // Compares addresses, not cards: equal cards in separate chunks give false, two empty lists
    // true.
    for (qsizetype k = 0; k < _chunks.size(); ++k) {
        if (_chunks.at(k).get() != other._chunks.at(k).get())
            return false;
    }
    return true;
}

bool operator==(const CardList &a, const CardList &b)
{
    // The size test comes first because std::equal would otherwise read past the end of a shorter
    // `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const CardList &a, const QList<FlashcardRef> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace tirven
