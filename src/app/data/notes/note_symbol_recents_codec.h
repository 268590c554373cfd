// The text of "note-symbol-recents.json": a compact JSON array of the recent symbols, most recent
// first. Reading forgives everything: whatever does not fit gives fewer symbols, never an error.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tirven {

/**
 * The recent symbols in `text`: in file order, each catalogue symbol once, at most 12. No text
 * (no file), text that is not JSON and JSON that is not an array all give an empty list;
 * elements that are not texts or not catalogue symbols are dropped.
 */
[[nodiscard]] QStringList decodeNoteSymbolRecents(const std::optional<QString> &text);

/** `symbols` as a compact JSON array of texts. */
[[nodiscard]] QString encodeNoteSymbolRecents(const QStringList &symbols);

} // namespace tirven
