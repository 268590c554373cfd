#include "core/asset_bundle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace tirven {

namespace {

QString &rootFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void AssetBundle::setRoot(const QString &folder)
{
    rootFolder() = folder;
}

QString AssetBundle::root()
{
    return rootFolder();
}

QString AssetBundle::path(const QString &relative)
{
    return QDir(rootFolder()).filePath(relative);
}

QImage AssetBundle::png(const QString &relative)
{
    QImageReader reader(path(relative), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

std::optional<QByteArray> AssetBundle::load(const QString &relative)
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace tirven
