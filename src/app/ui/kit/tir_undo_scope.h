// The keyboard side of undo notices: placed once around the whole app, it holds
// the one armed undo and gives it to Ctrl+Z (or Meta+Z) while no text field has
// the focus. Ctrl+Shift+Z and Ctrl+Alt+Z never reach it.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace tirven {

/** An undo callback that runs at most once, however many ways reach it. */
class TirUndoAction {
public:
    explicit TirUndoAction(std::function<void()> callback)
        : _callback(std::move(callback))
    {
    }
    void operator()();
    [[nodiscard]] bool used() const { return _used; }

private:
    std::function<void()> _callback;
    bool _used = false;
};

using TirUndoActionRef = std::shared_ptr<TirUndoAction>;

class TirUndoScope final : public QWidget {
    Q_OBJECT

public:
    /** Shows `child` unchanged (taking ownership) and listens to the keyboard of the whole process. */
    explicit TirUndoScope(QWidget *child, QWidget *parent = nullptr);
    ~TirUndoScope() override;

    /** The nearest scope around `widget`, or null. */
    [[nodiscard]] static TirUndoScope *maybeOf(const QWidget *widget);

    /** Stores both, replacing what was armed. */
    void arm(TirUndoActionRef undo, std::function<void()> keyAction);
    /** Empties both slots, but only when `undo` is the very action armed. */
    void disarm(const TirUndoActionRef &undo);
    [[nodiscard]] bool isArmed() const { return _undo != nullptr; }
    [[nodiscard]] const TirUndoActionRef &armedUndo() const { return _undo; }

    /** Whether the key was consumed (and the armed key action run). */
    bool onKey(const QKeyEvent &event);
    /** True when the focused widget is, or lies inside, an editable text field. */
    [[nodiscard]] static bool editingText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TirUndoActionRef _undo;
    std::function<void()> _keyAction;
};

} // namespace tirven
