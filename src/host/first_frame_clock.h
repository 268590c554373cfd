// Development aid: reads a clock at the moment a window's first frame is in its backing store,
// that is once the first expose or update of the window during which its top-level widget painted
// has been handled (the frame painted and flushed). Every program whose first frame is timed
// (the host with TIRVEN_SCREENSHOT, the bare window of bench/first_frame_bench) stops its clock
// here, so that their times end at the same event.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <utility>

namespace tirven {

class FirstFrameClock final : public QObject {
public:
    /** Watches `widget`, whose native window is `window`, and calls `done` once with the time on
     *  `clock` (which must outlive the watch) when the first frame has been flushed. Owned by
     *  `widget`. */
    FirstFrameClock(QObject *widget, QWindow *window, const QElapsedTimer &clock,
                    std::function<void(qint64 ns)> done)
        : QObject(widget)
        , _widget(widget)
        , _window(window)
        , _clock(clock)
        , _done(std::move(done))
    {
        _widget->installEventFilter(this);
        _window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget) {
            if (event->type() == QEvent::Paint)
                _painted = true;
            return false;
        }
        if (watched != _window || (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest))
            return false;
        // Delivered here, past this filter, so that the clock is read after the window has
        // painted and flushed; the event is then taken as handled.
        const QPointer<FirstFrameClock> alive(this);
        _window->removeEventFilter(this);
        QCoreApplication::sendEvent(_window, event);
        if (!alive || !_window)
            return true;
        if (!_painted) {
            _window->installEventFilter(this);
            return true;
        }
        const qint64 ns = _clock.nsecsElapsed();
        _widget->removeEventFilter(this);
        auto done = std::exchange(_done, {});
        if (done)
            done(ns);
        return true;
    }

private:
    QObject *_widget;
    QPointer<QWindow> _window;
    const QElapsedTimer &_clock;
    std::function<void(qint64)> _done;
    bool _painted = false;
};

} // namespace tirven
