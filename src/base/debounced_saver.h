// The one way to save after a delay. It takes the newest value, saves it after a quiet time (with
// an optional cap) or at once when asked, runs one save at a time and writes only the newest
// value; a value whose save failed is kept for the retry of the next flush, unless a newer one
// replaces it. Every store that saves behind its user's back starts from here.
#pragma once

#include "base/async.h"
#include "base/clock.h"
#include "base/debouncer.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tirven {

/** Where saving stands: all saved, a value waits, a save runs, the last save failed. */
enum class SaveStatus { saved, pending, saving, failed };

/** How a saver waits before it saves. */
struct SaveTiming {
    /** A value is saved once no newer one has come for this long. */
    qint64 quietMs = 0;
    /** ... but never later than this after the first unsaved value; none: no cap. */
    std::optional<qint64> maxWaitMs;
    /** A save that falls due starts on a 0 ms timer of the clock, never inside the call that
     *  made it due (a commit that schedules must not find the save running inside it). */
    bool startOnNextTurn = false;
};

/** What a saver tells its owner; each may be empty. None is called once the saver is gone. */
struct SaveHooks {
    std::function<void(SaveStatus)> status;
    std::function<void()> saved;
    std::function<void(std::exception_ptr)> failed;
};

/** The part of DebouncedSaver that does not depend on the value type. */
class DebouncedSaverBase {
public:
    /** `afterPause`: wait for the quiet time (typing); `atOnce`: save as soon as possible. */
    enum class Start { afterPause, atOnce };

    DebouncedSaverBase(const DebouncedSaverBase &) = delete;
    DebouncedSaverBase &operator=(const DebouncedSaverBase &) = delete;
    /** A running save finishes on its own; whoever awaits a flush is let go. */
    ~DebouncedSaverBase();

    /**
     * Saves what waits (or else the value of the last failed save) now, and completes when nothing
     * waits or runs any more. Never fails: the outcome goes to the hooks.
     */
    QCoro::Task<> flush();
    /**
     * The owner's last save: like `flush`, but the save starts within the call, never on the start
     * timer, so it is written even when the saver is destroyed right after; completes only when
     * the saves have ended, saver or not (the owner's teardown awaits it).
     */
    QCoro::Task<> finish();
    /** Drops the waiting value, the failed one and the timer; a running save goes on. */
    void discard();
    /** Stops the timer without saving; what waits is saved by the next flush. */
    void stopTimers();

    /** A value waits for its save, or the last save failed. */
    [[nodiscard]] bool hasUnsaved() const { return _shared->pending || _failed; }

protected:
    using Job = std::function<QCoro::Task<>()>;

    /** `clock` must outlive the saver. */
    DebouncedSaverBase(Clock &clock, SaveTiming timing, SaveHooks hooks);
    /** Takes `job` (the save of the newest value) in place of any waiting or failed one. */
    void scheduleJob(Job job, Start start);

private:
    // Shared with the coroutines, which may outlive the saver: `owner` is null once it is gone.
    // The waiting save lives here too: a turn already started writes it even without its owner.
    struct Shared {
        DebouncedSaverBase *owner = nullptr;
        int turns = 0; // saves queued or running
        std::vector<std::coroutine_handle<>> waiters;
        Job pending;
    };
    // A plain pointer: the waiting coroutine holds the Shared, and g++ 12 may destroy an awaiter
    // twice, which a shared_ptr member would not survive.
    struct TurnsEnd {
        Shared *shared;
        bool await_ready() const noexcept { return !shared->owner || shared->turns == 0; }
        void await_suspend(std::coroutine_handle<> waiter) { shared->waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };
    // Waits for the end of the saves whether or not the saver is still there.
    struct SavesEnd {
        Shared *shared;
        bool await_ready() const noexcept { return shared->turns == 0; }
        void await_suspend(std::coroutine_handle<> waiter) { shared->waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    /** The failed value waits again, unless a newer one does. */
    void takeBackFailed();
    void submit(bool now = false);
    void startTurn();
    void report(SaveStatus status);
    static QCoro::Task<> runTurn(std::shared_ptr<Shared> shared, SerialChain chain);
    static QCoro::Task<> saveNewest(std::shared_ptr<Shared> shared);
    static void wake(Shared &shared);

    Clock &_clock;
    SaveTiming _timing;
    SaveHooks _hooks;
    Job _failed;
    // A turn has been queued and has not yet taken the waiting value.
    bool _turnWaiting = false;
    // Active while the queued turn waits for its 0 ms start.
    Timer _start;
    SerialChain _chain;
    std::shared_ptr<Shared> _shared;
    Debouncer _debouncer;
};

/**
 * The saver of values of type `T` (whole values, usually `Ref<…>`): `save` writes one of them
 * and is called with the newest value only, one call at a time.
 */
template<class T>
class DebouncedSaver final : public DebouncedSaverBase {
public:
    using Save = std::function<QCoro::Task<>(T)>;

    /** `clock` must outlive the saver; so must whatever `save` refers to, until its task ends. */
    DebouncedSaver(Clock &clock, SaveTiming timing, Save save, SaveHooks hooks = {})
        : DebouncedSaverBase(clock, timing, std::move(hooks))
        , _save(std::make_shared<const Save>(std::move(save)))
    {
    }

    /** Takes the newest value; it replaces any value that waits or failed. */
    void schedule(T value, Start start = Start::afterPause)
    {
        scheduleJob([save = _save, value = std::move(value)] { return (*save)(value); }, start);
    }

private:
    std::shared_ptr<const Save> _save;
};

} // namespace tirven
