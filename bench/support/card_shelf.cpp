/*
 * Derives ids, names and placement from loop counters and sets times back from the given now, so
 * two calls differ only in their dates. Topics are laid out first; cards then refer to them by id,
 * so both loops must spell ids alike.
 */
#include "support/card_shelf.h"

using namespace Qt::StringLiterals;

namespace tirven::bench {

// `d` must lie in 0 to 7; the array is read without a check.
QString shelfDisciplineName(int d)
{
    static const QString names[kShelfDisciplines] = {u"Biologia"_s,   u"Química"_s,   u"Física"_s,
                                                     u"História"_s,   u"Geografia"_s, u"Português"_s,
                                                     u"Matemática"_s, u"Filosofia"_s};
    return names[d];
}

// Topics two levels deep; cards spread over the disciplines and their topics, a third studied.
FlashcardLibraryRef shelfLibrary(const DateTime &now)
{
    static const QString words[] = {u"Mitose"_s, u"Meiose"_s, u"Células"_s,  u"Genética"_s, u"Ecologia"_s,
                                    u"Ácidos"_s, u"Ondas"_s,  u"Impérios"_s, u"Relevo"_s,   u"Funções"_s};
    FlashcardLibrary library;
    for (int d = 0; d < kShelfDisciplines; ++d) {
        for (int t = 0; t < kShelfTopicsPerDiscipline; ++t) {
            const QString id = u"t"_s + QString::number(d) + u'_' + QString::number(t);
            // Topics 0 to 9 are roots and the others hang under the root with the same last digit:
            // "Impérios 27" under "Impérios 7".
            const std::optional<QString> parent = t < 10
                ? std::nullopt
                : std::optional<QString>(u"t"_s + QString::number(d) + u'_' + QString::number(t % 10));
            library.topics.append(
                makeRef<FlashcardTopic>(FlashcardTopic{.id = id,
                                                       .disciplineId = u"d"_s + QString::number(d),
                                                       .name = words[t % 10] + u' ' + QString::number(t),
                                                       .parentId = parent}));
        }
    }
    for (int i = 0; i < kShelfCards; ++i) {
        const int d = i % kShelfDisciplines;
        Flashcard card;
        card.id = u"c"_s + QString::number(i);
        card.disciplineId = u"d"_s + QString::number(d);
        // Every fifth card has no topic. Dividing by the discipline count first moves the topic on
        // once per round of disciplines: card 1003 is in d3 and 1003 / 8 = 125, 125 % 40 = 5 gives
        // t3_5. Plain i % 40 would hold each discipline to five topics.
        if (i % 5 != 0)
            card.topicId = u"t"_s + QString::number(d) + u'_'
                + QString::number((i / kShelfDisciplines) % kShelfTopicsPerDiscipline);
        card.front = NoteDocument::plain(u"Pergunta "_s + QString::number(i));
        card.back = NoteDocument::plain(u"Resposta "_s + QString::number(i));
        card.created = (now - Duration::fromDays(30)).toUtc();
        if (i % 3 == 0) {
            // Odd cards are in review, even ones in learning. Due times lie 0 to 45 hours back, so
            // a studied card is already due: card 9 is a review due nine hours ago.
            card.memory =
                makeRef<CardMemory>(CardMemory{.phase = i % 2 ? CardPhase::review : CardPhase::learning,
                                               .intervalDays = 3,
                                               .due = (now - Duration::fromHours(i % 48)).toUtc(),
                                               .last = (now - Duration::fromDays(3)).toUtc()});
        }
        library.cards.append(makeRef<Flashcard>(std::move(card)));
    }
    return makeRef<FlashcardLibrary>(std::move(library));
}

} // namespace tirven::bench
