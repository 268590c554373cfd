/*
 * Holds the fixed catalogue of symbols offered for notes and searches it by words. The grouped
 * list is the single source: noteSymbols flattens it, and isNoteSymbol and the search read from
 * these two lists. Queries and descriptions go through the same folding before they are compared,
 * so a change to foldNoteWords affects both sides alike.
 */
#include "domain/notes/note_symbol_catalogue.h"

#include "base/text.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

const QList<NoteSymbolGroup> &noteSymbolGroups()
{
    // Built on the first call and kept, so the returned reference stays valid while the program
    // runs. The order here is also the order of search results. An entry may take several units,
    // such as x with a combining mark or the surrogate pair of U+1D53C, so symbols are strings
    // rather than single characters.
    static const QList<NoteSymbolGroup> groups{
        {u"Operações"_s,
         {{u"∑"_s, u"Somatório"_s},
          {u"∏"_s, u"Produtório"_s},
          {u"∫"_s, u"Integral"_s},
          {u"√"_s, u"Raiz quadrada"_s},
          {u"±"_s, u"Mais ou menos"_s},
          {u"×"_s, u"Multiplicação"_s},
          {u"÷"_s, u"Divisão"_s},
          {u"∞"_s, u"Infinito"_s},
          {u"Δ"_s, u"Delta"_s}}},
        {u"Relações"_s,
         {{u"≤"_s, u"Menor ou igual"_s},
          {u"≥"_s, u"Maior ou igual"_s},
          {u"≠"_s, u"Diferente"_s},
          {u"≈"_s, u"Aproximadamente"_s},
          {u"→"_s, u"Implica / seta"_s}}},
        {u"Conjuntos e lógica"_s,
         {{u"∈"_s, u"Pertence"_s},
          {u"∩"_s, u"Interseção"_s},
          {u"∪"_s, u"União"_s},
          {u"∅"_s, u"Conjunto vazio"_s},
          {u"⊂"_s, u"Está contido"_s},
          {u"⊃"_s, u"Contém"_s},
          {u"∃"_s, u"Existe"_s},
          {u"|"_s, u"Barra vertical"_s}}},
        {u"Letras gregas"_s,
         {{u"α"_s, u"Alfa"_s},
          {u"β"_s, u"Beta"_s},
          {u"π"_s, u"Pi"_s},
          {u"θ"_s, u"Teta"_s},
          {u"λ"_s, u"Lambda"_s},
          {u"μ"_s, u"Média populacional"_s},
          {u"ν"_s, u"Graus de liberdade"_s},
          {u"ρ"_s, u"Rô / correlação populacional"_s},
          {u"σ"_s, u"Desvio padrão populacional"_s}}},
        {u"Estatística"_s,
         {{u"x\u0304"_s, u"Média amostral"_s},
          {u"p\u0302"_s, u"Proporção amostral"_s},
          {u"σ²"_s, u"Variância populacional"_s},
          {u"s²"_s, u"Variância amostral"_s},
          {u"χ²"_s, u"Qui-quadrado"_s},
          {u"\U0001D53C"_s, u"Esperança matemática / valor esperado"_s},
          {u"xᵢ"_s, u"Observação i"_s}}},
    };
    return groups;
}

const QList<NoteSymbol> &noteSymbols()
{
    // Flattened once from the groups, in their order; the call inside builds the groups first if
    // nothing has used them yet.
    static const QList<NoteSymbol> all = [] {
        QList<NoteSymbol> list;
        for (const NoteSymbolGroup &group : noteSymbolGroups())
            list.append(group.symbols);
        return list;
    }();
    return all;
}

bool isNoteSymbol(QStringView symbol)
{
    const QList<NoteSymbol> &all = noteSymbols();
    // Compares exactly, without folding: "α" is found, but the capital "Α" is not.
    return std::any_of(all.begin(), all.end(),
                       [&](const NoteSymbol &entry) { return entry.symbol == symbol; });
}

QString foldNoteWords(QStringView text)
{
    return text::foldForSearch(text);
}

QStringList noteQueryWords(QStringView query)
{
    // The Unicode option makes \s match blanks beyond ASCII too, such as the no-break space. Being
    // static, the pattern is compiled once.
    static const QRegularExpression blanks(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
    // Skipping empty parts drops those that blanks at either end would leave, so a blank query
    // gives an empty list.
    return foldNoteWords(query).split(blanks, Qt::SkipEmptyParts);
}

QList<NoteSymbol> searchNoteSymbols(QStringView query)
{
    const QStringList words = noteQueryWords(query);
    // Without words there is nothing to filter by, and the whole catalogue is returned.
    if (words.isEmpty())
        return noteSymbols();
    QList<NoteSymbol> found;
    for (const NoteSymbolGroup &group : noteSymbolGroups()) {
        for (const NoteSymbol &entry : group.symbols) {
            const QString folded = foldNoteWords(entry.symbol);
            // Adding the group name lets one word find a whole group: "gregas" brings all nine
            // Greek letters.
            const QString described = foldNoteWords(QString(entry.description + u' ' + group.name));
            // Every word must match, each in its own way and in any order. "gregas liberdade"
            // finds only ν, taking one word from the group name and the other from the
            // description.
            const bool all = std::all_of(words.begin(), words.end(), [&](const QString &word) {
                // A word must equal the whole symbol but may be any part of the description. The
                // words are already folded, so a symbol that folding alters can be matched only
                // through its own folded form.
                return word == entry.symbol || word == folded || described.contains(word);
            });
            if (all)
                found.append(entry);
        }
    }
    return found;
}

} // namespace tirven
