// The shell's compact mode: the main window shrinks to the mini timer for one block and comes
// back. Switches run one at a time; a request to leave during a switch is carried out when it
// ends, and the mode leaves by itself once it no longer matches the data (the block finished or
// went, the data moved under it, another controller).
#pragma once

#include "base/clock.h"
#include "base/listenable.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class CompactWindow;
class StudyController;

class CompactMode final : public ChangeNotifier {
public:
    static const QString kEnterFailedText;
    static const QString kExitFailedText;

    struct Args {
        /** The shell's page is the window's topmost (no dialog over it). */
        std::function<bool()> isTopmost;
        /** Shows a transient notice (4 s) of the shell. */
        std::function<void(const QString &)> showNotice;
        /** Takes the keyboard focus away before the window changes. */
        std::function<void()> dropFocus;
    };

    /** `controller` and `clock` must outlive the mode or be replaced first. */
    CompactMode(StudyController &controller, std::shared_ptr<const CompactWindow> window, Args args,
                Clock &clock = systemClock(), QObject *parent = nullptr);
    /** Gives the window its form back when it is compact (a failure is ignored). */
    ~CompactMode() override;

    /** The id of the block in compact mode; the mode is on exactly while it is set. */
    [[nodiscard]] const std::optional<QString> &blockId() const { return _blockId; }
    [[nodiscard]] bool isSwitching() const { return _switching; }
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }
    /** Compact mode still matches the data. */
    [[nodiscard]] bool isCurrent() const;

    /** The sessions page's enter action for `blockId`. */
    QCoro::Task<> enter(QString blockId);
    /** The panel's way back (also the fallback "Voltar ao app"). */
    QCoro::Task<> leave();
    /** Follows another controller (the mode leaves at the next check). */
    void setController(StudyController &controller);

private:
    void watch();
    void check();
    void changed();

    QPointer<StudyController> _controller;
    std::shared_ptr<const CompactWindow> _window;
    Args _args;
    Clock &_clock;
    ListenerId _controllerListener = 0;
    ListenerId _completionListener = 0;

    std::optional<QString> _blockId;
    QPointer<StudyController> _compactController;
    std::shared_ptr<const CompactWindow> _compactWindow;
    qint64 _compactDataRevision = 0;
    bool _switching = false;
    bool _leaveRequested = false;
    bool _checkQueued = false;
    std::optional<QString> _error;
    Timer _checkTimer;
};

} // namespace tirven
