/*
 * Builds the restore dialog's form and drives it from a few state fields. The text, pasted or read
 * from a file, sits in the text field; check() awaits inspectBackup on it and keeps the inventory
 * with the exact text, and restore() later hands that kept text to the callback. refresh() derives
 * what is shown and enabled from those fields, so a state change comes first and refresh() after
 * it. The form may be destroyed during either wait, so both coroutines test a guarded pointer
 * before touching members again. showBackupRestoreDialog puts the form in a route and returns the
 * route's result as a bool.
 */
#include "ui/pages/backup/backup_restore_dialog.h"

#include "base/errors.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kRestoreContentWidth = 460;

// Shared by check() and restore(), which both stop with this message once isCurrent returns false.
const QString kRestoreLibraryChanged = u"A biblioteca mudou. Cancele e abra o backup novamente."_s;

// Takes the error colour from the theme found through `context`, with a fixed light red when there
// is no theme.
QColor restoreErrorColor(const QWidget *context)
{
    const TirThemeRef theme = tirThemeOf(context);
    return theme ? theme->colorScheme.error : QColor(0xFFFF6B6B);
}

// Plain text format keeps a profile name or an error message that contains markup from being
// rendered as such. The accessible name is copied once here, so code that changes the text later
// has to set it again, as refresh() does.
QLabel *restoreLine(const QString &key, const QString &text, QWidget *parent, const QColor &color,
                    qreal size = 14, int weight = 400)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size, weight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// One row of the inventory table: its key, its label and the two values.
struct RestoreRow {
    // Goes into the object names of the row's cells: "goal" gives backup-restore-goal-label,
    // backup-restore-goal-current and backup-restore-goal-backup.
    QString key;
    QString label;
    QString current;
    QString backup;
};

// Runs both inventories through the same formatters, so equal contents read the same in both
// columns. An empty profile name or goal gets a placeholder text instead of a blank cell. The list
// order is the order of the table rows.
QList<RestoreRow> restoreRows(const BackupInventory &current, const BackupInventory &backup)
{
    const auto name = [](const BackupInventory &i) {
        return i.profileName.isEmpty() ? u"Sem nome"_s : i.profileName;
    };
    const auto photo = [](const BackupInventory &i) { return i.hasPhoto ? u"Sim"_s : u"Não"_s; };
    const auto goal = [](const BackupInventory &i) { return i.goal.isEmpty() ? u"Não definido"_s : i.goal; };
    const auto count = [](qsizetype n) { return QString::number(n); };
    return {
        {u"profile"_s, u"Nome do perfil"_s, name(current), name(backup)},
        {u"photo"_s, u"Foto do perfil"_s, photo(current), photo(backup)},
        {u"goal"_s, u"Objetivo"_s, goal(current), goal(backup)},
        {u"disciplines"_s, u"Disciplinas"_s, count(current.disciplines), count(backup.disciplines)},
        {u"pages"_s, u"Páginas de notas"_s, count(current.notePages), count(backup.notePages)},
        {u"images"_s, u"Imagens das notas"_s, count(current.noteImages), count(backup.noteImages)},
        {u"materials"_s, u"Materiais de apoio"_s, count(current.disciplineMaterials),
         count(backup.disciplineMaterials)},
        {u"planning"_s, u"Documentos do planejamento"_s, count(current.planningDocuments),
         count(backup.planningDocuments)},
        {u"blocks"_s, u"Sessões"_s, count(current.blocks), count(backup.blocks)},
        {u"entries"_s, u"Registros de estudo"_s, count(current.entries), count(backup.entries)},
    };
}

