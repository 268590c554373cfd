// The texts that describe a card (status, day, type, question) and the card manager's rows:
// places, filters, sort orders and the cache that keeps a keystroke from walking the library
// twice.
#include "domain/flashcards/card_panel_rows.h"
#include "domain/flashcards/card_review_index.h"
#include "domain/flashcards/card_status.h"
#include "domain/flashcards/flashcard_text_export.h"

#include "support/builders/flashcard_builders.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using test::card;
using test::studied;
using test::topic;

namespace {

// 10:00 local time on Monday 15 March 2027.
DateTime nowAt()
{
    // DateTime::local depends on the system zone, so a SystemZone must be in force before this is
    // called; the tests and the fixture create it first.
    return DateTime::local(2027, 3, 15, 10);
}

// Edits a copy and returns it as a new reference, so the base card stays unchanged and one base
// can serve several cases.
FlashcardRef with(const FlashcardRef &base, const std::function<void(Flashcard &)> &change)
{
    Flashcard c = *base;
    change(c);
    return makeRef<Flashcard>(std::move(c));
}

QStringList idsOf(const QList<FlashcardRef> &cards)
{
    QStringList ids;
    for (const FlashcardRef &c : cards)
        ids.append(c->id);
    return ids;
}

NoteStyle clozeStyle(int n)
{
    NoteStyle style;
    style.cloze = n;
    return style;
}

} // namespace

TEST(CardStatus, dueTextsAndColoursFollowThePhaseAndTheDay)
{
    const test::SystemZone zone("America/Sao_Paulo");
    const DateTime now = nowAt();
    const FlashcardRef base = card(u"c"_s, u"bio"_s);
    struct Case {
        const char *name;
        FlashcardRef card;
        QString text;
        QRgb color;
    };
    // A learning or relearning card shows the same text and colour whatever its date. For a review
    // the calendar day picks the text and the exact time picks the colour: at 10:00, both 08:00
    // and 18:00 read Hoje, but only the first is already due. A past day shows its date. A new
    // card's wait counts only until it is over.
    const Case cases[] = {
        {"new", base, u"Novo"_s, CardStatusColors::fresh},
        {"new waiting until tomorrow",
         with(base, [](Flashcard &c) { c.setNotBefore(DateTime::local(2027, 3, 16).toUtc()); }), u"Amanhã"_s,
         CardStatusColors::waiting},
        {"new whose wait is over",
         with(base, [](Flashcard &c) { c.setNotBefore(DateTime::local(2027, 3, 14).toUtc()); }), u"Novo"_s,
         CardStatusColors::fresh},
        {"learning, any time", studied(base, CardPhase::learning, DateTime::local(2027, 4, 1)),
         u"Aprendendo"_s, CardStatusColors::learning},
        {"relearning", studied(base, CardPhase::relearning, DateTime::local(2027, 3, 14)), u"Aprendendo"_s,
         CardStatusColors::learning},
        {"review due earlier today", studied(base, CardPhase::review, DateTime::local(2027, 3, 15, 8)),
         u"Hoje"_s, CardStatusColors::due},
        {"review due later today", studied(base, CardPhase::review, DateTime::local(2027, 3, 15, 18)),
         u"Hoje"_s, CardStatusColors::waiting},
        {"review overdue since yesterday 23:00",
         studied(base, CardPhase::review, DateTime::local(2027, 3, 14, 23)), u"14/03/2027"_s,
         CardStatusColors::due},
        {"review due tomorrow", studied(base, CardPhase::review, DateTime::local(2027, 3, 16)), u"Amanhã"_s,
         CardStatusColors::waiting},
        {"review in a later year", studied(base, CardPhase::review, DateTime::local(2028, 1, 5)),
         u"05/01/2028"_s, CardStatusColors::waiting},
    };
    for (const Case &c : cases) {
        const CardDue due = cardDue(*c.card, now);
        EXPECT_EQ(due.text, c.text) << c.name;
        EXPECT_EQ(due.color, c.color) << c.name;
    }
    EXPECT_FALSE(cardDue(*base, now).at);
}

