/*
 * Derives an engine's start paths from one folder and converts the command line separately,
 * leaving the project's entry point and arguments empty.
 */
#include "host/engine_project.h"

#include "base/text.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace tirven {

EngineProject EngineProject::forFolder(const QString &projectFolder)
{
    // A relative folder is resolved against the current directory; nothing here checks that the
    // paths exist.
    const QDir folder(projectFolder);
    return {
        .projectFolder = folder.absolutePath(),
        .assetFolder = folder.absoluteFilePath(assetFolderName()),
        .appLibrary = folder.absoluteFilePath(u"app.so"_s),
        .entryPoint = {},
        .arguments = {},
    };
}

QString EngineProject::assetFolderName()
{
    return u"bundle"_s;
}

QByteArrayList entryArguments(int argc, const char *const *argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        // A rejected argument keeps its slot: if argv[2] is invalid, argv[3] still lands at index
        // 2.
        arguments << (text::fromUtf8Strict(raw) ? raw : QByteArray(""));
    }
    return arguments;
}

} // namespace tirven
