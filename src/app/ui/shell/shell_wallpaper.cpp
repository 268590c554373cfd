#include "ui/shell/shell_wallpaper.h"

#include "base/async.h"
#include "core/asset_bundle.h"
#include "domain/settings/wallpaper.h"

#include <QFuture>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

struct PrefetchedWallpaper {
    QString relative;
    QFuture<QImage> picture;
};

std::optional<PrefetchedWallpaper> &prefetched()
{
    static std::optional<PrefetchedWallpaper> slot;
    return slot;
}

} // namespace

QString shellWallpaperAsset(Wallpaper wallpaper)
{
    const QString name = wallpaper == Wallpaper::mage ? u"mage"_s
        : wallpaper == Wallpaper::tir                 ? u"tir"_s
                                                      : u"library"_s;
    return u"assets/branding/tirven-background-%1.png"_s.arg(name);
}

void prefetchShellWallpaper(Wallpaper wallpaper)
{
    prefetched().reset();
    if (wallpaper == Wallpaper::plain)
        return;
    const QString relative = shellWallpaperAsset(wallpaper);
    // The path is made here: the worker reads no shared state.
    const QString path = AssetBundle::path(relative);
    prefetched() = PrefetchedWallpaper{
        .relative = relative,
        .picture = QtConcurrent::run(&workerPool(), [path] { return AssetBundle::pngFile(path); }),
    };
}

void forgetPrefetchedShellWallpaper()
{
    prefetched().reset();
}

QImage takePrefetchedShellWallpaper(const QString &relative)
{
    std::optional<PrefetchedWallpaper> &slot = prefetched();
    if (!slot || slot->relative != relative)
        return {};
    // The decode never waits for the interface thread, so waiting for it here cannot stall.
    QImage picture = slot->picture.result();
    slot.reset();
    return picture;
}

} // namespace tirven