// The content of the dialog and its state. The buttons live in the dialog's action row; the
// text field is the opener's and outlives the dialog until its closing motion has ended.
class BackupRestoreDialog final : public QWidget {
public:
    // `_fromFile` is computed from `_args`, not from the moved-out parameter. This works because
    // `_args` is declared first and members are initialised in declaration order.
    BackupRestoreDialog(BackupRestoreDialogArgs args, QPlainTextEdit *field, QWidget *parent)
        : QWidget(parent)
        , _args(std::move(args))
        , _fromFile(_args.text.has_value())
        , _field(field)
    {
        setObjectName(u"backup-restore-dialog"_s);
        const QColor muted = QColor::fromRgba(TirColors::muted);
        const QColor ink = QColor::fromRgba(TirColors::lightInk);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        _prompt = restoreLine(u"backup-restore-prompt"_s,
                              u"Cole o JSON do backup para conferir antes de restaurar."_s, this, muted);
        column->addWidget(_prompt);

        // The field arrives without a parent and is shown inside this form; from here on it is
        // part of the form's widget tree.
        _field->setParent(this);
        _field->setObjectName(u"backup-restore-text"_s);
        _field->setAccessibleName(u"JSON do backup"_s);
        _field->setPlaceholderText(u"JSON do Tirven…"_s);
        _field->setFont(TirFonts::text(14));
        _field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        const int line = QFontMetrics(_field->font()).lineSpacing();
        // Between four and seven lines of text plus 16 px: with a line spacing of 20 px the field
        // is 96 to 156 px high.
        _field->setMinimumHeight(4 * line + 16);
        _field->setMaximumHeight(7 * line + 16);
        KitFieldLook look = kitFieldLook(parent ? parent : this);
        look.text = ink;
        look.disabledText = muted;
        look.padding = {6, 6, 6, 6};
        makeKitField(_field, look);
        // A file's text goes through the field too, although the field stays hidden then. check()
        // can so read its text from one place in both modes.
        if (_args.text)
            _field->setPlainText(*_args.text);
        column->addWidget(_field);

        _status = restoreLine(u"backup-restore-status"_s, QString(), this, muted);
        column->addWidget(_status);

        _intro = restoreLine(u"backup-restore-intro"_s,
                             u"Confira o conteúdo que vai substituir sua biblioteca:"_s, this, ink);
        column->addWidget(_intro);
        _table = new QWidget(this);
        _table->setObjectName(u"backup-restore-inventory"_s);
        _table->setAccessibleName(u"Conteúdo atual e do backup"_s);
        _grid = new QGridLayout(_table);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setHorizontalSpacing(16);
        _grid->setVerticalSpacing(6);
        _grid->setColumnStretch(0, 3);
        _grid->setColumnStretch(1, 2);
        _grid->setColumnStretch(2, 2);
        column->addWidget(_table);
        _warning = restoreLine(
            u"backup-restore-warning"_s,
            u"Não é uma mesclagem: substitui os dados desta versão, incluindo perfil, notas, arquivos e "
            u"planejamento. A cópia local anterior é preservada. Salve um backup atual antes de continuar."_s,
            this, ink);
        column->addWidget(_warning);
        _note = restoreLine(u"backup-restore-note"_s,
                            u"As imagens contam arquivos únicos, inclusive referências preservadas para "
                            u"recuperação. Arquivos serão verificados novamente ao restaurar."_s,
                            this, muted, 12);
        column->addWidget(_note);

        _errorLabel = restoreLine(u"backup-restore-error"_s, QString(), this, restoreErrorColor(parent));
        column->addWidget(_errorLabel);
        column->addStretch();

        // The four buttons are made even when the mode never shows some of them, because refresh()
        // uses each pointer without a null test.
        _cancel = actionButton(u"backup-restore-cancel"_s, u"Cancelar"_s, TirButtonKind::text);
        connect(_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
        _edit = actionButton(u"backup-restore-edit"_s, u"Editar JSON"_s, TirButtonKind::outlined);
        connect(_edit, &QAbstractButton::clicked, this, [this] { edit(); });
        _check = actionButton(u"backup-restore-check"_s, u"Conferir backup"_s, TirButtonKind::filled);
        connect(_check, &QAbstractButton::clicked, this, [this] { check(); });
        _confirm =
            actionButton(u"backup-restore-confirm"_s, u"Restaurar e substituir"_s, TirButtonKind::filled);
        connect(_confirm, &QAbstractButton::clicked, this, [this] { restore(); });
        // Has to stay last: it touches the labels, the table, the field and the buttons created
        // above.
        refresh();
    }

    // Read once by the opener, in the order in which the buttons are handed to the action row.
    [[nodiscard]] QList<QWidget *> actions() const { return {_cancel, _edit, _check, _confirm}; }
    [[nodiscard]] QPlainTextEdit *field() const { return _field; }
    [[nodiscard]] bool fromFile() const { return _fromFile; }

    /** Checks the field's text; the inventory and the checked text are kept when it passes. */
    QCoro::Task<> check()
    {
        // Covers a second press while a check runs, and the delayed automatic check arriving after
        // the dialog was cancelled.
        if (!allowed())
            co_return;
        const QPointer<BackupRestoreDialog> self(this);
        // Also clears the previous error and disables the field, so the text cannot be edited
        // while it is being checked.
        setBusy(true);
        // Copied: the dialog may be gone when the wait ends.
        const std::function<bool()> isCurrent = _args.isCurrent;
        // An empty callback counts as "still current", so the test is skipped then.
        if (isCurrent && !isCurrent()) {
            fail(kRestoreLibraryChanged);
            co_return;
        }
        // Read before the wait and stored below only on success, so the text restored later is the
        // one this inventory describes.
        const QString text = _field->toPlainText();
        std::optional<BackupInventory> inventory;
        QString error;
        try {
            QCoro::Task<BackupInventory> inspecting = inspectBackup(text);
            inventory = co_await std::move(inspecting);
        } catch (...) {
            // The button and timer callbacks drop the returned task, so a failure has to become
            // dialog text here to reach the user.
            error = u"Não foi possível conferir o backup.\n"_s + failureText(std::current_exception());
        }
        // The pointer is tested first because `_closed` is itself a member and may not be read
        // once the form is gone.
        if (!self || _closed)
            co_return;
        // The library may have changed during the wait, which makes a passed check worthless. When
        // the inspection itself failed there is no inventory, and its own error is kept.
        if (inventory && isCurrent && !isCurrent())
            error = kRestoreLibraryChanged;
        if (!error.isEmpty()) {
            fail(error);
            co_return;
        }
        // These two are set together, since restore() refuses to start unless both are present.
        // The table is filled before setBusy(false) calls refresh(), which makes it visible.
        _inventory = std::move(inventory);
        _checkedText = text;
        showInventory();
        setBusy(false);
    }

    /** Restores exactly the text that was checked, then closes with true. */
    QCoro::Task<> restore()
    {
        // Without a passed check there is nothing to restore, even if the call comes from
        // somewhere other than the button.
        if (!allowed() || !_inventory || !_checkedText)
            co_return;
        const QPointer<BackupRestoreDialog> self(this);
        // With an inventory present, refresh() words the status as a restore instead of a check.
        setBusy(true);
        const std::function<bool()> isCurrent = _args.isCurrent;
        if (isCurrent && !isCurrent()) {
            fail(kRestoreLibraryChanged);
            co_return;
        }
        // The callback and the text live in this frame while the restore runs.
        const std::function<QCoro::Task<>(QString)> restoring = _args.restore;
        const QString text = *_checkedText;
        QString error;
        try {
            // A missing callback takes the same way out as a failed restore, so it shows as an
            // error and the dialog does not close with true.
            if (!restoring)
                throw StateError();
            QCoro::Task<> task = restoring(text);
            co_await std::move(task);
        } catch (...) {
            error = u"Não foi possível restaurar o backup.\n"_s + failureText(std::current_exception());
        }
        // `_closed` is left for later here, unlike in check(): the busy state is ended first in
        // either case.
        if (!self)
            co_return;
        if (!error.isEmpty()) {
            // The inventory and the checked text stay in place, so the user can press restore
            // again without a new check.
            fail(error);
            co_return;
        }
        setBusy(false);
        if (_closed)
            co_return;
        // Set before pop() so that allowed() refuses further presses, and Escape, while the route
        // is closing.
        _closed = true;
        if (TirDialogRoute *route = TirDialogRoute::of(this))
            route->pop(true);
    }

    // Closes with false. A running check or restore makes allowed() fail, so neither the button
    // nor Escape can leave the dialog at that time.
    void cancel()
    {
        if (!allowed())
            return;
        _closed = true;
        if (TirDialogRoute *route = TirDialogRoute::of(this))
            route->pop(false);
    }

    /** Forgets the check: the field comes back, and a restore needs a new check. */
    void edit()
    {
        // A text from a file has no visible field to go back to, so there is nothing to edit.
        if (!allowed() || _fromFile)
            return;
        _inventory.reset();
        _checkedText.reset();
        _error.reset();
        refresh();
        // Comes after refresh(), which has just made the field visible again.
        _field->setFocus(Qt::OtherFocusReason);
    }

protected:
    // Works because showBackupRestoreDialog installs this form as an event filter on the route;
    // the form would not see the route's key presses otherwise.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The route leaves Escape alone (a tap outside does not close this dialog): it cancels here.
        if (event->type() == QEvent::KeyPress && watched == TirDialogRoute::of(this)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                // The key counts as handled even when cancel() refuses, so Escape during a check
                // or a restore does not travel further.
                cancel();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    TirButton *actionButton(const QString &key, const QString &text, TirButtonKind kind)
    {
        // Parented to the dialog until the action row takes it.
        auto *button = new TirButton(text, kind, this);
        button->setObjectName(key);
        button->setAccessibleName(text);
        return button;
    }

    // Mounted, not busy, not closed, and no other dialog over this one.
    [[nodiscard]] bool allowed() const
    {
        if (_busy || _closed)
            return false;
        const TirDialogRoute *route = TirDialogRoute::of(this);
        if (!route || route->isClosing())
            return false;
        const QWidget *window = route->parentWidget();
        if (!window)
            return false;
        // A widget's children are kept in stacking order, so those after this route lie above it.
        // With the route at index 3 of 6, indexes 4 and 5 are looked at. Hidden or closing dialogs
        // do not block.
        const QObjectList siblings = window->children();
        for (qsizetype i = siblings.indexOf(route) + 1; i < siblings.size(); ++i) {
            const auto *other = qobject_cast<const TirDialogRoute *>(siblings[i]);
            if (other && !other->isClosing() && other->isVisible())
                return false;
        }
        return true;
    }

    // Starting work drops the old error; ending it leaves the error alone. refresh() runs either
    // way.
    void setBusy(bool busy)
    {
        _busy = busy;
        if (busy)
            _error.reset();
        refresh();
    }

    // Ends the busy state as well, so callers need no setBusy(false) after it and the buttons
    // become usable again.
    void fail(const QString &message)
    {
        _error = message;
        _busy = false;
        refresh();
    }

    // Rebuilds the table from scratch, since a new check after an edit brings other values. It
    // does not change visibility; that is left to refresh().
    void showInventory()
    {
        // Deleting a layout item does not delete its widget, so both are deleted. Old labels would
        // otherwise stay in the table under the same object names as the new ones.
        while (QLayoutItem *item = _grid->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!_inventory)
            return;
        const QColor muted = QColor::fromRgba(TirColors::muted);
        const QColor ink = QColor::fromRgba(TirColors::lightInk);
        const auto cell = [&](const QString &key, const QString &text, const QColor &color, int weight) {
            QLabel *label = restoreLine(u"backup-restore-"_s + key, text, _table, color, 13, weight);
            label->setTextInteractionFlags(Qt::NoTextInteraction);
            return label;
        };
        _grid->addWidget(cell(u"header-label"_s, QString(), muted, 400), 0, 0);
        _grid->addWidget(cell(u"header-current"_s, u"Atual ao abrir"_s, muted, 600), 0, 1);
        _grid->addWidget(cell(u"header-backup"_s, u"Backup"_s, muted, 600), 0, 2);
        // Row 0 holds the headers.
        int row = 1;
        for (const RestoreRow &r : restoreRows(_args.current, *_inventory)) {
            _grid->addWidget(cell(r.key + u"-label"_s, r.label, muted, 400), row, 0);
            _grid->addWidget(cell(r.key + u"-current"_s, r.current, ink, 400), row, 1);
            _grid->addWidget(cell(r.key + u"-backup"_s, r.backup, ink, 600), row, 2);
            ++row;
        }
    }

    // Turns the state into what the user sees. With pasted text and no inventory, the prompt, the
    // field, Cancel and the check button show; with an inventory, the table, the texts around it,
    // edit and restore replace them. With a file's text the check and edit buttons stay hidden, so
    // after a failed check Cancel is the one button left.
    void refresh()
    {
        const bool known = _inventory.has_value();
        _prompt->setVisible(!known && !_fromFile);
        _field->setVisible(!known && !_fromFile);
        _field->setEnabled(!_busy);
        // An inventory exists only after a passed check, so being busy with one means that a
        // restore is running.
        _status->setText(known ? u"Restaurando…"_s : u"Conferindo backup…"_s);
        _status->setAccessibleName(_status->text());
        _status->setVisible(_busy);
        _intro->setVisible(known);
        _table->setVisible(known);
        _warning->setVisible(known);
        _note->setVisible(known);
        _errorLabel->setText(_error.value_or(QString()));
        _errorLabel->setAccessibleName(_errorLabel->text());
        _errorLabel->setVisible(_error.has_value());
        _cancel->setEnabled(!_busy);
        _edit->setVisible(known && !_fromFile);
        _edit->setEnabled(!_busy);
        _check->setVisible(!known && !_fromFile);
        _check->setEnabled(!_busy);
        _confirm->setVisible(known);
        _confirm->setEnabled(!_busy);
    }

    BackupRestoreDialogArgs _args;
    bool _fromFile;
    // Set exactly while a checked text is waiting to be restored; refresh() uses it to choose
    // between the two views.
    std::optional<BackupInventory> _inventory;
    std::optional<QString> _checkedText;
    std::optional<QString> _error;
    bool _busy = false;
    // Goes from false to true once and is never reset: the form has asked its route to close.
    bool _closed = false;

    QPlainTextEdit *_field;
    QLabel *_prompt;
    QLabel *_status;
    QLabel *_intro;
    QWidget *_table;
    QGridLayout *_grid;
    QLabel *_warning;
    QLabel *_note;
    QLabel *_errorLabel;
    TirButton *_cancel;
    TirButton *_edit;
    TirButton *_check;
    TirButton *_confirm;
};

} // namespace

QCoro::Task<bool> showBackupRestoreDialog(QWidget *context, BackupRestoreDialogArgs args)
{
    // The opener owns the text field and deletes it once the dialog has gone.
    auto *field = new QPlainTextEdit;
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        // `args` is moved into the form, so the builder can serve one dialog only, and later code
        // asks the form, not `args`, whether a file was given.
        auto *form = new BackupRestoreDialog(std::move(args), field, &route);
        route.installEventFilter(form);
        // The form is the timer's context object, so the call is dropped if the form is destroyed
        // first.
        if (form->fromFile()) {
            // After the first frame: the dialog shows before the check makes it busy.
            QTimer::singleShot(0, form, [form] { form->check(); });
        } else {
            route.setInitialFocus(field);
        }
        return new TirAlertDialog(u"Conferir e restaurar backup"_s, form, form->actions(), true,
                                  kRestoreContentWidth);
    };
    QList<QObject *> owned{field};
    const QVariant result = co_await showOwnedDialog(build, context, std::move(owned), false);
    // A result that holds no value converts to false and so reads as "not restored".
    co_return result.toBool();
}

} // namespace tirven
