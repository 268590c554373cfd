/*
 * Checks the rules a single card must meet and how its data is shared between copies. The first
 * tests call the checks a reader uses on images, gaps, masks and groups, and compare the messages
 * of their refusals. One test then compares what a card side answers directly with what its runs
 * say, and requires that asking does not list the runs. The last changes copies of a card in every
 * shared part and requires the original to stay as it was.
 */
#include "domain/flashcards/flashcard.h"

#include "base/text.h"
#include "support/failures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

NoteImageRef image(const QString &id)
{
    return makeRef<NoteImage>(NoteImage{
        .id = id, .name = u"foto.png"_s, .width = 10, .height = 10, .caption = {}, .displayWidth = 300});
}

// The gap's number is the caller's, so a test can ask for one that the front does or does not
// have.
NoteDocumentRef clozeFront(int n)
{
    NoteStyle marked;
    marked.cloze = n;
    return NoteDocument::make({NoteRun(u"A "_s), NoteRun(u"B"_s, marked)});
}

// All masks made here cover the same area, so their number is what tells them apart.
CardMask mask(int n)
{
    return CardMask{.n = n, .left = 0, .top = 0, .width = 0.5, .height = 0.5};
}

// A mask card's parts as a reader has them when it meets "mask": front, masks, no cloze.
Flashcard maskCard(QList<CardMask> masks)
{
    // The asked mask is left unset, as the checks are given it separately.
    Flashcard card;
    card.front = occlusionFront(u"img-a"_s);
    card.setMasks(std::move(masks));
    return card;
}

} // namespace

TEST(FlashcardRules, imageRecordsAreUniqueAndDescribeWhatTheSidesShow)
{
    Flashcard card;
    card.front = NoteDocument::make({NoteRun(u"Veja "_s), NoteRun::ofImage(u"img-a"_s)});
    card.back = NoteDocument::make({NoteRun::ofImage(u"img-b"_s)});
    // The hint shows the front's image again, so the set of shown ids must hold it once.
    card.setHint(NoteDocument::make({NoteRun::ofImage(u"img-a"_s)}));
    const QSet<QString> shown = shownImageIds(card);
    EXPECT_EQ(shown, (QSet<QString>{u"img-a"_s, u"img-b"_s}));

    // Gives the message for a list of image records checked against what the card shows.
    const auto checked = [&](const QList<NoteImageRef> &records) {
        return formatErrorOf([&] { checkCardImages(records, shown); });
    };
    // A record that no side shows is accepted, and the order of the records does not matter.
    EXPECT_EQ(checked({image(u"img-b"_s), image(u"img-z"_s), image(u"img-a"_s)}), u"<no error>"_s);
    // The back shows img-b, which has no record here.
    EXPECT_EQ(checked({image(u"img-a"_s)}), u"Imagem de card sem descrição."_s);
    // Repeated records are named first, even when an image also lacks its record.
    EXPECT_EQ(checked({image(u"img-a"_s), image(u"img-a"_s)}), u"Imagens repetidas em um card."_s);
}

TEST(FlashcardRules, aClozeIsOneOfTheFrontsNumbersInAGroup)
{
    const NoteDocumentRef front = clozeFront(2);
    // A gap is accepted when the front has its number and the card is in a group; the result is
    // that number.
    EXPECT_EQ(checkedCardCloze(*front, 2, true), 2);
    const QString invalid = u"Lacuna inválida em um card."_s;
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, 1, true); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, 2, false); }), invalid);
    // A front with gaps in a group must say which one it asks for.
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, std::nullopt, true); }), invalid);
    // A number beyond int is refused, never cut down to one of the front's.
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardCloze(*front, (qint64(1) << 32) + 2, true); }), invalid);
}

TEST(FlashcardRules, maskNumbersAreUnique)
{
    // withCardMask takes the list so far and returns it with the new mask at its end, so masks can
    // be checked one by one as they are read.
    const QList<CardMask> two = withCardMask(withCardMask({}, mask(1)), mask(2));
    EXPECT_EQ(two, (QList<CardMask>{mask(1), mask(2)}));
    EXPECT_EQ(formatErrorOf([&] { (void)withCardMask(two, mask(1)); }), u"Máscaras repetidas em um card."_s);
}

