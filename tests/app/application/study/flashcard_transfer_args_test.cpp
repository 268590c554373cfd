// The import and export arguments taken from the study controller: the disciplines in order, the
// name key, a discipline found or made through the controller, and the names the export writes.
#include "application/study/flashcard_transfer_args.h"

#include "support/builders/controller_fixture.h"
#include "support/failures.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

class FlashcardTransferArgsTest : public ControllerTest {
protected:
    class EmptyCardStore final : public FlashcardStore {
    public:
        QCoro::Task<FlashcardLibraryRef> load() override { co_return makeRef<FlashcardLibrary>(); }
        QCoro::Task<> save(FlashcardLibraryRef) override { co_return; }
    };

    StudyController &wired()
    {
        StudyController &c = controller();
        syncWait(cards.load());
        c.setFlashcards(&cards);
        return c;
    }

    FlashcardController cards{std::make_shared<EmptyCardStore>(), clock};
};

TEST_F(FlashcardTransferArgsTest, importArgsListTheStateAndCreateThroughTheController)
{
    StudyController &c = wired();
    const CardScope from{u"b"_s, std::nullopt};
    const FlashcardImportArgs args = flashcardImportArgs(c, from);
    EXPECT_EQ(args.flashcards, &cards);
    EXPECT_EQ(args.destination, from);
    QStringList listed;
    for (const FlashcardImportDiscipline &d : args.disciplines)
        listed.append(d.id + u'=' + d.name);
    EXPECT_EQ(listed, (QStringList{u"a=Química"_s, u"b=Física"_s, u"u=Cálculo Avançado"_s}));

    // Case, accents and blanks do not tell names apart.
    EXPECT_EQ(args.disciplineKey(u"  QUIMICA "_s), args.disciplineKey(u"Química"_s));
    EXPECT_NE(args.disciplineKey(u"Química"_s), args.disciplineKey(u"Física"_s));

    // An existing name gives its discipline and changes nothing; a new one is made and saved.
    EXPECT_EQ(args.createDiscipline(u"cálculo avançado"_s), u"u"_s);
    EXPECT_EQ(state().disciplines().size(), 3);
    const QString made = args.createDiscipline(u"Biologia Celular"_s);
    ASSERT_NE(state().discipline(made), nullptr);
    EXPECT_EQ(state().discipline(made)->name, u"Biologia Celular"_s);
    EXPECT_EQ(argumentErrorOf([&] { args.createDiscipline(u"   "_s); }), u"Use um nome."_s);
    EXPECT_EQ(state().disciplines().size(), 4);

    // The arguments were taken when asked for: the new discipline shows in the next ones.
    EXPECT_EQ(args.disciplines.size(), 3);
    EXPECT_EQ(flashcardImportArgs(c, std::nullopt).disciplines.size(), 4);
}

TEST_F(FlashcardTransferArgsTest, exportNamesMapEveryDisciplineIdToItsName)
{
    const QHash<QString, QString> names = flashcardExportNames(controller());
    EXPECT_EQ(names,
              (QHash<QString, QString>{
                  {u"a"_s, u"Química"_s}, {u"b"_s, u"Física"_s}, {u"u"_s, u"Cálculo Avançado"_s}}));
}

} // namespace
} // namespace tirven::test
