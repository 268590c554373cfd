/*
 * Pins the content and the search behaviour of the note symbol and formula catalogues, together
 * with the recent symbols rule and the ink colour names. Symbols are read as one flat list and as
 * groups, formulas as areas holding groups holding entries, and the expected order is part of what
 * is compared. The formula tests also turn entries into note documents, where each mark in braces
 * becomes a math run. Small helpers flatten results to strings so that a whole search result can
 * be compared at once.
 */
#include "base/text.h"
#include "domain/notes/note_formula_catalogue.h"
#include "domain/notes/note_ink_palette.h"
#include "domain/notes/note_symbol_catalogue.h"
#include "domain/notes/note_symbol_recents.h"

#include "support/failures.h"
#include "support/note_describe.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::test;

namespace {

QStringList symbolTexts(const QList<NoteSymbol> &symbols)
{
    QStringList out;
    for (const NoteSymbol &entry : symbols)
        out << entry.symbol;
    return out;
}

// Needs the group as well as the name, since "Juros da parcela k" stands in both Tabela Price and
// SAC. The pointer refers to an entry inside the catalogue's list and is valid only as long as
// that list; no match gives null.
const NoteFormula *formulaNamed(const QString &group, const QString &name)
{
    for (const NoteFormulaArea &area : noteFormulaAreas())
        for (const NoteFormulaGroup &each : area.groups)
            if (each.name == group)
                for (const NoteFormula &formula : each.formulas)
                    if (formula.name == name)
                        return &formula;
    return nullptr;
}

/** "group: name, name" per result, for comparing whole search results. */
QStringList catalogueSummary(const QList<NoteFormulaResult> &results)
{
    QStringList out;
    for (const NoteFormulaResult &result : results) {
        QStringList names;
        for (const NoteFormula &formula : result.formulas)
            names << formula.name;
        // The area name goes in front as well, as in "Matemática financeira / SAC: Juros da
        // parcela k".
        out << result.area.name + u" / "_s + result.group.name + u": "_s + names.join(u", "_s);
    }
    return out;
}

} // namespace

TEST(NoteSymbolCatalogue, holdsTheThirtyEightSymbolsInFiveGroupsOnceEach)
{
    const QList<NoteSymbolGroup> &groups = noteSymbolGroups();
    QStringList names;
    QList<qsizetype> sizes;
    for (const NoteSymbolGroup &group : groups) {
        names << group.name;
        sizes << group.symbols.size();
    }
    EXPECT_EQ(names,
              (QStringList{u"Operações"_s, u"Relações"_s, u"Conjuntos e lógica"_s, u"Letras gregas"_s,
                           u"Estatística"_s}));
    // The sizes add up to the flat list: 9 + 5 + 8 + 9 + 7 = 38. The groups therefore start at the
    // flat indexes 0, 9, 14, 22 and 31.
    EXPECT_EQ(sizes, (QList<qsizetype>{9, 5, 8, 9, 7}));
    // Stops the test here on a wrong size, because the rows below index the flat list up to 37.
    ASSERT_EQ(noteSymbols().size(), 38);
    const QStringList texts = symbolTexts(noteSymbols());
    // A set drops duplicates, so 38 distinct texts mean that no symbol stands in two groups.
    EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), 38);

    // Samples the group edges of the flat list: 8, 13 and 21 are the last entries of the first
    // three groups, 31 opens the last group and 37 closes it. A symbol moved across a group edge
    // shifts one of them.
    const struct {
        qsizetype index;
        QString symbol;
        QString description;
    } rows[] = {
        {0, u"∑"_s, u"Somatório"_s},
        {8, u"Δ"_s, u"Delta"_s},
        {13, u"→"_s, u"Implica / seta"_s},
        {21, u"|"_s, u"Barra vertical"_s},
        {29, u"ρ"_s, u"Rô / correlação populacional"_s},
        {31, u"x\u0304"_s, u"Média amostral"_s},
        {32, u"p\u0302"_s, u"Proporção amostral"_s},
        {36, QString::fromUcs4(U"\U0001D53C"), u"Esperança matemática / valor esperado"_s},
        {37, u"xᵢ"_s, u"Observação i"_s},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(noteSymbols()[row.index].symbol, row.symbol) << row.index;
        EXPECT_EQ(noteSymbols()[row.index].description, row.description) << row.index;
    }
    // A lookup takes the whole symbol text, so σ² is known while σ³ is not, although both begin
    // with a catalogue symbol.
    EXPECT_TRUE(isNoteSymbol(u"σ²"));
    EXPECT_FALSE(isNoteSymbol(u"σ³"));
    EXPECT_FALSE(isNoteSymbol(u"x")); // only the mean with its macron is a catalogue symbol
}

