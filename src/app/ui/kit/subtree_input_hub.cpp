/*
 * Keeps a set of watching widgets behind a single event filter on the application. For each press,
 * move, release or key it climbs from the target through its parents and calls the watchers it
 * meets.
 */
#include "ui/kit/subtree_input_hub.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace tirven {

namespace {

class SubtreeInputFilter final : public QObject {
public:
    void watch(QWidget *watcher)
    {
        // The application filter is installed only while someone watches. As this is a set, one
        // `unwatch` undoes repeated calls.
        if (_watchers.isEmpty())
            qApp->installEventFilter(this);
        _watchers.insert(watcher);
    }
    void unwatch(QWidget *watcher)
    {
        _watchers.remove(watcher);
        // `qApp` is null once the application object is gone.
        if (_watchers.isEmpty() && qApp)
            qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease && type != QEvent::KeyPress)
            return false;
        if (!watched->isWidgetType())
            return false;
        // The watchers above the target, taken first: one of them may delete others as it runs.
        QList<QPointer<QWidget>> above;
        // `parentWidget` also crosses window borders, so events in a dialog reach watchers above
        // its parent.
        for (auto *w = static_cast<QWidget *>(watched); w; w = w->parentWidget()) {
            if (_watchers.contains(w))
                above.append(w);
        }
        for (const QPointer<QWidget> &watcher : std::as_const(above)) {
            // An earlier watcher may have deleted this one or unwatched it.
            if (watcher && _watchers.contains(watcher.data()) && watcher->eventFilter(watched, event))
                return true;
        }
        return false;
    }

private:
    QSet<QObject *> _watchers;
};

SubtreeInputFilter &subtreeInputFilter()
{
    // Lives as long as the program; reachable, so never reported as a leak.
    static auto *filter = new SubtreeInputFilter;
    return *filter;
}

} // namespace

void SubtreeInputHub::watch(QWidget *watcher)
{
    subtreeInputFilter().watch(watcher);
}

void SubtreeInputHub::unwatch(QWidget *watcher)
{
    subtreeInputFilter().unwatch(watcher);
}

} // namespace tirven
