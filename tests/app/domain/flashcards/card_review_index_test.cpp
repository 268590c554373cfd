/*
 * Checks the index that keeps card counts and the study queue between changes to a library. The
 * tests rebuild it from a library at a moment, or update it from one library to the next, then
 * compare its counts and next card with CardOverview and nextCard worked out afresh. They also
 * check when isCurrentAt stops holding, which tells a caller that a rebuild is due.
 */
#include "domain/flashcards/card_review_index.h"

#include "support/builders/flashcard_builders.h"
#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::card;
using tirven::test::studied;
using tirven::test::topic;

namespace {

class CardReviewIndexTest : public ::testing::Test {
protected:
    test::SystemZone zone{"America/Sao_Paulo"};
    const DateTime now = DateTime::local(2026, 3, 7, 10, 0);
};

// The same card objects under a topic that moved: their counts and queues follow the topic.
TEST_F(CardReviewIndexTest, keptCardsFollowATopicPutUnderAnother)
{
    const FlashcardRef due = studied(card(u"c1"_s, u"d"_s, u"filho"_s), CardPhase::review, now);
    const FlashcardRef fresh = card(u"c2"_s, u"d"_s, u"filho"_s);
    const FlashcardLibrary before = test::library(
        {topic(u"pai"_s, u"d"_s, u"Pai"_s), topic(u"filho"_s, u"d"_s, u"Filho"_s)}, {due, fresh});
    const FlashcardLibrary after = test::library(
        {topic(u"pai"_s, u"d"_s, u"Pai"_s), topic(u"filho"_s, u"d"_s, u"Filho"_s, u"pai"_s)}, {due, fresh});
    CardReviewIndex index;
    index.rebuild(before, now);
    // Both libraries hold the same card refs, so an update that looked for changed cards alone
    // would leave the old counts under "pai".
    index.update(before, after, now);
    EXPECT_EQ(index.overview().counts(), CardOverview(after, now).counts());
    EXPECT_EQ(index.overview().of(CardScope{u"d"_s, u"pai"_s}),
              (CardCounts{.fresh = 1, .learning = 0, .review = 1}));
    // The review is due exactly at now, and a due review goes before a new card.
    EXPECT_EQ(index.next(CardScope{u"d"_s, u"pai"_s}, now), due);
}

// A new card waiting until later today ends the time the index holds; built then, it is offered.
TEST_F(CardReviewIndexTest, aWaitingCardEndsTheCurrentTime)
{
    Flashcard waiting = *card(u"c1"_s, u"d"_s);
    // Noon is when the card stops waiting: the index still holds at 11:59 and has ended at 12:00,
    // so the bound itself is outside.
    waiting.setNotBefore((now + Duration::fromHours(2)).toUtc());
    const FlashcardLibrary library = test::library({}, {makeRef<Flashcard>(waiting)});
    CardReviewIndex index;
    EXPECT_FALSE(index.isCurrentAt(now));
    index.rebuild(library, now);
    EXPECT_TRUE(index.isCurrentAt(now + Duration::fromMinutes(119)));
    EXPECT_FALSE(index.isCurrentAt(now + Duration::fromHours(2)));
    // The time before the build is not covered either, since the index was counted from now
    // onwards.
    EXPECT_FALSE(index.isCurrentAt(now - Duration::fromMinutes(1)));
    EXPECT_EQ(index.next(CardScope{u"d"_s, std::nullopt}, now), nullptr);
    index.rebuild(library, now + Duration::fromHours(2));
    EXPECT_EQ(index.next(CardScope{u"d"_s, std::nullopt}, now + Duration::fromHours(2)),
              library.cards.first());
    // With no card left waiting, the end of the local day is what ends the index.
    EXPECT_FALSE(index.isCurrentAt(DateTime::local(2026, 3, 8)));
}

} // namespace

// The system zone changes during the day: the index no longer counts the day it was built for.
TEST_F(CardReviewIndexTest, aZoneChangeEndsTheDayItCounted)
{
    // 22:00 in São Paulo is 10:00 of the next day in Tokyo, so this review belongs to today in one
    // zone and to tomorrow in the other.
    const FlashcardRef due =
        studied(card(u"c1"_s, u"d"_s), CardPhase::review, DateTime::local(2026, 3, 7, 22, 0), 3);
    const FlashcardLibrary library = test::library({}, {due});
    CardReviewIndex index;
    index.rebuild(library, now);
    ASSERT_TRUE(index.isCurrentAt(now));
    test::SystemZone tokyo{"Asia/Tokyo"};
    EXPECT_FALSE(index.isCurrentAt(now));
    index.rebuild(library, now);
    EXPECT_EQ(index.overview().counts(), CardOverview(library, now).counts());
    EXPECT_EQ(index.next(CardScope{u"d"_s, std::nullopt}, now),
              nextCard(library, CardScope{u"d"_s, std::nullopt}, now));
}