TEST(CardStatus, reviewDayCountsCalendarDaysAcrossDaylightSaving)
{
    // New York moves its clocks on 14 March 2027: that Sunday has 23 hours.
    const test::SystemZone zone("America/New_York");
    // Midnight on Sunday is only half an hour away and still counts as tomorrow. Monday's midnight
    // is 23.5 hours away, less than one 24-hour day, yet it is two calendar days on and so shows
    // its date. Dividing the elapsed time by 24 hours would get both wrong.
    const DateTime saturday = DateTime::local(2027, 3, 13, 23, 30);
    EXPECT_EQ(formatReviewDay(DateTime::local(2027, 3, 14), saturday), u"amanhã"_s);
    EXPECT_EQ(formatReviewDay(DateTime::local(2027, 3, 15), saturday), u"15/03/2027"_s);
    EXPECT_EQ(formatReviewDay(DateTime::local(2027, 3, 13, 2), saturday), u"hoje"_s);
    EXPECT_EQ(formatReviewDay(DateTime::local(2027, 3, 12), saturday), u"12/03/2027"_s);
}

TEST(CardStatus, monthsCarryOverAndDaysRollIntoTheNextYear)
{
    const test::SystemZone zone("America/Sao_Paulo");
    // The day number is kept while the month moves on, and the excess spills over: 31 January
    // becomes 31 February, which is 3 March in 2027 with its 28 days and 2 March in the leap year
    // 2028. The time of day is dropped, so the result is a local midnight.
    EXPECT_EQ(nextLocalMonth(DateTime::local(2027, 1, 31, 15)), DateTime::local(2027, 3, 3));
    EXPECT_EQ(nextLocalMonth(DateTime::local(2028, 1, 31)), DateTime::local(2028, 3, 2));
    EXPECT_EQ(nextLocalMonth(DateTime::local(2027, 12, 10)), DateTime::local(2028, 1, 10));
    EXPECT_EQ(addLocalDays(DateTime::local(2027, 12, 30, 9), 3), DateTime::local(2028, 1, 2));
}

TEST(CardStatus, typeLabelsAndQuestionsOnOneLine)
{
    Flashcard cloze = *card(u"z"_s, u"bio"_s);
    // The card asks for cloze 2, so that run alone turns into [...]; the run of cloze 1 is printed
    // as plain text. Tabs, line breaks and doubled spaces become one space, but no space is added
    // between runs, hence célulax.
    cloze.front = NoteDocument::make({NoteRun(u"A\tmitose\n"_s), NoteRun(u"divide"_s, clozeStyle(2)),
                                      NoteRun(u"  a célula"_s), NoteRun(u"x"_s, clozeStyle(1))});
    cloze.setCloze(2);
    cloze.setGroup(u"g"_s);
    EXPECT_EQ(cardTypeLabel(cloze), u"Lacuna 2"_s);
    EXPECT_EQ(cardQuestionText(cloze), u"A mitose [...] a célulax"_s);

    Flashcard mask = *card(u"m"_s, u"bio"_s);
    // The label gives the place in the list, counted from 1, not the mask's own number: n = 5
    // stands third here. Sorted by number it would be second.
    mask.setMasks({CardMask{.n = 7}, CardMask{.n = 2}, CardMask{.n = 5}});
    mask.setMask(5);
    EXPECT_EQ(cardTypeLabel(mask), u"Máscara 3"_s);
    EXPECT_EQ(cardQuestionText(mask), u"imagem"_s);

    Flashcard plain = *card(u"p"_s, u"bio"_s);
    plain.front = NoteDocument::plain(u"  Uma\n\n pergunta\t longa "_s);
    EXPECT_EQ(cardTypeLabel(plain), u"Normal"_s);
    EXPECT_EQ(cardQuestionText(plain), u"Uma pergunta longa"_s);
}

// Holds the inputs that the row tests share. googletest builds a new fixture for each test, so
// computed() starts from zero there, while within one test the same rows object serves every call
// to shown and carries its cache from one to the next.
class CardPanelRowsTest : public ::testing::Test {
protected:
    const test::SystemZone zone{"America/Sao_Paulo"};
    QList<CardPanelDiscipline> disciplines{{u"bio"_s, u"Biologia"_s}, {u"his"_s, u"História"_s}};
    CardPanelRows rows;

