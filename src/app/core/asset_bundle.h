// The app's assets: files under "<engine asset folder>/assets/...", named by their relative
// path ("assets/fonts/OFL.txt"). The root is the asset folder of the engine the app runs on.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QImage;

namespace tirven {

class AssetBundle {
public:
    /** Sets the folder that holds "assets/"; every engine of the process shares one bundle. */
    static void setRoot(const QString &folder);
    [[nodiscard]] static QString root();
    /** Raised each time `setRoot` changes the folder; what is read from the bundle and kept
     *  (`AssetCache`) is read again when it no longer matches. Starts at 1. */
    [[nodiscard]] static quint64 revision();
    /** The absolute path of `relative`. */
    [[nodiscard]] static QString path(const QString &relative);
    /** The bytes of `relative`, or nothing when it cannot be read. */
    [[nodiscard]] static std::optional<QByteArray> load(const QString &relative);
    /** The PNG picture `relative` in 32 bits (ARGB32, or RGB32 without alpha), decoded without
     *  Qt's image-format plugins; a null image when it cannot be read. */
    [[nodiscard]] static QImage png(const QString &relative);
    /** `png` of the file at `path`; it touches no shared state, so any thread may call it. */
    [[nodiscard]] static QImage pngFile(const QString &path);
};

} // namespace tirven
