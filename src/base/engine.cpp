#include "base/engine.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString Engine::platformChannel()
{
    return u"engine/platform"_s;
}

QByteArray entryPointSymbol(const QString &entryPoint)
{
    // A C symbol named after the entry point; "main" itself cannot be exported.
    return "tirven_entry_" + (entryPoint.isEmpty() ? QByteArray("main") : entryPoint.toLatin1());
}

} // namespace tirven
