/*
 * Turns the study controller's completion value into an ordered run of sound calls. Both listeners
 * lead to alarmSync, which compares the completion with the one seen last, raises the generation
 * and queues a stop, a play and the periodic repeat as needed. Play steps and timer ticks carry
 * the generation they were made for, so late ones can tell that they are stale.
 */
#include "application/sessions/session_alarm_player.h"

#include "application/study/study_controller.h"
#include "base/async.h"
#include "platform/sessions/session_alarm_sound.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

const QString SessionAlarmPlayer::kErrorText =
    u"Não foi possível tocar o som. O aviso visual continua disponível."_s;

// Shared with the queued steps and the timer, so that they can outlive the player.
struct SessionAlarmPlayer::Core {
    Core(StudyController &owner, std::shared_ptr<const SessionAlarmSound> alarm, Clock &time)
        : controller(&owner)
        , sound(std::move(alarm))
        , clock(time)
    {
    }

    QPointer<StudyController> controller;
    std::shared_ptr<const SessionAlarmSound> sound;
    Clock &clock;
    ValueNotifier<std::optional<QString>> errorText;
    SessionCompletionRef last;
    bool active = false;
    bool disposed = false;
    quint64 generation = 0;
    Timer repeat;
    SerialChain chain;
    // True from the moment a play is queued until its step ends, so the chain holds at most one
    // play at a time.
    bool playing = false;
    ListenerId completionListener = 0;
    ListenerId controllerListener = 0;
};

namespace {

using AlarmCore = SessionAlarmPlayer::Core;

void alarmPlay(const std::shared_ptr<AlarmCore> &core, quint64 generation);

QCoro::Task<> alarmPlayStep(std::shared_ptr<AlarmCore> core, quint64 generation)
{
    if (!core->disposed && core->generation == generation) {
        bool started = false;
        try {
            const std::shared_ptr<const SessionAlarmSound> sound = core->sound;
            started = co_await sound->play();
        } catch (...) {
            started = false;
        }
        // Checked again after the wait: the failure of an old completion's play must not cancel
        // the new one's repeat or show an error for it.
        if (!started && !core->disposed && core->generation == generation) {
            // One failure ends the repeat for this completion; the next one tries again.
            core->repeat.cancel();
            core->errorText.setValue(SessionAlarmPlayer::kErrorText);
        }
    }
    // Cleared before the call below, which would otherwise return at once. Example: play 1 is
    // waiting when a new completion raises the generation to 2; the sync's own play is dropped, so
    // this step, on ending with 1 != 2, queues play 2 behind the stop.
    core->playing = false;
    if (!core->disposed && core->active && core->generation != generation)
        alarmPlay(core, core->generation);
}

// Takes the sound alone and checks no generation, so a stop queued by dispose still runs.
QCoro::Task<> alarmStopStep(std::shared_ptr<const SessionAlarmSound> sound)
{
    try {
        co_await sound->stop();
    } catch (...) {
        // A failed stop changes nothing the user could act on.
    }
}

QCoro::Task<> alarmChainEnd()
{
    co_return;
}

void alarmPlay(const std::shared_ptr<AlarmCore> &core, quint64 generation)
{
    // A tick while a play is queued or waiting for its reply is dropped.
    if (core->playing)
        return;
    core->playing = true;
    (void)core->chain.run([core, generation] { return alarmPlayStep(core, generation); });
}

void alarmQueueStop(AlarmCore &core)
{
    (void)core.chain.run([sound = core.sound] { return alarmStopStep(sound); });
}

void alarmSync(const std::shared_ptr<AlarmCore> &core)
{
    if (core->disposed || !core->controller)
        return;
    const SessionCompletionRef completion = core->controller->completion().value();
    const bool active = completion != nullptr;
    if (same(completion, core->last) && active == core->active)
        return;
    const bool wasActive = core->active;
    core->last = completion;
    core->active = active;
    const quint64 generation = ++core->generation;
    core->repeat.cancel();
    core->errorText.setValue(std::nullopt);
    // Queued ahead of the new play, so a replaced completion's sound is stopped before the next
    // one starts.
    if (wasActive)
        alarmQueueStop(*core);
    if (active) {
        alarmPlay(core, generation);
        // The core owns this timer; a shared pointer here would keep the core alive through its
        // own member.
        const std::weak_ptr<AlarmCore> weak = core;
        core->repeat = core->clock.periodic(SessionAlarmPlayer::kRepeatMs, [weak, generation] {
            if (const std::shared_ptr<AlarmCore> alive = weak.lock())
                alarmPlay(alive, generation);
        });
    }
}

} // namespace

SessionAlarmPlayer::SessionAlarmPlayer(StudyController &controller,
                                       std::shared_ptr<const SessionAlarmSound> sound, Clock &clock)
    : _core(std::make_shared<Core>(controller, std::move(sound), clock))
{
    const std::weak_ptr<Core> weak = _core;
    const auto sync = [weak] {
        if (const std::shared_ptr<Core> core = weak.lock())
            alarmSync(core);
    };
    _core->completionListener = controller.completion().addListener(sync);
    _core->controllerListener = controller.addListener(sync);
    // Picks up a completion that is already present at construction.
    alarmSync(_core);
}

SessionAlarmPlayer::~SessionAlarmPlayer()
{
    (void)dispose();
}

ValueNotifier<std::optional<QString>> &SessionAlarmPlayer::errorText()
{
    return _core->errorText;
}

QCoro::Task<> SessionAlarmPlayer::dispose()
{
    Core &core = *_core;
    if (!core.disposed) {
        core.disposed = true;
        ++core.generation;
        core.repeat.cancel();
        if (core.controller) {
            core.controller->completion().removeListener(core.completionListener);
            core.controller->removeListener(core.controllerListener);
        }
        if (core.active)
            alarmQueueStop(core);
    }
    // Not a coroutine: everything above has happened by the time the call returns, even if the
    // task is dropped as the destructor does.
    return core.chain.run(&alarmChainEnd);
}

} // namespace tirven
