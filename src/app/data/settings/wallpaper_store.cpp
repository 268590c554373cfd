#include "data/settings/wallpaper_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(u"Não foi possível ler o papel de parede."_s, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(u"Não foi possível ler o papel de parede."_s, path);
    return bytes;
}

std::optional<WallpaperFiles> readPair(const QString &imagePath, const QString &blurredPath)
{
    if (!QFileInfo::exists(imagePath) || !QFileInfo::exists(blurredPath))
        return std::nullopt;
    QByteArray image = readWhole(imagePath);
    QByteArray blurred = readWhole(blurredPath);
    try {
        return WallpaperFiles::make(std::move(image), std::move(blurred));
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

void writePair(const QString &folder, const QString &imagePath, const QString &blurredPath,
               const WallpaperFiles &files)
{
    if (!QDir().mkpath(folder))
        throw FileSystemError(u"Não foi possível criar a pasta do papel de parede."_s, folder);
    writeFileAtomically(imagePath, files.image());
    writeFileAtomically(blurredPath, files.blurred());
}

} // namespace

FileWallpaperStore::FileWallpaperStore(QString folder) : _folder(std::move(folder)) {}

QString FileWallpaperStore::imagePath() const
{
    return QDir(_folder).filePath(u"wallpaper.png"_s);
}

QString FileWallpaperStore::blurredPath() const
{
    return QDir(_folder).filePath(u"wallpaper-blur.png"_s);
}

QCoro::Task<std::optional<WallpaperFiles>> FileWallpaperStore::read() const
{
    // Up to 80 MiB of files: read them away from the UI thread.
    co_return co_await runInWorker(readPair, imagePath(), blurredPath());
}

QCoro::Task<> FileWallpaperStore::write(WallpaperFiles files) const
{
    // The value was checked when it was made; checking again costs nothing and keeps the rule here.
    WallpaperFiles::validate(files.image());
    WallpaperFiles::validate(files.blurred());
    co_await runInWorker(writePair, _folder, imagePath(), blurredPath(), std::move(files));
}

} // namespace tirven
