/*
 * Covers the way from chosen files to imported materials: cleaning the name, checking the
 * selection as a whole, reading the bytes in order, and the picker step in front of it. Limits are
 * tested at their edges with generated PDFs written to a temporary folder. A refusal stops the
 * whole selection, and its message starts with the file name when one file is to blame.
 */
#include "platform/materials/material_import.h"

#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;
using tirven::test::TempDir;

namespace {

// The signature line is 9 bytes long, so smaller sizes cut into it: 8 leaves "%PDF-1.7", which is
// still accepted, and 7 is below the minimum.
QByteArray pdfOf(qint64 size)
{
    QByteArray bytes("%PDF-1.7\n");
    bytes.resize(size, 'x');
    return bytes;
}

TEST(MaterialImportName, cleansAndCutsWithoutSplittingCharacters)
{
    const QString emoji = u"\U0001F600"_s;
    struct Case {
        QString name;
        QString cleaned;
    };
    // Folders are dropped for both kinds of slash, control characters vanish and outer blanks are
    // trimmed. The limit is 160 units with the extension kept: 196 letters plus .pdf make 200, so
    // the stem is cut to 156. A name of exactly 160 passes unchanged.
    const Case cases[] = {
        {u"C:\\Users\\ana\\Resumo.PDF"_s, u"Resumo.PDF"_s},
        {u"/home/ana/a\u0001b\u001f.pdf"_s, u"ab.pdf"_s},
        {u"  Aula 1.pdf \t"_s, u"Aula 1.pdf"_s},
        {QString(196, u'a') + u".pdf"_s, QString(156, u'a') + u".pdf"_s},
        // 155 units and then a pair: the cut would fall between its halves, so it keeps one less.
        {QString(155, u'a') + emoji + QString(40, u'b') + u".pdf"_s, QString(155, u'a') + u".pdf"_s},
        {QString(160, u'a'), QString(160, u'a')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(materialImportName(c.name), c.cleaned) << c.name.toStdString();
    // Too long, and its ending takes ten units with the dot; such a name is refused instead of
    // being shortened.
    EXPECT_EQ(formatErrorOf([] { (void)materialImportName(QString(QString(170, u'a') + u".pdfpdfpdf"_s)); }),
              u"Nome de arquivo inválido."_s);
}

TEST(MaterialSelectionRead, readsEveryFileInOrderWithLowerCaseExtensions)
{
    TempDir dir;
    // Exactly the largest size allowed, which must still be read. The files on disk have no
    // extension, so the type has to come from the chosen name and not from the path.
    const QByteArray big = pdfOf(kMaxMaterialSize);
    const QList<MaterialFileChoice> files{
        {u"Resumo.PDF"_s, dir.write(u"one"_s, pdfOf(8))},
        {u"Grande.pdf"_s, dir.write(u"two"_s, big)},
    };
    const QList<ImportedStudyMaterial> read = test::syncWait(readMaterialSelection(files));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].name, u"Resumo.PDF"_s);
    EXPECT_EQ(read[0].extension, u"pdf"_s);
    EXPECT_EQ(read[0].bytes, pdfOf(8));
    EXPECT_EQ(read[1].bytes, big);
}

TEST(MaterialSelectionRead, refusesTheWholeSelectionBeforeReading)
{
    TempDir dir;
    const QString good = dir.write(u"good.pdf"_s, pdfOf(100));
    const QString tiny = dir.write(u"tiny.pdf"_s, pdfOf(7));
    const QString over = dir.write(u"over.pdf"_s, pdfOf(kMaxMaterialSize + 1));
    const QString seven = dir.write(u"seven.pdf"_s, pdfOf(7 * 1024 * 1024));
    const QString text = dir.write(u"notes.txt"_s, "plain text here");
    struct Case {
        const char *name;
        QList<MaterialFileChoice> files;
        QString message;
    };
    // Each row trips one limit and stays within the others. Ten files of 7 MiB are an allowed
    // count and an allowed size each, but their 70 MiB exceed the total of 64. One text file is
    // enough to refuse the good PDF beside it.
    const Case cases[] = {
        {"eleven files", QList<MaterialFileChoice>(11, {u"a.pdf"_s, good}),
         u"Selecione até 10 arquivos por vez."_s},
        {"ten of 7 MiB", QList<MaterialFileChoice>(10, {u"a.pdf"_s, seven}),
         u"O conjunto excede 64 MiB. Selecione menos arquivos por vez."_s},
        {"a text file among good ones",
         {{u"a.pdf"_s, good}, {u"notes.txt"_s, text}},
         u"notes.txt: use PDF, PNG, JPEG ou WEBP estático. Nenhum arquivo foi adicionado."_s},
        {"seven bytes",
         {{u"tiny.pdf"_s, tiny}},
         u"tiny.pdf: escolha um arquivo de até 20 MB, não vazio. Nenhum arquivo foi adicionado."_s},
        {"one byte over 20 MiB",
         {{u"over.pdf"_s, over}},
         u"over.pdf: escolha um arquivo de até 20 MB, não vazio. Nenhum arquivo foi adicionado."_s},
        {"a folder",
         {{u"pasta.pdf"_s, dir.path()}},
         u"pasta.pdf: escolha um arquivo de até 20 MB, não vazio. Nenhum arquivo foi adicionado."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatErrorOf([&] { (void)readMaterialSelectionNow(c.files); }), c.message) << c.name;
}

TEST(MaterialPick, offersOneTypeGroupAndReadsTheChosenFilesInOrder)
{
    TempDir dir;
    const QString first = dir.write(u"Aula 2.PDF"_s, pdfOf(40));
    const QString second = dir.write(u"Resumo.pdf"_s, pdfOf(60));
    QList<FileTypeGroup> offered;
    QStringList answer{first, second};
    // Returns whatever answer holds at the time of the call, so the later steps reuse this picker
    // with other selections.
    const FilesOpenPicker pick = [&](FileTypeGroup types) -> QCoro::Task<QStringList> {
        offered << types;
        co_return answer;
    };

    const QList<ImportedStudyMaterial> read = test::syncWait(pickStudyMaterials(pick));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].label, u"PDF e imagens"_s);
    EXPECT_EQ(offered[0].mediaTypes,
              (QStringList{u"application/pdf"_s, u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s}));
    EXPECT_EQ(offered[0].extensions, (QStringList{u"pdf"_s, u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s}));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].name, u"Aula 2.PDF"_s);
    EXPECT_EQ(read[0].bytes, pdfOf(40));
    EXPECT_EQ(read[1].name, u"Resumo.pdf"_s);

    // An empty answer stands for a picker closed without a choice: the result is empty and no
    // error is raised.
    answer.clear();
    EXPECT_TRUE(test::syncWait(pickStudyMaterials(pick)).isEmpty());

    // The count limit of a selection also holds for files that come from the picker.
    answer = QStringList(11, first);
    EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(pickStudyMaterials(pick)); }),
              u"Selecione até 10 arquivos por vez."_s);
}

} // namespace
