// Material files: write-once with content checks, the earlier layouts they are found in and
// copied from, links refused on every path, and the one-time migration.
#include "data/materials/material_store.h"

#include "base/errors.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

using test::syncWait;

// Exercises a file store for study materials against a real temporary folder. A record and its
// bytes go in together; the store checks them against each other and against what is already on
// disk, then places the file by discipline or, for planning documents, in a common folder. Reads
// look in the current place and in earlier layouts, and migration copies from those into the
// current one. Most tests share a fixture store and compare exact error messages, because the
// message shows which check stopped the operation.
const QString kId = u"0123456789abcdef0123456789abcdef"_s;
const QString kOtherId = u"fedcba9876543210fedcba9876543210"_s;
const QByteArray kPdf = "%PDF-1.4\nprimeiro\n";
// Both samples are 18 bytes long with the same PDF header, so a clash between them can be noticed
// only by comparing content, not size.
const QByteArray kOtherPdf = "%PDF-1.4\noutro-xx\n";

// The size is taken from the bytes given here, so a test provokes a size mismatch by handing the
// store different bytes from those used for the record.
StudyMaterial pdf(const QString &id = kId, const QByteArray &bytes = kPdf,
                  const QString &disciplineId = u"f"_s)
{
    return StudyMaterial{.id = id,
                         .name = u"aula.pdf"_s,
                         .extension = u"pdf"_s,
                         .disciplineId = disciplineId,
                         .scope = MaterialScope::discipline,
                         .size = bytes.size(),
                         .category = MaterialCategory::lesson,
                         .addedAt = DateTime::utc(2026, 1, 2, 3, 4, 5, 0, 0)};
}

StudyMaterial planningMaterial(const QByteArray &bytes = kPdf)
{
    StudyMaterial material = pdf(kId, bytes);
    // A planning document belongs to no discipline, so the discipline must be cleared along with
    // the scope.
    material.disciplineId.reset();
    material.scope = MaterialScope::planning;
    material.category = MaterialCategory::general;
    return material;
}

// Runs the action and returns the message of the expected error type. Another standard exception
// gets a prefix and no exception gives a fixed text, so a wrong outcome fails the string
// comparison and shows what happened instead of ending the test early.
template<class Error, class F>
QString materialFailureOf(F &&run)
{
    try {
        run();
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return u"(other failure) "_s + QString::fromUtf8(error.what());
    }
    return u"(no failure)"_s;
}

class MaterialStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder named after the discipline has to exist before the tests run: the link test
        // creates a symlink directly inside it, which fails without the parent.
        syncWait(folders->sync({makeRef<Discipline>(Discipline{.id = u"f"_s, .name = u"Física"_s})}));
    }

    /** The material's place in the current layout, relative to the data folder. */
    [[nodiscard]] QString current(const QString &id = kId) const
    {
        return u"disciplinas/Física/materiais/"_s + id + u".pdf"_s;
    }

    void write(const StudyMaterial &material, const QByteArray &bytes)
    {
        syncWait(store.write(material, bytes));
    }
    QByteArray read(const StudyMaterial &material) { return syncWait(store.read(material)); }

    // Declaration order matters: the folders and the store take their paths from this directory,
    // so it must be built first and destroyed last.
    test::TempDir tmp;
    std::shared_ptr<DisciplineFolders> folders = std::make_shared<DisciplineFolders>(tmp.path());
    FileMaterialStore store{tmp.file(u"study-materials"_s), folders};
};

