// The dialog "Nova disciplina": the student names a discipline that does not exist yet and picks
// its colour. It creates nothing: the caller decides what the returned draft becomes.
#pragma once

#include "domain/disciplines/discipline_draft.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace tirven {

class DisciplineColorPicker;
class TirDialogRoute;

/**
 * The dialog's content. Keys: "block-new-subject-dialog", "block-new-subject-name",
 * "block-new-subject-error", the swatches "block-new-subject-color-<i>".
 */
class DisciplineDraftEditor final : public QWidget {
public:
    /** Longest trimmed name in UTF-16 units; the field also stops at this many characters. */
    static constexpr qsizetype kMaxName = 80;

    DisciplineDraftEditor(QString name, quint32 color, QSet<quint32> used, TirDialogRoute &route,
                          QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *field() const { return _field; }
    [[nodiscard]] quint32 color() const { return _color; }
    /** The name's message, or none. */
    [[nodiscard]] static std::optional<QString> nameError(const QString &name);

    /** Checks the name and closes once with the draft; the first success is the only one. */
    void submit();

private:
    void setColor(quint32 color);

    TirDialogRoute &_route;
    QLineEdit *_field;
    QLabel *_error;
    DisciplineColorPicker *_picker;
    quint32 _color;
    bool _submitted = false;
};

/**
 * Opens "Nova disciplina" with the suggested colour and name and the colours in use; completes
 * with the confirmed draft (name trimmed), or none when cancelled or dismissed. Keys of the
 * actions: "block-new-subject-cancel", "block-new-subject-use".
 */
[[nodiscard]] QCoro::Task<std::optional<DisciplineDraft>>
disciplineDraftDialog(QWidget *context, quint32 color, QString name, QSet<quint32> used);

} // namespace tirven
