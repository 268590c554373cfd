#include "platform/quiet_binding.h"

#include "base/engine.h"

#include <QHash>

namespace tirven {

namespace {

// One binding per engine: several engines (the main window's and each note window's) run in
// this process, so "already made" is remembered per engine, not once for the process.
QHash<const Engine *, QuietBinding *> &bindings()
{
    static QHash<const Engine *, QuietBinding *> all;
    return all;
}

} // namespace

QuietBinding::QuietBinding(Engine &engine)
    : QObject(&engine)
    , _engine(engine)
    , _messenger(engine.messenger())
{
}

QuietBinding &QuietBinding::ensureInitialized(Engine &engine)
{
    if (QuietBinding *existing = bindings().value(&engine))
        return *existing;
    auto *binding = new QuietBinding(engine); // owned by the engine
    bindings().insert(&engine, binding);
    QObject::connect(&engine, &QObject::destroyed, [key = &engine] { bindings().remove(key); });
    return *binding;
}

} // namespace tirven
