// The controller keeps today's counts, the next card and the next step up to date from each
// change; seeded runs of reviews, edits, moves, deletions, undos and passing days checks
// them after every step against a count over the whole library.

#include "application/flashcards/flashcard_controller.h"

#include "support/builders/flashcard_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::card;
using tirven::test::studied;
using tirven::test::syncWait;
using tirven::test::topic;

namespace {

constexpr int kCountsSteps = 1'000;

class FlashcardCounts : public ::testing::Test {
protected:
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    std::mt19937 random;

    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); }

    // Three disciplines, topics two levels deep, and cards of every kind: new, waiting until later
    // today, in learning steps due now or soon, reviews due today or later, some met today.
    FlashcardLibraryRef startLibrary(const DateTime &now)
    {
        QList<FlashcardTopicRef> topics;
        for (int d = 0; d < 3; ++d) {
            const QString discipline = u"d%1"_s.arg(d);
            for (int t = 0; t < 4; ++t) {
                const QString id = u"t%1%2"_s.arg(d).arg(t);
                std::optional<QString> parent;
                if (t > 1)
                    parent = u"t%1%2"_s.arg(d).arg(t - 2);
                topics.append(topic(id, discipline, u"Assunto "_s + id, parent));
            }
        }
        QList<FlashcardRef> cards;
        for (int i = 0; i < 80; ++i) {
            const int d = i % 3;
            std::optional<QString> topicId;
            if (i % 5 != 0)
                topicId = u"t%1%2"_s.arg(d).arg(i % 4);
            Flashcard base = *card(u"c%1"_s.arg(i), u"d%1"_s.arg(d), topicId);
            base.created = (now - Duration::fromDays(30) + Duration::fromSeconds(i % 7)).toUtc();
            FlashcardRef made = makeRef<Flashcard>(base);
            switch (i % 8) {
            case 0:
            case 1:
                break;
            case 2:
                base.setNotBefore((now + Duration::fromMinutes(10 + 7 * i)).toUtc());
                made = makeRef<Flashcard>(base);
                break;
            case 3:
                made = studied(made, CardPhase::learning, now + Duration::fromMinutes(i % 40 - 10));
                break;
            case 4:
                made = studied(made, CardPhase::relearning, now + Duration::fromMinutes(i % 25), 3);
                break;
            default:
                made = studied(made, CardPhase::review, now + Duration::fromHours(i % 72 - 24), 1 + i % 20);
                break;
            }
            cards.append(made);
        }
        return makeRef<FlashcardLibrary>(test::library(topics, cards, std::nullopt));
    }

    static std::string where(const CardScope &scope)
    {
        return QString(scope.disciplineId + u'/' + scope.topicId.value_or(u"-"_s)).toStdString();
    }

    // Every place's counts, next card and next step as a count over the whole library gives them.
    static void expectRecount(FlashcardController &controller, int step)
    {
        const FlashcardLibrary &library = *controller.library();
        const DateTime now = controller.now();
        const CardOverview full(library, now);
        const CardOverview kept = controller.overview();
        ASSERT_EQ(kept.newLeftToday(), full.newLeftToday()) << "step " << step;
        ASSERT_EQ(kept.counts(), full.counts()) << "step " << step;
        QList<CardScope> scopes;
        for (int d = 0; d < 4; ++d)
            scopes.append(CardScope{u"d%1"_s.arg(d), std::nullopt});
        for (const FlashcardTopicRef &t : library.topics)
            scopes.append(CardScope{t->disciplineId, t->id});
        for (const CardScope &scope : std::as_const(scopes)) {
            ASSERT_EQ(controller.next(scope), nextCard(library, scope, now))
                << "step " << step << " in " << where(scope);
            ASSERT_EQ(controller.nextStep(scope), nextStepDue(library, scope, now))
                << "step " << step << " in " << where(scope);
        }
        for (const FlashcardRef &c : library.cards)
            ASSERT_EQ(controller.cardById(c->id), c) << "step " << step;
    }
};

// Three runs of 1,000 steps, each of its own seed and in a process of its own (tests/CMakeLists.txt).
class FlashcardCountsRun : public FlashcardCounts, public ::testing::WithParamInterface<unsigned> { };

