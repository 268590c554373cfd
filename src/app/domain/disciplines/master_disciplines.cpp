/*
 * Holds the built-in subject names and matches free input against them by name key, not by
 * spelling. The list is the single source: a hash from key to built-in spelling is built from it
 * on first use, and the lookups all go through that hash. Both tables are function-local statics,
 * built once and then only read, so references to them stay valid while the program runs.
 */
#include "domain/disciplines/master_disciplines.h"

#include "base/text.h"
#include "domain/disciplines/discipline_palette.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Maps the key of each built-in name to its spelling. Were two names to share a key, the later one
// would replace the earlier, so new names need distinct keys.
const QHash<QString, QString> &masterByKey()
{
    static const QHash<QString, QString> byKey = [] {
        QHash<QString, QString> map;
        for (const QString &name : masterDisciplines())
            map.insert(normalizeDisciplineName(name), name);
        return map;
    }();
    return byKey;
}

} // namespace

const QStringList &masterDisciplines()
{
    static const QStringList names{
        u"Língua Portuguesa"_s,
        u"Matemática"_s,
        u"História"_s,
        u"Geografia"_s,
        u"Ciências"_s,
        u"Biologia"_s,
        u"Física"_s,
        u"Química"_s,
        u"Filosofia"_s,
        u"Sociologia"_s,
        u"Inglês"_s,
        u"Espanhol"_s,
        u"Literatura"_s,
        u"Redação"_s,
        u"Artes"_s,
        u"Raciocínio Lógico"_s,
        u"Matemática Financeira"_s,
        u"Estatística"_s,
        u"Tecnologia da Informação"_s,
        u"Direito Constitucional"_s,
        u"Direito Administrativo"_s,
        u"Direito Tributário"_s,
        u"Direito Civil"_s,
        u"Direito Penal"_s,
        u"Direito Processual Civil"_s,
        u"Direito Processual Penal"_s,
        u"Direito Empresarial"_s,
        u"Direito Previdenciário"_s,
        u"Direito do Trabalho"_s,
        u"Direito Eleitoral"_s,
        u"Direito Financeiro"_s,
        u"Legislação Tributária"_s,
        u"Legislação Específica"_s,
        u"Administração Geral"_s,
        u"Administração Pública"_s,
        u"Administração Financeira e Orçamentária"_s,
        u"Gestão de Pessoas"_s,
        u"Gestão Pública"_s,
        u"Contabilidade Geral"_s,
        u"Contabilidade Pública"_s,
        u"Contabilidade de Custos"_s,
        u"Contabilidade Avançada"_s,
        u"Auditoria"_s,
        u"Economia"_s,
        u"Finanças Públicas"_s,
        u"Ética no Serviço Público"_s,
        u"Atualidades"_s,
        u"Conhecimentos Gerais"_s,
        u"Segurança da Informação"_s,
        u"Banco de Dados"_s,
        u"Análise de Dados"_s,
        u"Redação Oficial"_s,
    };
    return names;
}

// Input goes through the same normalization as the stored keys, or equal names would not meet.
// With case and accents folded, "historia" finds "História".
std::optional<QString> masterDisciplineName(QStringView name)
{
    const auto found = masterByKey().constFind(normalizeDisciplineName(name));
    if (found == masterByKey().cend())
        return std::nullopt;
    return *found;
}

bool isMasterDiscipline(QStringView name)
{
    return masterByKey().contains(normalizeDisciplineName(name));
}

// A built-in name takes the catalogue's spelling; another name keeps its own case and accents and
// loses only the outer white space.
QString officialDisciplineName(QStringView name)
{
    if (std::optional<QString> master = masterDisciplineName(name))
        return *master;
    return text::trim(name);
}

} // namespace tirven
