// The discipline manager: the whole catalogue (the built-in names and the student's own
// disciplines) with a search, and one row's detail with what it holds, its study history and the
// actions that create, edit, clear or remove. It keeps no copy of the state: every change goes
// through the study controller, and destructive ones carry the data revision seen before asking.
#pragma once

#include "base/date_time.h"
#include "domain/disciplines/discipline_catalog.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

class StudyController;
class TirDialogRoute;
class TirFormButton;
class TirIconButton;

/**
 * The dialog's content: the list ("discipline-manager") or one row's detail
 * ("discipline-manager-detail"). Keys of the list: "discipline-manager-search",
 * "discipline-manager-clear", "discipline-manager-count", "discipline-manager-in-use",
 * "discipline-manager-list", "discipline-manager-empty", "discipline-manager-new",
 * "discipline-manager-close", "discipline-manager-row-<name>", "discipline-manager-used-<name>".
 * Of the detail: "discipline-manager-back", "discipline-manager-kind",
 * "discipline-manager-history", "discipline-manager-history-empty",
 * "discipline-manager-materials", "discipline-manager-clear-history",
 * "discipline-manager-clear-materials", "discipline-manager-delete", "discipline-manager-edit",
 * "discipline-manager-list-back". Both: "discipline-manager-error".
 */
class DisciplineManager final : public QWidget {
public:
    static constexpr int kContentWidth = 520;
    /** Materials listed in the detail before "e mais …". */
    static constexpr int kMaterialsShown = 8;

    /** `controller` must outlive the dialog or be destroyed with it. */
    DisciplineManager(StudyController &controller, TirDialogRoute &route, QWidget *parent = nullptr);

    /** 0.45 of the window's height, within 160 to 420. */
    [[nodiscard]] static int listHeight(int windowHeight);
    /** 72 per day and 22 per entry, at most 0.7 of the list's height. */
    [[nodiscard]] static int historyHeight(int listHeight, qsizetype days, qsizetype entries);
    /** The rows whose folded name holds the folded, trimmed query, in catalogue order. */
    [[nodiscard]] static QList<CatalogDiscipline> visibleRows(const QList<CatalogDiscipline> &catalog,
                                                              const QString &query);

    [[nodiscard]] QLineEdit *searchField() const { return _search; }
    [[nodiscard]] const std::optional<QString> &selectedKey() const { return _selectedKey; }
    [[nodiscard]] QString error() const { return _error.value_or(QString()); }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] const QList<CatalogDiscipline> &catalog() const { return _catalog; }

    /** The detail of the row named `name` (by name key), or the list for none; clears the error. */
    void showRow(const std::optional<QString> &name);
    QCoro::Task<> create();
    QCoro::Task<> remove();
    QCoro::Task<> clearMaterials();
    QCoro::Task<> clearHistory();
    void edit();

private:
    void refresh();
    void redraw();
    /** `toTop` for a new query; a redraw for a change elsewhere keeps the scroll position. */
    void rebuildList(bool toTop);
    void rebuildDetail(const CatalogDiscipline &row);
    void setError(const QString &message);
    void stale();
    void submitSearch();
    [[nodiscard]] std::optional<CatalogDiscipline> selectedRow() const;
    [[nodiscard]] QLabel *errorLabel(QWidget *parent) const;

    QPointer<StudyController> _controller;
    TirDialogRoute &_route;
    QList<CatalogDiscipline> _catalog;
    QString _query;
    std::optional<QString> _selectedKey;
    std::optional<QString> _error;
    bool _busy = false;

    QWidget *_listView;
    QLineEdit *_search;
    TirIconButton *_clear;
    QLabel *_count;
    QLabel *_inUse;
    QScrollArea *_list;
    QWidget *_rows = nullptr;
    QLabel *_empty;
    QLabel *_listError;
    TirFormButton *_new;
    QVBoxLayout *_column;
    QWidget *_detailView = nullptr;
};

/** "Hoje", "Ontem", else the weekday and the date ("sexta, 01/05/2026"). */
[[nodiscard]] QString historyDayLabel(const DateTime &day, const DateTime &now);

/** Opens "Gerenciar disciplinas"; completes when it closes. */
[[nodiscard]] QCoro::Task<> disciplineManagerDialog(QWidget *context, StudyController &controller);

/**
 * The danger confirmation of clearing a discipline's history or materials: the confirm button
 * stays disabled until "Entendo que não dá para desfazer." is ticked. True only for it. Keys:
 * `key` (dialog), "discipline-manager-sure", "discipline-manager-accept",
 * "discipline-manager-cancel".
 */
[[nodiscard]] QCoro::Task<bool> disciplineDangerConfirm(QWidget *context, QString key, QString title,
                                                        QString message, QString confirmLabel);

} // namespace tirven