TEST_F(MaterialStoreTest, writeIsOnceAndADivergentFileIsNeverReplaced)
{
    write(pdf(), kPdf);
    EXPECT_EQ(tmp.read(current()), kPdf);
    write(pdf(), kPdf);
    // Hidden files are listed too, so a temporary file left behind by a write would make this
    // fail.
    EXPECT_EQ(QDir(tmp.file(u"disciplinas/Física/materiais"_s)).entryList(QDir::Files | QDir::Hidden),
              QStringList{kId + u".pdf"_s});

    EXPECT_EQ(materialFailureOf<FormatError>([&] { write(pdf(kId, kOtherPdf), kOtherPdf); }),
              u"Material existente diverge; nada foi substituído."_s);
    EXPECT_EQ(tmp.read(current()), kPdf);
    EXPECT_EQ(read(pdf()), kPdf);
    EXPECT_TRUE(syncWait(store.exists(pdf())));
    EXPECT_FALSE(syncWait(store.exists(pdf(kOtherId))));
}

TEST_F(MaterialStoreTest, aBatchIsCheckedWholeBeforeAnyOfItsFilesIsWritten)
{
    write(pdf(), kPdf);
    const QByteArray third = "%PDF-1.4\nterceiro\n";
    const QString thirdId = u"00000000000000000000000000000003"_s;
    const auto files = [&] {
        return QDir(tmp.file(u"disciplinas/Física/materiais"_s))
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };

    // A file in place with other bytes: the new ones are not written either.
    EXPECT_EQ(materialFailureOf<FormatError>([&] {
                  // The new file comes first and the clashing one second. A store that checked and
                  // wrote one entry at a time would already have left the first on disk.
                  syncWait(store.writeAll(
                      {{pdf(kOtherId, kOtherPdf), kOtherPdf}, {pdf(kId, kOtherPdf), kOtherPdf}}));
              }),
              u"Material existente diverge; nada foi substituído."_s);
    EXPECT_EQ(materialFailureOf<FormatError>([&] {
                  // The second record promises 18 bytes but only 10 are supplied, which must also
                  // hold back the valid first entry.
                  syncWait(store.writeAll(
                      {{pdf(kOtherId, kOtherPdf), kOtherPdf}, {pdf(thirdId, third), kPdf.left(10)}}));
              }),
              u"Material incompleto ou tamanho divergente."_s);
    EXPECT_EQ(files(), QStringList{kId + u".pdf"_s});
    EXPECT_FALSE(QFileInfo::exists(tmp.file(u"study-materials"_s)));

    // Equal bytes pass; a discipline's material and a planning document land in their places.
    StudyMaterial document = planningMaterial(third);
    document.id = thirdId;
    syncWait(store.writeAll({{pdf(), kPdf}, {pdf(kOtherId, kOtherPdf), kOtherPdf}, {document, third}}));
    // The planning document is absent here because it goes to the common folder; the other two
    // come sorted by name, 0123 before fedc.
    EXPECT_EQ(files(), (QStringList{kId + u".pdf"_s, kOtherId + u".pdf"_s}));
    EXPECT_EQ(read(pdf(kOtherId, kOtherPdf)), kOtherPdf);
    EXPECT_EQ(tmp.read(u"study-materials/"_s + thirdId + u".pdf"_s), third);
}

TEST_F(MaterialStoreTest, bytesAreCheckedAgainstTheRecordBeforeAnythingIsWritten)
{
    // The explicit length of 17 covers the 8-byte PNG signature, 8 bytes of text and the literal's
    // closing null. The record takes its size from these bytes, so only the jpg extension is
    // wrong.
    const QByteArray png("\x89PNG\r\n\x1a\n-imagem-", 17);
    StudyMaterial asJpg = pdf(kId, png);
    asJpg.extension = u"jpg"_s;
    asJpg.name = u"foto.jpg"_s;
    EXPECT_EQ(materialFailureOf<FormatError>([&] { write(pdf(), kPdf.left(10)); }),
              u"Material incompleto ou tamanho divergente."_s);
    EXPECT_EQ(materialFailureOf<FormatError>([&] { write(asJpg, png); }),
              u"Use PDF, PNG, JPEG ou WEBP estático com conteúdo correspondente à extensão."_s);
    StudyMaterial badId = pdf(u"ABC"_s);
    EXPECT_EQ(materialFailureOf<FormatError>([&] { write(badId, kPdf); }),
              u"Nome, tamanho ou identificador de material inválido."_s);
    // Syncing made the discipline's folder but not this one, so its absence shows that the refused
    // writes did not even create a directory.
    EXPECT_FALSE(QFileInfo::exists(tmp.file(u"disciplinas/Física/materiais"_s)));
}

