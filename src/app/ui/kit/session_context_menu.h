// A context menu around any content: the secondary button, the Menu key or Shift+F10 from
// inside (never with Ctrl, Alt or Meta) open a popup of text entries; the chosen entry's value
// goes to the callback. Only one menu at a time.
#pragma once

#include "base/clock.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tirven {

struct SessionMenuEntry {
    QString value;
    QString label;
    bool enabled = true;
    /** A divider line in place of an entry. */
    bool divider = false;
    /** The entry's key (its action's objectName); the value when empty. */
    QString key;
    /** An entry that is on or off shows a check mark while on; none for a plain entry. */
    std::optional<bool> checked;
};

struct SessionContextMenuArgs {
    /** The entries, asked for each time the menu opens. */
    std::function<QList<SessionMenuEntry>()> entries;
    std::function<void(const QString &value)> onSelected;
    bool enabled = true;
    /** The name of the assistive action that opens the menu. */
    QString label;
    /** Times the long press; the system clock when none. */
    Clock *clock = nullptr;
    /** The height of every entry in pixels; 0 gives the kit menu's 48. */
    int entryHeight = 0;
};

class SessionContextMenu final : public QWidget {
public:
    /** Takes ownership of `child`. */
    SessionContextMenu(QWidget *child, SessionContextMenuArgs args, QWidget *parent = nullptr);
    ~SessionContextMenu() override;

    void setEnabledMenu(bool enabled) { _args.enabled = enabled; }
    [[nodiscard]] bool isOpen() const { return _menu != nullptr; }
    /** The menu shown now, or null. */
    [[nodiscard]] QMenu *menu() const { return _menu; }
    /** The global point the last menu was anchored at. */
    [[nodiscard]] QPoint anchor() const { return _anchor; }

    /** Opens the menu at `globalPos`, or at the centre of the content when none is given. */
    void open(std::optional<QPoint> globalPos = std::nullopt);
    /** Stops waiting for a long press: the press was taken by something else (a drag), which
     *  holds the pointer from then on, so the moves that would end the wait never come here. */
    void cancelLongPress() { _longPress.cancel(); }

    /** A primary press held this long without wandering opens the menu at the press. */
    static constexpr int kLongPressMs = 500;
    static constexpr qreal kLongPressSlopPx = 18;

    /** Whether a key press opens the menu: Menu (with or without Shift) or Shift+F10, no Ctrl/Alt/Meta. */
    [[nodiscard]] static bool opensMenu(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pointer(const QEvent &event);

    SessionContextMenuArgs _args;
    Timer _longPress;
    QPointF _pressAt;
    QPointer<QMenu> _menu;
    QPoint _anchor;
};

} // namespace tirven
