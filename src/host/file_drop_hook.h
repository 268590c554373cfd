// Files dropped on the engine view: the local paths of a drop, checked as one list (at most 10,
// local, sane names, no network volume), sent to the app as "drop" on tirvenapp/material-drop
// with the drop point in physical pixels. A failed list travels as its message with no paths.
// The clipboard's file list (text/uri-list) passes the same rules.
#pragma once

#include "base/binary_messenger.h"
#include "base/value.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace tirven {

/** A checked file list: the paths in order, or the error (then no paths). */
struct FileListResult {
    QStringList paths;
    QString error;
};

/** Whether a local path lies on a network volume. */
using NetworkPathCheck = std::function<bool(const QString &path)>;
/** The mounted volume's file system type says it (nfs, cifs, smb, sshfs and the like). */
[[nodiscard]] NetworkPathCheck systemNetworkPathCheck();

/** The list rules for dropped or copied files, in list order; the network check runs last. */
[[nodiscard]] FileListResult checkFileList(const QList<QUrl> &urls, const NetworkPathCheck &isNetwork);

/**
 * A copied file list in its text/uri-list form, under checkFileList's rules: blank and comment
 * lines are skipped, a list over 1 MiB is refused whole ("Lista de arquivos inválida ou muito
 * grande."), and reading stops at the eleventh entry, which refuses the list.
 */
[[nodiscard]] FileListResult readUriFileList(const QByteArray &list, const NetworkPathCheck &isNetwork);

/** A drop as the app receives it: the point in physical pixels of the view, paths, error. */
struct DroppedFiles {
    double x = 0;
    double y = 0;
    FileListResult files;
};

/** {"x", "y", "paths", "error"}. */
[[nodiscard]] Value dropPayload(const DroppedFiles &drop);

/**
 * Watches a view for file drops and sends each one, without awaiting a reply. Installed on the
 * engine view by the main window; removes itself with the view or when destroyed.
 */
class FileDropHook final : public QObject {
public:
    FileDropHook(QWidget *view, BinaryMessenger &messenger,
                 NetworkPathCheck isNetwork = systemNetworkPathCheck());
    ~FileDropHook() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _view;
    BinaryMessenger *_messenger;
    NetworkPathCheck _isNetwork;
};

} // namespace tirven
