// Adding study materials: the selection limits, one bad file refusing the whole selection before
// anything is written, and a discipline removed while the files are checked.
#include "support/builders/controller_fixture.h"

#include "data/folders/discipline_folders.h"
#include "data/materials/material_store.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDirIterator>
#include <QPromise>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Adds files to the study library through the real material store and discipline folders in a
// temporary directory, with only the clock and the state's repository faked. A selection is
// accepted or refused as a whole, and a refusal for its content or size arrives as a FormatError.
// A call also names the discipline and the data revision it was made for; when these no longer
// hold, before or after the wait for the store, it returns false.
constexpr qint64 kMiB = 1024 * 1024;

// The default content is 18 bytes long, 9 for the header line and 9 for the text, which is the
// size checked below.
ImportedStudyMaterial pdf(const QString &name, QByteArray bytes = "%PDF-1.4\nconteudo\n")
{
    return ImportedStudyMaterial{.bytes = std::move(bytes), .name = name, .extension = u"pdf"_s};
}

class LibraryTest : public ::testing::Test {
protected:
    // Waits for the folders to take in the disciplines of the state, so no test starts with that
    // work still under way.
    void SetUp() override { syncWait(folders->sync(c.state()->disciplines())); }

    // Turns the outcome into a text, so that one comparison covers refusal, another kind of
    // exception and success. The discipline and the revision passed are good, which leaves the
    // files as the only ground for a refusal.
    QString formatErrorOfAdding(QList<ImportedStudyMaterial> files)
    {
        try {
            syncWait(c.addLibraryMaterials(std::move(files), MaterialCategory::lesson, u"u"_s,
                                           c.dataRevision(), [] { return true; }));
        } catch (const FormatError &e) {
            return e.message();
        } catch (...) {
            return u"<other error>"_s;
        }
        return u"<no error>"_s;
    }

    int storedFiles() const
    {
        int count = 0;
        for (QDirIterator it(temp.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next()) {
            if (it.filePath().endsWith(u".pdf"_s))
                ++count;
        }
        return count;
    }

    // Each member uses some of those above it, so the order has to stay: the folders need the
    // directory, the store needs both, and the controller needs the store, the repository and the
    // clock. It is also destroyed first.
    TempDir temp;
    FakeClock clock;
    MemoryRepository repository{clock};
    std::shared_ptr<DisciplineFolders> folders = std::make_shared<DisciplineFolders>(temp.path());
    FileMaterialStore store{temp.file(u"study-materials"_s), folders};
    StudyController c{{.repository = repository, .materials = &store}, sampleState(), clock};
};

TEST_F(LibraryTest, addsEveryFileOfTheSelection)
{
    ASSERT_TRUE(syncWait(
        c.addLibraryMaterials({pdf(u"Aula 1.pdf"_s), pdf(u"Aula 2.pdf"_s, "%PDF-1.4\noutro\n")},
                              MaterialCategory::lesson, u"u"_s, c.dataRevision(), [] { return true; })));
    const QList<StudyMaterialRef> &materials = c.state()->materials();
    ASSERT_EQ(materials.size(), 2);
    EXPECT_EQ(materials[0]->name, u"Aula 1.pdf"_s);
    EXPECT_EQ(materials[1]->name, u"Aula 2.pdf"_s);
    EXPECT_NE(materials[0]->id, materials[1]->id);
    // The id is drawn by the controller, 32 lower-case hexadecimal digits, and does not come from
    // the file's name.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(materials[0]->id).hasMatch());
    EXPECT_EQ(materials[0]->disciplineId, u"u"_s);
    EXPECT_EQ(materials[0]->size, 18);
    EXPECT_EQ(materials[0]->addedAt, clock.now());
    EXPECT_EQ(storedFiles(), 2);
}

TEST_F(LibraryTest, aSelectionBeyondTheLimitsIsRefusedWhole)
{
    const QString limits = u"Selecione até 10 arquivos, total de até 64 MiB."_s;
    // One file over the limit of ten, each of them tiny, so the count alone refuses them.
    QList<ImportedStudyMaterial> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(pdf(u"a%1.pdf"_s.arg(i)));
    EXPECT_EQ(formatErrorOfAdding(eleven), limits);
    // Ten files of 7 MiB (one buffer shared ten times).
    const QByteArray big = "%PDF-1.4\n" + QByteArray(7 * kMiB - 9, 'x');
    // The count is within the limit, but 10 × 7 MiB make 70 MiB, over the 64 allowed. The 9 bytes
    // taken off the filling are those of the header.
    QList<ImportedStudyMaterial> heavy;
    for (int i = 0; i < 10; ++i)
        heavy.append(pdf(u"b%1.pdf"_s.arg(i), big));
    EXPECT_EQ(formatErrorOfAdding(heavy), limits);

    // The good file comes first and is still not added. The second has the right extension but not
    // the content of a PDF, and the message names it.
    EXPECT_EQ(formatErrorOfAdding({pdf(u"bom.pdf"_s), pdf(u"texto.pdf"_s, "apenas um texto qualquer\n")}),
              u"texto.pdf: arquivo inválido ou não suportado. Nenhum arquivo da seleção foi adicionado.\n"
              u"Use PDF, PNG, JPEG ou WEBP estático com conteúdo correspondente à extensão."_s);
    EXPECT_TRUE(c.state()->materials().isEmpty());
    EXPECT_EQ(storedFiles(), 0);
}

TEST_F(LibraryTest, staleCallersAddNothing)
{
    // The revision of a fresh controller is 0, so here the empty selection decides; next it is the
    // wrong revision 1, then the unknown discipline.
    EXPECT_FALSE(
        syncWait(c.addLibraryMaterials({}, MaterialCategory::lesson, u"u"_s, 0, [] { return true; })));
    EXPECT_FALSE(syncWait(
        c.addLibraryMaterials({pdf(u"a.pdf"_s)}, MaterialCategory::lesson, u"u"_s, 1, [] { return true; })));
    EXPECT_FALSE(syncWait(
        c.addLibraryMaterials({pdf(u"a.pdf"_s)}, MaterialCategory::lesson, u"zz"_s, 0, [] { return true; })));

    // The discipline goes while the material store is busy. The store's queue is held, so that
    // the adding waits there however fast the workers are.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    // Occupies the queue of the folders until the gate opens; work that comes later has to wait
    // behind it.
    QCoro::Task<> held = folders->guard([opened = gate->future()]() -> QCoro::Task<> { co_await opened; });
    Started<bool> adding(
        c.addLibraryMaterials({pdf(u"a.pdf"_s)}, MaterialCategory::lesson, u"u"_s, 0, [] { return true; }));
    // The adding has passed its first checks, with u still there, and now waits in the queue.
    ASSERT_FALSE(adding.done());
    // Revision 0 is still the current one, since the waiting call has changed nothing, so the
    // removal is accepted.
    Started<bool> removing(c.removeDiscipline(u"u"_s, 0));
    gate->finish();
    // Both kinds of waiting must be served: events bring back the results of the workers, and the
    // clock runs the timers that are due, such as that of the save.
    while (!adding.done() || !removing.done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.advance(0);
    }
    EXPECT_TRUE(removing.value());
    // The adding must look at the state again after its wait. With the first check alone it would
    // record a material of a discipline that is gone.
    EXPECT_FALSE(adding.value());
    EXPECT_TRUE(c.state()->materials().isEmpty());
    EXPECT_EQ(storedFiles(), 0);
}

} // namespace
} // namespace tirven::test
