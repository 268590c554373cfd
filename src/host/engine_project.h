// What the host hands an engine when it starts one: the project folder "data" beside the
// program with the app library and the asset folder, the entry point and its arguments.
#pragma once

#include <QByteArrayList>
#include <QString>

namespace tirven {

struct EngineProject {
    QString projectFolder; // "<program folder>/data"
    QString assetFolder; // the engine's asset folder inside the project folder
    QString appLibrary; // "app.so" in the project folder
    QString entryPoint; // empty: the app library's "main"
    QByteArrayList arguments; // UTF-8, without the program's name

    /** The project for the folder `projectFolder`. */
    [[nodiscard]] static EngineProject forFolder(const QString &projectFolder);
    /** The name of the engine's asset folder inside the project folder. */
    [[nodiscard]] static QString assetFolderName();
};

/** The program's arguments after its name as UTF-8 texts; an argument that is not valid
 *  UTF-8 is passed as an empty text in its place. */
[[nodiscard]] QByteArrayList entryArguments(int argc, const char *const *argv);

} // namespace tirven
