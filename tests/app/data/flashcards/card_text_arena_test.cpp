// Texts kept side by side in shared blocks: each stays its own text through copies, changes and
// the end of the arena and of its neighbours.
#include "data/flashcards/card_text_arena.h"

#include "domain/flashcards/flashcard.h"

#include <QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Texts as a card file holds them: plain, accented, beyond the BMP, one unit, the longest kept
// in a block and one past it (handed back as it is).
QList<QString> sampleTexts()
{
    return {u"card-1"_s,
            u"Pergunta número 12 sobre a matéria"_s,
            u"😀 ação 𝄞"_s,
            u"x"_s,
            QString(1024, u'a'),
            QString(1025, u'b'),
            u"Resposta da pergunta"_s};
}

// The answers of the card numbered `card`: none to a long list, each of its own time and rating.
QList<CardAnswer> sampleAnswers(int card)
{
    const int count = card % 37 == 0 ? 70 : card % 5;
    QList<CardAnswer> answers;
    for (int k = 0; k < count; ++k)
        answers.append(CardAnswer{.time = DateTime::fromMs(qint64(card) * 1'000 + k, true),
                                  .rating = kCardRatings[std::size_t((card + k) % 4)]});
    return answers;
}

bool sameAnswers(const QList<CardAnswer> &a, const QList<CardAnswer> &b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(),
        [](const CardAnswer &x, const CardAnswer &y) { return x.time == y.time && x.rating == y.rating; });
}

} // namespace

TEST(CardTextArena, keptAnswersAndMemoriesOutliveTheArenaAndEachCardsChangesStayItsOwn)
{
    constexpr int kCards = 3'000; // several blocks of answers and of memories
    QList<Flashcard> cards;
    {
        CardTextArena arena;
        for (int i = 0; i < kCards; ++i) {
            const QList<CardAnswer> answers = sampleAnswers(i);
            Flashcard card;
            card.id = u"c%1"_s.arg(i);
            card.answers = arena.keepAnswers(answers.constData(), answers.size());
            CardMemory memory;
            memory.intervalDays = i + 1;
            memory.due = DateTime::fromMs(qint64(i), true);
            card.memory = arena.keepMemory(memory);
            cards.append(card);
        }
    }
    for (int i = 0; i < kCards; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(sameAnswers(cards.at(i).answers, sampleAnswers(i)));
        ASSERT_EQ(cards.at(i).memory->intervalDays, i + 1);
        ASSERT_EQ(cards.at(i).memory->due, DateTime::fromMs(qint64(i), true));
    }

    // An answer makes a card of its own: the card it came from and its neighbours keep theirs.
    const CardAnswer answer{.time = DateTime::fromMs(9'999'999, true), .rating = CardRating::again};
    CardMemory next;
    next.intervalDays = 99;
    const Flashcard answered = cards.at(6).answered(next, answer);
    cards[7].answers.append(answer);
    QList<CardAnswer> six = sampleAnswers(6);
    six.append(answer);
    EXPECT_TRUE(sameAnswers(answered.answers, six));
    EXPECT_EQ(answered.memory->intervalDays, 99);
    QList<CardAnswer> seven = sampleAnswers(7);
    seven.append(answer);
    EXPECT_TRUE(sameAnswers(cards.at(7).answers, seven));
    for (int i : {5, 6, 8, 9}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameAnswers(cards.at(i).answers, sampleAnswers(i)));
        EXPECT_EQ(cards.at(i).memory->intervalDays, i + 1);
    }

    // A card kept after every other is gone holds its block alone and may grow over theirs.
    Flashcard held = cards.at(3);
    cards.clear();
    for (int k = 0; k < 200; ++k)
        held.answers.append(answer);
    QList<CardAnswer> three = sampleAnswers(3);
    three.append(QList<CardAnswer>(200, answer));
    EXPECT_TRUE(sameAnswers(held.answers, three));
    EXPECT_EQ(held.memory->intervalDays, 4);
}

