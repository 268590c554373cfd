// Small helpers for asserting how a call fails.
#pragma once

#include "base/errors.h"

#include <QString>

#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tirven::test {

/** The message of the FormatError that `call` throws; "<no error>" or "<other error>" else. */
template<class F>
QString formatErrorOf(F &&call)
{
    try {
        call();
    } catch (const FormatError &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<other error>");
    }
    return QStringLiteral("<no error>");
}

/** True when `call` throws a TypeError. */
template<class F>
bool throwsTypeError(F &&call)
{
    try {
        call();
    } catch (const TypeError &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

} // namespace tirven::test
