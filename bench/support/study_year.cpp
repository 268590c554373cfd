// The year of heavy use the benchmarks share.
#include "support/study_year.h"

#include "domain/flashcards/card_memory.h"
#include "domain/notes/note_document.h"

using namespace Qt::StringLiterals;

namespace tirven::bench {

// flashcardLibrary takes its ids from here while oneYearState spells the same pattern itself; if
// one changes alone, the cards point at disciplines the state does not have.
QString yearDisciplineId(int d)
{
    return u"disciplina-"_s + QString::number(d);
}

// Reads no clock and no random source, so each call builds equal data.
StudyStateRef oneYearState()
{
    StudyState::Fields fields;
    Notebooks notebooks;
    const QString paragraph =
        u"Revisão de cinemática: velocidade média é a razão entre deslocamento e tempo. "_s;
    QString pageText;
    while (pageText.size() < 2'000)
        pageText += paragraph;
    pageText.truncate(2'000);
    for (int d = 0; d < 30; ++d) {
        const QString id = u"disciplina-%1"_s.arg(d);
        // Each discipline adds 5, 4 and 3 to red, green and blue. The last, 29, gets 145, 116 and
        // 87, so no channel carries into the next and alpha stays full.
        fields.disciplines.append(
            makeRef<Discipline>(Discipline{.id = id,
                                           .name = u"Disciplina %1"_s.arg(d),
                                           .color = 0xFF000000u + quint32(d) * 0x050403u,
                                           .plannedMinutes = 120}));
        Notebook pages;
        for (int p = 0; p < 10; ++p)
            pages.append(makeRef<NotePage>(NotePage{.id = u"p%1"_s.arg(p),
                                                    .title = u"Página %1"_s.arg(p + 1),
                                                    .document = NoteDocument::plain(pageText)}));
        notebooks.insert(id, pages);
    }
    fields.notebooks = notebooks;
    // Time spent cycles through 0, 5, 10, 15 and 20 minutes of a planned 25, so no block reaches
    // its plan.
    for (int b = 0; b < 200; ++b)
        fields.blocks.append(makeRef<StudyBlock>(StudyBlock{.id = u"bloco-%1"_s.arg(b),
                                                            .disciplineId = u"disciplina-%1"_s.arg(b % 30),
                                                            .plannedMs = 1'500'000,
                                                            .spentMs = (b % 5) * 300'000}));
    const qint64 start = DateTime::utc(2025, 3, 1).ms();
    // Entries start 105 minutes apart, so 5,000 of them cover about 364.5 days, and at some 25
    // minutes each none overlaps the next. The cast comes before the product, which would leave
    // the int range from entry 341 on.
    for (int e = 0; e < 5'000; ++e)
        fields.entries.append(
            makeRef<StudyEntry>(StudyEntry{.disciplineId = u"disciplina-%1"_s.arg(e % 30),
                                           .startedAt = DateTime::fromMs(start + qint64(e) * 6'300'000, true),
                                           .durationMs = 1'500'000 + e}));
    fields.goal = u"Medicina na federal"_s;
    return makeRef<StudyState>(std::move(fields));
}

FlashcardLibraryRef flashcardLibrary(const DateTime &now, int cardCount)
{
    FlashcardLibrary library;
    for (int d = 0; d < kLibraryDisciplines; ++d) {
        for (int t = 0; t < kLibraryTopicsPerDiscipline; ++t) {
            FlashcardTopic topic{.id = u"topic-%1-%2"_s.arg(d).arg(t),
                                 .disciplineId = yearDisciplineId(d),
                                 .name = u"Assunto %1"_s.arg(t)};
            // Topics 0, 3, 6 and 9 are roots and those between belong to the root before them:
            // topic 5 gets 5 - 5 % 3 = 3 as its parent.
            if (t % 3 != 0)
                topic.parentId = u"topic-%1-%2"_s.arg(d).arg(t - t % 3);
            library.topics.append(makeRef<FlashcardTopic>(std::move(topic)));
        }
    }
    NoteStyle bold;
    bold.bold = true;
    for (int i = 0; i < cardCount; ++i) {
        const int d = i % kLibraryDisciplines;
        // Dividing first changes the kind after each round of ten disciplines, so a discipline
        // meets all ten values within 100 cards; i % 10 would tie it to one.
        const int kind = (i / kLibraryDisciplines) % 10; // 0-3 new, 4-8 review, 9 learning
        const int spread = (i / kLibraryDisciplines) % 40;
        Flashcard card;
        // The index is in both halves, in base 36, so ids are unique within a library: card 35
        // ends in "-z".
        card.id = u"card-%1-%2"_s.arg(1'767'225'600'000'000LL + i, 0, 36).arg(i, 0, 36);
        card.disciplineId = yearDisciplineId(d);
        if (i % 4 != 0)
            card.topicId = u"topic-%1-%2"_s.arg(d).arg(i % kLibraryTopicsPerDiscipline);
        if (i % 5 == 0) {
            card.front = NoteDocument::make({NoteRun(u"Qual é a fórmula de "_s), NoteRun(u"Bhaskara"_s, bold),
                                             NoteRun(u" para o caso %1?"_s.arg(i))});
        } else {
            card.front = NoteDocument::plain(u"Pergunta número %1 sobre a matéria da semana"_s.arg(i));
        }
        card.back = NoteDocument::plain(u"Resposta da pergunta %1, com uma explicação curta."_s.arg(i));
        card.created = (now - Duration::fromDays(60) + Duration::fromSeconds(i)).toUtc();
        if (kind >= 4) {
            const bool learning = kind == 9;
            // Card 145 is a review: 145 / 10 = 14 gives kind 4 and spread 14, so it is due in 14 *
            // 12 - 24 = 144 hours. Learning cards fell due 9 to 29 minutes ago.
            const DateTime due = learning ? now - Duration::fromMinutes(spread % 30)
                                          : now + Duration::fromHours(spread * 12 - 24);
            card.memory = makeRef<CardMemory>(
                CardMemory{.phase = learning ? CardPhase::learning : CardPhase::review,
                           .intervalDays = learning ? std::nullopt : std::optional<qint64>(1 + i % 30),
                           .due = due.toUtc(),
                           .last = (due - Duration::fromDays(3)).toUtc()});
            // Answers run from newest to oldest, three, four and five days before the due time, so
            // the first has the same time as the memory's last. The index needs at least four
            // ratings in kCardRatings.
            for (int a = 0; a < 3; ++a) {
                card.answers.append(CardAnswer{.time = (due - Duration::fromDays(3 + a)).toUtc(),
                                               .rating = kCardRatings[std::size_t((i + a) % 4)]});
            }
        }
        library.cards.append(makeRef<Flashcard>(std::move(card)));
    }
    library.newPerDay = 200;
    return makeRef<FlashcardLibrary>(std::move(library));
}

} // namespace tirven::bench
