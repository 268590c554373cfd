// The mini timer's window form, and its client of tirvenapp/compact-window: the host turns the
// main window into a small always-on-top window and gives it its placement back.
#pragma once

#include <QCoroTask>

namespace tirven {

class BinaryMessenger;

class CompactWindow {
public:
    virtual ~CompactWindow() = default;

    /** The main window becomes the mini-timer window; a refusal arrives as an error. */
    [[nodiscard]] virtual QCoro::Task<> enter() const = 0;
    /** The main window gets back its earlier size, place and topmost state. */
    [[nodiscard]] virtual QCoro::Task<> exit() const = 0;
};

/** One method call per operation ("enter", "exit"); channel errors reach the caller. */
class WindowsCompactWindow final : public CompactWindow {
public:
    /** `messenger` must outlive every call. */
    explicit WindowsCompactWindow(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    [[nodiscard]] QCoro::Task<> enter() const override;
    [[nodiscard]] QCoro::Task<> exit() const override;

private:
    BinaryMessenger *_messenger;
};

} // namespace tirven