TEST(FlashcardRules, theAskedMaskIsOneOfTheMasksOfAGroupedImageFront)
{
    const Flashcard card = maskCard({mask(1), mask(2)});
    EXPECT_EQ(checkedCardMask(card, 2, true), 2);
    const QString invalid = u"Máscara inválida em um card."_s;
    // The card has masks 1 and 2; a number without a mask would leave nothing to ask.
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(card, 3, true); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(card, 1, false); }), invalid);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(card, std::nullopt, true); }), invalid);

    Flashcard cloze = card;
    // A card asks for a gap or for a mask, not both.
    cloze.setCloze(1);
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(cloze, 1, true); }), invalid);
    Flashcard worded = card;
    // Words beside the image make the front something other than a mask front.
    worded.front = NoteDocument::make({NoteRun(u"Veja "_s), NoteRun::ofImage(u"img-a"_s)});
    EXPECT_EQ(formatErrorOf([&] { (void)checkedCardMask(worded, 1, true); }), invalid);
    Flashcard blank = card;
    // Blanks beside the image show nothing, so the front still counts as the image alone.
    blank.front = NoteDocument::make({NoteRun(u"  "_s), NoteRun::ofImage(u"img-a"_s)});
    EXPECT_EQ(checkedCardMask(blank, 1, true), 1);
}

TEST(FlashcardRules, masksNeedAQuestionAndAGroupNeedsOne)
{
    // The flag says whether the card belongs to a group, which is checked together with its gap or
    // mask.
    const auto checked = [](const Flashcard &card, bool grouped) {
        return formatErrorOf([&] { checkCardQuestion(card, grouped); });
    };
    Flashcard plain;
    EXPECT_EQ(checked(plain, false), u"<no error>"_s);
    // A group exists to hold cards that each ask for one gap or mask, so a member without either
    // is refused.
    EXPECT_EQ(checked(plain, true), u"Grupo sem lacuna em um card."_s);
    Flashcard masked = maskCard({mask(1)});
    // The masks are there but none is asked for. This message comes before the one about a group
    // without a question, which would fit the card too.
    EXPECT_EQ(checked(masked, true), u"Máscaras sem pergunta em um card."_s);
    masked.setMask(1);
    EXPECT_EQ(checked(masked, true), u"<no error>"_s);
    Flashcard cloze;
    cloze.setCloze(1);
    EXPECT_EQ(checked(cloze, true), u"<no error>"_s);
}

