/*
 * Blocking functions read, replace or delete one text file, and the store's methods send them to a
 * worker. Writes and deletions queue on the shared chain, while a read goes straight to a worker
 * without waiting for them. As a write replaces the file in one step, such a read gets the old
 * text or the new one, not a mix.
 */
#include "data/sidebar_layout_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

std::optional<QString> readText(const QString &file)
{
    QFile input(file);
    if (!QFileInfo::exists(file))
        return std::nullopt;
    if (!input.open(QIODevice::ReadOnly))
        throw FileSystemError(u"Não foi possível ler o arquivo."_s, file);
    QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        throw FileSystemError(u"Não foi possível ler o arquivo."_s, file);
    // Decoding is strict because replacement characters put in for broken bytes would be stored
    // for good by the next write.
    std::optional<QString> text = text::fromUtf8Strict(bytes);
    if (!text)
        throw FormatError(u"Texto UTF-8 inválido."_s);
    return text;
}

void writeText(const QString &file, const QString &text)
{
    writeFileAtomically(file, text.toUtf8());
}

void removeFile(const QString &file)
{
    QFile target(file);
    // Only a file that is there and cannot be removed is a failure.
    if (target.exists() && !target.remove())
        throw FileSystemError(u"Não foi possível apagar o arquivo."_s, file);
}

} // namespace

FileSidebarLayoutStore::FileSidebarLayoutStore(QString file)
    : _file(std::move(file))
{
}

// The coroutines work on copies of the path, so the store may go away while they wait.

QCoro::Task<std::optional<QString>> FileSidebarLayoutStore::read() const
{
    return runInWorker(&readText, _file);
}

QCoro::Task<> FileSidebarLayoutStore::write(QString text) const
{
    return _changes.run(
        [file = _file, text = std::move(text)] { return runInWorker(&writeText, file, text); });
}

QCoro::Task<> FileSidebarLayoutStore::remove() const
{
    return _changes.run([file = _file] { return runInWorker(&removeFile, file); });
}

} // namespace tirven
