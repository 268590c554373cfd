/*
 * Checks how parseFlashcardText turns labelled lines into cards and reports what it could not use.
 * Most inputs go through textFormatOutline, which flattens the cards and issues into short
 * strings, so a whole parse compares as one list. The table covers the line grammar: labels,
 * decorations, blank lines, headings and hints. Further tests cover line breaks, issue messages,
 * shortening, size limits and the splitting of a side into bold and plain parts.
 */
#include "domain/flashcards/flashcard_text_format.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// One line per card ("[disciplina|a>b] pergunta => resposta (dica)", line feeds as "/") and per
// issue ("3 ignored: texto"), so a case reads as what the student would see.
QStringList textFormatOutline(const ParsedFlashcards &parsed)
{
    const auto flat = [](QString s) { return s.replace(u'\n', u'/'); };
    QStringList out;
    for (const ParsedCard &card : parsed.cards) {
        // A missing discipline prints as "-", while one that is present but empty prints as "[]".
        // The nameCleanedToEmpty case relies on this difference.
        QString line = u"["_s + (card.discipline ? *card.discipline : u"-"_s);
        if (!card.topicPath.isEmpty())
            line += u'|' + card.topicPath.join(u'>');
        line += u"] "_s + flat(card.question) + u" => "_s + flat(card.answer);
        if (!card.hint.isEmpty())
            line += u" ("_s + flat(card.hint) + u')';
        out.append(line);
    }
    // Indexed by the numeric value of ParseIssueKind, so the order must match the enum, and a new
    // kind needs its name here or the lookup reads past the end.
    static const char *const kinds[] = {"noAnswer", "noQuestion", "tooLong", "tooMany", "ignored"};
    for (const ParseIssue &issue : parsed.issues) {
        out.append(QString::number(issue.line) + u' ' + QString::fromLatin1(kinds[int(issue.kind)]) + u": "_s
                   + issue.text);
    }
    return out;
}

// Joining with one line feed per element makes the reported line number the list index plus one,
// provided that no element contains a break of its own.
QStringList outlineOf(const QStringList &lines)
{
    return textFormatOutline(parseFlashcardText(lines.join(u'\n')));
}

struct TextFormatCase {
    const char *name;
    QStringList lines;
    QStringList expected;
};

} // namespace

