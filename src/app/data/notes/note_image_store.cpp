#include "data/notes/note_image_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "data/storage_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kMinPngBytes = 33;

// Every folder on the way is checked, not only the file: a linked folder above the images
// would send reads and writes elsewhere just the same. The walk stops at the data folder that
// holds the images folder: above it (a home behind "/home -> /var/home") is the system's.
void checkLink(const QString &file)
{
    const QString dataFolder = QFileInfo(QFileInfo(file).path()).path();
    refuseLinks(file, dataFolder, u"Link não permitido no arquivo de imagem."_s);
}

QString fileOf(const QString &directory, const QString &id)
{
    validateImageKey(id);
    return directory + u'/' + id + u".png"_s;
}

QByteArray readChecked(const QString &file)
{
    checkLink(file);
    if (storage::fileSize(file) > kMaxPngBytes)
        throw FormatError(u"Imagem grande demais."_s);
    QByteArray bytes = storage::readFile(file);
    validatePngBytes(bytes);
    return bytes;
}

void writeChecked(const QString &directory, const QString &file, const QByteArray &bytes)
{
    // Checked before the folder is made too, so that nothing is created through a link.
    checkLink(file);
    storage::makeFolders(directory);
    checkLink(file);
    if (storage::exists(file)) {
        if (readChecked(file) != bytes)
            throw FormatError(u"Imagem existente não pode ser substituída."_s);
        return;
    }
    writeFileAtomically(file, bytes, AtomicWriteOptions{.verify = [](const QByteArray &readBack) {
                            validatePngBytes(readBack);
                        }});
}

struct ImageFile {
    QString path;
    QByteArray bytes;
};

// The bytes were checked before they came here; the read-back must give exactly them again.
void writeAllChecked(const QString &directory, const QList<ImageFile> &images)
{
    QList<FileWrite> writes;
    for (const ImageFile &image : images)
        checkLink(image.path);
    storage::makeFolders(directory);
    for (const ImageFile &image : images) {
        checkLink(image.path);
        if (storage::exists(image.path)) {
            if (readChecked(image.path) != image.bytes)
                throw FormatError(u"Imagem existente não pode ser substituída."_s);
            continue;
        }
        // One id twice in a batch is written once; with other bytes the second is refused.
        const auto same = std::find_if(writes.cbegin(), writes.cend(),
                                       [&](const FileWrite &w) { return w.path == image.path; });
        if (same != writes.cend()) {
            if (same->bytes != image.bytes)
                throw FormatError(u"Imagem existente não pode ser substituída."_s);
            continue;
        }
        writes.append(FileWrite{image.path, image.bytes});
    }
    if (!writes.isEmpty())
        writeFilesAtomically(writes, AtomicWriteOptions{.readBack = true});
}

bool existsChecked(const QString &file)
{
    checkLink(file);
    return storage::exists(file);
}

} // namespace

void validatePngBytes(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < kMinPngBytes || bytes.size() > kMaxPngBytes || !bytes.startsWith(signature)
        || bytes.mid(12, 4) != "IHDR")
        throw FormatError(u"Imagem PNG inválida ou grande demais."_s);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 width = qFromBigEndian<quint32>(data + 16);
    const quint32 height = qFromBigEndian<quint32>(data + 20);
    if (width < 1 || width > kMaxNoteImageSide || height < 1 || height > kMaxNoteImageSide)
        throw FormatError(u"Dimensões de imagem inválidas."_s);
}

void validateImageKey(const QString &id)
{
    static const QRegularExpression valid(QRegularExpression::anchoredPattern(u"[a-z0-9-]{1,80}"_s));
    if (!valid.match(id).hasMatch())
        throw FormatError(u"Identificador de imagem inválido."_s);
}

FileNoteImageStore::FileNoteImageStore(QString directory)
    : _directory(
        QDir::cleanPath(QDir::isAbsolutePath(directory) ? directory : QDir::currentPath() + u'/' + directory))
{
}

QCoro::Task<> FileNoteImageStore::write(QString id, QByteArray bytes) const
{
    const QString file = fileOf(_directory, id);
    validatePngBytes(bytes);
    // One write at a time: two writes of one id would both find no file and both put theirs in.
    auto operation = [directory = _directory, file, bytes = std::move(bytes)] {
        return runInWorker(&writeChecked, directory, file, bytes);
    };
    co_await _writes.run(std::move(operation));
}

QCoro::Task<> FileNoteImageStore::writeAll(QList<NoteImageBytes> images) const
{
    QList<ImageFile> files;
    files.reserve(images.size());
    for (NoteImageBytes &image : images) {
        validatePngBytes(image.bytes);
        files.append(ImageFile{fileOf(_directory, image.id), std::move(image.bytes)});
    }
    if (files.isEmpty())
        co_return;
    auto operation = [directory = _directory, files = std::move(files)] {
        return runInWorker(&writeAllChecked, directory, files);
    };
    co_await _writes.run(std::move(operation));
}

QCoro::Task<QByteArray> FileNoteImageStore::read(QString id) const
{
    const QString file = fileOf(_directory, id);
    co_return co_await runInWorker(&readChecked, file);
}

QCoro::Task<bool> FileNoteImageStore::exists(QString id) const
{
    const QString file = fileOf(_directory, id);
    co_return co_await runInWorker(&existsChecked, file);
}

} // namespace tirven
