/*
 * Creates the test's folder under the system's temporary path, where the X's of the template
 * become a unique suffix, and writes and reads files by relative path.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tirven::test {

TempDir::TempDir()
    : _dir(QDir::tempPath() + QStringLiteral("/tirven-test-XXXXXX"))
{
    if (!_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::write(const QString &relative, const QByteArray &bytes) const
{
    const QString path = file(relative);
    // QFile does not create missing parent folders when it opens a file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write throws as well.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return path;
}

QByteArray TempDir::read(const QString &relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace tirven::test
