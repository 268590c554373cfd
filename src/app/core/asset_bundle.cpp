/*
 * Resolves asset names against one process-wide root folder and reads the files found there, as
 * raw bytes or as decoded pictures. The root and its revision change together in `setRoot`, which
 * is how holders of cached assets notice a new folder.
 */
#include "core/asset_bundle.h"

#include "base/png_reader.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace tirven {

namespace {

QString &rootFolder()
{
    static QString folder;
    return folder;
}

quint64 &rootRevision()
{
    static quint64 revision = 1;
    return revision;
}

} // namespace

void AssetBundle::setRoot(const QString &folder)
{
    // Setting the same folder again leaves the revision alone, so cached values stay valid.
    if (folder == rootFolder())
        return;
    rootFolder() = folder;
    ++rootRevision();
}

QString AssetBundle::root()
{
    return rootFolder();
}

quint64 AssetBundle::revision()
{
    return rootRevision();
}

QString AssetBundle::path(const QString &relative)
{
    return QDir(rootFolder()).filePath(relative);
}

QImage AssetBundle::png(const QString &relative)
{
    return pngFile(path(relative));
}

QImage AssetBundle::pngFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    PngReader reader(bytes);
    if (!reader.isValid())
        return {};
    QImage image(reader.width(), reader.height(),
                 reader.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The reader writes straight into the image's memory, so it needs the real line stride; a null
    // image has none to write to.
    if (image.isNull() || !reader.read(image.bits(), image.bytesPerLine()))
        return {};
    return image;
}

std::optional<QByteArray> AssetBundle::load(const QString &relative)
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace tirven