// Blank lines decide most of these cases. Text after an answer and a blank line is held back: if a
// P: line follows, it joins the answer, as in "a//mais texto"; if the input or a rule such as ---
// comes first, it is reported as ignored. An R: line directly below an answer is plain text of
// that answer, but after a blank line it starts a card without a question.
TEST(FlashcardTextFormat, readsTheLinesOfEachCase)
{
    // A discipline or topic line applies to the cards after it until it is replaced, and a new
    // discipline also clears the topic: in disciplineAndTopicLines the third card is "[Física]"
    // without the earlier path. Topic levels may be separated by > or ::, and empty levels are
    // dropped. These names need a leading # or a colon; the bare "Disciplina Português" is only
    // text.
    const TextFormatCase cases[] = {
        {"plain", {u"P: 2+2?"_s, u"R: 4"_s}, {u"[-] 2+2? => 4"_s}},
        {"decoratedLabels",
         {u"1. **Pergunta:** Quanto é 2+2?"_s, u"- a: quatro"_s},
         {u"[-] Quanto é 2+2? => quatro"_s}},
        {"englishLabelsAnyCase",
         {u"QUESTION: capital?"_s, u"Answer: Brasília"_s, u"hint: DF"_s},
         {u"[-] capital? => Brasília (DF)"_s}},
        {"labelWithoutColonIsText", {u"P: x"_s, u"R - 4"_s, u"R: y"_s}, {u"[-] x/R - 4 => y"_s}},
        {"questionParagraphs",
         {u"P: um"_s, u""_s, u"P2 sem rótulo"_s, u"R: dois"_s},
         {u"[-] um//P2 sem rótulo => dois"_s}},
        {"heldLinesJoinTheAnswerBeforeANextCard",
         {u"P: q"_s, u"R: a"_s, u""_s, u"mais texto"_s, u""_s, u"P: q2"_s, u"R: b"_s},
         {u"[-] q => a//mais texto"_s, u"[-] q2 => b"_s}},
        {"heldLinesAtTheEndAreIgnored",
         {u"P: q"_s, u"R: a"_s, u""_s, u"fim"_s},
         {u"[-] q => a"_s, u"4 ignored: fim"_s}},
        {"answerLabelRightAfterAnswerIsText", {u"P: q"_s, u"R: a"_s, u"R: b"_s}, {u"[-] q => a/R: b"_s}},
        {"answerLabelAfterBlankStartsACard",
         {u"P: q"_s, u"R: a"_s, u""_s, u"R: b"_s},
         {u"[-] q => a"_s, u"4 noQuestion: b"_s}},
        {"questionWithoutAnswer", {u"P: sozinha"_s}, {u"1 noAnswer: sozinha"_s}},
        {"disciplineAndTopicLines",
         {u"#DISCIPLINA Português"_s, u"P: a"_s, u"R: b"_s, u"## Assunto: Biologia > Células :: Organelas"_s,
          u"P: c"_s, u"R: d"_s, u"Matéria: **Física**"_s, u"P: e"_s, u"R: f"_s},
         {u"[Português] a => b"_s, u"[Português|Biologia>Células>Organelas] c => d"_s, u"[Física] e => f"_s}},
        {"bareNameWithoutColonIsText",
         {u"Disciplina Português"_s, u"P: a"_s, u"R: b"_s},
         {u"[-] a => b"_s, u"1 ignored: Disciplina Português"_s}},
        {"emptyTopicPartsDropped", {u"#ASSUNTO: A >  > B"_s, u"P: a"_s, u"R: b"_s}, {u"[-|A>B] a => b"_s}},
        {"nameCleanedToEmpty", {u"#DISCIPLINA: ***"_s, u"P: a"_s, u"R: b"_s}, {u"[] a => b"_s}},
        {"fencesSkippedRulesEndTheCard",
         {u"```"_s, u"P: a"_s, u"R: b"_s, u""_s, u"solto"_s, u"---"_s, u"~~~"_s},
         {u"[-] a => b"_s, u"5 ignored: solto"_s}},
        {"blankInHintIgnoresTheRest",
         {u"P: a"_s, u"R: b"_s, u"D: dica"_s, u"continua"_s, u""_s, u"perdida"_s},
         {u"[-] a => b (dica/continua)"_s, u"6 ignored: perdida"_s}},
        {"hintBeforeAnswer", {u"P: a"_s, u"D: h"_s, u"R: b"_s}, {u"[-] a => b (h)"_s}},
        // After a hint nothing may overwrite what the card holds: every later line is a new card
        // or an issue line.
        {"answerAfterHintStartsACard",
         {u"P: a"_s, u"R: b"_s, u"D: h"_s, u"R: c"_s},
         {u"[-] a => b (h)"_s, u"4 noQuestion: c"_s}},
        {"secondHintIsReported",
         {u"P: a"_s, u"R: b"_s, u"D: h1"_s, u"D: h2"_s, u"mais"_s},
         {u"[-] a => b (h1)"_s, u"4 ignored: D: h2"_s, u"5 ignored: mais"_s}},
        {"strayHeadingAfterHintIsReported",
         {u"P: a"_s, u"R: b"_s, u"D: h"_s, u"# Observação"_s, u"texto solto"_s, u"P: c"_s, u"R: d"_s},
         {u"[-] a => b (h)"_s, u"[-] c => d"_s, u"4 ignored: # Observação"_s, u"5 ignored: texto solto"_s}},
        {"textOutsideCards", {u"olá"_s, u"P: a"_s, u"R: b"_s}, {u"[-] a => b"_s, u"1 ignored: olá"_s}},
        {"everyDecorationBeforeALabelWord",
         {u"Deck: Inglês"_s, u"tema: Verbos"_s, u"\u00A0## 12) __Frente__: x"_s, u"• **a**: y"_s,
          u"  *D*: z"_s},
         {u"[Inglês|Verbos] x => y (z)"_s}},
        {"spacesOutsideTheCommonSetBeforeALabelWord",
         {u"\u180E\uFEFFP: x"_s, u"\u3000R: y"_s},
         {u"[-] x => y"_s}},
    };
    // The case name is printed on failure, since the line number alone would be the same for the
    // whole table.
    for (const TextFormatCase &c : cases)
        EXPECT_EQ(outlineOf(c.lines), c.expected) << c.name;
}

TEST(FlashcardTextFormat, splitsLinesAtEveryBreakAndBrTag)
{
    // Five breaks of different kinds give six lines and so three cards. The leading byte order
    // mark must not hide the first P: label.
    const QString text = u"\uFEFFP: a<BR />R: b\r\nP: c<br>R: d\rP: e\nR: f"_s;
    EXPECT_EQ(textFormatOutline(parseFlashcardText(text)),
              (QStringList{u"[-] a => b"_s, u"[-] c => d"_s, u"[-] e => f"_s}));
    // The line numbers count the lines made by the tags too.
    EXPECT_EQ(textFormatOutline(parseFlashcardText(u"x<br>y\r\n\uFEFFz"_s)),
              (QStringList{u"1 ignored: x"_s, u"2 ignored: y"_s, u"3 ignored: z"_s}));
}

