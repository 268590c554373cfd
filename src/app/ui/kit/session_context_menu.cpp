/*
 * Opens a popup menu for a wrapped widget from the right button, a long left press or the
 * keyboard. Input from the subtree arrives in eventFilter, which handles keys itself and hands
 * mouse events to pointer; all ways end in open. There _menu is the guard: it is set while a menu
 * shows and cleared as it hides. Choices come back through a queued call to onSelected.
 */
#include "ui/kit/session_context_menu.h"

#include "ui/kit/subtree_input_hub.h"
#include "ui/kit/tir_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

SessionContextMenu::SessionContextMenu(QWidget *child, SessionContextMenuArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
{
    setFocusPolicy(Qt::NoFocus);
    if (!_args.label.isEmpty())
        setAccessibleDescription(_args.label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    SubtreeInputHub::watch(this);
}

SessionContextMenu::~SessionContextMenu()
{
    SubtreeInputHub::unwatch(this);
    // Done while the members still live, since the aboutToHide handler touches _menu; with no menu
    // open this does nothing.
    delete _menu;
}

bool SessionContextMenu::opensMenu(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier));
}

bool SessionContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::KeyPress)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    // isAncestorOf stops at window borders, so events inside the popup, a window of its own, do
    // not count as input from the content.
    if (!target || (target != this && !isAncestorOf(target)))
        return false;
    if (type == QEvent::KeyPress) {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        if (!opensMenu(key.key(), key.modifiers()))
            return false;
        // A key has no position, so the menu opens at the centre of the content.
        open();
        event->accept();
        return true;
    }
    // The press still reaches what lies below: the menu only listens.
    pointer(*event);
    return false;
}

void SessionContextMenu::pointer(const QEvent &event)
{
    const auto &mouse = static_cast<const QMouseEvent &>(event);
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (mouse.button() == Qt::RightButton) {
            _longPress.cancel();
            // Asks for the left button alone: pressing a second button while the left is held ends
            // the wait instead of starting one.
            open(mouse.globalPosition().toPoint());
        } else if (mouse.buttons() == Qt::LeftButton) {
            _pressAt = mouse.globalPosition();
            Clock &clock = _args.clock ? *_args.clock : systemClock();
            const QPoint at = _pressAt.toPoint();
            // The point is copied, so the menu opens where the press began even if the pointer has
            // drifted a little since.
            _longPress = clock.singleShot(kLongPressMs, [this, at] { open(at); });
        } else {
            _longPress.cancel();
        }
        break;
    case QEvent::MouseMove:
        // Measured from the press, not from the last move, so slow drift adds up: 12 px both ways
        // is about 17 and keeps waiting, 13 both ways is about 18.4 and cancels.
        if (QLineF(_pressAt, mouse.globalPosition()).length() > kLongPressSlopPx)
            _longPress.cancel();
        break;
    // Only a release gets here, as eventFilter passes on no other type.
    default:
        _longPress.cancel();
        break;
    }
}

void SessionContextMenu::open(std::optional<QPoint> globalPos)
{
    if (_menu || !_args.enabled || !_args.entries)
        return;
    _anchor = globalPos.value_or(mapToGlobal(rect().center()));
    auto *menu = new TirMenu(this, _args.entryHeight);
    menu->setObjectName(u"session-context-menu"_s);
    menu->setAccessibleName(_args.label.isEmpty() ? u"Menu de contexto"_s : _args.label);
    for (const SessionMenuEntry &entry : _args.entries()) {
        if (entry.divider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.label);
        action->setObjectName(entry.key.isEmpty() ? entry.value : entry.key);
        action->setEnabled(entry.enabled);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(*entry.checked);
        }
        // Copied because the entry belongs to a temporary list that is gone by the time the action
        // fires.
        const QString value = entry.value;
        // Queued: the owner may delete this piece (and the menu still handling the click).
        connect(
            action, &QAction::triggered, this,
            [this, value] {
                // The call runs after the click is over, when this widget may already be hidden;
                // if it was deleted, Qt drops the call, since it is the connection's context.
                if (_args.onSelected && isVisible() && !value.isEmpty())
                    _args.onSelected(value);
            },
            Qt::QueuedConnection);
    }
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Cleared at once, so a new menu can open before the old one is really deleted.
        if (_menu == menu)
            _menu = nullptr;
        // Later, so that the chosen action still reports itself.
        menu->deleteLater();
    });
    // Set before the popup shows, so isOpen() is already true by then; popup() returns without
    // waiting for a choice.
    _menu = menu;
    menu->popup(_anchor);
    menu->setFocus();
}

} // namespace tirven
