#include "ui/shell/shell_wallpaper.h"

#include "base/async.h"
#include "core/asset_bundle.h"
#include "domain/settings/title_bar_tone.h"
#include "domain/settings/wallpaper.h"

#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

struct DecodedWallpaper {
    QImage picture;
    quint32 titleTone = kPlainTitleBarTone;
};

struct PrefetchedWallpaper {
    QString relative;
    QFuture<DecodedWallpaper> decoded;
};

std::optional<PrefetchedWallpaper> &prefetched()
{
    static std::optional<PrefetchedWallpaper> slot;
    return slot;
}

// The title bar's tone of the picture last taken from a prefetch.
struct TakenTitleTone {
    qint64 pictureKey = 0;
    quint32 tone = kPlainTitleBarTone;
};

std::optional<TakenTitleTone> &takenTitleTone()
{
    static std::optional<TakenTitleTone> slot;
    return slot;
}

// A cover made ahead, with the picture it was made of.
struct Cover {
    qint64 pictureKey = 0;
    QImage image;
};

struct PrefetchedCover {
    QSize pixels;
    QColor canvas;
    QFuture<Cover> cover;
};

std::optional<PrefetchedCover> &prefetchedCover()
{
    static std::optional<PrefetchedCover> slot;
    return slot;
}

QImage coverOf(const QImage &picture, const ShellCoverTarget &target, const QSize &pixels)
{
    QImage cover(pixels, QImage::Format_ARGB32_Premultiplied);
    cover.setDevicePixelRatio(target.ratio);
    QPainter p(&cover);
    paintShellCover(p, target.size, target.canvas, picture);
    return cover;
}

QSize coverPixels(const ShellCoverTarget &target)
{
    return (QSizeF(target.size) * target.ratio).toSize().expandedTo(QSize(1, 1));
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
    // The title bar's tone is measured with the decode, so that the shell has it for its first
    // frame instead of queueing for a worker behind the rest of the start-up's work.
    prefetched() = PrefetchedWallpaper{
        .relative = relative,
        .decoded = QtConcurrent::run(&workerPool(),
                                     [path] {
                                         DecodedWallpaper decoded{.picture = AssetBundle::pngFile(path)};
                                         if (!decoded.picture.isNull())
                                             decoded.titleTone = titleBarToneOfDecoded(decoded.picture);
                                         return decoded;
                                     }),
    };
}

void forgetPrefetchedShellWallpaper()
{
    prefetched().reset();
    prefetchedCover().reset();
    takenTitleTone().reset();
}

QImage takePrefetchedShellWallpaper(const QString &relative)
{
    std::optional<PrefetchedWallpaper> &slot = prefetched();
    if (!slot || slot->relative != relative)
        return {};
    // The decode never waits for the interface thread, so waiting for it here cannot stall.
    DecodedWallpaper decoded = slot->decoded.result();
    slot.reset();
    if (decoded.picture.isNull())
        takenTitleTone().reset();
    else
        takenTitleTone() =
            TakenTitleTone{.pictureKey = decoded.picture.cacheKey(), .tone = decoded.titleTone};
    return decoded.picture;
}

std::optional<quint32> prefetchedShellTitleTone(const QImage &picture)
{
    const std::optional<TakenTitleTone> &taken = takenTitleTone();
    if (!taken || picture.isNull() || taken->pictureKey != picture.cacheKey())
        return std::nullopt;
    return taken->tone;
}

void paintShellCover(QPainter &p, const QSize &size, const QColor &canvas, const QImage &picture)
{
    const QRect area(QPoint(0, 0), size);
    p.fillRect(area, canvas);
    if (picture.isNull() || area.isEmpty())
        return;
    const QSizeF scaled = QSizeF(picture.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(area.x() + (area.width() - scaled.width()) / 2,
                        area.y() + (area.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
}

void prefetchShellCover(const ShellCoverTarget &target)
{
    prefetchedCover().reset();
    const std::optional<PrefetchedWallpaper> &decoded = prefetched();
    if (!decoded || target.size.isEmpty())
        return;
    const QSize pixels = coverPixels(target);
    // The decode is often still under way here (a large picture, and its title tone after it):
    // the cover's worker then waits for it (a decode not started yet runs there), so that the
    // cover is ready for the first paint without this thread ever scaling. Not a continuation of
    // the decode's future: Qt runs one attached just as that future finishes twice.
    prefetchedCover() = PrefetchedCover{
        .pixels = pixels,
        .canvas = target.canvas,
        .cover = QtConcurrent::run(&workerPool(),
                                   [decode = decoded->decoded, target, pixels] {
                                       // A failure (out of memory) leaves the scaling to the
                                       // paint: nothing is thrown into it from here.
                                       try {
                                           const QImage picture = decode.result().picture;
                                           if (picture.isNull())
                                               return Cover{};
                                           return Cover{.pictureKey = picture.cacheKey(),
                                                        .image = coverOf(picture, target, pixels)};
                                       } catch (...) {
                                           return Cover{};
                                       }
                                   }),
    };
}

QImage takePrefetchedShellCover(const QImage &picture, const QSize &pixels, const QColor &canvas)
{
    std::optional<PrefetchedCover> slot = std::exchange(prefetchedCover(), std::nullopt);
    if (!slot || !slot->cover.isFinished() || slot->pixels != pixels || slot->canvas != canvas)
        return {};
    Cover cover = slot->cover.result();
    if (cover.image.isNull() || cover.pictureKey != picture.cacheKey())
        return {};
    return std::move(cover.image);
}

} // namespace tirven
