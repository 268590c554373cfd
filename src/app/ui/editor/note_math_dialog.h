// The dialog that writes or edits one inline formula: a field for each part, a live preview, the
// kind buttons for a new formula and the conversion of backslash commands into symbols. It hands
// the formula back; the caller puts it into its document.
#pragma once

#include "domain/notes/note_math.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace tirven {

class NoteMathView;
class TirButton;

/**
 * The dialog's content. Keys: "math-kind-" + kind name, "math-top", "math-bottom",
 * "math-convert-commands", "math-conversion-status", "math-preview", "math-error".
 */
class NoteMathDialog final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 360;
    static constexpr int kMaxClusters = 240;

    /** `top` and `bottom` are the text controllers the opener owns; the dialog fills them. */
    NoteMathDialog(NoteMathKind kind, std::optional<NoteMath> initial, QLineEdit *top, QLineEdit *bottom,
                   QWidget *parent = nullptr);

    [[nodiscard]] NoteMathKind kind() const { return _kind; }
    [[nodiscard]] bool isEditing() const { return _editing; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString applyText() const
    {
        return _editing ? QStringLiteral("Salvar") : QStringLiteral("Inserir");
    }

    /** The dialog's title, kept in step with the kind. */
    void setTitleLabel(QLabel *label) { _title = label; }

    void chooseKind(NoteMathKind kind);
    /** Closes with the formula, or shows why the parts are refused. */
    void apply();
    void convertCommands();
    /** Closes with `result` (none: without a formula); only the first call counts. */
    void close(std::optional<NoteMath> result = std::nullopt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool canAct() const;
    [[nodiscard]] std::optional<NoteMath> preview() const;
    void edited();
    void refresh();

    NoteMathKind _kind;
    bool _editing;
    QLineEdit *_top;
    QLineEdit *_bottom;
    QLabel *_title = nullptr;
    QLabel *_topLabel = nullptr;
    QLabel *_bottomLabel = nullptr;
    QList<TirButton *> _kindButtons;
    QLabel *_status = nullptr;
    NoteMathView *_preview = nullptr;
    QLabel *_error = nullptr;
    bool _closing = false;
    /** Input methods still composing in the top and the bottom field. */
    bool _composing[2] = {false, false};
};

/**
 * Opens the dialog for a new formula of `kind` or to edit `initial`; completes with the formula
 * applied, or none when closed without applying (Cancelar, Escape, a click outside).
 */
[[nodiscard]] QCoro::Task<std::optional<NoteMath>> showNoteMathDialog(QWidget *context, NoteMathKind kind,
                                                                      std::optional<NoteMath> initial);

} // namespace tirven
