/*
 * Keeps the picture and its blurred copy as two PNG files that are read and written as a pair.
 * Plain blocking functions do the disk work. Each read or write captures copies of what it needs
 * in an operation, which the shared chain sends to a worker once the earlier ones have ended. New
 * pictures are validated before they are queued, stored ones when they are read.
 */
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
    // readAll gives back what it got even when the read breaks off, so only the error state tells
    // a cut picture from a whole one.
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(u"Não foi possível ler o papel de parede."_s, path);
    return bytes;
}

std::optional<WallpaperFiles> readPair(const QString &imagePath, const QString &blurredPath)
{
    // One file without the other counts as no wallpaper. A file that exists but cannot be opened
    // raises in readWhole instead.
    if (!QFileInfo::exists(imagePath) || !QFileInfo::exists(blurredPath))
        return std::nullopt;
    QByteArray image = readWhole(imagePath);
    QByteArray blurred = readWhole(blurredPath);
    // Only the check of the pair is inside the try: its FormatError turns into none, while a
    // FileSystemError from the two reads above goes on to the caller.
    try {
        return WallpaperFiles::make(std::move(image), std::move(blurred));
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

// Both files are written and checked before either replaces its old one.
void writePair(const QString &folder, const QString &imagePath, const QString &blurredPath,
               const WallpaperFiles &files, const std::shared_ptr<FileSteps> &steps)
{
    if (!QDir().mkpath(folder))
        throw FileSystemError(u"Não foi possível criar a pasta do papel de parede."_s, folder);
    writeFilesAtomically({{imagePath, files.image()}, {blurredPath, files.blurred()}},
                         {.readBack = true, .steps = steps.get()});
}

// Checked and written in one step of the store's chain, so no other write comes in between.
bool writeWallpaperGlassPair(const QString &folder, const QString &imagePath, const QString &blurredPath,
                             const WallpaperFiles &files, const std::shared_ptr<FileSteps> &steps)
{
    // The existence test comes first because readWhole raises on a missing file. If the glass copy
    // was made from picture A and B is stored by now, the bytes differ and nothing is written.
    if (!QFileInfo::exists(imagePath) || readWhole(imagePath) != files.image())
        return false;
    writePair(folder, imagePath, blurredPath, files, steps);
    return true;
}

} // namespace

FileWallpaperStore::FileWallpaperStore(QString folder, std::shared_ptr<FileSteps> steps)
    : _folder(std::move(folder))
    , _steps(std::move(steps))
{
}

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
    // Up to 80 MiB of files: read them away from the UI thread, and never between the two renames
    // of a write.
    auto operation = [image = imagePath(), blurred = blurredPath()] {
        return runInWorker(readPair, image, blurred);
    };
    co_return co_await _chain.run(std::move(operation));
}

QCoro::Task<> FileWallpaperStore::write(WallpaperFiles files) const
{
    // The value was checked when it was made; checking again costs nothing and keeps the rule here.
    WallpaperFiles::validate(files.image());
    WallpaperFiles::validate(files.blurred());
    auto operation = [folder = _folder, image = imagePath(), blurred = blurredPath(),
                      files = std::move(files), steps = _steps] {
        return runInWorker(writePair, folder, image, blurred, files, steps);
    };
    co_await _chain.run(std::move(operation));
}

QCoro::Task<> FileWallpaperStore::settled() const
{
    // An operation that does nothing still waits its turn, so its end marks the end of everything
    // queued before it; what is queued later is not waited for.
    auto idle = []() -> QCoro::Task<> { co_return; };
    co_await _chain.run(std::move(idle));
}

QCoro::Task<bool> FileWallpaperStore::writeGlassCopy(WallpaperFiles files) const
{
    WallpaperFiles::validate(files.image());
    WallpaperFiles::validate(files.blurred());
    auto operation = [folder = _folder, image = imagePath(), blurred = blurredPath(),
                      files = std::move(files), steps = _steps] {
        return runInWorker(writeWallpaperGlassPair, folder, image, blurred, files, steps);
    };
    co_return co_await _chain.run(std::move(operation));
}

} // namespace tirven
