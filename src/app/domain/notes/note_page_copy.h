// Titles of duplicated note pages: "Resumo — cópia", then "Resumo — cópia 2" and so on, never
// longer than a page title may be and never splitting a surrogate pair.
#pragma once

#include <QString>
#include <QStringList>

namespace tirven {

inline constexpr qsizetype kMaxNotePageTitle = 120;

/**
 * The first candidate title for a copy of `title` whose search key (normalizeNoteSearch) is not
 * the key of one of `titles`, the titles already in the notebook.
 */
[[nodiscard]] QString duplicateNotePageTitle(const QString &title, const QStringList &titles);

} // namespace tirven
