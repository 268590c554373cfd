// Wraps the whole app body and makes the end of a block impossible to miss: while the study
// controller holds a completion, the "Sessão concluída" notice lies over the window (pages and
// dialogs included), the alarm rings every 3 s and the taskbar button asks for attention. Only
// the controller's acknowledgement removes it; the focus then goes back where it was.
#pragma once

#include "base/async.h"
#include "base/clock.h"
#include "base/listenable.h"
#include "domain/sessions/session_completion.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tirven {

class SessionAlarmPlayer;
class SessionAlarmSound;
class SessionAttention;
class SessionAttentionBinding;
class StudyController;

class SessionCompletionHost final : public QWidget {
public:
    static const QString kTitle;
    static const QString kMessage;

    /** Takes `child` (the app body); `controller` and `clock` must outlive the host or be
     *  replaced first. */
    SessionCompletionHost(StudyController &controller, std::shared_ptr<const SessionAlarmSound> sound,
                          std::shared_ptr<const SessionAttention> attention, QWidget *child,
                          Clock &clock = systemClock(), QWidget *parent = nullptr);
    ~SessionCompletionHost() override;

    /** Follows another controller; its alarm and taskbar calls start only once every call of
     *  the previous controller's has been answered. */
    void setController(StudyController &controller);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] const SessionCompletionRef &shownCompletion() const { return _shown; }
    /** The notice over the window while a completion is shown, else null. */
    [[nodiscard]] QWidget *notice() const { return _notice; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void noticeChanged();
    void bindPlayer();
    void unbindPlayer();
    void showNotice();
    void acknowledge();
    void focusChanged(QWidget *now);
    void placeNotice();
    void raiseNoticeSoon();

    QPointer<StudyController> _controller;
    std::shared_ptr<const SessionAlarmSound> _sound;
    std::shared_ptr<const SessionAttention> _attention;
    Clock &_clock;
    QWidget *_child;
    ListenerId _completionListener = 0;
    std::unique_ptr<SessionAlarmPlayer> _player;
    std::unique_ptr<SessionAttentionBinding> _binding;
    ListenerId _playerErrorListener = 0;
    ListenerId _bindingErrorListener = 0;
    SessionCompletionRef _shown;
    QPointer<QWidget> _savedFocus;
    QPointer<QWidget> _notice;
    QPointer<QWidget> _noticeWindow;
    QMetaObject::Connection _focusConnection;
    SerialChain _rebindChain;
    quint64 _rebindGeneration = 0;
    // Lets the queued rebind steps see that the host has gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    friend struct SessionCompletionRebind;
};

} // namespace tirven
