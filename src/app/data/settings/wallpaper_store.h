// The custom wallpaper on disk: "wallpaper.png" and "wallpaper-blur.png" in one folder, each
// replaced atomically through a ".tmp" file. A pair that is missing or fails its check reads as none.
#pragma once

#include "domain/settings/wallpaper_files.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tirven {

class FileWallpaperStore {
public:
    /** `folder` is "wallpaper" in the data folder; nothing is created until the first write. */
    explicit FileWallpaperStore(QString folder);

    [[nodiscard]] const QString &folder() const { return _folder; }
    [[nodiscard]] QString imagePath() const;
    [[nodiscard]] QString blurredPath() const;

    /** None when a file is missing or fails the check; other read failures are raised. */
    [[nodiscard]] QCoro::Task<std::optional<WallpaperFiles>> read() const;
    /** The picture first, then the glass copy; stops at the first failure. */
    [[nodiscard]] QCoro::Task<> write(WallpaperFiles files) const;

private:
    QString _folder;
};

} // namespace tirven
