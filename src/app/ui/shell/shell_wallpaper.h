// The built-in wallpaper pictures of the shell. The one the state names can be decoded ahead, in a
// worker, while the start-up still reads the cards and builds its controllers: the shell then takes
// that picture instead of decoding it on the interface thread while the window waits.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

#include <optional>

class QImage;
class QPainter;

namespace tirven {

enum class Wallpaper;

/** The asset of a built-in wallpaper; the library picture for any other. */
[[nodiscard]] QString shellWallpaperAsset(Wallpaper wallpaper);

/**
 * Starts decoding the picture the shell shows first for `wallpaper` in a worker: its own asset,
 * the library picture for a custom one (it stands in until that is read), nothing for the plain
 * one. Replaces what an earlier call started. Interface thread only, after the asset root is set.
 */
void prefetchShellWallpaper(Wallpaper wallpaper);

/** Lets go of a prefetched picture that no shell will take (the start-up failed). */
void forgetPrefetchedShellWallpaper();

/**
 * The picture of asset `relative` that the last prefetch decoded, waiting for a decode still under
 * way; taken once. A null picture when no prefetch was started for that asset.
 */
[[nodiscard]] QImage takePrefetchedShellWallpaper(const QString &relative);

/**
 * The title bar's tone of `picture` when it is the one last taken from a prefetch, measured with
 * its decode (`titleBarToneOfPicture` gives the same); none for any other picture.
 */
[[nodiscard]] std::optional<quint32> prefetchedShellTitleTone(const QImage &picture);

/** The window's background at `size` (logical pixels): the canvas tone, with `picture` scaled over
 *  it to cover the whole, cropping what overflows. Any thread. */
void paintShellCover(QPainter &p, const QSize &size, const QColor &canvas, const QImage &picture);

/** Where the shell's background will first be painted: its size, pixel ratio and canvas tone. */
struct ShellCoverTarget {
    QSize size;
    qreal ratio = 1;
    QColor canvas;
};

/**
 * Starts scaling the picture of the last prefetch to `target` in a worker, which waits for a
 * decode still under way: the shell's first paint then only draws it. Replaces what an earlier
 * call started. Interface thread only.
 */
void prefetchShellCover(const ShellCoverTarget &target);

/**
 * The picture scaled ahead for `picture` at `pixels` over `canvas`, when that scaling is done;
 * never waits. Taken once: a scaling still under way, or made for another picture, size or tone,
 * is let go and a null picture returned.
 */
[[nodiscard]] QImage takePrefetchedShellCover(const QImage &picture, const QSize &pixels,
                                              const QColor &canvas);

} // namespace tirven
