/*
 * Rebuilds the recent list from scratch, so a symbol used again moves to the front instead of
 * appearing twice.
 */
#include "domain/notes/note_symbol_recents.h"

namespace tirven {

QStringList rememberNoteSymbol(const QStringList &symbols, const QString &symbol)
{
    QStringList next{symbol};
    for (const QString &each : symbols) {
        if (next.size() == kNoteSymbolRecentsLimit)
            break;
        if (each != symbol)
            next.append(each);
    }
    return next;
}

} // namespace tirven
