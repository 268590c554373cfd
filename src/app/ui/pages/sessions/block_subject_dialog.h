// The block subject picker: an existing discipline, a built-in name nobody uses yet, or a new
// discipline drafted in "Nova disciplina". It changes nothing in the study state: a new
// discipline travels as a draft and is created only when the block is saved.
#pragma once

#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_draft.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

class TirDialogRoute;
class TirFormButton;
class TirIconButton;

/** Exactly one of the two is set. */
struct BlockSubjectSelection {
    std::optional<QString> disciplineId;
    std::optional<DisciplineDraft> draft;
};

/**
 * The picker's content. Keys: "block-subject-picker", "block-subject-search",
 * "block-subject-clear", "block-subject-current", "block-subject-count", "block-subject-list",
 * "block-subject-empty", "block-subject-option-<id>", "block-subject-masters",
 * "block-subject-master-<name>".
 */
class BlockSubjectPicker final : public QWidget {
public:
    static constexpr int kContentWidth = 420;

    BlockSubjectPicker(QList<DisciplineRef> disciplines, std::optional<QString> disciplineId,
                       std::optional<DisciplineDraft> draft, TirDialogRoute &route,
                       QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return _search; }
    /** "Nova disciplina"; given by the opener, which places it among the actions. */
    void setNewButton(TirFormButton *button);

    /** The offered disciplines whose search key holds the query's. */
    [[nodiscard]] QList<DisciplineRef> matchingDisciplines(const QString &query) const;
    /** The built-in names nobody uses whose search key holds the query's. */
    [[nodiscard]] QStringList matchingMasters(const QString &query) const;
    /** 64 per row, at most 0.32 of the window's height and 280, at least 100. */
    [[nodiscard]] static int listHeight(int rows, int windowHeight);

    void chooseDiscipline(const QString &id);
    void chooseMaster(const QString &name);
    QCoro::Task<> createDiscipline();

private:
    void setQuery(const QString &query);
    void submitSearch();
    void rebuildList();
    [[nodiscard]] quint32 nextColor() const;
    void close(const BlockSubjectSelection &selection);

    TirDialogRoute &_route;
    QList<DisciplineRef> _disciplines;
    std::optional<QString> _disciplineId;
    std::optional<DisciplineDraft> _draft;
    QHash<QString, QString> _names;
    QStringList _masters;
    QString _query;
    bool _done = false;
    bool _creating = false;
    QLineEdit *_search;
    TirIconButton *_clear;
    QLabel *_count;
    QScrollArea *_list;
    QWidget *_rows = nullptr;
    QLabel *_empty;
    QPointer<TirFormButton> _new;
};

/**
 * Opens the picker over `context` and completes with the choice, or none when it was closed
 * without one. Keys of the actions: "block-subject-new", "block-subject-cancel", and the close
 * button "block-subject-close".
 */
[[nodiscard]] QCoro::Task<std::optional<BlockSubjectSelection>>
blockSubjectDialog(QWidget *context, QList<DisciplineRef> disciplines, std::optional<QString> disciplineId,
                   std::optional<DisciplineDraft> draft);

} // namespace tirven
