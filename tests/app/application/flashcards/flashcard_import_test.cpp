/*
 * Turns import text into flashcard plans and applies them to a small seeded library, checking what
 * is planned, refused, saved and undone. The fixture loads one topic and one card from an
 * in-memory store into a controller, and its helper parses the text and resolves discipline names
 * before asking the controller for a plan. Planning has to leave the library alone. Applying
 * replaces it with one notification and returns the previous library, which restore takes back as
 * the undo. The closing test needs no library and checks how imported text is split into bold and
 * plain runs.
 */
#include "application/flashcards/flashcard_controller.h"

#include "support/builders/flashcard_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::syncWait;

namespace {

// Holds the library by reference instead of encoding it, so a test can read what the controller
// saved straight from the stored member.
class ImportMemoryStore final : public FlashcardStore {
public:
    FlashcardLibraryRef stored = makeRef<FlashcardLibrary>();
    QCoro::Task<FlashcardLibraryRef> load() override { co_return stored; }
    QCoro::Task<> save(FlashcardLibraryRef library) override
    {
        stored = std::move(library);
        co_return;
    }
};

// Members are built in declaration order, so the clock and the store exist before the controller
// that is constructed from them, and outlive it on teardown.
class FlashcardImport : public ::testing::Test {
protected:
    test::FakeClock clock;
    std::shared_ptr<ImportMemoryStore> store = std::make_shared<ImportMemoryStore>();
    FlashcardController controller{store, clock};
    int notifications = 0;
    // Names the text gives, in the order the plan asked for them.
    QStringList asked;

    FlashcardImport()
    {
        // The controller already shares this store, so the seed has to be in place before load
        // reads it.
        store->stored = makeRef<FlashcardLibrary>(
            test::library({test::topic(u"cito"_s, u"bio"_s, u"citologia"_s)},
                          {test::card(u"old"_s, u"bio"_s, u"cito"_s)})); // front "Frente old"
        syncWait(controller.load());
        // Added after load, so the counter starts at zero for whatever the test does.
        controller.addListener([this] { ++notifications; });
    }

    // Disciplines by name: "Biologia" is "bio", anything else a placeholder, none "escolhida".
    FlashcardImportPlan plan(const QString &text, std::optional<QString> defaultTopic = std::nullopt)
    {
        const auto disciplineFor = [this](const std::optional<QString> &name) {
            asked.append(name.value_or(u"<none>"_s));
            if (!name)
                return u"escolhida"_s;
            return *name == u"Biologia"_s ? u"bio"_s : u"new:"_s + name->toLower();
        };
        return controller.planImport(parseFlashcardText(text), disciplineFor, defaultTopic);
    }

    // Follows parent ids from the card's topic up to the root and prepends each name, so the path
    // reads from the top down. Topics that the plan would add get a star: "bio:citologia>Mitose*"
    // has an existing parent and a new child. A card without a topic ends at the colon, and an id
    // found nowhere gives a "<missing ...>" text instead of a path.
    QString topicPathOf(const FlashcardImportPlan &p, const FlashcardRef &card) const
    {
        QStringList names;
        std::optional<QString> id = card->topicId;
        // Both lists are searched because a planned topic can hang from one that is already in the
        // library.
        const QList<FlashcardTopicRef> all = controller.library()->topics + p.topics;
        while (id) {
            const auto it = std::find_if(all.cbegin(), all.cend(),
                                         [&](const FlashcardTopicRef &t) { return t->id == *id; });
            if (it == all.cend())
                return u"<missing "_s + *id + u'>';
            names.prepend((*it)->name
                          + (std::any_of(p.topics.cbegin(), p.topics.cend(),
                                         [&](const FlashcardTopicRef &t) { return same(t, *it); })
                                 ? u"*"_s
                                 : QString()));
            id = (*it)->parentId;
        }
        return card->disciplineId + u':' + names.join(u'>');
    }
};

} // namespace

