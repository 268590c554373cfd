// Saving an exported page: the dialog and its answers, the extension rule, the replace question,
// and a writer that leaves the target as it was on every failure and no temporary folder behind.
#include "application/notes/note_export_files.h"

#include "application/notes/note_export.h"

#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Runs the export through two entry points: `FileSelectorNoteExportFiles::save`, which goes from
// the picker to the replace question to the write, and `writeNoteExportFile`, which is called
// directly when a test needs to set the replace permission itself. The real file system is used
// inside a temporary folder, and the dialog, the question and the page-is-current check are
// replaced by small fakes. `ExportSteps` sits between the writer and the disk, so a test can fail
// one step or change the target at a chosen moment. After each refusal the tests look at the error
// message and at what is left on disk.
NoteExportFile exportFile(NoteExportFormat format = NoteExportFormat::html,
                          QString contents = u"<p>olá</p>"_s)
{
    // The name keeps its .html ending for text exports too, so a test that passes with the text
    // format shows that the extension rule follows `format` and the chosen path, not this name.
    return {.contents = std::move(contents), .name = u"Tirven-Mat - Aula.html"_s, .format = format};
}

/** What the fake dialog was shown and what it answers. */
struct ExportDialog {
    std::optional<QString> answer;
    // Runs while the dialog counts as open, after the offer is recorded and before the answer is
    // returned. This is how a test changes the page in the middle of a save.
    std::function<void()> whileOpen;
    int opened = 0;
    QString suggested;
    FileTypeGroup types;

    FileSavePicker picker()
    {
        // The closure holds `this`, so the dialog must outlive the object that receives the
        // picker; the tests declare it first for that reason.
        return [this](QString suggestedName, FileTypeGroup offered) -> QCoro::Task<std::optional<QString>> {
            ++opened;
            suggested = suggestedName;
            types = offered;
            if (whileOpen)
                whileOpen();
            // A copy: co_return hands its operand over by move.
            std::optional<QString> chosen = answer;
            co_return chosen;
        };
    }
};

// Answers the replace question with a fixed value and, when `asked` is given, appends the path to
// it. The list is not cleared, so its size counts the questions over several saves. The coroutine
// reads its captures through the closure, which must therefore live until the task has finished.
NoteExportConfirmReplace exportAnswering(bool replace, QStringList *asked = nullptr)
{
    return [replace, asked](QString path) -> QCoro::Task<bool> {
        if (asked)
            asked->append(path);
        co_return replace;
    };
}

NoteExportIsCurrent exportAlways(bool current)
{
    return [current] { return current; };
}

/** The names in `dir` that a save may have left behind. */
QStringList exportLeftovers(const test::TempDir &dir)
{
    // Folders and hidden entries are included because a plain listing could miss a leftover. Only
    // names directly in `dir` are matched.
    return QDir(dir.path()).entryList({u"tirven-note-export-*"_s}, QDir::AllEntries | QDir::Hidden);
}

/** The real steps, with one step made to fail or to run a hook first (from the worker). */
class ExportSteps final : public FileSteps {
public:
    enum class Fault { none, write, flush, rename };
    Fault fault = Fault::none;
    std::function<void()> afterFlush;
    std::function<void(const QString &target)> beforeRename;

    void write(TempFile &file, const QByteArray &bytes) override
    {
        // Throws before the real write, so no bytes reach the temporary file. The flush fault
        // differs: by then the content has been written.
        if (fault == Fault::write)
            throw FileSystemError(u"Não foi possível gravar o arquivo."_s, file.path, ENOSPC);
        FileSteps::write(file, bytes);
    }
    void flush(TempFile &file) override
    {
        if (fault == Fault::flush)
            throw FileSystemError(u"Não foi possível gravar o arquivo."_s, file.path, EIO);
        FileSteps::flush(file);
        // Called only once the real flush has succeeded, so the hook sees a finished temporary
        // file and a target not yet renamed over.
        if (afterFlush)
            afterFlush();
    }
    void rename(const QString &from, const QString &to) override
    {
        // The same fault is built into both renames, so a test that sets it fails at this step
        // whether or not the target already exists.
        if (fault == Fault::rename)
            throw FileSystemError(u"Não foi possível substituir o arquivo."_s, to, EACCES);
        FileSteps::rename(from, to);
    }
    void renameNoReplace(const QString &from, const QString &to) override
    {
        // The hook comes before the fault check and the real call, which makes it the last moment
        // at which another program could create the target.
        if (beforeRename)
            beforeRename(to);
        if (fault == Fault::rename)
            throw FileSystemError(u"Não foi possível substituir o arquivo."_s, to, EACCES);
        FileSteps::renameNoReplace(from, to);
    }
};

