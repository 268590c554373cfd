// The cards of a library in library order, kept in fixed-size chunks that copies share. A copy
// costs one pointer per chunk; changing one slot copies that slot's chunk only when another list
// still holds it, so that an answer at 100,000 cards does not copy the whole list, and whoever
// holds an earlier list keeps it exactly as it was. Reads behave as on a QList of the same cards.
#pragma once

#include "domain/flashcards/flashcard.h"

#include <QList>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace tirven {

class CardList {
public:
    /** Slots per chunk: a change copies at most this many card references. */
    static constexpr qsizetype kChunk = 256;

    using value_type = FlashcardRef;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using const_reference = const FlashcardRef &;
    using reference = const FlashcardRef &;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = FlashcardRef;
        using difference_type = qsizetype;
        using pointer = const FlashcardRef *;
        using reference = const FlashcardRef &;

        const_iterator() = default;
        const_iterator(const CardList *list, qsizetype i)
            : _list(list)
            , _i(i)
        {
        }
        reference operator*() const { return _list->at(_i); }
        pointer operator->() const { return &_list->at(_i); }
        reference operator[](difference_type n) const { return _list->at(_i + n); }
        const_iterator &operator++()
        {
            ++_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++_i;
            return was;
        }
        const_iterator &operator--()
        {
            --_i;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --_i;
            return was;
        }
        const_iterator &operator+=(difference_type n)
        {
            _i += n;
            return *this;
        }
        const_iterator &operator-=(difference_type n)
        {
            _i -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a._i - b._i;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a._i == b._i; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a._i <=> b._i; }

    private:
        const CardList *_list = nullptr;
        qsizetype _i = 0;
    };
    using iterator = const_iterator;

    CardList() = default;
    CardList(const CardList &) = default;
    CardList &operator=(const CardList &) = default;
    // A list moved from is left empty, as a QList is: its length must go with its chunks.
    CardList(CardList &&other) noexcept
        : _chunks(std::move(other._chunks))
        , _size(std::exchange(other._size, 0))
    {
        other._chunks.clear();
    }
    CardList &operator=(CardList &&other) noexcept
    {
        if (this != &other) {
            _chunks = std::move(other._chunks);
            _size = std::exchange(other._size, 0);
            other._chunks.clear();
        }
        return *this;
    }
    CardList(const QList<FlashcardRef> &cards); // NOLINT: reads as the list it holds
    CardList(std::initializer_list<FlashcardRef> cards);
    template<class It>
    CardList(It first, It last)
    {
        for (; first != last; ++first)
            append(*first);
    }

    /** The same cards as a plain list (one reference per card). */
    [[nodiscard]] QList<FlashcardRef> toList() const;
    operator QList<FlashcardRef>() const { return toList(); } // NOLINT: source-compatible reads

    [[nodiscard]] qsizetype size() const noexcept { return _size; }
    [[nodiscard]] qsizetype count() const noexcept { return _size; }
    [[nodiscard]] qsizetype length() const noexcept { return _size; }
    [[nodiscard]] bool isEmpty() const noexcept { return _size == 0; }
    [[nodiscard]] bool empty() const noexcept { return _size == 0; }

    [[nodiscard]] const FlashcardRef &at(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < _size);
        return (*_chunks.at(i / kChunk))[std::size_t(i % kChunk)];
    }
    [[nodiscard]] const FlashcardRef &operator[](qsizetype i) const { return at(i); }
    [[nodiscard]] const FlashcardRef &first() const { return at(0); }
    [[nodiscard]] const FlashcardRef &constFirst() const { return at(0); }
    [[nodiscard]] const FlashcardRef &front() const { return at(0); }
    [[nodiscard]] const FlashcardRef &last() const { return at(_size - 1); }
    [[nodiscard]] const FlashcardRef &constLast() const { return at(_size - 1); }
    [[nodiscard]] const FlashcardRef &back() const { return at(_size - 1); }
    /** Where the first card is kept, or none for an empty list: tells whether a change was made in
        place. Not an array of every card: only the slots of one chunk lie side by side. */
    [[nodiscard]] const FlashcardRef *firstSlot() const { return _size == 0 ? nullptr : &at(0); }
    [[nodiscard]] bool contains(const FlashcardRef &card) const;

    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, _size}; }
    [[nodiscard]] const_iterator cbegin() const { return begin(); }
    [[nodiscard]] const_iterator cend() const { return end(); }
    [[nodiscard]] const_iterator constBegin() const { return begin(); }
    [[nodiscard]] const_iterator constEnd() const { return end(); }

    /** `card` in the slot `i`: the chunk is copied when another list shares it. */
    void replace(qsizetype i, FlashcardRef card);
    void append(FlashcardRef card);
    void push_back(FlashcardRef card) { append(std::move(card)); }
    void reserve(qsizetype) { }
    void clear();
    /** Drops the cards for which `pred` holds; gives how many went. */
    template<class Pred>
    qsizetype removeIf(Pred pred)
    {
        CardList kept;
        for (const FlashcardRef &card : *this) {
            if (!pred(card))
                kept.append(card);
        }
        const qsizetype removed = _size - kept._size;
        if (removed > 0)
            *this = std::move(kept);
        return removed;
    }

    /** True when both lists share every chunk: the same cards, and nothing to compare. */
    [[nodiscard]] bool isSharedWith(const CardList &other) const;
    /** True when both lists share the chunk of slot `i` (then its slots hold the same cards). */
    [[nodiscard]] bool sharesChunkAt(const CardList &other, qsizetype i) const;

    /** `a` with `more` appended; `a`'s full chunks stay shared. */
    friend CardList operator+(CardList a, const QList<FlashcardRef> &more)
    {
        for (const FlashcardRef &card : more)
            a.append(card);
        return a;
    }

    friend bool operator==(const CardList &a, const CardList &b);
    friend bool operator==(const CardList &a, const QList<FlashcardRef> &b);

private:
    using Chunk = std::vector<FlashcardRef>;
    // The chunk list itself is shared between copies until one of them changes it.
    QList<std::shared_ptr<Chunk>> _chunks;
    qsizetype _size = 0;

    Chunk &ownChunk(qsizetype chunk);
};

} // namespace tirven
