// The symbol menu's catalogue: 38 mathematical and statistical symbols in five groups, each with
// the description the menu shows, and the word search over them. Constant data built once.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace tirven {

/** One entry of the menu: the text inserted and what it means. */
struct NoteSymbol {
    QString symbol;
    QString description;

    friend bool operator==(const NoteSymbol &, const NoteSymbol &) = default;
};

struct NoteSymbolGroup {
    QString name;
    QList<NoteSymbol> symbols;
};

/** The groups in menu order. */
[[nodiscard]] const QList<NoteSymbolGroup> &noteSymbolGroups();
/** Every symbol of every group, group after group, in menu order. */
[[nodiscard]] const QList<NoteSymbol> &noteSymbols();
/** True when `symbol` is the symbol of a catalogue entry. */
[[nodiscard]] bool isNoteSymbol(QStringView symbol);

/**
 * The search form of a text, shared by the symbol and the formula search: lower-cased, combining
 * marks dropped, the accented letters of the accent table folded to their base letter. Nothing
 * is trimmed.
 */
[[nodiscard]] QString foldNoteWords(QStringView text);
/** The folded query split at runs of white space, without empty pieces. */
[[nodiscard]] QStringList noteQueryWords(QStringView query);

/**
 * The symbols that every word of `query` matches, in catalogue order: a word matches when it is
 * the symbol or the folded symbol, or occurs in the folded description and group name. A query
 * without words gives every symbol.
 */
[[nodiscard]] QList<NoteSymbol> searchNoteSymbols(QStringView query);

} // namespace tirven