    QStringList shown(const FlashcardLibraryRef &library, const CardPanelFilter &filter)
    {
        return idsOf(rows.shown(library, disciplines, filter, nowAt()));
    }
};

TEST_F(CardPanelRowsTest, placesListEveryDisciplineWithItsTopicsDepthFirst)
{
    // Topics name their parent by id: fase hangs from mit, mit from cel. Siblings come out in
    // library order, so Genética precedes Células although the alphabet would have it the other
    // way round.
    const FlashcardLibrary library = test::library(
        {topic(u"gen"_s, u"bio"_s, u"Genética"_s), topic(u"cel"_s, u"bio"_s, u"Células"_s),
         topic(u"mit"_s, u"bio"_s, u"Mitose"_s, u"cel"_s), topic(u"fase"_s, u"bio"_s, u"Fases"_s, u"mit"_s)},
        {});
    // The depth in front of each label counts the levels below the discipline row. The row for all
    // disciplines comes first, and História is listed although it has no topics.
    QStringList listed;
    for (const CardPanelPlace &p : cardPanelPlaces(disciplines, library))
        listed.append(QString::number(p.depth) + u' ' + p.label);
    EXPECT_EQ(listed,
              (QStringList{u"0 Todas as disciplinas"_s, u"0 Biologia"_s, u"1 Genética"_s, u"1 Células"_s,
                           u"2 Mitose"_s, u"3 Fases"_s, u"0 História"_s}));
}

