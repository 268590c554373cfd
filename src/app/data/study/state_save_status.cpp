/*
 * Gives each save status its fixed, qualified text.
 */
#include "data/study/state_save_status.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString toString(StateSaveStatus status)
{
    switch (status) {
    case StateSaveStatus::saved:
        return u"StateSaveStatus.saved"_s;
    case StateSaveStatus::pending:
        return u"StateSaveStatus.pending"_s;
    case StateSaveStatus::saving:
        return u"StateSaveStatus.saving"_s;
    case StateSaveStatus::failed:
        return u"StateSaveStatus.failed"_s;
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the result is a
    // null string.
    return {};
}

} // namespace tirven
