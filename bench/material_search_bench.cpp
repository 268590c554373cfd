// Filtering the materials panel on every keystroke: 1,000 materials of one discipline with
// accented Portuguese names, searched by a growing query typed without accents.
#include "domain/materials/material_search.h"

#include <benchmark/benchmark.h>

#include <QList>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Builds the fixed input: materials 0 to 999, all in discipline d1, with ids and sizes that differ
// and categories that cycle by four.
QList<StudyMaterialRef> materialLibrary()
{
    static const QString words[] = {u"Aula"_s,     u"Revisão"_s,  u"Função"_s,  u"Exercícios"_s,
                                    u"Simulado"_s, u"Questões"_s, u"Análise"_s, u"Gráficos"_s,
                                    u"Resumo"_s,   u"Período"_s,  u"Química"_s, u"Histologia"_s};
    QList<StudyMaterialRef> materials;
    for (int i = 0; i < 1'000; ++i) {
        // Both indices depend only on i modulo 12, so twelve word pairs recur and the number keeps
        // names distinct. For i = 2 the second index is 17 % 12 = 5, giving "Função Questões
        // 2.pdf".
        const QString name =
            words[i % 12] + u' ' + words[(i * 7 + 3) % 12] + u' ' + QString::number(i) + u".pdf"_s;
        materials.push_back(makeRef<StudyMaterial>(StudyMaterial{
            .id = QString::number(i).rightJustified(32, u'0'),
            .name = name,
            .extension = u"pdf"_s,
            .disciplineId = u"d1"_s,
            .scope = MaterialScope::discipline,
            .size = 1'000 + i,
            .category = kMaterialCategories[std::size_t(i % 4)],
        }));
    }
    return materials;
}

void BM_FilterPerKeystroke(benchmark::State &state)
{
    // Built before the loop, so the timing covers the filtering and not the setup.
    const QList<StudyMaterialRef> materials = materialLibrary();
    const QString typed = u"funcao quimica"_s;
    qsizetype length = 1;
    for (auto _ : state) {
        const QList<StudyMaterialRef> shown =
            selectVisibleMaterials(materials, u"d1"_s, false, std::nullopt, QStringView(typed).left(length));
        benchmark::DoNotOptimize(shown.size());
        // Steps through prefix lengths 1 to 14, then wraps: 14 % 14 + 1 = 1, so the query is never
        // empty.
        length = length % typed.size() + 1;
    }
}
BENCHMARK(BM_FilterPerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
