/*
 * Hosts one content widget and replaces it by calling the builder again. rebuild() swaps the
 * widget, schedule() arms a one-shot timer on the given clock, and refresh() does both, at
 * midnight and on a return to the foreground. A controller's notification only rebuilds, since the
 * pending timer is still right. The clock is held by reference and must outlive the region.
 */
#include "ui/kit/calendar_day_region.h"

#include "ui/kit/keyboard_path.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace tirven {

CalendarDayRegion::CalendarDayRegion(ChangeNotifier *controller, Builder builder, Clock &clock,
                                     QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _builder(std::move(builder))
    , _clock(clock)
    , _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                resume();
        });
    listen();
    rebuild();
    schedule();
}

CalendarDayRegion::~CalendarDayRegion()
{
    _timer.cancel();
}

void CalendarDayRegion::setController(ChangeNotifier *controller)
{
    if (controller == _controller)
        return;
    _controller = controller;
    listen();
    rebuild();
    schedule();
}

qint64 CalendarDayRegion::msToNextMidnight(const DateTime &now)
{
    // Going by calendar fields instead of adding 24 hours also suits days of 23 or 25 hours. With
    // 1500 microseconds left, (1500 + 999) / 1000 gives 2 ms.
    const DateTime::Fields today = now.toLocal().fields();
    // Day + 1 rolls over into the next month and year by itself.
    const DateTime next = DateTime::local(today.year, today.month, today.day + 1);
    const qint64 us = (next - now).inUs();
    return (us + 999) / 1000;
}

void CalendarDayRegion::resume()
{
    refresh();
}

void CalendarDayRegion::listen()
{
    // The old connection goes first, so a replaced controller no longer triggers rebuilds. With a
    // null controller only the timer and the foreground signal remain.
    disconnect(_listening);
    if (_controller)
        _listening = connect(_controller, &ChangeNotifier::changed, this, [this] { rebuild(); });
}

void CalendarDayRegion::schedule()
{
    _timer.cancel();
    _timer = _clock.singleShot(msToNextMidnight(_clock.now()), [this] { refresh(); });
}

void CalendarDayRegion::refresh()
{
    rebuild();
    schedule();
}

void CalendarDayRegion::rebuild()
{
    // The old content may be the one whose click led here: it goes once control is back in
    // the event loop.
    if (_content) {
        _layout->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    // Without a builder, or when it returns null, the region stays empty.
    _content = _builder ? _builder() : nullptr;
    if (_content) {
        _layout->addWidget(_content);
        placeContentInKeyboardPath(this, _content);
    }
}

} // namespace tirven
