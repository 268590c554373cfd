// The content of the mini-timer window: the block's discipline, its live time left with the
// expected end, play or pause, complete and reset, and the way back to the full window. It keeps
// no state of its own: the shell hands it new arguments and it redraws from the controller.
#pragma once

#include "base/listenable.h"
#include "domain/sessions/study_block.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tirven {

class SessionClockRegion;
class SessionGlyph;
class StudyController;
class TirIconButton;

struct SessionCompactPanelArgs {
    /** The block of compact mode as the shell found it in the current state. */
    StudyBlock block;
    /** Asks the shell to leave compact mode. */
    std::function<void()> onExit;
    /** The shell is changing the window. */
    bool busy = false;
    /** Compact mode still matches the data (same controller and data, block queued, no completion). */
    bool current = true;
    /** The shell's message after a failed exit. */
    std::optional<QString> error;
};

class SessionCompactPanel final : public QWidget {
public:
    /** `controller` must outlive the panel. */
    SessionCompactPanel(StudyController &controller, SessionCompactPanelArgs args, QWidget *parent = nullptr);
    ~SessionCompactPanel() override;

    void setArgs(SessionCompactPanelArgs args);
    [[nodiscard]] const SessionCompactPanelArgs &args() const { return _args; }

    /** Completes (reset false) or resets the block, after the question for a reset, only when
     *  the block is still the one shown and the data did not move meanwhile. */
    QCoro::Task<> confirm(bool reset);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /** The panel's block as the state holds it now (the shell's copy when it is gone). */
    [[nodiscard]] StudyBlock currentBlock() const;
    void refresh();
    void holdFocus();
    QWidget *buildTime();

    QPointer<StudyController> _controller;
    SessionCompactPanelArgs _args;
    ListenerId _listener = 0;
    QWidget *_dot = nullptr;
    QLabel *_name = nullptr;
    TirIconButton *_exit = nullptr;
    SessionClockRegion *_clock = nullptr;
    TirIconButton *_play = nullptr;
    SessionGlyph *_playGlyph = nullptr;
    TirIconButton *_complete = nullptr;
    TirIconButton *_reset = nullptr;
    QLabel *_error = nullptr;
    QLabel *_saveError = nullptr;
};

} // namespace tirven
