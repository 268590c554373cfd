// A private temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tirven::test {

class TempDir {
public:
    TempDir();

    [[nodiscard]] QString path() const { return _dir.path(); }
    /** The absolute path of `relative` inside the folder. */
    [[nodiscard]] QString file(const QString &relative) const { return _dir.filePath(relative); }
    /** Writes `bytes` to `relative` (making its folders) and returns the path. */
    QString write(const QString &relative, const QByteArray &bytes) const;
    /** The bytes of `relative`, or an empty array when it cannot be read. */
    [[nodiscard]] QByteArray read(const QString &relative) const;

private:
    QTemporaryDir _dir;
};

} // namespace tirven::test
