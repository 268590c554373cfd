// Development aid: reads a clock at the moment a window's first frame is in its backing store,
// that is once the first expose or update of the window during which its top-level widget painted
// has been handled (the frame painted and flushed). Every program whose first frame is timed
// (the host with TIRVEN_SCREENSHOT, the bare window of bench/first_frame_bench) stops its clock
// here, so that their times end at the same event. Given an object name, the clock waits instead
// for the first frame in which a widget of that name painted (a page shown after a preview).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>
#include <utility>

namespace tirven {

class FirstFrameClock final : public QObject {
public:
    /** Watches `widget`, whose native window is `window`, and calls `done` once with the time on
     *  `clock` (which must outlive the watch) when the first frame has been flushed. With
     *  `paintedName`, the frame must be one in which a widget of that object name painted. Owned
     *  by `widget`. */
    FirstFrameClock(QObject *widget, QWindow *window, const QElapsedTimer &clock,
                    std::function<void(qint64 ns)> done, const QString &paintedName = {})
        : QObject(widget)
        , _widget(widget)
        , _window(window)
        , _clock(clock)
        , _done(std::move(done))
    {
        if (!paintedName.isEmpty()) {
            _spotter = new PaintSpotter(this, paintedName, _painted);
            QCoreApplication::instance()->installEventFilter(_spotter);
        }
        _widget->installEventFilter(this);
        _window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool frame = (watched == _window
                            && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest))
            // A later frame of the window, once it is shown, is asked of its top-level widget.
            || (_spotter && watched == _widget && event->type() == QEvent::UpdateRequest);
        if (!frame) {
            if (!_spotter && watched == _widget && event->type() == QEvent::Paint)
                _painted = true;
            return false;
        }
        // Delivered here, past this filter, so that the clock is read after the window has
        // painted and flushed; the event is then taken as handled.
        const QPointer<FirstFrameClock> alive(this);
        const QPointer<QObject> target(watched);
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        if (!alive || !_window)
            return true;
        if (!_painted) {
            if (target)
                target->installEventFilter(this);
            return true;
        }
        const qint64 ns = _clock.nsecsElapsed();
        _widget->removeEventFilter(this);
        _window->removeEventFilter(this);
        delete std::exchange(_spotter, nullptr);
        auto done = std::exchange(_done, {});
        if (done)
            done(ns);
        return true;
    }

private:
    // Notes the paint of any widget of one object name, wherever it is in the window.
    class PaintSpotter final : public QObject {
    public:
        PaintSpotter(QObject *parent, QString name, bool &painted)
            : QObject(parent)
            , _name(std::move(name))
            , _painted(painted)
        {
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType() && watched->objectName() == _name)
                _painted = true;
            return false;
        }

    private:
        QString _name;
        bool &_painted;
    };

    QObject *_widget;
    QPointer<QWindow> _window;
    const QElapsedTimer &_clock;
    std::function<void(qint64)> _done;
    bool _painted = false;
    PaintSpotter *_spotter = nullptr;
};

} // namespace tirven