TEST_F(MaterialStoreTest, storedFileChangedOnDiskFailsEveryRead)
{
    write(pdf(), kPdf);
    QByteArray damaged = kPdf;
    // The length stays 18 and only the header breaks, so the content check has to catch it, not
    // the size check.
    damaged[0] = 'X';
    tmp.write(u"disciplinas/Física/materiais/"_s + kId + u".pdf"_s, damaged);
    EXPECT_EQ(materialFailureOf<FormatError>([&] { read(pdf()); }),
              u"Use PDF, PNG, JPEG ou WEBP estático com conteúdo correspondente à extensão."_s);
    // Writing the correct bytes does not repair a damaged file: the stored copy is checked as well
    // and the write stops there.
    EXPECT_EQ(materialFailureOf<FormatError>([&] { write(pdf(), kPdf); }),
              u"Use PDF, PNG, JPEG ou WEBP estático com conteúdo correspondente à extensão."_s);

    // Now the header is intact and one byte is missing, 17 of 18, which gives the size error
    // instead.
    tmp.write(u"disciplinas/Física/materiais/"_s + kId + u".pdf"_s, kPdf.left(kPdf.size() - 1));
    EXPECT_EQ(materialFailureOf<FormatError>([&] { read(pdf()); }), u"Material incompleto."_s);
    EXPECT_EQ(tmp.read(current()), kPdf.left(kPdf.size() - 1));

    // Missing everywhere: the file system's own error.
    EXPECT_THROW(read(pdf(kOtherId)), FileSystemError);
}

TEST_F(MaterialStoreTest, planningDocumentLivesInTheStudyMaterialsFolderOnly)
{
    write(planningMaterial(), kPdf);
    EXPECT_EQ(tmp.read(u"study-materials/"_s + kId + u".pdf"_s), kPdf);
    EXPECT_EQ(read(planningMaterial()), kPdf);
    EXPECT_FALSE(QFileInfo::exists(tmp.file(current())));
}

TEST_F(MaterialStoreTest, earlierLayoutIsReadAndCopiedIntoPlaceOnWrite)
{
    // The earlier folder is named from the discipline's id, "d-" plus "f", rather than from its
    // name.
    tmp.write(u"disciplinas/d-f/materiais/"_s + kId + u".pdf"_s, kPdf);
    EXPECT_EQ(read(pdf()), kPdf);
    // The current place is still empty, so this clash is found against the copy in the earlier
    // layout.
    EXPECT_EQ(materialFailureOf<FormatError>([&] { write(pdf(kId, kOtherPdf), kOtherPdf); }),
              u"Material existente diverge; nada foi substituído."_s);
    write(pdf(), kPdf);
    EXPECT_EQ(tmp.read(current()), kPdf);
    // The earlier file stays: the store copies it and does not move it.
    EXPECT_EQ(tmp.read(u"disciplinas/d-f/materiais/"_s + kId + u".pdf"_s), kPdf);

    // The oldest place: directly in "study-materials".
    tmp.write(u"study-materials/"_s + kOtherId + u".pdf"_s, kOtherPdf);
    EXPECT_EQ(read(pdf(kOtherId, kOtherPdf)), kOtherPdf);
}