TEST_F(FlashcardImport, plansTopicsByFoldedNameAndLeavesDuplicatesOut)
{
    const FlashcardLibraryRef before = controller.library();
    // The text holds five cards. "FRENTE óld" matches the stored "Frente old" and "fase UM"
    // matches "Fase **um**", so case, accents and bold marks don't tell fronts apart. The repeated
    // "fase UM" has another answer and still counts as a duplicate.
    const FlashcardImportPlan p =
        plan(u"#DISCIPLINA Biologia\n#ASSUNTO Citologia > Mitose\nP: Fase **um**\nR: prófase\n"
             u"P: FRENTE óld\nR: repetida\n"
             u"#ASSUNTO  CITOLOGIA > mitose\nP: fase UM\nR: repetida no texto\n"
             u"P: Fase dois\nR: metáfase\nD: meio\n"
             u"#DISCIPLINA Química\nP: pH?\nR: 7"_s);
    EXPECT_EQ(controller.library(), before) << "planning changes nothing";
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(p.duplicates, 2);
    ASSERT_EQ(p.cards.size(), 3);
    // "Citologia" resolves to the stored topic in both headings, and the second "mitose" reuses
    // the "Mitose" planned by the first, so one topic is new.
    ASSERT_EQ(p.topics.size(), 1);
    EXPECT_EQ(p.topics[0]->name, u"Mitose"_s);
    EXPECT_EQ(p.topics[0]->parentId, u"cito"_s);
    EXPECT_EQ(topicPathOf(p, p.cards[0]), u"bio:citologia>Mitose*"_s);
    EXPECT_EQ(topicPathOf(p, p.cards[1]), u"bio:citologia>Mitose*"_s);
    // A new discipline line ends the topic path before it, so this card has no topic.
    EXPECT_EQ(topicPathOf(p, p.cards[2]), u"new:química:"_s);
    // Creation times step 1 ms per parsed card, the duplicates counted.
    const DateTime t = clock.now().toUtc();
    EXPECT_EQ(p.cards[0]->created, t);
    // Counting from zero, the duplicates take places 1 and 2, which puts "Fase dois" at 3 and
    // "pH?" at 4.
    EXPECT_EQ(p.cards[1]->created, t + Duration::fromMs(3));
    EXPECT_EQ(p.cards[2]->created, t + Duration::fromMs(4));
    EXPECT_EQ(p.cards[1]->hint()->plainText(), u"meio"_s);
    EXPECT_FALSE(p.cards[0]->hasHint());
    EXPECT_TRUE(p.cards[0]->id.startsWith(u"card-"_s));
    EXPECT_TRUE(p.hasPlaceholders());
}

TEST_F(FlashcardImport, aNameThatCleansToNothingCountsAsNoDiscipline)
{
    const FlashcardImportPlan p =
        plan(u"#DISCIPLINA: **\nP: a\nR: b\n#ASSUNTO: Novo\nP: c\nR: d"_s, u"alvo"_s);
    EXPECT_EQ(asked, (QStringList{u"<none>"_s, u"<none>"_s}));
    ASSERT_EQ(p.cards.size(), 2);
    EXPECT_EQ(p.cards[0]->disciplineId, u"escolhida"_s);
    // The library has no topic "alvo": planning passes the chosen id through, so the id itself is
    // compared here and not a path.
    EXPECT_EQ(p.cards[0]->topicId, u"alvo"_s) << "no discipline and no path: the chosen topic";
    EXPECT_EQ(topicPathOf(p, p.cards[1]), u"escolhida:Novo*"_s) << "a path starts at the top level";
}

TEST_F(FlashcardImport, appliesAsOneChangeThatRestoreUndoes)
{
    const FlashcardLibraryRef before = controller.library();
    const FlashcardImportPlan p = plan(u"#DISCIPLINA Biologia\n#ASSUNTO Genética\nP: a\nR: b\nP: c\nR: d"_s);
    const FlashcardLibraryRef returned = controller.applyImport(p);
    EXPECT_EQ(returned, before);
    EXPECT_EQ(notifications, 1);
    // One stored card plus two imported ones; likewise one stored topic plus "Genética" makes two.
    EXPECT_EQ(controller.library()->cards.size(), 3);
    EXPECT_EQ(controller.library()->topics.size(), 2);
    EXPECT_TRUE(same(controller.library()->cards.back(), p.cards.back()));
    // The store is compared only once flush has finished the save.
    syncWait(controller.flush());
    EXPECT_EQ(store->stored->cards.size(), 3);

    EXPECT_TRUE(controller.restore(returned));
    EXPECT_EQ(controller.library()->cards, before->cards);
    EXPECT_EQ(controller.library()->topics, before->topics);
}

TEST_F(FlashcardImport, refusesPlansThatCannotBeApplied)
{
    const FlashcardLibraryRef before = controller.library();
    // A placeholder discipline is a preview only.
    EXPECT_EQ(controller.applyImport(plan(u"#DISCIPLINA Física\nP: a\nR: b"_s)), nullptr);
    // A plan made before its topic's parent was deleted would break the library.
    const FlashcardImportPlan stale = plan(u"#DISCIPLINA Biologia\n#ASSUNTO citologia > Nova\nP: a\nR: b"_s);
    ASSERT_TRUE(controller.deleteTopic(u"cito"_s));
    const FlashcardLibraryRef afterDelete = controller.library();
    // Reset after the delete, so the count below belongs to the refused apply alone.
    notifications = 0;
    EXPECT_EQ(controller.applyImport(stale), nullptr);
    EXPECT_EQ(controller.library(), afterDelete);
    EXPECT_EQ(notifications, 0);
    EXPECT_NE(before, afterDelete);
}

TEST(FlashcardImportSide, keepsBoldPartsAsRuns)
{
    const NoteDocumentRef side = sideFromImportedText(u"a **b** c"_s);
    ASSERT_EQ(side->runs().size(), 3);
    EXPECT_EQ(side->plainText(), u"a b c"_s);
    EXPECT_FALSE(side->runs()[0].style().bold);
    EXPECT_TRUE(side->runs()[1].style().bold);
    EXPECT_EQ(side->runs()[1].style().fontSize, 16);
    EXPECT_TRUE(sideFromImportedText(QString())->isEmpty());
    // A bold mark with no partner is kept as ordinary text.
    EXPECT_EQ(sideFromImportedText(u"1 ** 2"_s)->plainText(), u"1 ** 2"_s);
}