TEST_F(CardPanelRowsTest, filtersByPlaceFlagAndText)
{
    const auto flagged = [](const QString &id, std::optional<QString> topicId, std::optional<CardFlag> flag) {
        return with(card(id, u"bio"_s, std::move(topicId)), [flag](Flashcard &c) { c.setFlag(flag); });
    };
    const FlashcardLibraryRef library = makeRef<FlashcardLibrary>(test::library(
        {topic(u"cel"_s, u"bio"_s, u"Células"_s), topic(u"mit"_s, u"bio"_s, u"Mitose"_s, u"cel"_s)},
        {flagged(u"a"_s, std::nullopt, CardFlag::critical), flagged(u"b"_s, u"cel"_s, std::nullopt),
         flagged(u"c"_s, u"mit"_s, CardFlag::important), flagged(u"d"_s, u"mit"_s, CardFlag::veryImportant),
         card(u"e"_s, u"his"_s)}));
    struct Case {
        const char *name;
        CardPanelFilter filter;
        QStringList ids;
    };
    // A place whose topic is gone matches nothing instead of falling back to the whole discipline.
    // With no flag ticked the flags do not filter; with all three ticked, the cards without a flag
    // (b and e) drop out, so the two are not the same.
    const Case cases[] = {
        {"everything", {}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {"blanks only search every card", {.search = u"   "_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {"a discipline", {.place = CardScope{u"bio"_s, std::nullopt}}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"a topic with its subtopics", {.place = CardScope{u"bio"_s, u"cel"_s}}, {u"b"_s, u"c"_s, u"d"_s}},
        {"a leaf topic", {.place = CardScope{u"bio"_s, u"mit"_s}}, {u"c"_s, u"d"_s}},
        {"a vanished topic", {.place = CardScope{u"bio"_s, u"gone"_s}}, {}},
        {"one flag", {.flags = {false, false, true}}, {u"c"_s}},
        {"all flags leave the unflagged out", {.flags = {true, true, true}}, {u"a"_s, u"c"_s, u"d"_s}},
        {"text in the back, any case", {.search = u" VERSO c "_s}, {u"c"_s}},
        {"text nowhere", {.search = u"ausente"_s}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(library, c.filter), c.ids) << c.name;
}

TEST_F(CardPanelRowsTest, sortOrdersKeepEqualKeysInLibraryOrderBothWays)
{
    const DateTime now = nowAt();
    const FlashcardRef a = card(u"a"_s, u"bio"_s);
    const FlashcardRef clozeTwo = with(card(u"z2"_s, u"bio"_s), [](Flashcard &c) {
        c.front = NoteDocument::make({NoteRun(u"x"_s, clozeStyle(1)), NoteRun(u"y"_s, clozeStyle(2))});
        c.setCloze(2);
        c.setGroup(u"g"_s);
    });
    const FlashcardRef mask = with(card(u"m"_s, u"his"_s), [](Flashcard &c) {
        c.setMasks({CardMask{.n = 1}});
        c.setMask(1);
    });
    const FlashcardRef b =
        with(card(u"b"_s, u"bio"_s, u"cel"_s), [](Flashcard &c) { c.setFlag(CardFlag::important); });
    const FlashcardRef due = studied(card(u"r"_s, u"his"_s), CardPhase::review, now - Duration::fromDays(2));
    const FlashcardRef later =
        studied(card(u"l"_s, u"bio"_s), CardPhase::review, now + Duration::fromDays(9));
    const FlashcardRef critical =
        with(card(u"k"_s, u"bio"_s), [](Flashcard &c) { c.setFlag(CardFlag::critical); });
    const FlashcardLibraryRef library = makeRef<FlashcardLibrary>(test::library(
        {topic(u"cel"_s, u"bio"_s, u"Células"_s)}, {a, clozeTwo, mask, b, due, later, critical}));
    struct Case {
        CardColumn column;
        bool descending;
        QStringList ids;
    };
    // Cards with equal keys keep library order in both directions: reversing type moves the
    // groups, yet a, b, r, l, k stay as they were. By due date, cards with no date count as later
    // than the dated ones, so they end the ascending list and open the descending one. Deck is
    // different: equal decks are ordered by question text, which gives a, k, l, z2 where the
    // library has a, z2, l, k.
    const Case cases[] = {
        {CardColumn::type, false, {u"a"_s, u"b"_s, u"r"_s, u"l"_s, u"k"_s, u"z2"_s, u"m"_s}},
        {CardColumn::type, true, {u"m"_s, u"z2"_s, u"a"_s, u"b"_s, u"r"_s, u"l"_s, u"k"_s}},
        {CardColumn::flag, false, {u"k"_s, u"b"_s, u"a"_s, u"z2"_s, u"m"_s, u"r"_s, u"l"_s}},
        {CardColumn::due, false, {u"r"_s, u"l"_s, u"a"_s, u"z2"_s, u"m"_s, u"b"_s, u"k"_s}},
        {CardColumn::due, true, {u"a"_s, u"z2"_s, u"m"_s, u"b"_s, u"k"_s, u"l"_s, u"r"_s}},
        {CardColumn::card, false, {u"a"_s, u"b"_s, u"k"_s, u"l"_s, u"r"_s, u"m"_s, u"z2"_s}},
        {CardColumn::deck, false, {u"a"_s, u"k"_s, u"l"_s, u"z2"_s, u"b"_s, u"r"_s, u"m"_s}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shown(library, {.sortColumn = c.column, .descending = c.descending}), c.ids)
            << nameOf(c.column).toStdString() << (c.descending ? " descending" : "");
    }
    // deck receives only the card, which holds ids, so the names come from what rows kept from the
    // shown calls above; at least one such call must come first.
    EXPECT_EQ(rows.deck(*b), u"Biologia > Células"_s);
    EXPECT_EQ(rows.deck(*mask), u"História"_s);
}

TEST_F(CardPanelRowsTest, rowsAreComputedAgainOnlyWhenAnInputChanges)
{
    FlashcardLibraryRef library =
        makeRef<FlashcardLibrary>(test::library({}, {card(u"a"_s, u"bio"_s), card(u"b"_s, u"bio"_s)}));
    EXPECT_EQ(shown(library, {.search = u"frente"_s}), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(shown(library, {.search = u" Frente "_s}), (QStringList{u"a"_s, u"b"_s}));
    // Both searches come down to the same text after trimming and lower-casing, so the second is
    // answered from the cache and only one computation is counted.
    EXPECT_EQ(rows.computed(), 1);
    EXPECT_EQ(shown(library, {.search = u"frente b"_s}), (QStringList{u"b"_s}));
    EXPECT_EQ(rows.computed(), 2);

    // A new library (same cards edited) is read again, texts included.
    library = makeRef<FlashcardLibrary>(test::library(
        {},
        {with(card(u"a"_s, u"bio"_s), [](Flashcard &c) { c.front = NoteDocument::plain(u"frente b"_s); }),
         card(u"b"_s, u"bio"_s)}));
    // The filter equals the one of the previous call, so only the new library reference can make
    // the count rise to 3. Card a keeps its id and is found by its new text.
    EXPECT_EQ(shown(library, {.search = u"frente b"_s}), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(rows.computed(), 3);
}

TEST_F(CardPanelRowsTest, searchIgnoresCaseInAccentedAndOtherScripts)
{
    struct Case {
        const char *name;
        QString front;
        QString query;
        bool found;
    };
    // The times sign (U+00D7) lies 32 below the division sign (U+00F7), just as Latin-1 capitals
    // lie 32 below their small letters, but the two are no such pair: lower-casing by adding 32
    // alone would make × find ÷. The Greek and Polish rows hold capitals outside Latin-1, in the
    // last row after an accented Latin-1 one.
    const Case cases[] = {
        {"accents in the text", u"CÉLULAS E AÇÃO"_s, u"ção"_s, true},
        {"accents in the query", u"água"_s, u"ÁGUA"_s, true},
        {"the times sign is no capital", u"÷ divide"_s, u"×"_s, false},
        {"capitals past Latin-1", u"ΣΩΜΑ"_s, u"σωμα"_s, true},
        {"Latin-1 capitals before other ones", u"ÉPOCA ŁÓDŹ"_s, u"época łódź"_s, true},
        {"no capitals at all", u"mitose"_s, u"MITO"_s, true},
    };
    for (const Case &c : cases) {
        const FlashcardLibraryRef library = makeRef<FlashcardLibrary>(test::library(
            {},
            {with(card(u"a"_s, u"bio"_s), [&](Flashcard &f) { f.front = NoteDocument::plain(c.front); })}));
        EXPECT_EQ(shown(library, {.search = c.query}), c.found ? QStringList{u"a"_s} : QStringList{})
            << c.name;
    }
}

TEST_F(CardPanelRowsTest, searchLowerCasesEveryLatin1CharacterAsTheCaseTablesDo)
{
    // One card per character below U+0100, between two marks so that trimming leaves it alone;
    // each character searched for must find the cards Qt's own lower-casing would find.
    QList<FlashcardRef> cards;
    for (char16_t u = 0; u < 0x100; ++u)
        cards.append(with(card(QString::number(u), u"bio"_s), [u](Flashcard &c) {
            c.front = NoteDocument::plain(u'<' + QString(QChar(u)) + u'>');
        }));
    const FlashcardLibraryRef library = makeRef<FlashcardLibrary>(test::library({}, cards));
    for (char16_t u = 0; u < 0x100; ++u) {
        const QString query = u'<' + QString(QChar(u)) + u'>';
        const QString lowerQuery = query.toLower();
        QStringList expected;
        // More than one card can match: searching for the mark-enclosed A must find cards 65 and
        // 97, which read the same in lower case. Front, back and hint are joined by "or" because
        // the search reads all three.
        for (const FlashcardRef &c : cards)
            if (c->front->plainText().toLower().contains(lowerQuery)
                || c->back->plainText().toLower().contains(lowerQuery)
                || c->hint()->plainText().toLower().contains(lowerQuery))
                expected.append(c->id);
        ASSERT_FALSE(expected.isEmpty()) << "U+" << QString::number(u, 16).toStdString();
        EXPECT_EQ(shown(library, {.search = query}), expected)
            << "U+" << QString::number(u, 16).toStdString();
    }
}

TEST_F(CardPanelRowsTest, searchReadsEachCardsOwnTextAfterTheLibraryShifts)
{
    const auto titled = [](const QString &id, const QString &front) {
        return with(card(id, u"bio"_s), [&front](Flashcard &c) { c.front = NoteDocument::plain(front); });
    };
    const FlashcardRef a = titled(u"a"_s, u"Mitose"_s);
    const FlashcardRef b = titled(u"b"_s, u"Meiose"_s);
    const FlashcardRef c = titled(u"c"_s, u"Mitocôndria"_s);
    const FlashcardRef d = titled(u"d"_s, u"Ribossomo"_s);
    struct Step {
        const char *name;
        QList<FlashcardRef> cards;
        QStringList found;
    };
    // The same search after each change; every step moves cards to other positions.
    const Step steps[] = {
        {"first", {a, b, c}, {u"a"_s, u"c"_s}},
        {"first card deleted", {b, c}, {u"c"_s}},
        {"card added in front", {d, b, c}, {u"c"_s}},
        {"order reversed", {c, b, d}, {u"c"_s}},
        {"card edited in place", {c, titled(u"b"_s, u"Mitocondrial"_s), d}, {u"c"_s, u"b"_s}},
        {"fewer cards again", {d}, {}},
        {"more cards than ever", {d, b, a, c}, {u"a"_s, u"c"_s}},
    };
    for (const Step &step : steps)
        EXPECT_EQ(shown(makeRef<FlashcardLibrary>(test::library({}, step.cards)), {.search = u"MITO"_s}),
                  step.found)
            << step.name;
}

// A library of plain cards holds their sides as texts only: every walk over the whole library
// (the image ids read with each card, the manager's search and sort, the question texts, the
// review index and its counts, the text export) answers from those texts and lists no side.
TEST_F(CardPanelRowsTest, walksOverTheWholeLibraryListNoPlainSide)
{
    const DateTime now = nowAt();
    QList<FlashcardRef> cards;
    for (int i = 0; i < 40; ++i) {
        // Odd numbers go to bio and even ones to his. Multiples of 4 are even, so the ten reviewed
        // cards all land in his, with due days from 3 before to 3 after now; bio holds 20 new
        // cards, enough for the count checked below.
        FlashcardRef c = card(u"c"_s + QString::number(i), i % 2 ? u"bio"_s : u"his"_s);
        if (i % 3 == 0)
            c = with(c, [](Flashcard &f) { f.setHint(NoteDocument::plain(u"Dica"_s)); });
        if (i % 4 == 0)
            c = studied(c, CardPhase::review, now.addDays(i % 7 - 3));
        cards.append(c);
    }
    const FlashcardLibraryRef library = makeRef<FlashcardLibrary>(test::library({}, cards));

    for (const FlashcardRef &c : cards) {
        EXPECT_TRUE(shownImageIds(*c).isEmpty());
        EXPECT_EQ(c->hasHint(), c->hint() != emptyCardSide());
        EXPECT_TRUE(hasCardContent(*c->back));
        EXPECT_FALSE(cardQuestionText(*c).isEmpty());
    }
    // c1 itself and c10 to c19 contain the text, which makes 11.
    EXPECT_EQ(shown(library, {.search = u"verso c1"_s}).size(), 11);
    for (CardColumn column : kCardColumns)
        EXPECT_EQ(shown(library, {.sortColumn = column}).size(), cards.size());
    CardReviewIndex index;
    index.rebuild(*library, now);
    const CardCounts counts = index.overview().of(CardScope{u"bio"_s, std::nullopt});
    EXPECT_GT(counts.fresh + counts.review, 0);
    const FlashcardTextExport exported =
        buildFlashcardTextExport(*library, {{u"bio"_s, u"Biologia"_s}, {u"his"_s, u"História"_s}});
    EXPECT_EQ(exported.count, cards.size());

    // Checked only now, after the walks have run, on the same card objects the library refers to:
    // a walk that listed the runs of a side would show here. A card with no hint returns
    // emptyCardSide(), which is not its own, so it is skipped.
    for (const FlashcardRef &c : cards) {
        EXPECT_FALSE(c->front->runsListed()) << c->id.toStdString();
        EXPECT_FALSE(c->back->runsListed()) << c->id.toStdString();
        if (c->hasHint()) {
            EXPECT_FALSE(c->hint()->runsListed()) << c->id.toStdString();
        }
    }
}
