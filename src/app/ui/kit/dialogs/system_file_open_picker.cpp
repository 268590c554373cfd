#include "ui/kit/dialogs/system_file_open_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

struct FileOpenWaiter {
    std::coroutine_handle<> handle;
    QStringList paths;
    bool done = false;
};

struct FileOpenAwaiter {
    std::shared_ptr<FileOpenWaiter> waiter;

    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
    QStringList await_resume() const { return waiter->paths; }
    // A frame destroyed while waiting must not be resumed later.
    ~FileOpenAwaiter()
    {
        if (waiter)
            waiter->handle = {};
    }
};

void completeFileOpen(const std::shared_ptr<FileOpenWaiter> &waiter, QStringList paths)
{
    if (waiter->done)
        return;
    waiter->done = true;
    waiter->paths = std::move(paths);
    QTimer::singleShot(0, qApp, [waiter] {
        if (auto handle = std::exchange(waiter->handle, {}))
            handle.resume();
    });
}

} // namespace

QCoro::Task<QStringList> awaitFileDialog(QFileDialog *dialog)
{
    auto waiter = std::make_shared<FileOpenWaiter>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, waiter](int result) {
        QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted)
            chosen.clear();
        completeFileOpen(waiter, std::move(chosen));
        dialog->deleteLater();
    });
    // A parent that goes away takes the dialog with it: the wait ends as a cancel.
    QObject::connect(dialog, &QObject::destroyed, qApp, [waiter] { completeFileOpen(waiter, {}); });
    // Window-modal and awaited: the event loop keeps running, no nested loop.
    dialog->open();

    FileOpenAwaiter awaiter{waiter};
    co_return co_await awaiter;
}

namespace {

/** The chosen paths, empty when the dialog was cancelled or went away with its parent. */
QCoro::Task<QStringList> pickerOpenFiles(QPointer<QWidget> parent, bool hadParent, FileTypeGroup types,
                                         bool several)
{
    // A picker whose window has gone shows nothing: a dialog without a parent would be a stray
    // top-level window that nobody waits for.
    if (hadParent && !parent)
        co_return {};
    const QString title = several ? u"Abrir arquivos"_s : u"Abrir arquivo"_s;
    auto *dialog = new QFileDialog(parent.data(), title);
    dialog->setObjectName(u"file-open-dialog"_s);
    dialog->setAccessibleName(title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(fileOpenNameFilter(types));
    auto answering = awaitFileDialog(dialog);
    QStringList chosen = co_await std::move(answering);
    if (!several && chosen.size() != 1)
        chosen.clear();
    co_return chosen;
}

/** A file to save: the dialog starts in the documents folder with the suggested name. */
QCoro::Task<std::optional<QString>> pickerSaveFile(QPointer<QWidget> parent, bool hadParent,
                                                   FileTypeGroup types, QString suggestedName)
{
    if (hadParent && !parent)
        co_return std::nullopt;
    const QString title = u"Salvar arquivo"_s;
    auto *dialog = new QFileDialog(parent.data(), title);
    dialog->setObjectName(u"file-save-dialog"_s);
    dialog->setAccessibleName(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    dialog->setNameFilter(fileOpenNameFilter(types));
    auto answering = awaitFileDialog(dialog);
    const QStringList chosen = co_await std::move(answering);
    if (chosen.size() != 1)
        co_return std::nullopt;
    co_return chosen.first();
}

QCoro::Task<std::optional<QString>> openOneFile(QPointer<QWidget> parent, bool hadParent, FileTypeGroup types)
{
    auto opening = pickerOpenFiles(std::move(parent), hadParent, std::move(types), false);
    const QStringList chosen = co_await std::move(opening);
    if (chosen.size() != 1)
        co_return std::nullopt;
    co_return chosen.first();
}

} // namespace

QString fileOpenNameFilter(const FileTypeGroup &types)
{
    QStringList patterns;
    for (const QString &extension : types.extensions)
        patterns.append(u"*."_s + extension);
    return types.label + u" ("_s + patterns.join(u' ') + u')';
}

FileOpenPicker systemFileOpenPicker(QWidget *parent)
{
    // A plain lambda that hands back the coroutine: its captures need not outlive the call.
    return [owner = QPointer<QWidget>(parent), hadParent = parent != nullptr](FileTypeGroup types) {
        return openOneFile(owner, hadParent, std::move(types));
    };
}

FilesOpenPicker systemFilesOpenPicker(QWidget *parent)
{
    return [owner = QPointer<QWidget>(parent), hadParent = parent != nullptr](FileTypeGroup types) {
        return pickerOpenFiles(owner, hadParent, std::move(types), true);
    };
}

FileSavePicker systemFileSavePicker(QWidget *parent)
{
    return [owner = QPointer<QWidget>(parent), hadParent = parent != nullptr](QString suggestedName,
                                                                              FileTypeGroup types) {
        return pickerSaveFile(owner, hadParent, std::move(types), std::move(suggestedName));
    };
}

} // namespace tirven