TEST_P(FlashcardCountsRun, keptCountsEqualAFullRecountThroughAnyChange)
{
    random.seed(GetParam());
    clock.setNow(DateTime::local(2026, 3, 7, 8, 0));
    auto store = std::make_shared<MemoryFlashcardStore>(startLibrary(clock.now()));
    FlashcardController controller(store, clock);
    syncWait(controller.load());

    QList<FlashcardLibraryRef> undoLibraries;
    QList<FlashcardRef> undoCards;
    int days = 0;
    const auto anyCard = [&]() -> FlashcardRef {
        const auto &cards = controller.library()->cards;
        return cards.isEmpty() ? nullptr : cards.at(below(int(cards.size())));
    };
    const auto anyTopic = [&]() -> FlashcardTopicRef {
        const auto &topics = controller.library()->topics;
        return topics.isEmpty() ? nullptr : topics.at(below(int(topics.size())));
    };
    const auto anyPlace = [&]() -> CardScope {
        const FlashcardTopicRef t = below(3) == 0 ? nullptr : anyTopic();
        return t ? CardScope{t->disciplineId, t->id} : CardScope{u"d%1"_s.arg(below(4)), std::nullopt};
    };
    const auto keep = [&](FlashcardLibraryRef before) {
        if (before)
            undoLibraries.append(std::move(before));
    };

    for (int step = 0; step < kCountsSteps; ++step) {
        switch (below(20)) {
        case 0:
        case 1:
        case 2:
        case 3: { // review the next card of a place
            const CardScope scope = anyPlace();
            FlashcardRef next = controller.next(scope);
            if (!next)
                next = anyCard();
            if (next) {
                if (FlashcardRef before = controller.answer(next, kCardRatings[std::size_t(below(4))]))
                    undoCards.append(before);
            }
            break;
        }
        case 4: // undo an answer or a one-card change
            if (!undoCards.isEmpty())
                controller.restoreCard(undoCards.takeAt(below(int(undoCards.size()))));
            break;
        case 5: // undo a larger change, perhaps an old one
            if (!undoLibraries.isEmpty())
                controller.restore(undoLibraries.takeAt(below(int(undoLibraries.size()))));
            break;
        case 6:
            if (const FlashcardRef c = anyCard()) {
                const CardScope place = anyPlace();
                controller.editCard(c->id, c->front, c->back, c->hint(), c->images(), place.disciplineId,
                                    place.topicId);
            }
            break;
        case 7: {
            QList<FlashcardRef> chosen;
            for (int k = below(6); k >= 0; --k) {
                if (const FlashcardRef c = anyCard())
                    chosen.append(c);
            }
            keep(controller.moveCards(chosen, anyPlace()));
            break;
        }
        case 8:
            if (const FlashcardTopicRef t = anyTopic())
                keep(controller.moveTopic(t->id, anyPlace()));
            break;
        case 9:
            if (const FlashcardRef c = anyCard())
                keep(controller.deleteCard(c->id));
            break;
        case 10: {
            QSet<QString> ids;
            for (int k = below(5); k >= 0; --k) {
                if (const FlashcardRef c = anyCard())
                    ids.insert(c->id);
            }
            keep(controller.deleteCards(ids));
            break;
        }
        case 11:
            if (below(6) == 0) {
                if (const FlashcardTopicRef t = anyTopic())
                    keep(controller.deleteTopic(t->id));
            }
            break;
        case 12: {
            const CardScope place = anyPlace();
            if (below(2) == 0) {
                controller.addCard(place, NoteDocument::plain(u"Nova %1"_s.arg(step)), nullptr, nullptr, {});
            } else {
                QList<NoteRun> runs;
                NoteStyle gap;
                gap.cloze = 1;
                runs.append(NoteRun(u"lacuna"_s, gap));
                gap.cloze = 2;
                runs.append(NoteRun(u" outra %1"_s.arg(step), gap));
                controller.addClozeCards(place, NoteDocument::make(runs), nullptr, nullptr, {});
            }
            break;
        }
        case 13: {
            const CardScope place = anyPlace();
            controller.addTopic(place.disciplineId, u"Novo %1"_s.arg(step), place.topicId);
            break;
        }
        case 14:
            if (const FlashcardRef c = anyCard()) {
                const FlashcardRef before =
                    controller.setReviewDate(c->id, clock.now() + Duration::fromDays(below(3)));
                if (before)
                    undoCards.append(before);
            }
            break;
        case 15:
            if (const FlashcardRef c = anyCard())
                controller.setFlag(c->id, below(2) == 0 ? std::nullopt : std::optional(CardFlag::important));
            break;
        case 16:
            controller.setNewPerDay(below(2) == 0 ? std::nullopt : std::optional<qint64>(below(30)));
            break;
        case 17:
            // The system clock is set back: now and then within the day, rarely into the day before.
            if (below(4) == 0)
                clock.setNow(
                    clock.now()
                    - (below(6) == 0 ? Duration::fromDays(1) : Duration::fromMinutes(1 + below(90))));
            else
                clock.advance(60'000 + qint64(below(40)) * 60'000);
            break;
        case 18: // time passes: at least a minute, so the overview is counted anew
            clock.advance(60'000 + qint64(below(40)) * 60'000);
            break;
        case 19:
            // The first day lasts long enough for every card waiting on it to come due; the
            // later ones are short, so that a run sees cards come due after several days.
            if (below(2) == 0 && step >= 400 + 80 * days) {
                const DateTime::Fields f = clock.now().fields();
                clock.setNow(DateTime::local(f.year, f.month, f.day, 7, below(60)) + Duration::fromDays(1));
                ++days;
            }
            break;
        }
        expectRecount(controller, step);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GE(days, 4);
    EXPECT_FALSE(controller.library()->cards.isEmpty());
    controller.dispose();
}

INSTANTIATE_TEST_SUITE_P(Seeds, FlashcardCountsRun, ::testing::Values(20'260'308u, 20'260'309u, 20'260'310u));

// A library put in place whole (the load, a restored backup) is counted in a worker while the
// caller goes on. Whatever comes first afterwards, an edit, a second library or a new day, the
// counts are those of the library the controller holds then, never of the one counted before.
TEST_F(FlashcardCounts, theCountsOfALibraryPutInPlaceWholeFollowWhatComesBeforeTheFirstQuestion)
{
    struct Case {
        const char *name;
        std::function<void(FlashcardController &)> before;
    };
    const FlashcardLibraryRef restored = [this] {
        FlashcardLibrary library = *startLibrary(DateTime::local(2026, 3, 7, 8, 0));
        library.cards.removeIf([](const FlashcardRef &c) { return c->id.mid(1).toInt() < 20; });
        return makeRef<FlashcardLibrary>(std::move(library));
    }();
    const QList<Case> cases{
        {"nothing", [](FlashcardController &) {}},
        {"an edit",
         [](FlashcardController &c) {
             // A review card due today and a new card: both counted until deleted.
             ASSERT_TRUE(c.deleteCard(u"c5"_s));
             ASSERT_TRUE(c.deleteCard(u"c0"_s));
         }},
        {"an answer",
         [](FlashcardController &c) {
             const FlashcardRef due = c.library()->cards.at(5);
             ASSERT_TRUE(c.answer(due, kCardRatings[2]));
         }},
        {"a restored backup", [&restored](FlashcardController &c) { syncWait(c.applyBackup(restored)); }},
        {"a restored backup and an edit",
         [&restored](FlashcardController &c) {
             syncWait(c.applyBackup(restored));
             ASSERT_TRUE(c.deleteCard(u"c21"_s));
         }},
        {"the next day", [this](FlashcardController &) { clock.advance(Duration::fromDays(1).inMs()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.setNow(DateTime::local(2026, 3, 7, 8, 0));
        auto store = std::make_shared<MemoryFlashcardStore>(startLibrary(clock.now()));
        FlashcardController controller(store, clock);
        syncWait(controller.load());
        c.before(controller);
        if (HasFatalFailure())
            return;
        expectRecount(controller, 0);
        controller.dispose();
    }
}

} // namespace
