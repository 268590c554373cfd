// One application-wide filter for the widgets that watch the raw mouse and key presses of their
// own subtree (edit gestures, context menus): each event is offered only to the watchers that are
// its target or lie above it, innermost first, so a queue of many tiles does not make every event
// of the program, painting included, pass through hundreds of filters.
#pragma once

class QWidget;

namespace tirven {

struct SubtreeInputHub {
    /** From now on `watcher->eventFilter(target, event)` sees the mouse presses, moves and
     *  releases and the key presses aimed at `watcher` or inside it; the first to return true
     *  consumes the event. */
    static void watch(QWidget *watcher);
    /** Must be called before `watcher` is destroyed. */
    static void unwatch(QWidget *watcher);
};

} // namespace tirven
