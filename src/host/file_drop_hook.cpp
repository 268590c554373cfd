/*
 * Checks lists of dropped or copied files and passes drops on the view to the app as one "drop"
 * call. The event filter answers the drag events of the watched view, turns a drop into a point
 * and a list of URLs, and sends the encoded result without waiting. Dropped URLs and the
 * clipboard's URI text both end in checkFileList, which accepts or refuses a list as a whole. A
 * refused drop is still sent, with its error text and no paths.
 */
#include "host/file_drop_hook.h"

#include "base/method_codec.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStorageInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kMostDroppedFiles = 10;
constexpr qsizetype kMostDroppedPathUnits = 32'767;
constexpr qsizetype kMostFileListBytes = 1'048'576;
const QString kDropChannel = u"tirvenapp/material-drop"_s;

// QCoro starts the task at the call and lets it run on after the caller discards it, so the
// message is taken by value: the event handler has long returned when the reply comes.
QCoro::Task<> dropSend(BinaryMessenger *messenger, QByteArray message)
{
    // Nobody awaits the reply; a missing handler on the app side is no failure here.
    try {
        auto sent = messenger->send(kDropChannel, std::move(message));
        (void)co_await std::move(sent);
    } catch (...) {
    }
}

/**
 * Files the source lets us copy. The app only reads them, so a drag is always answered as a copy:
 * answering "moved" would let the source delete the user's originals.
 */
bool dropOffersCopy(const QDropEvent &event)
{
    return event.mimeData()->hasUrls() && event.possibleActions().testFlag(Qt::CopyAction);
}

} // namespace

NetworkPathCheck systemNetworkPathCheck()
{
    return [](const QString &path) {
        // Types are compared whole, so "nfs" does not cover "nfs4" and each needs its own entry.
        static const QList<QByteArray> network{"nfs",   "nfs4",       "cifs", "smb3",
                                               "smbfs", "fuse.sshfs", "9p",   "afs"};
        return network.contains(QStorageInfo(path).fileSystemType());
    };
}

FileListResult checkFileList(const QList<QUrl> &urls, const NetworkPathCheck &isNetwork)
{
    const auto refused = [](QString message) { return FileListResult{{}, std::move(message)}; };
    if (urls.isEmpty())
        return refused(u"Nenhum arquivo copiado."_s);
    QStringList paths;
    for (const QUrl &url : urls) {
        // Tested before a path is added: ten URLs pass, the eleventh finds ten paths stored and
        // refuses them all.
        if (paths.size() == kMostDroppedFiles)
            return refused(u"Copie até 10 arquivos por vez. Nenhum foi adicionado."_s);
        // Another scheme, or a file URL that names a host, gives an empty path, which the length
        // test below refuses.
        const QString path = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
        if (path.size() < 2 || path.size() > kMostDroppedPathUnits || !path.startsWith(u'/'))
            return refused(u"Use arquivos locais, não links ou endereços de rede."_s);
        // A paired surrogate is a character like any other (an emoji in a name); only control
        // codes and a half of a pair are refused.
        const bool control =
            std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20; });
        if (control || !QStringView(path).isValidUtf16())
            return refused(u"Nome de arquivo inválido."_s);
        paths << path;
    }
    // A second pass, so that no volume is asked about until every path has passed the cheap tests.
    // An empty isNetwork skips the check.
    for (const QString &path : std::as_const(paths)) {
        if (isNetwork && isNetwork(path))
            return refused(u"Use arquivos locais, não unidades de rede."_s);
    }
    return {paths, {}};
}

FileListResult readUriFileList(const QByteArray &list, const NetworkPathCheck &isNetwork)
{
    if (list.size() > kMostFileListBytes)
        return {{}, u"Lista de arquivos inválida ou muito grande."_s};
    QList<QUrl> urls;
    qsizetype from = 0;
    // One entry past the limit is enough to refuse the list; the rest is never parsed.
    while (from < list.size() && urls.size() <= kMostDroppedFiles) {
        qsizetype end = list.indexOf('\n', from);
        if (end < 0)
            end = list.size();
        // Trimming also takes the CR of a CRLF line end, which would otherwise count as part of
        // the URL.
        const QByteArray entry = list.sliced(from, end - from).trimmed();
        from = end + 1;
        if (entry.isEmpty() || entry.startsWith('#'))
            continue;
        // An entry that does not parse is not skipped: it becomes an invalid URL, over which
        // checkFileList refuses the whole list.
        urls << QUrl::fromEncoded(entry, QUrl::StrictMode);
    }
    return checkFileList(urls, isNetwork);
}

Value dropPayload(const DroppedFiles &drop)
{
    ValueList paths;
    for (const QString &path : drop.files.paths)
        paths.push_back(path);
    return ValueMap{
        {u"x"_s, drop.x}, {u"y"_s, drop.y}, {u"paths"_s, std::move(paths)}, {u"error"_s, drop.files.error}};
}

FileDropHook::FileDropHook(QWidget *view, BinaryMessenger &messenger, NetworkPathCheck isNetwork)
    : _view(view)
    , _messenger(&messenger)
    , _isNetwork(std::move(isNetwork))
{
    view->setAcceptDrops(true);
    view->installEventFilter(this);
}

FileDropHook::~FileDropHook()
{
    // Null when the view was destroyed first; then there is nothing to undo.
    if (_view) {
        _view->removeEventFilter(this);
        _view->setAcceptDrops(false);
    }
}

bool FileDropHook::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _view)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!dropOffersCopy(*drag))
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!dropOffersCopy(*drop))
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Qt gives the position in logical pixels: at a ratio of 1.5 the point (100, 40) is sent
        // as (150, 60).
        const double ratio = _view->devicePixelRatioF();
        const DroppedFiles dropped{.x = drop->position().x() * ratio,
                                   .y = drop->position().y() * ratio,
                                   .files = checkFileList(drop->mimeData()->urls(), _isNetwork)};
        const QByteArray message =
            StandardMethodCodec::instance().encodeMethodCall(MethodCall{u"drop"_s, dropPayload(dropped)});
        (void)dropSend(_messenger, message);
        return true;
    }
    default:
        return false;
    }
}

} // namespace tirven
