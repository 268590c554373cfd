// The one 33 ms clock of every ambient effect. It runs only while someone listens, the app
// is in the foreground and motion is not reduced; every listener gets the same elapsed time,
// which advances in whole periods of wall time and never counts the time it was stopped.
#pragma once

#include "base/clock.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace tirven {

class AmbientBeat {
public:
    static constexpr std::chrono::milliseconds kPeriod{33};
    using Listener = std::function<void(std::chrono::milliseconds elapsed)>;

    /** A beat on `clock`; it runs while active (see setAppState), from the start. */
    explicit AmbientBeat(Clock &clock);
    AmbientBeat(const AmbientBeat &) = delete;
    AmbientBeat &operator=(const AmbientBeat &) = delete;
    ~AmbientBeat();

    /** The process's beat: the system clock, following the application's state once used. */
    [[nodiscard]] static AmbientBeat &shared();
    /** The beat that `scope` offers the effects below it (it must outlive them). */
    static void provide(QWidget *scope, AmbientBeat *beat);
    /** The beat of the nearest scope above `widget` (itself included), else the shared one. */
    [[nodiscard]] static AmbientBeat &of(const QWidget *widget);

    /**
     * Subscribes `listener` under the key `owner`; a key already subscribed keeps its first
     * listener. The first value a listener receives is only a starting point.
     */
    void add(const void *owner, Listener listener);
    /** Unsubscribes `owner`; it is not called again, even later in the current beat. */
    void remove(const void *owner);
    /** Paused, hidden and suspended states stop the beat; active and inactive run it. */
    void setAppState(Qt::ApplicationState state);
    /** Re-reads the reduced-motion switch (the settings call it after changing it). */
    void refresh() { sync(); }

    [[nodiscard]] bool isRunning() const { return _timer.isActive(); }
    [[nodiscard]] bool contains(const void *owner) const;

private:
    struct Entry {
        const void *owner;
        std::shared_ptr<Listener> listener;
    };

    void sync();
    void beat();
    void watchApplication();
    [[nodiscard]] qint64 ticks() const;

    Clock &_clock;
    std::vector<Entry> _listeners;
    std::vector<Entry> _calling; // the copy one beat walks, kept to avoid allocating
    Timer _timer;
    qint64 _startUs = 0;
    std::chrono::milliseconds _before{0};
    bool _active = true;
    bool _followsApplication = false;
    std::unique_ptr<QObject> _watch;
};

/**
 * One effect's place on a beat, under its owner's key: started and stopped as the effect may run,
 * left when dropped. Each beat hands the step the seconds since the beat before; the first beat
 * after a start has none before it.
 */
class BeatTicket {
public:
    using Step = std::function<void(std::optional<double> passed)>;

    explicit BeatTicket(const void *owner)
        : _owner(owner)
    {
    }
    BeatTicket(const BeatTicket &) = delete;
    BeatTicket &operator=(const BeatTicket &) = delete;
    ~BeatTicket() { stop(); }

    /** Subscribes `step` to `beat`; nothing while already subscribed. */
    void start(AmbientBeat &beat, Step step);
    void stop();
    [[nodiscard]] bool running() const { return _beat != nullptr; }

private:
    const void *_owner;
    AmbientBeat *_beat = nullptr;
    std::optional<std::chrono::milliseconds> _last;
};

} // namespace tirven
