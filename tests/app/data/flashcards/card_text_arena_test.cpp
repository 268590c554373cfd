// Texts kept side by side in shared blocks: each stays its own text through copies, changes and
// the end of the arena and of its neighbours.
#include "data/flashcards/card_text_arena.h"

#include <QList>

#include <gtest/gtest.h>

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

} // namespace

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
