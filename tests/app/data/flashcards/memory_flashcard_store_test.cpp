#include "data/flashcards/flashcard_store.h"

#include "support/builders/flashcard_builders.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

// A load hands out the library the store keeps, never the store's only copy of it: every load
// gives it again, the last one saved included.
TEST(MemoryFlashcardStore, everyLoadGivesTheKeptLibrary)
{
    FlashcardLibrary first;
    first.cards.append(test::card(u"c1"_s, u"d1"_s));
    const FlashcardLibraryRef given = makeRef<FlashcardLibrary>(first);
    MemoryFlashcardStore store(given);
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        EXPECT_EQ(test::syncWait(store.load()), given);
    }

    FlashcardLibrary second;
    second.cards.append(test::card(u"c2"_s, u"d2"_s));
    const FlashcardLibraryRef saved = makeRef<FlashcardLibrary>(second);
    test::syncWait(store.save(saved));
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        const FlashcardLibraryRef loaded = test::syncWait(store.load());
        ASSERT_EQ(loaded, saved);
        ASSERT_EQ(loaded->cards.size(), 1);
        EXPECT_EQ(loaded->cards.first()->id, u"c2"_s);
    }
}
