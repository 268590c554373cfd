// The shell's read of the custom wallpaper: the stored pair, with its glass copy made again (and
// written back) when it does not fit the picture. Never fails: a missing, invalid or unreadable
// pair gives none.
#pragma once

#include "domain/settings/wallpaper_files.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace tirven {

class StudyController;

/** Reads the wallpaper store of `controller`; the refreshed copy is written back only while the
 *  controller is alive and its wallpaper revision still equals `revision`. */
[[nodiscard]] QCoro::Task<std::optional<WallpaperFiles>>
loadCustomWallpaper(QPointer<StudyController> controller, qint64 revision);

} // namespace tirven