// A query is split into words that must all match, in any order and in any case or accent. A query
// without words returns the full list in catalogue order. A symbol itself is compared whole after
// folding: Σ finds σ but not σ², which is also in the catalogue.
TEST(NoteSymbolCatalogue, searchMatchesSymbolsFoldedSymbolsAndDescriptionWords)
{
    const QStringList all = symbolTexts(noteSymbols());
    const struct {
        QString query;
        QStringList found;
    } cases[] = {
        {u""_s, all},
        {u" \t "_s, all},
        {u"Σ"_s, {u"σ"_s}}, // the capital folds to the small sigma
        {u"∑"_s, {u"∑"_s}},
        {u"pertence"_s, {u"∈"_s}},
        {u"MÉDIA"_s, {u"μ"_s, u"x\u0304"_s}},
        {u"gregas"_s, {u"α"_s, u"β"_s, u"π"_s, u"θ"_s, u"λ"_s, u"μ"_s, u"ν"_s, u"ρ"_s, u"σ"_s}},
        {u"variancia amostral"_s, {u"s²"_s}},
        {u"  amostral   variância "_s, {u"s²"_s}},
        {u"populacional desvio"_s, {u"σ"_s}},
        {u"interseção"_s, {u"∩"_s}},
        {u"nada disso"_s, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(symbolTexts(searchNoteSymbols(c.query)), c.found) << u8(c.query);

    // The folded sample mean is a plain x; other hits hold an x in their description.
    const QStringList x = symbolTexts(searchNoteSymbols(u"x"));
    EXPECT_TRUE(x.contains(u"x\u0304"_s));
    EXPECT_TRUE(x.contains(u"≈"_s));
    EXPECT_FALSE(x.contains(u"xᵢ"_s));
}

// Folding keeps the outer blanks, so a caller that wants single words has to split or trim. The É
// followed by another combining acute still gives one e. Splitting treats the no-break space as a
// blank and yields no empty words for doubled blanks.
TEST(NoteSymbolCatalogue, foldingLowerCasesDropsMarksAndFoldsAccentsWithoutTrimming)
{
    EXPECT_EQ(foldNoteWords(u" Ação É\u0301 Çx\u0304 "), u" acao e cx "_s);
    EXPECT_EQ(noteQueryWords(u"  Média\u00a0 amostral "), (QStringList{u"media"_s, u"amostral"_s}));
}

TEST(NoteFormulaCatalogue, hasTheAreasGroupsAndEntriesInCatalogueOrder)
{
    // The counts are the number of formulas per group. By area they add up to 38, 46, 47, 38 and
    // 44, which gives the 213 entries checked at the end; the groups are 6 + 7 + 7 + 8 + 4 = 32.
    const struct {
        QString area;
        QList<std::pair<QString, qsizetype>> groups;
    } expected[] = {
        {u"Matemática básica"_s,
         {{u"Porcentagem"_s, 1},
          {u"Razões e grandezas"_s, 5},
          {u"Potências e raízes"_s, 9},
          {u"Produtos notáveis"_s, 7},
          {u"Funções"_s, 9},
          {u"PA e PG"_s, 7}}},
        {u"Matemática avançada"_s,
         {{u"Logaritmos"_s, 6},
          {u"Trigonometria"_s, 12},
          {u"Análise combinatória"_s, 7},
          {u"Números complexos"_s, 5},
          {u"Matrizes e determinantes"_s, 4},
          {u"Polinômios"_s, 4},
          {u"Limites, derivadas e integrais"_s, 8}}},
        {u"Estatística"_s,
         {{u"Média, mediana e moda"_s, 9},
          {u"Dispersão"_s, 7},
          {u"Quartis"_s, 4},
          {u"Probabilidade"_s, 9},
          {u"Distribuição binomial"_s, 4},
          {u"Distribuição normal"_s, 7},
          {u"Correlação e regressão"_s, 7}}},
        {u"Matemática financeira"_s,
         {{u"Juros simples"_s, 3},
          {u"Juros compostos"_s, 4},
          {u"Descontos"_s, 7},
          {u"Taxas"_s, 6},
          {u"Séries de pagamentos"_s, 5},
          {u"Tabela Price"_s, 4},
          {u"SAC"_s, 5},
          {u"VPL e TIR"_s, 4}}},
        {u"Geometria"_s,
         {{u"Áreas"_s, 14},
          {u"Volumes e sólidos"_s, 13},
          {u"Triângulos e polígonos"_s, 7},
          {u"Geometria analítica"_s, 10}}},
    };
    const QList<NoteFormulaArea> &areas = noteFormulaAreas();
    // The loops index the expected table by area and group, so a size that differs must end the
    // test before an index runs past the table.
    ASSERT_EQ(areas.size(), 5);
    qsizetype groups = 0;
    qsizetype entries = 0;
    qsizetype withKeywords = 0;
    QSet<QString> distinct;
    for (qsizetype a = 0; a < areas.size(); ++a) {
        EXPECT_EQ(areas[a].name, expected[a].area);
        ASSERT_EQ(areas[a].groups.size(), expected[a].groups.size()) << u8(areas[a].name);
        for (qsizetype g = 0; g < areas[a].groups.size(); ++g) {
            const NoteFormulaGroup &group = areas[a].groups[g];
            EXPECT_EQ(group.name, expected[a].groups[g].first);
            EXPECT_EQ(group.formulas.size(), expected[a].groups[g].second) << u8(group.name);
            QSet<QString> names;
            for (const NoteFormula &formula : group.formulas) {
                names.insert(formula.name);
                // The line breaks keep the three fields apart, so that text moving from one field
                // to the next still gives a different key.
                distinct.insert(formula.name + u'\n' + formula.text + u'\n' + formula.keywords);
                withKeywords += formula.keywords.isEmpty() ? 0 : 1;
                // Keywords are plain search words: no accents, no capitals, single blanks.
                EXPECT_EQ(formula.keywords, text::trim(foldNoteWords(formula.keywords))) << u8(formula.name);
                EXPECT_FALSE(formula.keywords.contains(u"  "_s)) << u8(formula.name);
                // The minus sign is U+2212 and exponents are script forms.
                EXPECT_FALSE(formula.text.contains(u'-')) << u8(formula.name);
                EXPECT_FALSE(formula.text.contains(u'^')) << u8(formula.name);
            }
            // Names must be unique within a group, because formulaNamed returns the first one it
            // meets.
            EXPECT_EQ(names.size(), group.formulas.size()) << u8(group.name) << ": a name twice";
            ++groups;
            entries += group.formulas.size();
        }
    }
    EXPECT_EQ(groups, 32);
    EXPECT_EQ(entries, 213);
    // One less than the entries: "Juros da parcela k" has the same name, text and keywords under
    // Tabela Price and SAC, so the set holds it once.
    EXPECT_EQ(distinct.size(), 212);
    EXPECT_EQ(withKeywords, 149);
}

// Spot checks of the stored source text, before any mark is turned into math. The form {a//b}
// stands for a fraction and {bin:n//k} for a binomial. Marks do not nest in these rows, and a root
// around a fraction is written as plain text with the mark inside.
TEST(NoteFormulaCatalogue, entriesReadAsWritten)
{
    const struct {
        QString group;
        QString name;
        QString text;
        QString keywords;
    } rows[] = {
        {u"Porcentagem"_s, u"Porcentagem de um valor"_s, u"p% de x = {p//100} · x"_s, u""_s},
        {u"Razões e grandezas"_s, u"Proporção"_s, u"{a//b} = {c//d} ⇔ a · d = b · c"_s, u"regra de tres"_s},
        {u"Potências e raízes"_s, u"Raiz de um quociente"_s, u"√({a//b}) = {√a//√b}"_s, u"radical"_s},
        {u"Funções"_s, u"Fórmula de Bhaskara"_s, u"x = {−b ± √Δ//2a}"_s, u"raizes equacao do segundo grau"_s},
        {u"Polinômios"_s, u"Termo geral do binômio de Newton"_s, u"T = {bin:n//k} · aⁿ⁻ᵏ · bᵏ"_s,
         u"binomial"_s},
        {u"Distribuição binomial"_s, u"Probabilidade de k sucessos"_s,
         u"P(X = k) = {bin:n//k} · pᵏ · (1 − p)ⁿ⁻ᵏ"_s, u"binomial"_s},
        {u"Geometria analítica"_s, u"Ponto médio"_s, u"M = ({x₁ + x₂//2}, {y₁ + y₂//2})"_s, u"segmento"_s},
        {u"Áreas"_s, u"Triângulo pelos três lados (Heron)"_s,
         u"A = √(p(p − a)(p − b)(p − c)), com p = {a + b + c//2}"_s, u"area semiperimetro"_s},
        {u"Limites, derivadas e integrais"_s, u"Integral da potência"_s,
         u"∫xⁿ dx = {xⁿ⁺¹//n + 1} + C, com n ≠ −1"_s, u"primitiva"_s},
        {u"Distribuição normal"_s, u"Regra empírica"_s, u"μ ± 1σ ≈ 68%, μ ± 2σ ≈ 95% e μ ± 3σ ≈ 99,7%"_s,
         u"68 95 99,7"_s},
        {u"Tabela Price"_s, u"Juros da parcela k"_s, u"Jₖ = i · SDₖ₋₁"_s, u"saldo devedor anterior"_s},
        {u"SAC"_s, u"Juros da parcela k"_s, u"Jₖ = i · SDₖ₋₁"_s, u"saldo devedor anterior"_s},
    };
    for (const auto &row : rows) {
        const NoteFormula *formula = formulaNamed(row.group, row.name);
        // Has to end the test on a missing entry, since the next lines dereference the pointer.
        ASSERT_NE(formula, nullptr) << u8(row.name);
        EXPECT_EQ(formula->text, row.text) << u8(row.name);
        EXPECT_EQ(formula->keywords, row.keywords) << u8(row.name);
    }
    ASSERT_NE(formulaNamed(u"Funções"_s, u"Discriminante"_s), nullptr);
    // This keyword is what lets a search for "bhaskara" find the entry, whose name does not hold
    // the word.
    EXPECT_EQ(formulaNamed(u"Funções"_s, u"Discriminante"_s)->keywords, u"delta bhaskara"_s);
}

// Each mark contributes one "//" and one opening brace, so both counts must equal the number of
// math runs. A mark typed with a single slash has a brace but no "//", and the two counts can then
// not both agree. Braces left in the plain text would mean that a mark was passed through as
// ordinary text.
TEST(NoteFormulaCatalogue, everyFormulaBuildsADocumentWithOneMathRunPerMark)
{
    for (const NoteFormulaArea &area : noteFormulaAreas()) {
        for (const NoteFormulaGroup &group : area.groups) {
            for (const NoteFormula &formula : group.formulas) {
                NoteDocumentRef document;
                ASSERT_NO_THROW(document = formula.document()) << u8(formula.name);
                qsizetype maths = 0;
                for (const NoteRun &run : document->runs())
                    maths += run.isMath() ? 1 : 0;
                EXPECT_EQ(maths, formula.text.count(u"//"_s)) << u8(formula.name);
                EXPECT_EQ(maths, formula.text.count(u'{'))
                    << u8(formula.name) << ": an unclosed or broken mark";
                EXPECT_FALSE(document->plainText().contains(u'{')) << u8(formula.name);
                EXPECT_FALSE(document->plainText().contains(u'}')) << u8(formula.name);
            }
        }
    }
}

// Text between marks becomes text runs and the style argument goes onto every run, math included.
// The proportion has two marks and so gives four runs: fraction, " = ", fraction and the rest.
TEST(NoteFormulaCatalogue, documentTurnsMarksIntoMathRunsInTheGivenStyle)
{
    const NoteFormula *proportion = formulaNamed(u"Razões e grandezas"_s, u"Proporção"_s);
    ASSERT_NE(proportion, nullptr);
    EXPECT_EQ(describe(proportion->document()), "[math:(a)/(b)] |  =  | [math:(c)/(d)] |  ⇔ a · d = b · c");

    const NoteStyle style{.bold = true, .color = 0xFFEF7777u, .fontSize = 20};
    // The blanks around n are there to show that the parts are trimmed, since the run below holds
    // plain "n" and "k". The exponents are script characters in the text and stay in the text run.
    const NoteDocumentRef newton = NoteFormula{u"x"_s, u"T = {bin: n //k} · aⁿ⁻ᵏ · bᵏ"_s, {}}.document(style);
    // The runs are read by index below, so their number is settled first: "T = ", the binomial and
    // the remaining text.
    ASSERT_EQ(newton->runs().size(), 3);
    EXPECT_EQ(newton->runs()[1].math(), (NoteMath{NoteMathKind::binomial, u"n"_s, u"k"_s}));
    for (const NoteRun &run : newton->runs())
        EXPECT_EQ(run.style(), style);
    EXPECT_EQ(newton->runs()[0].text(), u"T = "_s);
    EXPECT_EQ(newton->runs()[2].text(), u" · aⁿ⁻ᵏ · bᵏ"_s);

    // Text without marks is one text run; a mark whose part is blank is refused by the part check.
    EXPECT_EQ(describe(NoteFormula{u"x"_s, u"a² = b² + c²"_s, {}}.document()), "a² = b² + c²");
    EXPECT_EQ(formatErrorOf([] {
                  (void)NoteFormula{u"x"_s, u"y = {   //2}"_s, {}}.document();
              }),
              u"Preencha as duas partes com até 240 caracteres, sem quebras de linha."_s);
}

// Groups without a match are left out, and a null area searches all areas. Each result carries
// both the matching formulas and its full group, so the two are equal only when everything
// matches. The words of a query may be spread out: "regra tres" matches the keywords "regra de
// tres".
TEST(NoteFormulaCatalogue, searchKeepsGroupsWithMatchesInCatalogueOrder)
{
    const QList<NoteFormulaArea> &areas = noteFormulaAreas();
    // Rests on the area order checked above: index 2 is Estatística and index 3 is Matemática
    // financeira. The pointers stay usable only while the list does.
    const NoteFormulaArea *statistics = &areas[2];
    const NoteFormulaArea *finance = &areas[3];
    const struct {
        QString query;
        const NoteFormulaArea *area;
        QStringList expected;
    } cases[] = {
        {u"bhaskara"_s, nullptr, {u"Matemática básica / Funções: Discriminante, Fórmula de Bhaskara"_s}},
        {u"juros"_s, statistics, {}},
        {u"juros parcela"_s,
         nullptr,
         {u"Matemática financeira / Tabela Price: Juros da parcela k"_s,
          u"Matemática financeira / SAC: Juros da parcela k"_s}},
        {u"PARCELA juros"_s,
         finance,
         {u"Matemática financeira / Tabela Price: Juros da parcela k"_s,
          u"Matemática financeira / SAC: Juros da parcela k"_s}},
        // Keywords and the formula text are searched too.
        {u"regra tres"_s, nullptr, {u"Matemática básica / Razões e grandezas: Proporção"_s}},
        {u"SDₖ₋₁"_s,
         finance,
         {u"Matemática financeira / Tabela Price: Juros da parcela k"_s,
          u"Matemática financeira / SAC: Juros da parcela k"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(catalogueSummary(searchNoteFormulas(c.query, c.area)), c.expected) << u8(c.query);

    // A blank query selects everything, so the totals must repeat the 32 groups and 213 entries
    // counted in the catalogue itself.
    const QList<NoteFormulaResult> everything = searchNoteFormulas(u"  ");
    ASSERT_EQ(everything.size(), 32);
    qsizetype total = 0;
    for (const NoteFormulaResult &result : everything) {
        EXPECT_EQ(result.formulas, result.group.formulas);
        total += result.formulas.size();
    }
    EXPECT_EQ(total, 213);
    const QList<NoteFormulaResult> onlyStatistics = searchNoteFormulas(u""_s, statistics);
    ASSERT_EQ(onlyStatistics.size(), 7);
    EXPECT_EQ(onlyStatistics.front().group.name, u"Média, mediana e moda"_s);
}

// A repeated symbol moves to the front instead of appearing twice, and the others keep their
// order. With twelve entries a new symbol pushes out the last one, ≠. Choosing ≠ itself leaves the
// same eleven behind it, because it is removed from the end and put in front.
TEST(NoteSymbolRecentsRule, putsTheSymbolFirstOnceAndKeepsTwelve)
{
    const QStringList twelve{u"∑"_s, u"∏"_s, u"∫"_s, u"√"_s, u"±"_s, u"×"_s,
                             u"÷"_s, u"∞"_s, u"Δ"_s, u"≤"_s, u"≥"_s, u"≠"_s};
    const struct {
        QStringList before;
        QString symbol;
        QStringList after;
    } cases[] = {
        {{}, u"α"_s, {u"α"_s}},
        {{u"α"_s, u"β"_s, u"π"_s, u"θ"_s}, u"π"_s, {u"π"_s, u"α"_s, u"β"_s, u"θ"_s}},
        {{u"α"_s}, u"α"_s, {u"α"_s}},
        {twelve, u"α"_s, QStringList{u"α"_s} + twelve.mid(0, 11)},
        {twelve, u"≠"_s, QStringList{u"≠"_s} + twelve.mid(0, 11)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rememberNoteSymbol(c.before, c.symbol), c.after) << u8(c.symbol);
}

// A label needs the exact 32-bit value, alpha included: 0xFFEF7777 is Vermelho but 0x00EF7777 is a
// custom colour. No colour and the colour 0 differ too, as only the first is the default.
TEST(NoteInkPalette, namesThePaletteColoursTheDefaultAndAnyOtherColour)
{
    ASSERT_EQ(noteInkPalette().size(), 9);
    EXPECT_EQ(noteInkPalette()[5].color, 0xFFC6B4F5u);
    EXPECT_EQ(noteInkPalette()[5].label, u"Lilás"_s);
    const struct {
        std::optional<quint32> color;
        QString label;
    } cases[] = {
        {std::nullopt, u"Cor padrão"_s},       {0xFFEF7777u, u"Vermelho"_s},
        {0xFFA9D9FFu, u"Azul claro"_s},        {0xFF17171Au, u"Preto"_s},
        {0xFF000000u, u"Cor personalizada"_s}, {0u, u"Cor personalizada"_s},
        {0x00EF7777u, u"Cor personalizada"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(noteInkLabel(c.color), c.label) << (c.color ? *c.color : 0);
}
