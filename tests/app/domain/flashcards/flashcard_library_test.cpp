/*
 * Checks the rules a set of topics and cards must meet to become a library. Lists are passed to
 * FlashcardLibrary::assemble, which refuses them with a message for the reader or keeps them as
 * given. The topic rules come first and can also be run alone through checkTopics.
 */
#include "domain/flashcards/flashcard_library.h"

#include "support/builders/flashcard_builders.h"
#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::card;
using tirven::test::formatErrorOf;
using tirven::test::topic;

namespace {

// Gives the message of the refusal, or "<no error>" when the lists are accepted, so that a test
// can tell which rule was applied.
QString assembleError(const QList<FlashcardTopicRef> &topics, const QList<FlashcardRef> &cards,
                      std::optional<qint64> newPerDay = std::nullopt)
{
    return formatErrorOf([&] { (void)FlashcardLibrary::assemble(topics, cards, newPerDay); });
}

} // namespace

TEST(FlashcardLibrary, treeAndPlacementRules)
{
    // Each row breaks a single rule, so its message does not depend on the order of the checks.
    const struct {
        const char *name;
        QList<FlashcardTopicRef> topics;
        QList<FlashcardRef> cards;
        const char16_t *message;
    } cases[] = {
        {"two topics of one id",
         {topic(u"t"_s, u"d"_s, u"A"_s), topic(u"t"_s, u"d"_s, u"B"_s)},
         {},
         u"Assuntos repetidos nos flashcards."},
        {"a missing parent",
         {topic(u"t"_s, u"d"_s, u"A"_s, u"x"_s)},
         {},
         u"Assunto sem o assunto acima dele."},
        {"a parent of another discipline",
         {topic(u"p"_s, u"e"_s, u"A"_s), topic(u"t"_s, u"d"_s, u"B"_s, u"p"_s)},
         {},
         u"Assuntos ligados a disciplinas diferentes."},
        {"its own parent", {topic(u"t"_s, u"d"_s, u"A"_s, u"t"_s)}, {}, u"Ciclo na hierarquia dos assuntos."},
        {"a cycle of two",
         {topic(u"a"_s, u"d"_s, u"A"_s, u"b"_s), topic(u"b"_s, u"d"_s, u"B"_s, u"a"_s)},
         {},
         u"Ciclo na hierarquia dos assuntos."},
        {"two cards of one id",
         {},
         {card(u"c"_s, u"d"_s), card(u"c"_s, u"d"_s)},
         u"Cards repetidos nos flashcards."},
        {"a card in a missing topic",
         {},
         {card(u"c"_s, u"d"_s, u"t"_s)},
         u"Card em um assunto que não existe."},
        {"a card in a topic of another discipline",
         {topic(u"t"_s, u"e"_s, u"A"_s)},
         {card(u"c"_s, u"d"_s, u"t"_s)},
         u"Card em um assunto de outra disciplina."},
    };
    // The whole message is compared, since a row refused for another reason would otherwise pass
    // unnoticed.
    for (const auto &c : cases)
        EXPECT_EQ(assembleError(c.topics, c.cards), QString::fromUtf16(c.message)) << c.name;

    // The child stands before its parent in the list, so the parent must be looked up among all
    // topics and not just the earlier ones.
    const QList<FlashcardTopicRef> topics{topic(u"b"_s, u"d"_s, u" Equações "_s, u"a"_s),
                                          topic(u"a"_s, u"d"_s, u"Álgebra"_s)};
    const QList<FlashcardRef> cards{card(u"c2"_s, u"d"_s, u"b"_s), card(u"c1"_s, u"d"_s)};
    const FlashcardLibrary library = FlashcardLibrary::assemble(topics, cards, 3);
    // The lists come back in their given order, and the blanks around the name " Equações " are
    // kept.
    EXPECT_EQ(library.topics, topics);
    EXPECT_EQ(library.cards, cards);
    EXPECT_EQ(library.newPerDay, 3);
}

TEST(FlashcardLibrary, theLimitOfNewCardsIsNotNegative)
{
    EXPECT_EQ(assembleError({}, {}, -1), u"Limite de cards novos inválido."_s);
    // Zero is a real limit that allows no new cards, while an empty value means that no limit is
    // set.
    EXPECT_EQ(assembleError({}, {}, 0), u"<no error>"_s);
    EXPECT_EQ(assembleError({}, {}, std::nullopt), u"<no error>"_s);
}

TEST(FlashcardLibrary, topicRulesComeBeforeCardRulesAndAlsoStandAlone)
{
    // Both broken: the topics' message wins, as a reader checks them before it reads any card.
    EXPECT_EQ(
        assembleError({topic(u"t"_s, u"d"_s, u"A"_s, u"t"_s)}, {card(u"c"_s, u"d"_s), card(u"c"_s, u"d"_s)}),
        u"Ciclo na hierarquia dos assuntos."_s);
    EXPECT_EQ(formatErrorOf([] { FlashcardLibrary::checkTopics({topic(u"t"_s, u"d"_s, u"A"_s, u"t"_s)}); }),
              u"Ciclo na hierarquia dos assuntos."_s);
    // A sound parent and child pass, which shows that the standalone check does not refuse every
    // nested topic.
    EXPECT_EQ(formatErrorOf([] {
                  FlashcardLibrary::checkTopics(
                      {topic(u"a"_s, u"d"_s, u"A"_s), topic(u"b"_s, u"d"_s, u"B"_s, u"a"_s)});
              }),
              u"<no error>"_s);
}

TEST(FlashcardTopic, aNameIsNeverBlank)
{
    // Blanks around a name are allowed as long as something else is there.
    EXPECT_TRUE(FlashcardTopic::isValidName(u" Equações "));
    EXPECT_FALSE(FlashcardTopic::isValidName(u""));
    // U+00A0 is a no-break space; it counts as blank although it is not ASCII.
    EXPECT_FALSE(FlashcardTopic::isValidName(u" \t\u00A0"));
}
