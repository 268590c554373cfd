/*
 * Calls a set of listeners, keyed by owner, from one repeating timer and gives them all the same
 * elapsed time. Changes to the listeners, the application state or the motion switch lead to
 * sync(), the one place that starts or cancels the timer. The elapsed time is what earlier runs
 * left in _before plus the whole periods of the present run. BeatTicket holds one such
 * subscription and turns the running total into seconds between its calls.
 */
#include "ui/effects/ambient_beat.h"

#include "ui/kit/motion.h"

#include <QGuiApplication>
#include <QObject>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tirven {

namespace {

constexpr char kBeatProperty[] = "tirvenAmbientBeat";

bool ambientStateRuns(Qt::ApplicationState state)
{
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

} // namespace

AmbientBeat::AmbientBeat(Clock &clock)
    : _clock(clock)
{
}

AmbientBeat::~AmbientBeat() = default;

AmbientBeat &AmbientBeat::shared()
{
    // Never destroyed: effects may unsubscribe while statics are torn down.
    static AmbientBeat *const beat = [] {
        auto *made = new AmbientBeat(systemClock());
        made->_followsApplication = true;
        return made;
    }();
    return *beat;
}

void AmbientBeat::provide(QWidget *scope, AmbientBeat *beat)
{
    if (scope)
        scope->setProperty(kBeatProperty, QVariant::fromValue(static_cast<void *>(beat)));
}

AmbientBeat &AmbientBeat::of(const QWidget *widget)
{
    // A scope whose property holds a null beat is passed over, and the search goes on through its
    // parents.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant held = w->property(kBeatProperty);
        if (held.isValid() && held.value<void *>())
            return *static_cast<AmbientBeat *>(held.value<void *>());
    }
    return shared();
}

void AmbientBeat::add(const void *owner, Listener listener)
{
    if (contains(owner))
        return;
    _listeners.push_back({owner, std::make_shared<Listener>(std::move(listener))});
    // Must come before sync(), which would otherwise decide on the initial _active instead of the
    // application's present state.
    if (_followsApplication && !_watch)
        watchApplication();
    sync();
}

void AmbientBeat::remove(const void *owner)
{
    const auto found = std::find_if(_listeners.begin(), _listeners.end(),
                                    [owner](const Entry &e) { return e.owner == owner; });
    if (found != _listeners.end())
        _listeners.erase(found);
    sync();
}

bool AmbientBeat::contains(const void *owner) const
{
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [owner](const Entry &e) { return e.owner == owner; });
}

void AmbientBeat::setAppState(Qt::ApplicationState state)
{
    _active = ambientStateRuns(state);
    sync();
}

void AmbientBeat::watchApplication()
{
    _watch = std::make_unique<QObject>();
    if (!qGuiApp)
        return;
    _active = ambientStateRuns(QGuiApplication::applicationState());
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, _watch.get(),
                     [this](Qt::ApplicationState state) { setAppState(state); });
}

qint64 AmbientBeat::ticks() const
{
    // Whole periods since the timer started, those the event loop missed included.
    return (_clock.elapsedUs() - _startUs) / (kPeriod.count() * 1000);
}

void AmbientBeat::sync()
{
    const bool run = _active && !reducedMotion() && !_listeners.empty();
    // A timer already running is left alone, so a further listener does not move _startUs.
    if (run && !_timer.isActive()) {
        _startUs = _clock.elapsedUs();
        _timer = _clock.periodic(kPeriod.count(), [this] { beat(); });
    } else if (!run && _timer.isActive()) {
        // A run stopped after 100 ms adds 3 periods, 99 ms; the remainder is dropped and the next
        // run counts on from there.
        _before += kPeriod * ticks();
        _timer.cancel();
    }
}

void AmbientBeat::beat()
{
    if (reducedMotion()) {
        sync();
        return;
    }
    const auto elapsed = _before + kPeriod * ticks();
    // Listeners may add or remove entries while they are called, so the loop walks a copy, whose
    // shared pointers also keep a removed listener alive until it returns.
    _calling.assign(_listeners.begin(), _listeners.end());
    for (const Entry &entry : _calling) {
        // Compares listeners, not owners: an owner that left and subscribed again during this beat
        // waits for the next one.
        const bool present = std::any_of(_listeners.begin(), _listeners.end(),
                                         [&](const Entry &e) { return e.listener == entry.listener; });
        if (present)
            (*entry.listener)(elapsed);
    }
    _calling.clear();
}

void BeatTicket::start(AmbientBeat &beat, Step step)
{
    if (_beat)
        return;
    _beat = &beat;
    _last.reset();
    // The step lives in the beat's listener: a step that stops and starts again runs to its end.
    beat.add(_owner, [this, step = std::move(step)](std::chrono::milliseconds elapsed) {
        // Totals of 99 and then 165 ms give the step no value first, then 0.066.
        const std::optional<std::chrono::milliseconds> previous = std::exchange(_last, elapsed);
        step(previous ? std::optional<double>(double((elapsed - *previous).count()) / 1000.0) : std::nullopt);
    });
}

void BeatTicket::stop()
{
    // Clearing _beat first makes a repeated stop, such as the destructor's, do nothing.
    if (AmbientBeat *beat = std::exchange(_beat, nullptr))
        beat->remove(_owner);
}

} // namespace tirven
