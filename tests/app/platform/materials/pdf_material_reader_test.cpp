/*
 * Follows a PDF from its stored bytes to a private temporary copy that is handed to a launcher.
 * The fixture records the launched paths and counts the preview folders, which together show
 * whether a copy was reused or written again. Reuse depends on the copy being unchanged, on the
 * temporary folder being the same and on a limited memory of earlier copies; links and other file
 * types are refused.
 */
#include "platform/materials/pdf_material_reader.h"

#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::syncWait;
using tirven::test::TempDir;

namespace {

QByteArray pdfReaderBytes(char fill = 'p')
{
    QByteArray bytes("%PDF-1.4\n");
    bytes.resize(200, fill);
    return bytes;
}

StudyMaterial pdfReaderMaterial(int n = 0, QString extension = u"pdf"_s)
{
    return StudyMaterial{.id = n == 0 ? u"0123456789abcdef0123456789abcdef"_s
                                      : QString::number(n).rightJustified(32, u'0'),
                         .name = u"Prova.pdf"_s,
                         .extension = std::move(extension),
                         .disciplineId = u"d1"_s,
                         .size = 200};
}

template<class T>
QString pdfFailureOf(QCoro::Task<T> task)
{
    try {
        (void)syncWait(std::move(task));
    } catch (const Error &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

class PdfOpening : public ::testing::Test {
protected:
    TempDir dir;
    QString temporary = dir.path();
    QStringList launched;
    bool accept = true;
    // Both callbacks go through the fixture when they run, so a test can change temporary or
    // accept between two opens. The reader is declared last because the members it uses must exist
    // first.
    TemporaryPdfMaterialReader reader{TemporaryPdfPreviewCopies([this] { return temporary; }),
                                      [this](const QString &path) {
                                          launched << path;
                                          return accept;
                                      }};

    QStringList previewFolders() const { return QDir(dir.path()).entryList({u"Tirven-pdf-*"_s}, QDir::Dirs); }
};

TEST_F(PdfOpening, anUnchangedCopyIsReusedAndNamedAfterTheStorageName)
{
    syncWait(reader.open(pdfReaderMaterial(), pdfReaderBytes()));
    syncWait(reader.open(pdfReaderMaterial(), pdfReaderBytes()));
    ASSERT_EQ(launched.size(), 2);
    EXPECT_EQ(launched[0], launched[1]);
    // The file is named after the material's id and not after its title, Prova.pdf.
    EXPECT_EQ(QFileInfo(launched[0]).fileName(), u"0123456789abcdef0123456789abcdef.pdf"_s);
    EXPECT_EQ(previewFolders().size(), 1);
    EXPECT_EQ(QFile::permissions(QFileInfo(launched[0]).path()) & 0x0077, QFileDevice::Permissions());
}

TEST_F(PdfOpening, aChangedDeletedOrLinkedCopyIsWrittenAgain)
{
    const auto reopen = [&] {
        syncWait(reader.open(pdfReaderMaterial(), pdfReaderBytes()));
        return launched.back();
    };
    QString copy = reopen();
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // its own type and the list could not be deduced.
    const auto changes = {
        +[](const QString &path) {
            QFile f(path);
            (void)f.open(QIODevice::ReadWrite);
            // Overwrites one filler byte in the middle, so the length stays at 200 and only a look
            // at the contents reveals the change.
            f.seek(50);
            f.write("X");
        },
        +[](const QString &path) { QFile::remove(path); },
        +[](const QString &path) {
            // The link leads to the very same bytes, so being a link is reason enough to write a
            // new copy.
            const QString other = path + u".other"_s;
            QFile::rename(path, other);
            QFile::link(other, path);
        },
    };
    // The first open made one folder and each change adds another, up to four; replaced copies are
    // not removed.
    int folders = 1;
    for (auto change : changes) {
        change(copy);
        const QString next = reopen();
        EXPECT_NE(next, copy);
        EXPECT_EQ(previewFolders().size(), ++folders);
        copy = next;
    }
}

TEST_F(PdfOpening, theOldestOfThirtyThreeIsForgotten)
{
    for (int n = 1; n <= 33; ++n)
        syncWait(reader.open(pdfReaderMaterial(n), pdfReaderBytes()));
    // Material 2 has to be tried before material 1: opening the forgotten one adds an entry again,
    // which would push out 2 in its turn.
    syncWait(reader.open(pdfReaderMaterial(2), pdfReaderBytes()));
    EXPECT_EQ(launched.back(), launched[1]);
    syncWait(reader.open(pdfReaderMaterial(1), pdfReaderBytes()));
    EXPECT_NE(launched.back(), launched[0]);
    // 33 folders from the loop and one for the second copy of material 1. Forgetting a copy does
    // not delete its folder.
    EXPECT_EQ(previewFolders().size(), 34);
}

TEST_F(PdfOpening, aRefusedLaunchFailsAndKeepsTheCopyForNextTime)
{
    accept = false;
    EXPECT_EQ(pdfFailureOf(reader.open(pdfReaderMaterial(), pdfReaderBytes())),
              u"Não foi possível solicitar a abertura do PDF. Verifique o leitor do sistema."_s);
    accept = true;
    syncWait(reader.open(pdfReaderMaterial(), pdfReaderBytes()));
    // The refused launch is recorded too, so equal paths mean that the retry used the copy already
    // written.
    ASSERT_EQ(launched.size(), 2);
    EXPECT_EQ(launched[0], launched[1]);
    EXPECT_EQ(previewFolders().size(), 1);
}

TEST_F(PdfOpening, anotherTemporaryFolderGetsANewCopy)
{
    syncWait(reader.open(pdfReaderMaterial(), pdfReaderBytes()));
    QDir(dir.path()).mkpath(u"other"_s);
    temporary = dir.file(u"other"_s);
    // The earlier copy is still intact, but it lies under the old root and is not reused.
    syncWait(reader.open(pdfReaderMaterial(), pdfReaderBytes()));
    EXPECT_TRUE(launched[1].startsWith(dir.file(u"other/Tirven-pdf-"_s)));
}

TEST_F(PdfOpening, refusesPicturesAndFoldersBehindLinks)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.resize(200, 'p');
    StudyMaterial picture = pdfReaderMaterial(0, u"png"_s);
    EXPECT_EQ(pdfFailureOf(openStudyPdf(picture, png)),
              u"O leitor de PDF desta plataforma ainda não foi integrado."_s);
    // The temporary copies object lives until the end of the full expression, so it outlasts the
    // task that pdfFailureOf waits for.
    EXPECT_EQ(pdfFailureOf(TemporaryPdfPreviewCopies([&] { return dir.path(); }).prepare(picture, png)),
              u"A prévia externa aceita somente PDF."_s);

    QDir(dir.path()).mkpath(u"real"_s);
    QFile::link(dir.file(u"real"_s), dir.file(u"linked"_s));
    temporary = dir.file(u"linked"_s);
    EXPECT_EQ(pdfFailureOf(reader.open(pdfReaderMaterial(), pdfReaderBytes())),
              u"Use uma pasta temporária comum, sem link."_s);
    // Here the last folder is a real one and the link sits above it, so parent folders must be
    // examined as well; the message differs from that for a linked root.
    QDir(dir.path()).mkpath(u"real/inner"_s);
    temporary = dir.file(u"linked/inner"_s);
    EXPECT_EQ(pdfFailureOf(reader.open(pdfReaderMaterial(), pdfReaderBytes())),
              u"Link não permitido na prévia do PDF."_s);
    EXPECT_TRUE(launched.isEmpty());
}

} // namespace
