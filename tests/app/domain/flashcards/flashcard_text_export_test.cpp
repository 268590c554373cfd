/*
 * Builds small libraries, exports them with buildFlashcardTextExport and checks the text, the
 * number of cards written and the number skipped. The rule behind the cases is a round trip: a
 * card is written only if parseFlashcardText would give it back unchanged, and is otherwise
 * counted in skipped. One test therefore feeds the exported text back to the parser, and another
 * collects cards that would be lost or altered. Too large a collection is refused as a whole with
 * an error, not cut short.
 */
#include "domain/flashcards/flashcard_text_export.h"

#include "domain/flashcards/flashcard_text_format.h"
#include "support/builders/flashcard_builders.h"
#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// The default discipline id "d" is the one key of kExportNames, so a card is exportable by
// default; pass another id to get a discipline without a name.
FlashcardRef exportCard(const QString &id, const QString &front, const QString &back,
                        const QString &hint = {}, std::optional<QString> topicId = std::nullopt,
                        const QString &disciplineId = u"d"_s)
{
    // Works on a copy of the built card, so the sides can be replaced before the result is wrapped
    // in a new reference.
    Flashcard c = *test::card(id, disciplineId, std::move(topicId));
    c.front = NoteDocument::plain(front);
    c.back = NoteDocument::plain(back);
    c.setHint(NoteDocument::plain(hint));
    return makeRef<Flashcard>(std::move(c));
}

const QHash<QString, QString> kExportNames{{u"d"_s, u"Biologia"_s}};

} // namespace

TEST(FlashcardTextExport, writesOneBlockPerCardWithItsDisciplineAndTopic)
{
    // Topic t2 has t1 as its parent, which is why the expected path is "Células > Organelas"
    // although the cards name only t2.
    const FlashcardLibrary library = test::library(
        {test::topic(u"t1"_s, u"d"_s, u"Células"_s), test::topic(u"t2"_s, u"d"_s, u"Organelas"_s, u"t1"_s)},
        {exportCard(u"a"_s, u"O que é?"_s, u"Uma célula"_s, {}, u"t2"_s),
         exportCard(u"b"_s, u"E isso?"_s, u"Outra\r\nlinha"_s, u"pense"_s, u"t2"_s)});
    const FlashcardTextExport result = buildFlashcardTextExport(library, kExportNames);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(result.skipped, 0);
    // The headers are repeated for each card, a blank line closes each block, the D: line appears
    // only where there is a hint, and the \r\n inside the second answer comes out as \n.
    EXPECT_EQ(result.source,
              u"#DISCIPLINA: Biologia\n#ASSUNTO: Células > Organelas\nP: O que é?\nR: Uma célula\n\n"
              u"#DISCIPLINA: Biologia\n#ASSUNTO: Células > Organelas\nP: E isso?\nR: Outra\nlinha\n"
              u"D: pense\n\n"_s);
    // And it reads back as the same cards.
    const ParsedFlashcards parsed = parseFlashcardText(result.source);
    EXPECT_TRUE(parsed.issues.isEmpty());
    ASSERT_EQ(parsed.cards.size(), 2);
    EXPECT_EQ(parsed.cards[1],
              (ParsedCard{.question = u"E isso?"_s,
                          .answer = u"Outra\nlinha"_s,
                          .hint = u"pense"_s,
                          .discipline = u"Biologia"_s,
                          .topicPath = {u"Células"_s, u"Organelas"_s}}));
}

TEST(FlashcardTextExport, skipsCardsTheTextCannotCarry)
{
    Flashcard withImage = *exportCard(u"img"_s, u"q"_s, u"a"_s);
    withImage.setImages(
        {makeRef<NoteImage>(NoteImage{.id = u"i1"_s, .name = u"f.png"_s, .width = 1, .height = 1})});
    Flashcard cloze = *exportCard(u"cz"_s, u"q2"_s, u"a"_s);
    cloze.setCloze(1);
    cloze.setGroup(u"g"_s);
    // Three reasons to skip: an image, a cloze, and a discipline id that kExportNames does not
    // hold.
    const FlashcardLibrary none = test::library({},
                                                {makeRef<Flashcard>(withImage), makeRef<Flashcard>(cloze),
                                                 exportCard(u"x"_s, u"q3"_s, u"a"_s, {}, {}, u"sem-nome"_s)});
    const FlashcardTextExport empty = buildFlashcardTextExport(none, kExportNames);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.skipped, 3);
    EXPECT_TRUE(empty.source.isEmpty());

    // Cards whose text the reader would not give back unchanged.
    const FlashcardLibrary library = test::library(
        {test::topic(u"gt"_s, u"d"_s, u"a > b"_s)},
        {exportCard(u"bold"_s, u"q **x**"_s, u"a"_s), exportCard(u"para"_s, u"q"_s, u"a\n\nb"_s),
         exportCard(u"label"_s, u"q"_s, u"a\nP: b"_s), exportCard(u"empty"_s, u"q"_s, u" "_s),
         exportCard(u"path"_s, u"q"_s, u"a"_s, {}, u"gt"_s), exportCard(u"ok"_s, u"fica"_s, u"sim"_s)});
    // Only "ok" survives. The others hold bold marks, a blank line inside the answer, an answer
    // line that reads as a new P: label, an answer of one space, and a topic name containing the "
    // > " that separates path levels.
    const FlashcardTextExport result = buildFlashcardTextExport(library, kExportNames);
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(result.skipped, 5);
    EXPECT_EQ(result.source, u"#DISCIPLINA: Biologia\nP: fica\nR: sim\n\n"_s);
    EXPECT_EQ(buildFlashcardTextExport(library, {{u"d"_s, u" Biologia"_s}}).count, 0);
}

TEST(FlashcardTextExport, refusesMoreCardsThanTheFormatCarries)
{
    QList<FlashcardRef> cards;
    // The <= is deliberate: it makes kMaxImportedCards + 1 cards, one too many. Removing the last
    // one below leaves exactly the limit, which must still export in full.
    for (int i = 0; i <= kMaxImportedCards; ++i)
        cards.append(exportCard(QString::number(i), u"q"_s + QString::number(i), u"a"_s));
    const FlashcardLibrary library = test::library({}, cards);
    EXPECT_EQ(formatErrorOf([&] { (void)buildFlashcardTextExport(library, kExportNames); }),
              u"A coleção ultrapassa o limite do formato de texto."_s);
    cards.removeLast();
    EXPECT_EQ(buildFlashcardTextExport(test::library({}, cards), kExportNames).count, kMaxImportedCards);
}
