// A wrapper that rebuilds its content whenever its controller notifies, at the next local
// midnight and when the app comes back to the foreground, so that whatever shows "today" stays
// right across midnight. At most one midnight timer is pending, and none once the region is gone.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"
#include "base/listenable.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tirven {

class CalendarDayRegion final : public QWidget {
    Q_OBJECT

public:
    /** Makes the content; it reads the current time and the controller itself. */
    using Builder = std::function<QWidget *()>;

    CalendarDayRegion(ChangeNotifier *controller, Builder builder, Clock &clock = systemClock(),
                      QWidget *parent = nullptr);
    ~CalendarDayRegion() override;

    /** Follows another controller: rebuilds and re-arms the midnight timer. */
    void setController(ChangeNotifier *controller);
    [[nodiscard]] ChangeNotifier *controller() const { return _controller; }
    [[nodiscard]] QWidget *content() const { return _content; }

    /** Milliseconds from `now` to the next local midnight (rounded up, so never early). */
    [[nodiscard]] static qint64 msToNextMidnight(const DateTime &now);

    /** The app came back to the foreground: rebuild at once and re-arm the timer. */
    void resume();

private:
    void listen();
    void schedule();
    void refresh();
    void rebuild();

    QPointer<ChangeNotifier> _controller;
    QMetaObject::Connection _listening;
    Builder _builder;
    Clock &_clock;
    Timer _timer;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _content;
};

} // namespace tirven
