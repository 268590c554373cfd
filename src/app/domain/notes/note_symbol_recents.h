// The rule of the symbol menu's recent symbols: most recent first, each symbol once, at most 12.
#pragma once

#include <QStringList>

namespace tirven {

inline constexpr qsizetype kNoteSymbolRecentsLimit = 12;

/** `symbol` first, then `symbols` without it, cut to the limit. */
[[nodiscard]] QStringList rememberNoteSymbol(const QStringList &symbols, const QString &symbol);

} // namespace tirven
