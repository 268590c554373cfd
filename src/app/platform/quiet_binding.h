// The app's binding to its engine: one per engine, holding the quiet messenger through which
// all of the app's channels on that engine go.
#pragma once

#include "platform/quiet_messenger.h"

#include <QObject>

namespace tirven {

class Engine;

class QuietBinding final : public QObject {
public:
    /** The binding of `engine`, made on the first call for that engine. */
    static QuietBinding &ensureInitialized(Engine &engine);

    [[nodiscard]] Engine &engine() const { return _engine; }
    [[nodiscard]] BinaryMessenger &messenger() { return _messenger; }

private:
    explicit QuietBinding(Engine &engine);

    Engine &_engine;
    QuietMessenger _messenger;
};

} // namespace tirven