TEST(FlashcardTextFormat, messagesNameTheLine)
{
    const ParsedFlashcards parsed =
        parseFlashcardText(u"P: sem resposta aqui\n---\nR: só resposta\nP: a\nR: b\n\nfim"_s);
    QStringList messages;
    for (const ParseIssue &issue : parsed.issues)
        messages.append(issue.message());
    EXPECT_EQ(messages,
              (QStringList{u"Linha 1: pergunta sem resposta. sem resposta aqui"_s,
                           u"Linha 3: resposta sem pergunta. só resposta"_s, u"Linha 7 ignorada: fim"_s}));
    // The message for too many cards has no text part, so the issue is built with an empty one.
    EXPECT_EQ((ParseIssue{ParseIssueKind::tooMany, 40001, {}}.message()),
              u"Linha 40001: limite de 20000 cards por importação."_s);
    EXPECT_EQ((ParseIssue{ParseIssueKind::tooLong, 2, u"x"_s}.message()), u"Linha 2: card longo demais. x"_s);
}

// Inner runs of whitespace, tabs and no-break spaces included, shrink to one space and the ends
// are trimmed. Up to 60 UTF-16 units are kept, and the ellipsis is added on top of them. With 59
// letters and two emoji there are 59 + 2 + 2 = 63 units; a cut at 60 would fall inside the first
// emoji, so only 59 are kept.
TEST(FlashcardTextFormat, shortensIssueTexts)
{
    const QString long61 = QString(61, u'x');
    EXPECT_EQ(shortFlashcardLine(u"  a \t\u00A0 b  "_s), u"a b"_s);
    EXPECT_EQ(shortFlashcardLine(QString(60, u'x')), QString(60, u'x'));
    EXPECT_EQ(shortFlashcardLine(long61), QString(60, u'x') + u"…"_s);
    // A pair of surrogates is never cut in half.
    EXPECT_EQ(shortFlashcardLine(QString(QString(59, u'x') + u"😀😀"_s)), QString(59, u'x') + u"…"_s);
    // A question without an answer shows that the parser shortens the text it stores in an issue.
    const ParsedFlashcards parsed = parseFlashcardText(QString(u"P: "_s + long61));
    ASSERT_EQ(parsed.issues.size(), 1);
    EXPECT_EQ(parsed.issues[0].text, QString(60, u'x') + u"…"_s);
}

// The limit is inclusive: a side of exactly kMaxImportedSide characters passes. One character
// more, even if only in the hint, drops the whole card and leaves a single issue.
TEST(FlashcardTextFormat, sideLengthAndCardCountLimits)
{
    const QString limit(kMaxImportedSide, u'a');
    EXPECT_EQ(parseFlashcardText(QString(u"P: q\nR: "_s + limit)).cards.size(), 1);
    const ParsedFlashcards tooLong = parseFlashcardText(QString(u"P: q\nR: a\nD: "_s + limit + u'a'));
    EXPECT_TRUE(tooLong.cards.isEmpty());
    ASSERT_EQ(tooLong.issues.size(), 1);
    EXPECT_EQ(tooLong.issues[0].kind, ParseIssueKind::tooLong);

    QString many;
    for (int i = 0; i < kMaxImportedCards + 3; ++i)
        many += u"P: q%1\nR: a\n"_s.arg(i);
    const ParsedFlashcards parsed = parseFlashcardText(many);
    EXPECT_EQ(parsed.cards.size(), kMaxImportedCards);
    EXPECT_EQ(parsed.cards.back().question, u"q19999"_s);
    ASSERT_EQ(parsed.issues.size(), 1);
    EXPECT_EQ(parsed.issues[0].kind, ParseIssueKind::tooMany);
    EXPECT_EQ(parsed.issues[0].line, 2 * kMaxImportedCards + 1);
}

// Marks are paired from the left. One without a partner stays in the plain text, as in "c **d",
// and a pair with nothing between it yields no part at all.
TEST(FlashcardTextFormat, boldPartsPairTheMarks)
{
    const auto parts = [](const QString &side) {
        QStringList out;
        for (const FlashcardBoldPart &part : flashcardBoldParts(side))
            out.append((part.bold ? u"B:"_s : u"p:"_s) + part.text);
        return out;
    };
    EXPECT_EQ(parts(u"**x** e **y**"_s), (QStringList{u"B:x"_s, u"p: e "_s, u"B:y"_s}));
    EXPECT_EQ(parts(QString()), QStringList());
    EXPECT_EQ(parts(u"****"_s), QStringList());
    EXPECT_EQ(parts(u"a**b"_s), QStringList{u"p:a**b"_s});
    EXPECT_EQ(parts(u"a **b** c **d"_s), (QStringList{u"p:a "_s, u"B:b"_s, u"p: c **d"_s}));
}
