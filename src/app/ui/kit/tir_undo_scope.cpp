/*
 * Runs the one armed undo when Ctrl+Z or Meta+Z is pressed anywhere in the application. The scope
 * installs itself as an event filter on the application object, and eventFilter hands key presses
 * to onKey, which checks the key, the modifiers and the focus. A key press that fires empties both
 * slots, so a second one passes through until arm is called again.
 */
#include "ui/kit/tir_undo_scope.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tirven {

// The flag is set before the callback runs, so a callback that reaches this action again returns
// at once instead of recursing.
void TirUndoAction::operator()()
{
    if (_used)
        return;
    _used = true;
    if (_callback)
        _callback();
}

TirUndoScope::TirUndoScope(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    qApp->installEventFilter(this);
}

TirUndoScope::~TirUndoScope()
{
    qApp->removeEventFilter(this);
}

TirUndoScope *TirUndoScope::maybeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = dynamic_cast<const TirUndoScope *>(w))
            return const_cast<TirUndoScope *>(scope);
    }
    return nullptr;
}

void TirUndoScope::arm(TirUndoActionRef undo, std::function<void()> keyAction)
{
    _undo = std::move(undo);
    _keyAction = std::move(keyAction);
}

// Compares pointers, so a notice that closes late cannot clear an undo armed after its own.
void TirUndoScope::disarm(const TirUndoActionRef &undo)
{
    if (_undo != undo)
        return;
    _undo.reset();
    _keyAction = nullptr;
}

bool TirUndoScope::onKey(const QKeyEvent &event)
{
    if (!_undo || event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    if (event.key() != Qt::Key_Z)
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (!(mods & (Qt::ControlModifier | Qt::MetaModifier)) || (mods & (Qt::ShiftModifier | Qt::AltModifier)))
        return false;
    // A text field's own undo comes first.
    if (editingText())
        return false;
    // The slots are emptied before the action runs. If the action arms a new undo, that one
    // survives; clearing afterwards would wipe it.
    const auto keyAction = std::move(_keyAction);
    _undo.reset();
    _keyAction = nullptr;
    if (keyAction)
        keyAction();
    return true;
}

bool TirUndoScope::editingText()
{
    // Focus may sit on an inner part of an editor, so the parents are checked as well. A read-only
    // field does not count, but the walk continues past it.
    for (const QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *line = qobject_cast<const QLineEdit *>(w); line && !line->isReadOnly())
            return true;
        if (auto *text = qobject_cast<const QTextEdit *>(w); text && !text->isReadOnly())
            return true;
        if (auto *plain = qobject_cast<const QPlainTextEdit *>(w); plain && !plain->isReadOnly())
            return true;
        if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w); spin && !spin->isReadOnly())
            return true;
    }
    return false;
}

bool TirUndoScope::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true stops the event here, so the focused widget never sees the key.
    if (event->type() == QEvent::KeyPress && onKey(*static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace tirven
