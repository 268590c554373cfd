// The system file dialog behind the picker seam: its one type group, the chosen path, a cancel,
// and a parent that goes away while the dialog is open.
#include "ui/kit/dialogs/system_file_open_picker.h"

#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Both extensions end up in one filter, so the tests expect "Texto (*.txt *.md)"; neither the
// media type nor the empty identifier list shows in that text.
const FileTypeGroup kPickerTexts{.label = u"Texto"_s,
                                 .mediaTypes = {u"text/plain"_s},
                                 .extensions = {u"txt"_s, u"md"_s},
                                 .uniformTypeIdentifiers = {}};

// The dialog now shown over `parent`; one that was answered may still wait for its deletion.
QFileDialog *openFileDialog(QWidget *parent, const QString &key = u"file-open-dialog"_s)
{
    for (QFileDialog *dialog : parent->findChildren<QFileDialog *>(key)) {
        if (dialog->isVisible())
            return dialog;
    }
    // Null lets a test stop at its ASSERT_NE before it touches the dialog.
    return nullptr;
}

} // namespace

TEST(SystemFileOpenPicker, offersOneTypeGroupAndAnswersTheChosenFile)
{
    test::TempDir dir;
    const QString chosen = dir.write(u"cartas.md"_s, "P: a\nR: b\n");
    QWidget window;
    window.resize(800, 600);
    window.show();
    const FileOpenPicker pick = systemFileOpenPicker(&window);

    // A QCoro task starts running when it is called and goes on to its first suspension, so the
    // dialog can be looked up on the next line without running the event loop.
    QCoro::Task<std::optional<QString>> picking = pick(kPickerTexts);
    QFileDialog *dialog = openFileDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{u"Texto (*.txt *.md)"_s});
    dialog->selectFile(chosen);
    // accept() is virtual, so the call through the base class still runs the file dialog's own
    // version.
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog keeps its override protected
    // The answer comes from the event loop, not from inside the dialog's own signal.
    EXPECT_FALSE(picking.isReady());
    // The task can only be moved, and it is spent after this wait; the second pick needs a task of
    // its own.
    EXPECT_EQ(test::syncWait(std::move(picking)), std::optional<QString>(chosen));

    // The same picker is called again, so it must not be used up by its first answer. The first
    // dialog may still be a child of the window here, which is why the lookup skips hidden ones.
    QCoro::Task<std::optional<QString>> cancelled = pick(kPickerTexts);
    dialog = openFileDialog(&window);
    ASSERT_NE(dialog, nullptr);
    // A file is selected before the reject to show that a cancel answers nothing even when the
    // dialog holds a valid choice.
    dialog->selectFile(chosen);
    dialog->reject();
    EXPECT_EQ(test::syncWait(std::move(cancelled)), std::nullopt);
}

TEST(SystemFileOpenPicker, aParentThatGoesAwayEndsTheWaitAsACancel)
{
    auto *window = new QWidget;
    window->show();
    // The picker is a temporary that is destroyed at the end of this statement, so the pending
    // task has to finish without it.
    QCoro::Task<std::optional<QString>> picking = systemFileOpenPicker(window)(kPickerTexts);
    ASSERT_NE(openFileDialog(window), nullptr);
    // Deleting the window also deletes the dialog, its child, with neither accept nor reject
    // called. The task must still end, or the wait below would not return.
    delete window;
    EXPECT_EQ(test::syncWait(std::move(picking)), std::nullopt);
}

TEST(SystemFileOpenPicker, aPickerWhoseParentIsGoneShowsNoDialog)
{
    auto *window = new QWidget;
    window->show();
    const FileOpenPicker pick = systemFileOpenPicker(window);
    delete window;
    QCoro::Task<std::optional<QString>> picking = pick(kPickerTexts);
    // Ready at once means the coroutine ran to its end without suspending, as there was no dialog
    // to wait for.
    EXPECT_TRUE(picking.isReady());
    EXPECT_EQ(test::syncWait(std::move(picking)), std::nullopt);
    // A dialog opened without the lost parent would be a top-level widget, so the search covers
    // the whole application. Hidden ones are tolerated.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QFileDialog *>(top) != nullptr && top->isVisible());
}