TEST_F(MaterialStoreTest, previousFoldersOfTheDataFolderAreSearchedWhenTheFoldersLiveElsewhere)
{
    test::TempDir project;
    auto projectFolders = std::make_shared<DisciplineFolders>(project.path());
    syncWait(projectFolders->sync({makeRef<Discipline>(Discipline{.id = u"f"_s, .name = u"Física"_s})}));
    // The third argument adds the data folder's earlier layout to the search; the current folders
    // belong to the separate project directory.
    FileMaterialStore split(tmp.file(u"study-materials"_s), projectFolders,
                            DisciplineFolders::legacy(tmp.path()));
    tmp.write(u"disciplinas/d-f/materiais/"_s + kId + u".pdf"_s, kPdf);

    EXPECT_EQ(syncWait(split.read(pdf())), kPdf);
    syncWait(split.write(pdf(), kPdf));
    EXPECT_EQ(project.read(u"disciplinas/Física/materiais/"_s + kId + u".pdf"_s), kPdf);
    // The whole data folder is listed first, then only the discipline root inside the project
    // directory.
    EXPECT_EQ(split.protectedDirectories(), (QStringList{tmp.path(), project.file(u"disciplinas"_s)}));
}

TEST_F(MaterialStoreTest, linksAnywhereOnThePathAreRefused)
{
    const QString message = u"Links não são permitidos na biblioteca de estudo."_s;
    QDir().mkpath(tmp.file(u"fora"_s));
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.file(u"fora"_s)).constData(),
                        QFile::encodeName(tmp.file(u"disciplinas/Física/materiais"_s)).constData()),
              0);
    EXPECT_EQ(materialFailureOf<FileSystemError>([&] { write(pdf(), kPdf); }), message);
    EXPECT_EQ(materialFailureOf<FileSystemError>([&] { read(pdf()); }), message);
    // Even the existence check throws on a link instead of answering false.
    EXPECT_EQ(materialFailureOf<FileSystemError>([&] { syncWait(store.exists(pdf())); }), message);
    EXPECT_TRUE(QDir(tmp.file(u"fora"_s)).isEmpty());

    // A linked file in place of the stored one.
    ASSERT_TRUE(QFile::remove(tmp.file(u"disciplinas/Física/materiais"_s)));
    // The target holds exactly the bytes the record expects, so following the link would succeed
    // and only the link itself can cause the refusal.
    const QString outside = tmp.write(u"fora/real.pdf"_s, kPdf);
    QDir().mkpath(tmp.file(u"disciplinas/Física/materiais"_s));
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(tmp.file(current())).constData()),
        0);
    EXPECT_EQ(materialFailureOf<FileSystemError>([&] { read(pdf()); }), message);
}

TEST_F(MaterialStoreTest, migrationCopiesIntoPlaceAndMarksOnlyWhenComplete)
{
    const QString marker = tmp.file(u"disciplinas/materiais-v1"_s);
    tmp.write(u"study-materials/"_s + kId + u".pdf"_s, kPdf);
    // The second material has no file anywhere yet, and the planning document already sits in its
    // proper place under the same id as the first.
    const QList<StudyMaterialRef> materials{makeRef<StudyMaterial>(pdf()),
                                            makeRef<StudyMaterial>(pdf(kOtherId, kOtherPdf)),
                                            makeRef<StudyMaterial>(planningMaterial())};

    syncWait(store.migrate(materials));
    EXPECT_EQ(tmp.read(current()), kPdf);
    EXPECT_EQ(tmp.read(u"study-materials/"_s + kId + u".pdf"_s), kPdf);
    // One missing material does not make the migration throw, but it withholds the marker so that
    // a later run tries again.
    EXPECT_FALSE(QFileInfo::exists(marker));

    tmp.write(u"disciplinas/d-f/materiais/"_s + kOtherId + u".pdf"_s, kOtherPdf);
    syncWait(store.migrate(materials));
    EXPECT_EQ(tmp.read(current(kOtherId)), kOtherPdf);
    EXPECT_EQ(tmp.read(u"disciplinas/materiais-v1"_s), "1");

    // Marked: nothing is looked at any more.
    ASSERT_TRUE(QFile::remove(tmp.file(current(kOtherId))));
    syncWait(store.migrate(materials));
    EXPECT_FALSE(QFileInfo::exists(tmp.file(current(kOtherId))));
}

} // namespace
} // namespace tirven
