// The discipline editor: name, colour and the planned minutes of each of the discipline's study
// sessions, new sessions, and the removal of the whole discipline. It works on the sessions as
// they were when it opened and writes nothing when they, or the library, changed meanwhile.
#pragma once

#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_removal.h"
#include "domain/sessions/study_block.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tirven {

class DisciplineColorPicker;
class StudyController;
class TirDialogRoute;
class TirFormButton;

/**
 * The dialog's content. Keys: "discipline-editor", "discipline-editor-name",
 * "discipline-editor-add-session", "discipline-editor-error", "discipline-row-<id>",
 * "discipline-minutes-<id>" with "-minus", "-plus" and "-remove"; the total row's id is "total".
 * The swatches are "edit-subject-color-<i>".
 */
class DisciplineEditor final : public QWidget {
public:
    static constexpr int kContentWidth = 480;
    /** Sessions one opening of the dialog may add. */
    static constexpr int kMaxAdded = 20;
    /** Below this window width (or above a text scale of 1.3) a row's field stands under its label. */
    static constexpr int kStackedBelow = 520;

    /** `controller` must outlive the dialog or be destroyed with it. */
    DisciplineEditor(StudyController &controller, Discipline discipline, TirDialogRoute &route,
                     QWidget *parent = nullptr);

    [[nodiscard]] static bool stackedRows(qreal windowWidth, qreal textScale);
    /** The trimmed text as a decimal integer, or none. */
    [[nodiscard]] static std::optional<qint64> parseMinutes(const QString &text);

    [[nodiscard]] QLineEdit *nameField() const { return _name; }
    [[nodiscard]] QLineEdit *totalField() const { return _total; }
    [[nodiscard]] QLineEdit *minutesField(const QString &rowId) const { return _minutes.value(rowId); }
    /** The ids of the snapshot's sessions, then the added rows. */
    [[nodiscard]] QStringList rows() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] bool isBusy() const { return _busy; }
    /** The sum of every row's minutes; none while a row does not parse. */
    [[nodiscard]] std::optional<qint64> sum() const;

    void stepSession(const QString &id, int step);
    void stepTotal(int step);
    void addSession();
    void removeAdded(const QString &id);
    void save();
    QCoro::Task<> remove();

    /** The footer's actions; `remove` is null for a built-in discipline. */
    void setActions(TirFormButton *remove, TirFormButton *cancel, TirFormButton *save);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /** The parts of one minutes row that change after it is built. */
    struct Row {
        QWidget *widget = nullptr;
        QBoxLayout *box = nullptr;
        QLabel *label = nullptr;
        QLabel *status = nullptr;
    };

    void sessionChanged();
    void totalChanged();
    void splitTotal(qint64 total);
    [[nodiscard]] bool current() const;
    void stale();
    void setError(const QString &message);
    void clearError();
    void addRow(const QString &id, qint64 minutes, bool added);
    [[nodiscard]] Row makeRow(const QString &id, QLineEdit *field, int maxDigits, bool added);
    void refreshRows();
    void refreshActions();
    void placeRows();

    QPointer<StudyController> _controller;
    Discipline _discipline;
    TirDialogRoute &_route;
    qint64 _revision;
    QList<StudyBlock> _sessions;
    bool _master;
    quint32 _color;
    QStringList _added;
    int _nextNewNumber = 0;
    bool _busy = false;
    bool _stacked = false;

    QLineEdit *_name;
    DisciplineColorPicker *_picker;
    QLabel *_info;
    QLineEdit *_total;
    QVBoxLayout *_rowsLayout;
    QHash<QString, QLineEdit *> _minutes;
    QHash<QString, Row> _rowParts;
    TirFormButton *_add;
    QLabel *_error;
    QPointer<TirFormButton> _removeAction;
    QPointer<TirFormButton> _cancelAction;
    QPointer<TirFormButton> _saveAction;
};

/** Opens "Editar disciplina" for `discipline`; completes when it closes. */
[[nodiscard]] QCoro::Task<> editDisciplineDialog(QWidget *context, StudyController &controller,
                                                 Discipline discipline);

/** The lines of the removal confirmation's list, bullets included, the folder line last. */
[[nodiscard]] QStringList disciplineRemovalLines(const DisciplineFootprint &footprint, qint64 flashcards);

/**
 * Asks before a whole discipline goes: what goes with it, and a box to tick before "Excluir
 * disciplina" is enabled. True only for that button. Keys: "discipline-removal-confirm",
 * "discipline-removal-sure", "discipline-removal-accept", "discipline-removal-cancel".
 */
[[nodiscard]] QCoro::Task<bool> disciplineRemovalConfirm(QWidget *context, QString name,
                                                         DisciplineFootprint footprint, qint64 flashcards);

/** Number of flashcards of the discipline in the controller's library (0 without one). */
[[nodiscard]] qint64 disciplineFlashcardCount(const StudyController &controller, const QString &disciplineId);

} // namespace tirven
