/*
 * Pins down which pasted files and images become study materials, and the exact message of each
 * refusal. Path rules, drive mapping and PNG limits are checked on plain values, while the fixture
 * tests read real files whose paths a drive map turns into drive-letter form. Task failures are
 * turned into their message text, so success and refusal compare as strings. The last test runs a
 * whole paste through a fake clipboard source.
 */
#include "platform/materials/material_clipboard.h"

#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;
using tirven::test::syncWait;
using tirven::test::TempDir;

namespace {

const QString kPathRefusal = u"Use arquivos locais copiados no Explorador, não links ou endereços."_s;
const QString kCountRefusal = u"Copie de 1 a 10 arquivos PDF, PNG, JPEG ou WEBP estático."_s;

QByteArray clipboardPdf()
{
    QByteArray bytes("%PDF-1.5\n");
    bytes.resize(32, 'c');
    return bytes;
}

QByteArray clipboardPng(qsizetype size)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(size, 'p');
    return bytes;
}

// Runs the task to its end and hands back the message it failed with. Only Error is caught, so
// another exception type escapes and fails the test instead of passing as a refusal.
template<class T>
QString clipboardFailureOf(QCoro::Task<T> task)
{
    try {
        (void)syncWait(std::move(task));
    } catch (const Error &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

TEST(MaterialClipboardPath, acceptsOnlyPlainDrivePaths)
{
    struct Case {
        QString path;
        bool accepted;
    };
    // Device names are refused with an extension, in either case and with a superscript digit, yet
    // con1 is an ordinary name. The length limit is 32,767 units: a 3-unit drive prefix plus
    // 32,764 letters passes, and one letter more is refused.
    const Case cases[] = {
        {u"C:\\Users\\ana\\Aula.pdf"_s, true},
        {u"c:/a"_s, true},
        {u"Z:\\x\\con1.pdf"_s, true},
        {u"\\\\server\\share\\a.pdf"_s, false},
        {u"\\\\?\\C:\\a.pdf"_s, false},
        {u"C:\\"_s, false},
        {u"C:\\pasta\\"_s, false},
        {u"C:\\CON"_s, false},
        {u"C:\\x\\con.txt"_s, false},
        {u"C:\\x\\Lpt².pdf"_s, false},
        {u"C:\\x\\nome. \\a.pdf"_s, false},
        {u"C:\\x\\nome \\a.pdf"_s, false},
        {u"C:\\x\\..\\a.pdf"_s, false},
        {u"C:\\x\\\\a.pdf"_s, false},
        {u"C:\\a?.pdf"_s, false},
        {u"C:\\a\u0007.pdf"_s, false},
        {u"1:\\a.pdf"_s, false},
        {u"C:\\"_s + QString(32'765, u'a'), false},
        {u"C:\\"_s + QString(32'764, u'a'), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatErrorOf([&] { validateMaterialClipboardPath(c.path); }),
                  c.accepted ? u"<no error>"_s : kPathRefusal)
            << c.path.left(40).toStdString();
}

TEST(MaterialClipboardPath, driveMapGivesTheInnermostVolume)
{
    // Both entries match a path under /mnt/d, and the longer one wins. Matching goes by whole
    // folder names, so /mnt/dd stays on C, and a relative path has no drive form.
    const MaterialDriveMap drives({{u"/"_s, u'C'}, {u"/mnt/d"_s, u'D'}});
    EXPECT_EQ(drives.driveForm(u"/home/a b/x.pdf"_s), u"C:\\home\\a b\\x.pdf"_s);
    EXPECT_EQ(drives.driveForm(u"/mnt/d/x.pdf"_s), u"D:\\x.pdf"_s);
    EXPECT_EQ(drives.driveForm(u"/mnt/dd/x.pdf"_s), u"C:\\mnt\\dd\\x.pdf"_s);
    EXPECT_EQ(drives.driveForm(u"relative/x.pdf"_s), std::nullopt);
}

TEST(MaterialClipboardPng, takesEightBytesToEightMebibytesOfPng)
{
    const ImportedStudyMaterial pasted = materialFromClipboardPng(clipboardPng(8'388'608));
    EXPECT_EQ(pasted.name, u"Imagem colada.png"_s);
    EXPECT_EQ(pasted.extension, u"png"_s);
    EXPECT_EQ(pasted.bytes.size(), 8'388'608);
    // One message covers both faults: one byte over 8 MiB with a right signature, and 64 bytes
    // with a wrong one.
    const QString refusal = u"Copie uma imagem PNG de até 8 MB ou use Adicionar material."_s;
    EXPECT_EQ(formatErrorOf([] { (void)materialFromClipboardPng(clipboardPng(8'388'609)); }), refusal);
    EXPECT_EQ(formatErrorOf([] { (void)materialFromClipboardPng(QByteArray(64, 'x')); }), refusal);
}

class MaterialClipboardFiles : public ::testing::Test {
protected:
    // Must stay declared before drives, whose initializer calls dir.file; members are initialised
    // in declaration order.
    TempDir dir;
    // The test folder's "d" subfolder stands for another drive.
    MaterialDriveMap drives{{{u"/"_s, u'C'}, {dir.file(u"d"_s), u'D'}}};

    QString read(const QStringList &paths)
    {
        return clipboardFailureOf(readMaterialClipboardFiles(paths, drives));
    }
};

TEST_F(MaterialClipboardFiles, aLinkOnTheSameDriveKeepsItsOwnName)
{
    const QString target = dir.write(u"c/real.pdf"_s, clipboardPdf());
    // Link and target both lie outside the d subfolder, so both map to drive C and the link is
    // accepted. The name comes from the link, the bytes from its target.
    QFile::link(target, dir.file(u"c/Nome do link.pdf"_s));
    const QList<ImportedStudyMaterial> read =
        syncWait(readMaterialClipboardFiles({dir.file(u"c/Nome do link.pdf"_s)}, drives));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].name, u"Nome do link.pdf"_s);
    EXPECT_EQ(read[0].bytes, clipboardPdf());
}

TEST_F(MaterialClipboardFiles, refusesWholePastesThatBreakARule)
{
    const QString good = dir.write(u"c/a.pdf"_s, clipboardPdf());
    const QString other = dir.write(u"d/b.pdf"_s, clipboardPdf());
    QFile::link(other, dir.file(u"c/to-d.pdf"_s));
    QDir(dir.path()).mkpath(u"c/pasta.pdf"_s);
    struct Case {
        const char *name;
        QStringList paths;
        QString message;
    };
    // Nine good paths plus one with .. make ten, which passes the count, so a single bad path
    // refuses the whole paste. No nul.pdf is created: its name alone is enough.
    const Case cases[] = {
        {"no paths", {}, kCountRefusal},
        {"eleven", QStringList(11, good), kCountRefusal},
        {"one bad among ten", QStringList(9, good) << dir.file(u"c/x/../a.pdf"_s), kPathRefusal},
        {"a reserved name", {dir.file(u"c/nul.pdf"_s)}, kPathRefusal},
        {"a link to another drive",
         {dir.file(u"c/to-d.pdf"_s)},
         u"Copie o arquivo original, não um link para outra unidade."_s},
        {"a folder",
         {dir.file(u"c/pasta.pdf"_s)},
         u"Copie arquivos, não pastas. Nenhum material foi adicionado."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read(c.paths), c.message) << c.name;
}

TEST_F(MaterialClipboardFiles, pasteTakesFilesFirstThenTheImage)
{
    const QString good = dir.write(u"c/a.pdf"_s, clipboardPdf());
    int imageReads = 0;
    // No value means the clipboard offers nothing of that kind, which is not the same as an empty
    // file list.
    const auto sourceWith = [&](std::optional<QStringList> files, std::optional<QByteArray> image) {
        return MaterialClipboardSource{
            [files]() -> QCoro::Task<std::optional<QStringList>> { co_return files; },
            [&imageReads, image]() -> QCoro::Task<std::optional<QByteArray>> {
                ++imageReads;
                co_return image;
            }};
    };
    EXPECT_EQ(
        syncWait(readMaterialClipboardBatch(sourceWith(QStringList{good}, clipboardPng(64)), drives)).size(),
        1);
    EXPECT_EQ(
        clipboardFailureOf(readMaterialClipboardBatch(sourceWith(QStringList{}, clipboardPng(64)), drives)),
        kCountRefusal);
    // Still zero after two pastes that had an image on offer: a file list, even an empty one that
    // is refused, keeps the image from being read.
    EXPECT_EQ(imageReads, 0);
    const QList<ImportedStudyMaterial> pasted =
        syncWait(readMaterialClipboardBatch(sourceWith(std::nullopt, clipboardPng(64)), drives));
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0].name, u"Imagem colada.png"_s);
    EXPECT_TRUE(
        syncWait(readMaterialClipboardBatch(sourceWith(std::nullopt, std::nullopt), drives)).isEmpty());
}

} // namespace