TEST(CardMemory, theNumbersOfAMemory)
{
    EXPECT_TRUE(CardMemory::isValidStability(0.001));
    // Stability must be above zero and finite; difficulty may be negative but must be a number.
    EXPECT_FALSE(CardMemory::isValidStability(0));
    EXPECT_FALSE(CardMemory::isValidStability(-1));
    EXPECT_FALSE(CardMemory::isValidStability(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(CardMemory::isValidDifficulty(-1));
    EXPECT_FALSE(CardMemory::isValidDifficulty(std::nan("")));
    EXPECT_TRUE(CardMemory::isValidIntervalDays(1));
    EXPECT_FALSE(CardMemory::isValidIntervalDays(0));
}

// A walk over a whole library asks each side its text, plain text, image ids, emptiness,
// plainness and whether it shows anything; a plain side answers from its text without listing
// its runs. Every kind of side must answer what its runs say.
TEST(FlashcardRules, whatALibraryWalkAsksOfASideIsWhatItsRunsSay)
{
    NoteStyle bold;
    bold.bold = true;
    NoteStyle centred;
    centred.align = NoteAlign::center;
    const NoteMath half{NoteMathKind::fraction, u"1"_s, u"2"_s};
    // A maker and not a finished side, because reading the runs can change what runsListed() says;
    // each use needs a document of its own.
    struct Case {
        const char *name;
        std::function<NoteDocumentRef()> make;
    };
    // The rows include the sides where a shortcut from the text could go wrong: blanks, line
    // breaks, the object character typed as text, no text at all, and a single run that is plain
    // but for its style.
    const QList<Case> cases{
        {"plain", [] { return NoteDocument::plain(u"Frente"_s); }},
        {"plain blanks", [] { return NoteDocument::plain(u" \t\n"_s); }},
        {"plain with the object character", [] { return NoteDocument::plain(u"\uFFFC"_s); }},
        {"plain lines", [] { return NoteDocument::plain(u"um\ndois\n"_s); }},
        {"plain of nothing", [] { return NoteDocument::plain({}); }},
        {"built plain",
         [] {
             return NoteDocument::make({NoteRun(u"a"_s), NoteRun(u"b"_s)});
         }},
        {"the empty side", [] { return emptyCardSide(); }},
        {"bold", [&] { return NoteDocument::make({NoteRun(u"a"_s, bold)}); }},
        {"centred", [&] { return NoteDocument::make({NoteRun(u"a"_s, centred)}); }},
        {"bold blanks", [&] { return NoteDocument::make({NoteRun(u"  "_s, bold)}); }},
        {"an image", [] { return NoteDocument::make({NoteRun::ofImage(u"img-a"_s)}); }},
        {"images and text",
         [] {
             return NoteDocument::make({NoteRun::ofImage(u"img-b"_s), NoteRun(u" e "_s),
                                        NoteRun::ofImage(u"img-a"_s), NoteRun::ofImage(u"img-b"_s)});
         }},
        {"a formula",
         [&] {
             return NoteDocument::make({NoteRun(u"x = "_s), NoteRun::ofMath(half)});
         }},
        {"a mask front", [] { return occlusionFront(u"img-a"_s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What the runs say, from a document of its own that has listed them.
        const NoteDocumentRef listed = c.make();
        QString text;
        QString plainText;
        QStringList imageIds;
        bool shows = false;
        // Builds the expected answers by the plain rules: the text takes every run, the plain text
        // puts in a formula's own text and leaves images out.
        for (const NoteRun &run : listed->runs()) {
            text += run.text();
            if (run.isMath())
                plainText += run.math()->plainText();
            else if (run.isText())
                plainText += run.text();
            // Ids are kept in order of first appearance, so images b, a, b give b and then a.
            if (run.isImage() && !imageIds.contains(*run.imageId()))
                imageIds.append(*run.imageId());
            // An image or a formula shows something by itself, while text has to hold more than
            // blanks.
            shows = shows || run.isObject() || !text::trim(run.text()).isEmpty();
        }
        const QList<NoteRun> &runs = listed->runs();
        // Plain means exactly one text run in the default style, so a side without runs is not
        // plain.
        const bool plain = runs.size() == 1 && runs.first().isText() && runs.first().style() == NoteStyle{};

        const NoteDocumentRef side = c.make();
        // Noted before the first question, since some sides may have their runs listed from the
        // start; what counts is that the answers do not change it.
        const bool wasListed = side->runsListed();
        EXPECT_EQ(side->text(), text);
        EXPECT_EQ(side->length(), text.size());
        EXPECT_EQ(side->plainText(), plainText);
        EXPECT_EQ(side->imageIds(), imageIds);
        EXPECT_EQ(side->isEmpty(), runs.isEmpty());
        EXPECT_EQ(side->isPlain(), plain);
        EXPECT_EQ(hasCardContent(*side), shows);
        Flashcard card;
        card.back = side;
        EXPECT_EQ(shownImageIds(card), QSet<QString>(imageIds.begin(), imageIds.end()));
        EXPECT_EQ(side->runsListed(), wasListed) << "answered without listing the runs";
    }
}

// Cards share their rarely used parts and their memory: a change to one card, as an edit, an
// answer or an undo makes it, never shows through the card it was copied from.
TEST(Flashcard, aChangedCopyLeavesTheCardItCameFromAsItWas)
{
    // Every shared part is given a value, so that each change below has something to overwrite.
    // Setters store without checking: a gap and a mask together would be refused by
    // checkedCardMask.
    Flashcard original;
    original.front = clozeFront(1);
    original.setHint(NoteDocument::plain(u"Dica"_s));
    original.setCloze(1);
    original.setGroup(u"g"_s);
    original.setMask(2);
    original.setMasks({mask(2)});
    original.setFlag(CardFlag::important);
    original.setNotBefore(DateTime::utc(2026, 3, 1));
    original.setImages({image(u"img-a"_s)});
    // Takes the shared parts as one value to compare. Memory and answers are not among them and
    // are checked separately further down.
    const auto parts = [](const Flashcard &c) {
        return std::make_tuple(c.hint(), c.cloze(), c.group(), c.mask(), c.masks(), c.flag(), c.notBefore(),
                               c.images());
    };
    const auto before = parts(original);
    const DateTime due = DateTime::utc(2026, 4, 1);
    const CardMemory memory{.phase = CardPhase::review, .intervalDays = 3, .due = due, .last = due};
    const CardAnswer answer{.time = due, .rating = CardRating::hard};

    // Each change receives the card by value, so it works on a copy that still shares its parts
    // with the original.
    const std::vector<std::pair<const char *, std::function<Flashcard(Flashcard)>>> changes{
        {"hint",
         [](Flashcard c) {
             c.setHint(emptyCardSide());
             return c;
         }},
        {"cloze",
         [](Flashcard c) {
             c.setCloze(std::nullopt);
             return c;
         }},
        {"group",
         [](Flashcard c) {
             c.setGroup(u"h"_s);
             return c;
         }},
        {"mask",
         [](Flashcard c) {
             c.setMask(3);
             return c;
         }},
        {"masks",
         [](Flashcard c) {
             c.setMasks({});
             return c;
         }},
        {"flag", [](Flashcard c) { return c.flagged(CardFlag::critical); }},
        {"wait", [&](Flashcard c) { return c.dueAt(due); }},
        {"images",
         [](Flashcard c) {
             c.setImages({});
             return c;
         }},
        {"answer", [&](Flashcard c) { return c.answered(memory, answer); }},
    };
    for (const auto &[name, change] : changes) {
        const Flashcard changed = change(original);
        // Makes sure the change did something; without this, one that had no effect would pass the
        // next check.
        EXPECT_NE(parts(changed), before) << name;
        EXPECT_EQ(parts(original), before) << name;
    }

    // An answered card moved to another day keeps the memory its answer gave it.
    const Flashcard answered = original.answered(memory, answer);
    EXPECT_FALSE(answered.notBefore());
    EXPECT_EQ(answered.answers.last().rating, CardRating::hard);
    // With a memory, the new day goes into its due time. The memory is shared as well, so the
    // answered card must keep its own date.
    const Flashcard moved = answered.dueAt(DateTime::utc(2026, 5, 1));
    EXPECT_EQ(answered.memory->due, due);
    EXPECT_EQ(moved.memory->due, DateTime::utc(2026, 5, 1));
    EXPECT_EQ(moved.memory->intervalDays, 3);

    // Without any of them, a card reads as one that never had them.
    Flashcard plain = original;
    plain.setHint(emptyCardSide());
    plain.setCloze(std::nullopt);
    plain.setMask(std::nullopt);
    plain.setGroup(std::nullopt);
    plain.setMasks({});
    plain.setFlag(std::nullopt);
    plain.setNotBefore(std::nullopt);
    plain.setImages({});
    // Clearing a part has to give the same value as never setting it, or two equal cards would
    // compare as different.
    EXPECT_EQ(parts(plain), parts(Flashcard{}));
    // A card without a hint reads as the shared empty side, so a caller can use hint() without
    // first asking whether there is one.
    EXPECT_TRUE(same(plain.hint(), emptyCardSide()));
    EXPECT_FALSE(plain.hasHint());
}
