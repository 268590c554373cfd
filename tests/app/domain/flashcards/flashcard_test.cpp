#include "domain/flashcards/flashcard.h"

#include "support/failures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

NoteImageRef image(const QString &id)
{
    return makeRef<NoteImage>(NoteImage{
        .id = id, .name = u"foto.png"_s, .width = 10, .height = 10, .caption = {}, .displayWidth = 300});
}

NoteDocumentRef clozeFront(int n)
{
    NoteStyle marked;
    marked.cloze = n;
    return NoteDocument::make({NoteRun(u"A "_s), NoteRun(u"B"_s, marked)});
}

CardMask mask(int n)
{
    return CardMask{.n = n, .left = 0, .top = 0, .width = 0.5, .height = 0.5};
}

// A mask card's parts as a reader has them when it meets "mask": front, masks, no cloze.
Flashcard maskCard(QList<CardMask> masks)
{
    Flashcard card;
    card.front = occlusionFront(u"img-a"_s);
    card.masks = std::move(masks);
    return card;
}

} // namespace

TEST(FlashcardRules, imageRecordsAreUniqueAndDescribeWhatTheSidesShow)
{
    Flashcard card;
    card.front = NoteDocument::make({NoteRun(u"Veja "_s), NoteRun::ofImage(u"img-a"_s)});
    card.back = NoteDocument::make({NoteRun::ofImage(u"img-b"_s)});
    card.hint = NoteDocument::make({NoteRun::ofImage(u"img-a"_s)});
    const QSet<QString> shown = shownImageIds(card);
    EXPECT_EQ(shown, (QSet<QString>{u"img-a"_s, u"img-b"_s}));

    const auto checked = [&](const QList<NoteImageRef> &records) {
        return formatErrorOf([&] { checkCardImages(records, shown); });
    };
    EXPECT_EQ(checked({image(u"img-b"_s), image(u"img-z"_s), image(u"img-a"_s)}), u"<no error>"_s);
    EXPECT_EQ(checked({image(u"img-a"_s)}), u"Imagem de card sem descrição."_s);
    // Repeated records are named first, even when an image also lacks its record.
    EXPECT_EQ(checked({image(u"img-a"_s), image(u"img-a"_s)}), u"Imagens repetidas em um card."_s);
}

TEST(FlashcardRules, aClozeIsOneOfTheFrontsNumbersInAGroup)
{
    const NoteDocumentRef front = clozeFront(2);
    EXPECT_EQ(checkedCardCloze(*front, 2, true), 2);
    const QString invalid = u"Lacuna inválida em um card."_s;
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, 1, true); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, 2, false); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, std::nullopt, true); }), invalid);
    // A number beyond int is refused, never cut down to one of the front's.
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, (qint64(1) << 32) + 2, true); }), invalid);
}

TEST(FlashcardRules, maskNumbersAreUnique)
{
    const QList<CardMask> two = withCardMask(withCardMask({}, mask(1)), mask(2));
    EXPECT_EQ(two, (QList<CardMask>{mask(1), mask(2)}));
    EXPECT_EQ(formatErrorOf([&] { (void)withCardMask(two, mask(1)); }), u"Máscaras repetidas em um card."_s);
}

TEST(FlashcardRules, theAskedMaskIsOneOfTheMasksOfAGroupedImageFront)
{
    const Flashcard card = maskCard({mask(1), mask(2)});
    EXPECT_EQ(checkedCardMask(card, 2, true), 2);
    const QString invalid = u"Máscara inválida em um card."_s;
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(card, 3, true); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(card, 1, false); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(card, std::nullopt, true); }), invalid);

    Flashcard cloze = card;
    cloze.cloze = 1;
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(cloze, 1, true); }), invalid);
    Flashcard worded = card;
    worded.front = NoteDocument::make({NoteRun(u"Veja "_s), NoteRun::ofImage(u"img-a"_s)});
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(worded, 1, true); }), invalid);
    Flashcard blank = card;
    blank.front = NoteDocument::make({NoteRun(u"  "_s), NoteRun::ofImage(u"img-a"_s)});
    EXPECT_EQ(checkedCardMask(blank, 1, true), 1);
}

TEST(FlashcardRules, masksNeedAQuestionAndAGroupNeedsOne)
{
    const auto checked = [](const Flashcard &card, bool grouped) {
        return formatErrorOf([&] { checkCardQuestion(card, grouped); });
    };
    Flashcard plain;
    EXPECT_EQ(checked(plain, false), u"<no error>"_s);
    EXPECT_EQ(checked(plain, true), u"Grupo sem lacuna em um card."_s);
    Flashcard masked = maskCard({mask(1)});
    EXPECT_EQ(checked(masked, true), u"Máscaras sem pergunta em um card."_s);
    masked.mask = 1;
    EXPECT_EQ(checked(masked, true), u"<no error>"_s);
    Flashcard cloze;
    cloze.cloze = 1;
    EXPECT_EQ(checked(cloze, true), u"<no error>"_s);
}

TEST(CardMemory, theNumbersOfAMemory)
{
    EXPECT_TRUE(CardMemory::isValidStability(0.001));
    EXPECT_FALSE(CardMemory::isValidStability(0));
    EXPECT_FALSE(CardMemory::isValidStability(-1));
    EXPECT_FALSE(CardMemory::isValidStability(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(CardMemory::isValidDifficulty(-1));
    EXPECT_FALSE(CardMemory::isValidDifficulty(std::nan("")));
    EXPECT_TRUE(CardMemory::isValidIntervalDays(1));
    EXPECT_FALSE(CardMemory::isValidIntervalDays(0));
}
