// The block editor: adds a study block to the queue or changes one (discipline and planned time,
// 1 minute to 24 hours), and deletes it when editing. It never changes the state itself: the
// controller's block operations refuse when the data moved, and the dialog then says so.
#pragma once

#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_draft.h"
#include "domain/sessions/study_block.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace tirven {

class DurationStepInput;
class StudyController;
class TirDialogRoute;
class TirFormButton;
class TirIconButton;

/**
 * The dialog's content. Keys: "block-editor", "block-subject", "block-subject-name",
 * "block-subject-hint", "block-editor-error", "block-hours", "block-hours-minus",
 * "block-hours-plus", "block-minutes", "block-minutes-minus", "block-minutes-plus".
 */
class BlockEditor final : public QWidget {
public:
    static constexpr int kContentWidth = 472;
    /** Planned time of a new block. */
    static constexpr qint64 kDefaultMs = 7'200'000;

    /** `block` none creates a block; `controller` must outlive the dialog or be destroyed with it. */
    BlockEditor(StudyController &controller, std::optional<StudyBlock> block, TirDialogRoute &route,
                QWidget *parent = nullptr);

    [[nodiscard]] bool isCreating() const { return !_block.has_value(); }
    /** Minutes of the two texts, or none when they make no total of 0 to 1440. */
    [[nodiscard]] static std::optional<int> totalOf(const QString &hours, const QString &minutes);
    [[nodiscard]] std::optional<int> total() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] QLineEdit *hoursField() const { return _hours; }
    [[nodiscard]] QLineEdit *minutesField() const { return _minutes; }

    void step(int delta);
    void save();
    QCoro::Task<> chooseSubject();
    QCoro::Task<> deleteBlock();

    /** The save and delete actions, which the opener places in the footer. */
    void setActions(TirFormButton *save, TirFormButton *remove);

private:
    QWidget *durationPart(const QString &key, const QString &caption, const QString &suffix, QLineEdit *field,
                          DurationStepInput *&input, TirIconButton *&minus, TirIconButton *&plus);
    void refresh();
    void showError(const QString &message);
    void clearError();
    [[nodiscard]] QString staleMessage() const;
    [[nodiscard]] QString subjectLabel() const;

    QPointer<StudyController> _controller;
    std::optional<StudyBlock> _block;
    TirDialogRoute &_route;
    qint64 _revision;
    QList<DisciplineRef> _subjects;
    std::optional<QString> _subject;
    std::optional<DisciplineDraft> _draft;
    bool _choosing = false;
    bool _saving = false;
    TirFormButton *_subjectButton;
    QLabel *_subjectName;
    QLabel *_subjectHint;
    QLineEdit *_hours;
    QLineEdit *_minutes;
    DurationStepInput *_hoursInput = nullptr;
    DurationStepInput *_minutesInput = nullptr;
    TirIconButton *_hoursMinus = nullptr;
    TirIconButton *_hoursPlus = nullptr;
    TirIconButton *_minutesMinus = nullptr;
    TirIconButton *_minutesPlus = nullptr;
    QLabel *_error;
};

/** Opens the editor to create a block; completes when it closes. */
[[nodiscard]] QCoro::Task<> addBlockDialog(QWidget *context, StudyController &controller);

/**
 * Opens the editor for `block`, only while the controller still holds a block of its id and no
 * other dialog covers `context`; otherwise completes at once and shows nothing. Keys of the
 * actions: "block-editor-delete", "block-editor-cancel", "block-editor-save", "block-editor-close".
 */
[[nodiscard]] QCoro::Task<> editBlockDialog(QWidget *context, StudyController &controller, StudyBlock block);

} // namespace tirven
