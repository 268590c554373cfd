#include "domain/disciplines/discipline.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

quint32 Discipline::checkedColor(qint64 value)
{
    // A colour is 32 bits; cutting a wider number down would change the stored colour silently.
    if (value < 0 || value > 0xFFFFFFFFLL)
        throw FormatError(u"Dados de estudo inconsistentes."_s);
    return static_cast<quint32>(value);
}

} // namespace tirven