TEST(SystemFileSavePicker, suggestsTheNameAsksNothingAboutReplacingAndAnswersThePath)
{
    test::TempDir dir;
    // The file already exists under the suggested name, so accepting it takes the path where a
    // save dialog would normally ask about replacing.
    const QString existing = dir.write(u"Tirven-Mat - Aula.txt"_s, "antigo");
    QWidget window;
    window.resize(800, 600);
    window.show();
    const FileSavePicker pick = systemFileSavePicker(&window);

    QCoro::Task<std::optional<QString>> picking = pick(u"Tirven-Mat - Aula.txt"_s, kPickerTexts);
    QFileDialog *dialog = openFileDialog(&window, u"file-save-dialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Without this option Qt's dialog would put up its own question on accept() for an existing
    // file, and the test would hang there.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->nameFilters(), QStringList{u"Texto (*.txt *.md)"_s});
    EXPECT_EQ(dialog->accessibleName(), u"Salvar arquivo"_s);
    dialog->setDirectory(dir.path());
    dialog->selectFile(existing);
    static_cast<QDialog *>(dialog)->accept();
    EXPECT_EQ(test::syncWait(std::move(picking)), std::optional<QString>(existing));
    // The picker only answers a path; the old content must still be there afterwards.
    EXPECT_EQ(dir.read(u"Tirven-Mat - Aula.txt"_s), "antigo");

    QCoro::Task<std::optional<QString>> cancelled = pick(u"x.txt"_s, kPickerTexts);
    dialog = openFileDialog(&window, u"file-save-dialog"_s);
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(test::syncWait(std::move(cancelled)), std::nullopt);
}

TEST(SystemFileSavePicker, aParentThatGoesAwayWhileTheDialogIsOpenEndsTheWaitAsACancel)
{
    auto *window = new QWidget;
    window->show();
    QCoro::Task<std::optional<QString>> picking = systemFileSavePicker(window)(u"aula.html"_s, kPickerTexts);
    ASSERT_NE(openFileDialog(window, u"file-save-dialog"_s), nullptr);
    // The save picker has its own dialog key and task, so the loss of the parent is checked for it
    // separately from the open picker.
    delete window;
    EXPECT_EQ(test::syncWait(std::move(picking)), std::nullopt);
}

TEST(SystemFileOpenPicker, severalFilesComeBackInTheDialogsOrderAndACancelGivesNone)
{
    test::TempDir dir;
    const QString first = dir.write(u"aula 1.pdf"_s, "%PDF-1.4\n");
    const QString second = dir.write(u"resumo.png"_s, "\x89PNG\r\n\x1a\n");
    QWidget window;
    window.resize(800, 600);
    window.show();
    const FilesOpenPicker pick = systemFilesOpenPicker(&window);

    QCoro::Task<QStringList> picking = pick(kPickerTexts);
    QFileDialog *dialog = openFileDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->setDirectory(dir.path());
    // Quoted names separated by a space are how the dialog's name box takes several files; the
    // quotes keep the space in "aula 1.pdf" from splitting it. The names are relative, so the
    // directory is set first.
    dialog->selectFile(u"\"aula 1.pdf\" \"resumo.png\""_s);
    // The expected order is read from the dialog instead of being written down here. The checks
    // below first make sure that it holds exactly the two files, whatever their order.
    const QStringList expected = dialog->selectedFiles();
    ASSERT_EQ(expected.size(), 2);
    EXPECT_TRUE(expected.contains(first) && expected.contains(second));
    static_cast<QDialog *>(dialog)->accept();
    EXPECT_FALSE(picking.isReady());
    EXPECT_EQ(test::syncWait(std::move(picking)), expected);

    QCoro::Task<QStringList> cancelled = pick(kPickerTexts);
    dialog = openFileDialog(&window);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(first);
    dialog->reject();
    // For several files a cancel is an empty list, not a nullopt as with the single pickers.
    EXPECT_TRUE(test::syncWait(std::move(cancelled)).isEmpty());
}
