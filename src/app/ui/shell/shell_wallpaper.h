// The built-in wallpaper pictures of the shell. The one the state names can be decoded ahead, in a
// worker, while the start-up still reads the cards and builds its controllers: the shell then takes
// that picture instead of decoding it on the interface thread while the window waits.
#pragma once

#include <QString>

class QImage;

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

} // namespace tirven
