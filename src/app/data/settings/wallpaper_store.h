// The custom wallpaper on disk: "wallpaper.png" and "wallpaper-blur.png" in one folder, written as
// one unit (both read back before either is replaced) and one write or read at a time, so that
// two imports never mix their pictures. A pair that is missing or fails its check reads as none.
#pragma once

#include "base/async.h"
#include "base/file_steps.h"
#include "domain/settings/wallpaper_files.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace tirven {

class FileWallpaperStore {
public:
    /** `folder` is "wallpaper" in the data folder; nothing is created until the first write.
     *  `steps` are the file operations (tests pass ones that fail on purpose). */
    explicit FileWallpaperStore(QString folder, std::shared_ptr<FileSteps> steps = plainFileSteps());

    [[nodiscard]] const QString &folder() const { return _folder; }
    [[nodiscard]] QString imagePath() const;
    [[nodiscard]] QString blurredPath() const;

    /** None when a file is missing or fails the check; other read failures are raised. */
    [[nodiscard]] QCoro::Task<std::optional<WallpaperFiles>> read() const;
    /** Writes both files, then puts the picture in place and then the glass copy. A failure before
     *  the renames replaces neither. */
    [[nodiscard]] QCoro::Task<> write(WallpaperFiles files) const;
    /** Writes a glass copy made again for the stored picture (`files.image()`), only while that
     *  picture is still the stored one: a wallpaper written meanwhile is never replaced by the old
     *  one. True when it was written. */
    [[nodiscard]] QCoro::Task<bool> writeGlassCopy(WallpaperFiles files) const;
    /** Completes when every read and write queued so far has ended. */
    [[nodiscard]] QCoro::Task<> settled() const;

private:
    QString _folder;
    std::shared_ptr<FileSteps> _steps;
    // Copies of the store share it.
    mutable SerialChain _chain;
};

} // namespace tirven
