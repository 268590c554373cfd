// The materials panel on every keystroke of a name search: 1,000 materials of one discipline in
// a shown panel, a query typed without accents growing one letter at a time. Each step is the
// panel's whole redraw (lists, counts, the rows on screen) and its layout and paint.
#include "application/study/study_controller.h"
#include "data/study/study_repository.h"
#include "ui/kit/motion.h"
#include "ui/pages/study/materials_panel.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class PanelBenchRepository final : public StudyRepository {
public:
    QCoro::Task<StudyStateRef> load() override { co_return makeRef<StudyState>(); }
    QCoro::Task<> save(StudyStateRef) override { co_return; }
};

StudyStateRef panelBenchState()
{
    static const QString words[] = {u"Aula"_s,     u"Revisão"_s,  u"Função"_s,  u"Exercícios"_s,
                                    u"Simulado"_s, u"Questões"_s, u"Análise"_s, u"Gráficos"_s,
                                    u"Resumo"_s,   u"Período"_s,  u"Química"_s, u"Histologia"_s};
    QList<StudyMaterialRef> materials;
    for (int i = 0; i < 1'000; ++i) {
        const QString name =
            words[i % 12] + u' ' + words[(i * 7 + 3) % 12] + u' ' + QString::number(i) + u".pdf"_s;
        materials.push_back(makeRef<StudyMaterial>(StudyMaterial{
            .id = QString::number(i, 16).rightJustified(32, u'0'),
            .name = name,
            .extension = u"pdf"_s,
            .disciplineId = u"d1"_s,
            .scope = MaterialScope::discipline,
            .size = 1'000 + i,
            .category = MaterialCategory::lesson,
        }));
    }
    const auto discipline =
        makeRef<Discipline>(Discipline{.id = u"d1"_s, .name = u"Química"_s, .color = 0xFF73D2EA});
    return makeRef<StudyState>(StudyState::Fields{.disciplines = {discipline}, .materials = materials});
}

void panelKeystroke(benchmark::State &state)
{
    const bool draw = state.range(0) != 0;
    setReducedMotion(true);
    PanelBenchRepository repository;
    StudyController controller({.repository = repository}, panelBenchState());
    controller.selectDiscipline(u"d1"_s);
    QWidget window;
    window.resize(520, 760);
    // Nothing is added, opened or copied here: the services answer nothing.
    const auto none = []() -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; };
    MaterialsPanelServices services{
        .picker = none,
        .pdfOpener = [](StudyMaterial, QByteArray) -> QCoro::Task<> { co_return; },
        .exportFiles = FileSelectorMaterialExportFiles(
            [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }),
        .pasteReader = none,
        .fileReader = [](QStringList) -> QCoro::Task<QList<ImportedStudyMaterial>> { co_return {}; },
        .folderFiles =
            TemporaryMaterialFolderFiles([] { return QString(); }, [](const QString &) { return false; }),
    };
    auto *panel = new MaterialsPanel({.controller = &controller, .services = std::move(services)}, &window);
    panel->setGeometry(10, 10, 480, 720);
    window.show();
    QApplication::processEvents();
    panel->findChild<QAbstractButton *>(u"material-search-toggle"_s)->click();
    auto *field = panel->findChild<QLineEdit *>(u"material-search-input"_s);
    QPixmap frame(panel->size());
    // Growing prefixes; every third one matches nothing, the others a few hundred rows.
    const QString typed = u"funcao quimica"_s;
    qsizetype length = 1;
    for (auto _ : state) {
        field->setText(typed.left(length));
        if (draw) {
            QApplication::sendPostedEvents();
            panel->render(&frame);
        } else {
            // Rows that went off screen are deleted later; that is part of the step.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        benchmark::DoNotOptimize(panel->shown().size());
        length = length % typed.size() + 1;
    }
    delete panel;
}
// 0: the redraw of the panel's state only; 1: with the layout and the paint of the frame.
BENCHMARK(panelKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
