#include "application/study/custom_wallpaper_load.h"

#include "application/study/study_controller.h"
#include "data/settings/wallpaper_store.h"
#include "platform/settings/wallpaper_import.h"

namespace tirven {

QCoro::Task<std::optional<WallpaperFiles>> loadCustomWallpaper(QPointer<StudyController> controller,
                                                               qint64 revision)
{
    if (!controller || !controller->wallpaperStore())
        co_return std::nullopt;
    // A copy: the store's copies share its chain, and nothing of the controller is held across the waits.
    const FileWallpaperStore store = *controller->wallpaperStore();
    std::optional<WallpaperFiles> files;
    try {
        files = co_await store.read();
    } catch (...) {
        co_return std::nullopt;
    }
    if (!files)
        co_return std::nullopt;
    try {
        std::optional<WallpaperFiles> refreshed = co_await refreshGlassCopy(*files);
        // A disposed controller's data folder is on its way to being released: no more writes.
        if (refreshed && controller && !controller->isDisposed()
            && controller->wallpaperRevision() == revision) {
            files = refreshed;
            try {
                // A picture chosen meanwhile may already be on its way to the disk, before the
                // revision moves: the store writes the copy only over the picture it was made for.
                (void)co_await store.writeGlassCopy(*refreshed);
            } catch (...) {
                // The copy is made again at the next read.
            }
        }
    } catch (...) {
        // The stored pair stays in use.
    }
    co_return files;
}

} // namespace tirven