/** The message of whatever error `task` ends with; "<no error>" when it completes. */
template<class T>
QString exportFailure(QCoro::Task<T> task)
{
    try {
        test::syncWait(std::move(task));
    } catch (const Error &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

} // namespace

TEST(NoteExportFiles, savesThroughTheDialogWithTheFormatsTypeGroupAndLeavesNoFolder)
{
    // The upper-case name shows that the extension is compared without regard to case.
    const struct {
        NoteExportFormat format;
        QString chosen;
        QString label;
        QString extension;
    } cases[] = {
        {NoteExportFormat::html, u"aula.html"_s, u"Página formatada"_s, u"html"_s},
        {NoteExportFormat::html, u"AULA.HTML"_s, u"Página formatada"_s, u"html"_s},
        {NoteExportFormat::text, u"aula.txt"_s, u"Texto simples"_s, u"txt"_s},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        ExportDialog dialog;
        dialog.answer = dir.file(c.chosen);
        const FileSelectorNoteExportFiles files(dialog.picker());
        // The text mixes line breaks, accents and a character outside the basic plane (two UTF-16
        // units, four UTF-8 bytes), so the byte comparison below catches newline translation as
        // well as a wrong encoding.
        const NoteExportFile file = exportFile(c.format, u"Mat\nAula\n\nção ∑ 𝔼"_s);
        // The question would be answered with no, yet the save succeeds: a target that does not
        // exist needs no consent.
        EXPECT_TRUE(test::syncWait(files.save(file, exportAnswering(false), exportAlways(true))))
            << c.chosen.toStdString();
        EXPECT_EQ(dialog.suggested, file.name);
        EXPECT_EQ(dialog.types.label, c.label);
        EXPECT_EQ(dialog.types.extensions, QStringList{c.extension});
        EXPECT_EQ(dir.read(c.chosen), file.contents.toUtf8());
        EXPECT_EQ(exportLeftovers(dir), QStringList{});
    }
}

TEST(NoteExportFiles, cancelWrongExtensionAndStalePagesWriteNothing)
{
    test::TempDir dir;
    ExportDialog dialog;
    const FileSelectorNoteExportFiles files(dialog.picker());

    dialog.answer = std::nullopt;
    // Cancelling is a false result, not an error. The answer to the replace question is yes
    // throughout this test, so it cannot be what stops a save.
    EXPECT_FALSE(test::syncWait(files.save(exportFile(), exportAnswering(true), exportAlways(true))));

    // The missing letter is not added for the student: .htm is refused, not turned into .html.
    dialog.answer = dir.file(u"aula.htm"_s);
    EXPECT_EQ(exportFailure(files.save(exportFile(), exportAnswering(true), exportAlways(true))),
              u"Salve com a extensão .html."_s);
    dialog.answer = dir.file(u"aula.html"_s);
    EXPECT_EQ(exportFailure(
                  files.save(exportFile(NoteExportFormat::text), exportAnswering(true), exportAlways(true))),
              u"Salve com a extensão .txt."_s);

    // Stale before the dialog opens: the dialog is never shown.
    const int openedBefore = dialog.opened;
    EXPECT_EQ(exportFailure(files.save(exportFile(), exportAnswering(true), exportAlways(false))),
              u"A página mudou. Exporte novamente a página desejada."_s);
    EXPECT_EQ(dialog.opened, openedBefore);

    // Another page selected while the dialog is open.
    bool current = true;
    // The chosen path is still aula.html with the html format, which passes the extension rule, so
    // only a second look at the page after the dialog closes can give this error.
    dialog.whileOpen = [&] { current = false; };
    EXPECT_EQ(exportFailure(files.save(exportFile(), exportAnswering(true), [&] { return current; })),
              u"A página mudou. Exporte novamente a página desejada."_s);

    // Lists every entry, not only the temporary names, so it covers all five saves above.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
}

TEST(NoteExportFiles, anExistingFileIsReplacedOnlyWhenTheStudentAgrees)
{
    test::TempDir dir;
    const QString target = dir.write(u"aula.html"_s, "antigo");
    ExportDialog dialog;
    dialog.answer = target;
    const FileSelectorNoteExportFiles files(dialog.picker());

    QStringList asked;
    // A refused replacement ends like a cancelled dialog, with false. Called directly without
    // permission, the writer reports the same situation as an error.
    EXPECT_FALSE(
        test::syncWait(files.save(exportFile(), exportAnswering(false, &asked), exportAlways(true))));
    EXPECT_EQ(asked, QStringList{target});
    EXPECT_EQ(dir.read(u"aula.html"_s), "antigo");

    EXPECT_TRUE(test::syncWait(files.save(exportFile(), exportAnswering(true, &asked), exportAlways(true))));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(dir.read(u"aula.html"_s), exportFile().contents.toUtf8());
    EXPECT_EQ(exportLeftovers(dir), QStringList{});

    // A folder or a link is never offered for replacing: the writer refuses it.
    QDir(dir.path()).mkdir(u"pasta.html"_s);
    QFile::link(target, dir.file(u"link.html"_s));
    for (const QString &name : {u"pasta.html"_s, u"link.html"_s}) {
        dialog.answer = dir.file(name);
        EXPECT_EQ(exportFailure(files.save(exportFile(), exportAnswering(true, &asked), exportAlways(true))),
                  u"Escolha um arquivo comum, não uma pasta ou link."_s);
    }
    // Still two, from the two saves of aula.html: the folder and the link were refused before the
    // question was asked.
    EXPECT_EQ(asked.size(), 2);
    // The link points at this file, so unchanged content also shows that nothing was written
    // through the link.
    EXPECT_EQ(dir.read(u"aula.html"_s), exportFile().contents.toUtf8());
}

TEST(NoteExportFiles, writerRefusesBadTargetsBeforeWritingAnything)
{
    test::TempDir dir;
    dir.write(u"existe.html"_s, "antigo");
    QDir(dir.path()).mkdir(u"pasta.html"_s);
    QFile::link(dir.file(u"existe.html"_s), dir.file(u"link.html"_s));
    // Replacing is allowed in every row but the last, so each of those refusals comes from the
    // check on the extension, size or kind of target and not from a missing permission.
    const struct {
        QString target;
        bool replaceAllowed;
        NoteExportFile file;
        QString message;
    } cases[] = {
        {u"aula.htm"_s, true, exportFile(), u"Extensão de exportação incorreta."_s},
        {u"aula.html"_s, true, exportFile(NoteExportFormat::text), u"Extensão de exportação incorreta."_s},
        // 22,369,622 three-byte characters: 67,108,866 bytes of UTF-8, two past the limit.
        {u"grande.html"_s, true, exportFile(NoteExportFormat::html, QString(22'369'622, QChar(0x20AC))),
         u"Arquivo maior que 64 MiB."_s},
        {u"pasta.html"_s, true, exportFile(), u"Escolha um arquivo comum, não uma pasta ou link."_s},
        {u"link.html"_s, true, exportFile(), u"Escolha um arquivo comum, não uma pasta ou link."_s},
        {u"existe.html"_s, false, exportFile(), u"O arquivo existente não foi substituído."_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(exportFailure(
                      writeNoteExportFile(dir.file(c.target), c.file, exportAlways(true), c.replaceAllowed)),
                  c.message)
            << c.target.toStdString();
    }
    EXPECT_EQ(dir.read(u"existe.html"_s), "antigo");
    // The link must survive as a link; a rename over it would have left a regular file in its
    // place.
    EXPECT_TRUE(QFileInfo(dir.file(u"link.html"_s)).isSymLink());
    EXPECT_FALSE(QFile::exists(dir.file(u"aula.htm"_s)));
    EXPECT_FALSE(QFile::exists(dir.file(u"grande.html"_s)));
    EXPECT_EQ(exportLeftovers(dir), QStringList{});

    // Exactly at the limit the file is written.
    const QString atLimit(22'369'621, QChar(0x20AC)); // 67,108,863 bytes
    // The added "a" is one byte, giving 67,108,863 + 1 = 67,108,864, exactly 64 MiB. This string
    // has 22,369,622 UTF-16 units, as many as the refused one, so the limit is on UTF-8 bytes and
    // not on characters.
    test::syncWait(writeNoteExportFile(dir.file(u"limite.txt"_s),
                                       exportFile(NoteExportFormat::text, atLimit + u'a'), exportAlways(true),
                                       false));
    EXPECT_EQ(QFileInfo(dir.file(u"limite.txt"_s)).size(), 67'108'864);
}

TEST(NoteExportFiles, aTargetTouchedWhileWritingIsLeftAsItIs)
{
    // The hook runs after the new file is on disk and before the last look at the target.
    const struct {
        const char *what;
        bool existing;
        // Each `touch` uses a local `QFile`, whose destructor closes it, so the change is on the
        // file before the writer looks again.
        std::function<void(const QString &target)> touch;
        QString message;
    } cases[] = {
        {"modified", true,
         [](const QString &target) {
             QFile file(target);
             file.open(QIODevice::Append);
             file.write("!");
         },
         u"O destino foi alterado. Nenhum arquivo foi substituído."_s},
        {"created", false,
         [](const QString &target) {
             QFile file(target);
             file.open(QIODevice::WriteOnly);
             file.write("de outro programa");
         },
         u"O destino mudou. Escolha o arquivo novamente."_s},
        {"removed", true, [](const QString &target) { QFile::remove(target); },
         u"O destino mudou. Escolha o arquivo novamente."_s},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        const QString target = dir.file(u"aula.html"_s);
        if (c.existing)
            dir.write(u"aula.html"_s, "antigo");
        const QByteArray before = dir.read(u"aula.html"_s);
        auto steps = std::make_shared<ExportSteps>();
        // The hook captures the row and the path by reference, which holds because the write
        // finishes within this pass of the loop.
        steps->afterFlush = [&] { c.touch(target); };
        EXPECT_EQ(
            exportFailure(writeNoteExportFile(target, exportFile(), exportAlways(true), c.existing, steps)),
            c.message)
            << c.what;
        EXPECT_NE(dir.read(u"aula.html"_s), exportFile().contents.toUtf8()) << c.what;
        EXPECT_EQ(exportLeftovers(dir), QStringList{}) << c.what;
    }
}

TEST(NoteExportFiles, aFileCreatedAfterTheLastLookIsNeverReplaced)
{
    test::TempDir dir;
    const QString target = dir.file(u"aula.html"_s);
    auto steps = std::make_shared<ExportSteps>();
    // Here the target appears after the writer's own checks have passed, so only a rename that
    // refuses an existing name can protect it. The error is the same as when the last look finds a
    // new file.
    steps->beforeRename = [](const QString &to) {
        QFile file(to);
        file.open(QIODevice::WriteOnly);
        file.write("de outro programa");
    };
    EXPECT_EQ(exportFailure(writeNoteExportFile(target, exportFile(), exportAlways(true), false, steps)),
              u"O destino mudou. Escolha o arquivo novamente."_s);
    EXPECT_EQ(dir.read(u"aula.html"_s), "de outro programa");
    EXPECT_EQ(exportLeftovers(dir), QStringList{});
}

TEST(NoteExportFiles, aPageThatChangesBeforeTheRenameIsNotWritten)
{
    test::TempDir dir;
    const QString target = dir.write(u"aula.html"_s, "antigo");
    int asked = 0;
    // Current for the first look, stale for the one just before the rename.
    const NoteExportIsCurrent isCurrent = [&] { return ++asked < 2; };
    EXPECT_EQ(exportFailure(writeNoteExportFile(target, exportFile(), isCurrent, true)),
              u"A página mudou. Exporte novamente a página desejada."_s);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dir.read(u"aula.html"_s), "antigo");
    EXPECT_EQ(exportLeftovers(dir), QStringList{});
}

TEST(NoteExportFiles, aDiskThatRefusesLeavesTheTargetAndNoTemporaryFolder)
{
    const struct {
        ExportSteps::Fault fault;
        QString message;
    } cases[] = {
        {ExportSteps::Fault::write, u"Não foi possível gravar o arquivo."_s},
        {ExportSteps::Fault::flush, u"Não foi possível gravar o arquivo."_s},
        {ExportSteps::Fault::rename, u"Não foi possível substituir o arquivo."_s},
    };
    for (const auto &c : cases) {
        // Each fault runs with and without an old file, six saves in all, since the final rename
        // has to cope with both.
        for (const bool existing : {true, false}) {
            test::TempDir dir;
            const QString target = dir.file(u"aula.txt"_s);
            if (existing)
                dir.write(u"aula.txt"_s, "antigo");
            auto steps = std::make_shared<ExportSteps>();
            steps->fault = c.fault;
            ExportDialog dialog;
            dialog.answer = target;
            const FileSelectorNoteExportFiles files(dialog.picker(), steps);
            EXPECT_EQ(exportFailure(files.save(exportFile(NoteExportFormat::text), exportAnswering(true),
                                               exportAlways(true))),
                      c.message);
            // One check for both cases: an old file must still be there, and where there was none,
            // no partial file may appear.
            EXPECT_EQ(QFile::exists(target), existing);
            if (existing) {
                EXPECT_EQ(dir.read(u"aula.txt"_s), "antigo");
            }
            EXPECT_EQ(exportLeftovers(dir), QStringList{});
        }
    }
}
