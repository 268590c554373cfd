// "Filtrar disciplinas": the disciplines the insights page's report and charts are limited to.
// It refuses a choice made against a discipline list that changed while it was open.
#pragma once

#include "domain/disciplines/discipline.h"
#include "domain/insights/study_report.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace tirven {

class StudyController;
class TirDialogRoute;

struct ReportSubjectSelection {
    /** None means every discipline. */
    DisciplineFilter ids;
};

/**
 * The dialog's content. Keys: "report-subject-search", "report-subject-all",
 * "report-subject-none", "report-subject-count", "report-subject-list",
 * "report-subject-empty", "report-subject-<id>", "report-subject-error".
 */
class ReportSubjectPicker final : public QWidget {
public:
    static constexpr int kContentWidth = 460;

    ReportSubjectPicker(StudyController &controller, const DisciplineFilter &current, int windowHeight,
                        QWidget *parent = nullptr);

    [[nodiscard]] const DisciplineFilter &selection() const { return _selection; }
    [[nodiscard]] QLineEdit *searchField() const { return _search; }
    void setQuery(const QString &query);
    void selectAll();
    void selectNone();
    void setChecked(const QString &id, bool on);
    /** The selection when the controller's disciplines are still those of the opening; none and
        the error shown otherwise. */
    [[nodiscard]] std::optional<ReportSubjectSelection> apply();
    /** clamp(0.32 × the window's height, 100, 320). */
    [[nodiscard]] static int listHeight(int windowHeight);

private:
    void rebuild();

    QPointer<StudyController> _controller;
    QList<DisciplineRef> _disciplines;
    qint64 _revision;
    QSet<QString> _idsAtOpening;
    DisciplineFilter _selection;
    QString _query;
    QLineEdit *_search;
    QLabel *_count;
    QScrollArea *_list;
    QLabel *_empty;
    QLabel *_error;
};

/** The chosen selection, or none when cancelled or dismissed. */
[[nodiscard]] QCoro::Task<std::optional<ReportSubjectSelection>>
reportSubjectDialog(QWidget *context, StudyController &controller, DisciplineFilter current);

} // namespace tirven
