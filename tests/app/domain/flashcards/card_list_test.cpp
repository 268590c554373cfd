#include "domain/flashcards/card_list.h"

#include "domain/flashcards/card_overview.h"
#include "domain/flashcards/card_review_index.h"
#include "support/builders/flashcard_builders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::card;
using tirven::test::studied;

namespace {

constexpr qsizetype kChunk = CardList::kChunk;

QList<FlashcardRef> cardsOf(qsizetype n, const QString &disciplineId = u"d"_s)
{
    QList<FlashcardRef> cards;
    for (qsizetype i = 0; i < n; ++i)
        cards.append(card(QString::number(i), disciplineId));
    return cards;
}

struct Slot {
    qsizetype size;
    qsizetype position;
};

// Sizes and slots on both sides of the chunk edges.
const Slot kSlots[] = {{1, 0},          {kChunk, kChunk - 1},         {kChunk + 1, kChunk},
                       {kChunk + 1, 0}, {3 * kChunk + 5, kChunk + 7}, {3 * kChunk + 5, 3 * kChunk + 4}};

// A list changed after a copy: the copy keeps every card it had, the list differs in that slot
// alone, and only the chunk of that slot stops being shared.
TEST(CardListTest, aChangeLeavesEveryCopyAsItWas)
{
    for (const Slot &s : kSlots) {
        const QList<FlashcardRef> cards = cardsOf(s.size);
        const CardList held(cards);
        CardList list = held;
        ASSERT_TRUE(list.isSharedWith(held));
        const FlashcardRef changed = card(u"novo"_s, u"d"_s);
        list.replace(s.position, changed);

        EXPECT_EQ(held, cards) << s.size << " " << s.position;
        EXPECT_EQ(list.toList(),
                  [&] {
                      QList<FlashcardRef> expected = cards;
                      expected[s.position] = changed;
                      return expected;
                  }())
            << s.size << " " << s.position;
        EXPECT_FALSE(list.isSharedWith(held));
        for (qsizetype i = 0; i < s.size; ++i)
            EXPECT_EQ(list.sharesChunkAt(held, i), i / kChunk != s.position / kChunk) << i;
    }
}

// Held by nobody else, a slot changes in place; appending after a copy leaves the copy's length.
TEST(CardListTest, anUnsharedSlotChangesInPlaceAndAppendsStayApart)
{
    CardList list(cardsOf(kChunk + 2));
    const FlashcardRef *slots = list.firstSlot();
    list.replace(1, card(u"x"_s, u"d"_s));
    EXPECT_EQ(list.firstSlot(), slots);
    EXPECT_EQ(list.at(1)->id, u"x"_s);

    // The last chunk is part-full and shared: the append must not show through the copy.
    const CardList held = list;
    list.append(card(u"y"_s, u"d"_s));
    EXPECT_EQ(held.size(), kChunk + 2);
    EXPECT_EQ(list.size(), kChunk + 3);
    EXPECT_EQ(list.last()->id, u"y"_s);
    EXPECT_EQ(held.last()->id, QString::number(kChunk + 1));
    EXPECT_EQ(held, held.toList());
}

// A list whose cards were moved out reads as empty and can be filled again, as a QList would:
// otherwise it keeps its old length with no chunk behind it.
TEST(CardListTest, aMovedFromListIsEmptyAndTakesNewCards)
{
    for (const qsizetype size : {qsizetype(1), kChunk + 3}) {
        CardList list(cardsOf(size));
        const CardList taken = std::move(list);
        EXPECT_EQ(taken.size(), size);
        EXPECT_TRUE(list.isEmpty()) << size;
        EXPECT_EQ(list.begin(), list.end()) << size;
        list.append(card(u"x"_s, u"d"_s));
        ASSERT_EQ(list.size(), 1) << size;
        EXPECT_EQ(list.at(0)->id, u"x"_s);

        CardList other(cardsOf(size));
        list = std::move(other);
        EXPECT_EQ(list.size(), size);
        EXPECT_TRUE(other.isEmpty()) << size;
        other.append(card(u"y"_s, u"d"_s));
        EXPECT_EQ(other, QList<FlashcardRef>{other.at(0)});
    }
}

// Removing keeps library order across the chunks, and what is left reads as a plain list.
TEST(CardListTest, removeIfKeepsOrderAcrossChunks)
{
    const QList<FlashcardRef> cards = cardsOf(2 * kChunk + 9);
    CardList list(cards);
    const CardList held = list;
    EXPECT_EQ(list.removeIf([](const FlashcardRef &c) { return c->id.toInt() % 3 == 0; }),
              (2 * kChunk + 9 + 2) / 3);
    QList<FlashcardRef> expected = cards;
    expected.removeIf([](const FlashcardRef &c) { return c->id.toInt() % 3 == 0; });
    EXPECT_EQ(list, expected);
    EXPECT_EQ(held, cards);
    EXPECT_EQ(
        std::count_if(list.cbegin(), list.cend(), [](const FlashcardRef &c) { return c->id == u"1"_s; }), 1);
    EXPECT_EQ(list.end() - list.begin(), expected.size());
    EXPECT_EQ(list.removeIf([](const FlashcardRef &) { return false; }), 0);
}

// The review index follows a library whose later chunks changed while the first one is shared:
// an index that took the lists as equal, or skipped a changed chunk, would still count the old
// cards and offer a card that no longer is in the library.
TEST(CardListTest, theReviewIndexFollowsAChangeBeyondTheFirstChunk)
{
    test::SystemZone zone{"America/Sao_Paulo"};
    const DateTime now = DateTime::local(2026, 3, 7, 10, 0);
    const FlashcardLibrary before = test::library({}, cardsOf(3 * kChunk));
    CardReviewIndex index;
    index.rebuild(before, now);

    struct Change {
        const char *name;
        qsizetype position;
        bool removeFirst;
    };
    const Change changes[] = {{"same place, last chunk", 3 * kChunk - 1, false},
                              {"same place, middle chunk", kChunk + 7, false},
                              {"after a removal in the first chunk", 2 * kChunk + 1, true}};
    FlashcardLibrary current = before;
    for (const Change &c : changes) {
        FlashcardLibrary after = current;
        if (c.removeFirst)
            after.cards.removeIf([](const FlashcardRef &x) { return x->id == u"3"_s; });
        const FlashcardRef due =
            studied(after.cards.at(c.position), CardPhase::learning, now - Duration::fromMinutes(5));
        after.cards.replace(c.position, due);
        index.update(current, after, now);

        EXPECT_EQ(index.overview().counts(), CardOverview(after, now).counts()) << c.name;
        EXPECT_EQ(index.next(CardScope{u"d"_s, std::nullopt}, now), due) << c.name;
        EXPECT_EQ(index.positionOf(due->id), c.position) << c.name;
        EXPECT_EQ(index.cardById(due->id), due) << c.name;
        const FlashcardRef last = after.cards.last();
        EXPECT_EQ(index.positionOf(last->id), after.cards.size() - 1) << c.name;
        // Answered: the card leaves the queue, as a build from nothing would have it.
        FlashcardLibrary answered = after;
        answered.cards.replace(c.position, studied(due, CardPhase::review, now + Duration::fromDays(3), 3));
        index.update(after, answered, now);
        CardReviewIndex fresh;
        fresh.rebuild(answered, now);
        EXPECT_EQ(index.overview().counts(), fresh.overview().counts()) << c.name;
        EXPECT_EQ(index.next(CardScope{u"d"_s, std::nullopt}, now),
                  fresh.next(CardScope{u"d"_s, std::nullopt}, now))
            << c.name;
        current = answered;
    }
}

} // namespace
