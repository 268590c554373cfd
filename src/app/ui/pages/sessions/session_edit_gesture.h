// Opens a tile's editor on a double click read from the raw mouse events of its subtree,
// without taking part in what the tile's buttons and drag do with them. Two primary clicks
// count when their releases are at most 300 ms and 100 px apart; a press that wanders more
// than 18 px is no click. Buttons wrapped in `ExcludeSessionEdit` never count.
#pragma once

#include "base/clock.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

namespace tirven {

class SessionEditGesture final : public QWidget {
public:
    /** The assistive hint the tile carries. */
    static QString hint();

    /** Takes ownership of `child`; `onEdit` runs after the event of the second release. The clock gives
     * the time of events that carry no time stamp. */
    SessionEditGesture(QWidget *child, std::function<void()> onEdit, Clock &clock = systemClock(),
                       QWidget *parent = nullptr);
    ~SessionEditGesture() override;

    /** Marks the press of `pointerId` as not counting (the exclusion wrapper calls it). */
    void exclude(int pointerId) { _excluded.insert(pointerId); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SeenEvent {
        int type = 0;
        quint64 timestamp = 0;
        QPointF globalPos;
        friend bool operator==(const SeenEvent &, const SeenEvent &) = default;
    };

    void clear();
    void pointerDown(int pointer, Qt::MouseButtons buttons, QPointF pos, bool excluded);
    void pointerMove(int pointer, QPointF pos);
    void pointerUp(int pointer, QPointF pos, qint64 timeMs);

    std::function<void()> _onEdit;
    Clock &_clock;
    std::set<int> _excluded;
    std::optional<int> _tracked;
    std::optional<QPointF> _downPosition;
    std::optional<QPointF> _lastUpPosition;
    std::optional<qint64> _lastUpTimeMs;
    std::optional<SeenEvent> _lastSeen;
};

/** Keeps presses inside its child out of the nearest edit gesture (the tile's own buttons). */
class ExcludeSessionEdit final : public QWidget {
public:
    explicit ExcludeSessionEdit(QWidget *child, QWidget *parent = nullptr);
};

} // namespace tirven
