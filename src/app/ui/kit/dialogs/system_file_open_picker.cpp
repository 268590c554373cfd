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
    std::optional<QString> path;
    bool done = false;
};

struct FileOpenAwaiter {
    std::shared_ptr<FileOpenWaiter> waiter;

    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
    std::optional<QString> await_resume() const { return waiter->path; }
    // A frame destroyed while waiting must not be resumed later.
    ~FileOpenAwaiter()
    {
        if (waiter)
            waiter->handle = {};
    }
};

void completeFileOpen(const std::shared_ptr<FileOpenWaiter> &waiter, std::optional<QString> path)
{
    if (waiter->done)
        return;
    waiter->done = true;
    waiter->path = std::move(path);
    QTimer::singleShot(0, qApp, [waiter] {
        if (auto handle = std::exchange(waiter->handle, {}))
            handle.resume();
    });
}

/** With a suggested name the dialog saves a file; without one it opens an existing file. */
QCoro::Task<std::optional<QString>> openOneFile(QPointer<QWidget> parent, bool hadParent, FileTypeGroup types,
                                                std::optional<QString> suggestedName)
{
    // A picker whose window has gone shows nothing: a dialog without a parent would be a stray
    // top-level window that nobody waits for.
    if (hadParent && !parent)
        co_return std::nullopt;
    const QString title = suggestedName ? u"Salvar arquivo"_s : u"Abrir arquivo"_s;
    auto *dialog = new QFileDialog(parent.data(), title);
    dialog->setAccessibleName(title);
    if (suggestedName) {
        dialog->setObjectName(u"file-save-dialog"_s);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(*suggestedName);
    } else {
        dialog->setObjectName(u"file-open-dialog"_s);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    dialog->setNameFilter(fileOpenNameFilter(types));

    auto waiter = std::make_shared<FileOpenWaiter>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, waiter](int result) {
        const QStringList chosen = dialog->selectedFiles();
        completeFileOpen(waiter,
                         result == QDialog::Accepted && chosen.size() == 1
                             ? std::optional<QString>(chosen.first())
                             : std::nullopt);
        dialog->deleteLater();
    });
    // A parent that goes away takes the dialog with it: the wait ends as a cancel.
    QObject::connect(dialog, &QObject::destroyed, qApp, [waiter] { completeFileOpen(waiter, std::nullopt); });
    dialog->open();

    FileOpenAwaiter awaiter{waiter};
    co_return co_await awaiter;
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
        return openOneFile(owner, hadParent, std::move(types), std::nullopt);
    };
}

FileSavePicker systemFileSavePicker(QWidget *parent)
{
    return [owner = QPointer<QWidget>(parent), hadParent = parent != nullptr](QString suggestedName,
                                                                              FileTypeGroup types) {
        return openOneFile(owner, hadParent, std::move(types), std::move(suggestedName));
    };
}

} // namespace tirven
