/*
 * Reads and writes the recent-symbol list as a JSON array. Reading filters through the symbol
 * catalogue; writing stores the given list as it stands, without limit or filter.
 */
#include "data/notes/note_symbol_recents_codec.h"

#include "base/errors.h"
#include "base/json.h"
#include "domain/notes/note_symbol_catalogue.h"
#include "domain/notes/note_symbol_recents.h"

#include <nlohmann/json.hpp>

namespace tirven {

QStringList decodeNoteSymbolRecents(const std::optional<QString> &text)
{
    if (!text)
        return {};
    Json document;
    try {
        document = parseJson(*text);
    } catch (const FormatError &) {
        return {};
    }
    if (!document.is_array())
        return {};
    QStringList symbols;
    for (const Json &element : document) {
        // Counts the symbols kept, not the elements seen: three numbers followed by twelve
        // different catalogue symbols still give all twelve.
        if (symbols.size() == kNoteSymbolRecentsLimit)
            break;
        if (!element.is_string())
            continue;
        const QString symbol = qstr(element.get_ref<const std::string &>());
        // The first place of a repeated symbol wins: A, B, A gives A, B.
        if (isNoteSymbol(symbol) && !symbols.contains(symbol))
            symbols.append(symbol);
    }
    return symbols;
}

QString encodeNoteSymbolRecents(const QStringList &symbols)
{
    Json array = Json::array();
    for (const QString &symbol : symbols)
        array.push_back(utf8(symbol));
    return toJsonText(array);
}

} // namespace tirven
