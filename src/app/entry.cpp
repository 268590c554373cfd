// The app library's exported entry points, called by the host on an engine it made.
#include "base/engine.h"
#include "base/text.h"
#include "ui/shell/app_main.h"

#include <QStringList>

namespace {

QStringList toStrings(const char *const *arguments, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << tirven::text::fromUtf8(arguments[i]);
    return list;
}

} // namespace

// The tasks run on from the engine's event loop; they finish on their own.
extern "C" Q_DECL_EXPORT void tirven_entry_main(tirven::Engine *engine, const char *const *arguments,
                                                int count)
{
    (void)tirven::main(*engine, toStrings(arguments, count));
}

extern "C" Q_DECL_EXPORT void tirven_entry_floatingNoteMain(tirven::Engine *engine, const char *const *, int)
{
    (void)tirven::floatingNoteMain(*engine);
}
