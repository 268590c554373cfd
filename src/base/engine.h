// One engine: the content the app mounts its screens into, the messenger that carries its
// channels and the folder of its assets. The host makes one per window and starts the app's
// entry point on it; host and app meet only here.
#pragma once

#include "base/binary_messenger.h"

#include <QObject>
#include <QString>

class QWidget;

namespace tirven {

class Engine : public QObject {
public:
    using QObject::QObject;

    /** The app's messenger: it sends to the host's channels and receives the host's calls. */
    [[nodiscard]] virtual BinaryMessenger &messenger() = 0;
    /** Makes `view` the root of the content area, owned by the engine; the previous root is
     *  deleted. A new root asks for a frame. */
    virtual void setRootView(QWidget *view) = 0;
    [[nodiscard]] virtual QWidget *rootView() const = 0;
    /** The engine's asset folder: app assets live under "<folder>/assets/...". */
    [[nodiscard]] virtual QString assetFolder() const = 0;

    /** The channel of the engine's own platform services (JSON method codec). */
    [[nodiscard]] static QString platformChannel();
};

/** An exported entry point of the app library: the engine to run on, and the entry-point
 *  arguments as `count` NUL-terminated UTF-8 strings (copied before the call returns). */
using EngineEntryPoint = void (*)(Engine *engine, const char *const *arguments, int count);

/** The symbol of an entry point in the app library: "main" and "floatingNoteMain". */
[[nodiscard]] QByteArray entryPointSymbol(const QString &entryPoint);

} // namespace tirven