// A list kept deep in a block of answers: an answer copies it into an allocation of its own size,
// not one that keeps room for the part of the block before it.
TEST(CardTextArena, anAnsweredCardsListTakesOnlyItsOwnSize)
{
    CardTextArena arena;
    const CardAnswer one{.time = DateTime::fromMs(1'000, true), .rating = CardRating::good};
    QList<QList<CardAnswer>> before;
    for (int i = 0; i < 60; ++i)
        before.append(arena.keepAnswers(QList<CardAnswer>(15, one).constData(), 15));
    Flashcard card;
    const QList<CardAnswer> three = sampleAnswers(3);
    card.answers = arena.keepAnswers(three.constData(), three.size());
    CardMemory next;
    next.intervalDays = 2;
    const CardAnswer answer{.time = DateTime::fromMs(9'999, true), .rating = CardRating::easy};
    Flashcard answered = card.answered(next, answer);
    for (int k = 0; k < 3; ++k)
        answered = answered.answered(next, answer);
    QList<CardAnswer> expected = three;
    expected.append(QList<CardAnswer>(4, answer));
    EXPECT_TRUE(sameAnswers(answered.answers, expected));
    EXPECT_LE(answered.answers.capacity(), 2 * answered.answers.size());
    EXPECT_TRUE(sameAnswers(card.answers, three));
}

TEST(CardTextArena, keptTextsOutliveTheArenaAndStayApartFromTheirNeighbours)
{
    const QList<QString> texts = sampleTexts();
    QList<QString> kept;
    {
        CardTextArena arena;
        for (const QString &text : texts)
            kept.append(arena.keep(text));
        // Many more than one block holds.
        for (int i = 0; i < 20'000; ++i)
            kept.append(arena.keep(u"filler %1"_s.arg(i)));
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept.at(i), texts.at(i));
        // utf16() hands out the units themselves: they end in a zero.
        EXPECT_EQ(kept.at(i).utf16()[kept.at(i).size()], u'\0');
    }
    EXPECT_EQ(kept.at(19'999 + texts.size()), u"filler 19999"_s);

    // A change to one text, while its neighbours still hold the block, leaves them as they were.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString changed = kept.at(i);
        changed.append(u"!!"_s);
        changed[0] = u'Z';
        kept[i].append(u"+"_s);
        EXPECT_EQ(changed, u'Z' + texts.at(i).mid(1) + u"!!"_s) << i;
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(kept.at(i), texts.at(i) + u"+"_s) << i;
    EXPECT_EQ(kept.at(texts.size()), u"filler 0"_s);
}

TEST(CardTextArena, theLastHolderOfABlockChangesItsTextAlone)
{
    std::optional<QString> last;
    QString neighbour;
    {
        CardTextArena arena;
        neighbour = arena.keep(u"vizinho"_s);
        last = arena.keep(u"😀 último"_s);
        (void)arena.keep(u"solto"_s);
    }
    const QString copy = neighbour;
    neighbour = QString();
    // `last` now holds its block alone: it may grow in place, over the texts that were let go.
    last->append(QString(40'000, u'y'));
    last->insert(0, u"início "_s);
    EXPECT_EQ(*last, u"início 😀 último"_s + QString(40'000, u'y'));
    EXPECT_EQ(copy, u"vizinho"_s);
    last->resize(3);
    EXPECT_EQ(*last, u"iní"_s);
    EXPECT_EQ(last->utf16()[3], u'\0');
}

TEST(CardTextArena, emptyAndLongTextsAreHandedBackAsTheyAre)
{
    CardTextArena arena;
    const QString longText(5'000, u'z');
    const QString kept = arena.keep(longText);
    EXPECT_TRUE(kept.isSharedWith(longText));
    EXPECT_TRUE(arena.keep(QString()).isNull());
    EXPECT_TRUE(arena.keep(u""_s).isEmpty());
}
