// The notice board of the sessions page: the goal with its date and countdown, the verse of the
// day, the milestones as dated notices that can be completed (with undo) or unticked in place,
// today's chart, and behind the notices the rail of strings that the pointer can strum.
#pragma once

#include "application/study/study_controller.h"
#include "base/clock.h"
#include "domain/planning/planning_notices.h"
#include "ui/pages/planning/notice_rail_painter.h"
#include "ui/pages/planning/notice_strings.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tirven {

class CalendarDayRegion;

struct PlanningNoticeBoardArgs {
    StudyController *controller = nullptr;
    /** Opens the planning tab; the goal and every notice call it. */
    std::function<void()> onPlanning;
    Clock *clock = nullptr;
    /** Today's study chart at a ring size, adaptive or not, with its texts at a text scale (the
     *  board's, times the shrinking of the row beside the notices); none shows the board's own. */
    std::function<QWidget *(qreal extent, bool adaptive, qreal textScale)> dailyChart;
    /** The text scaler's factor for a font size of 1: the board's text grows with it. */
    qreal textScale = 1;
};

class PlanningNoticeBoard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDrawMs = 1'400;
    static constexpr int kLitMs = 450;

    explicit PlanningNoticeBoard(PlanningNoticeBoardArgs args, QWidget *parent = nullptr);
    ~PlanningNoticeBoard() override;

    /** clamp((W − 560) / 120, 0, 1). */
    [[nodiscard]] static double besideProgress(double width);
    [[nodiscard]] static double besideScale(double width);
    [[nodiscard]] static double besideText(double width);
    [[nodiscard]] static double besideRings(double width);

    [[nodiscard]] StudyController *controller() const { return _controller; }
    [[nodiscard]] qreal textScale() const { return _args.textScale; }
    /** The page's text scale changed: the board is built again at it. */
    void setTextScale(qreal textScale);
    [[nodiscard]] const QList<PlanningNotice> &notices() const { return _notices; }
    /** The rail marks for the notices shown now. */
    [[nodiscard]] QList<RailMark> railMarks() const;
    [[nodiscard]] double drawValue() const { return _draw; }
    [[nodiscard]] double litValue() const { return _lit; }
    [[nodiscard]] NoticeStrings &strings() { return _strings; }
    [[nodiscard]] bool isSwinging() const { return _swing.isActive(); }

    /** Marks `milestone` done and offers to undo it. */
    void complete(MilestoneRef milestone);
    /** Marks `milestone` not done, without undo. */
    void untick(MilestoneRef milestone);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *build();
    void pointerMoved(QPointF position);
    void swingOn();
    void tickersChanged(bool on);
    void animate(double &value, Timer &timer, double from, double to, int durationMs);

    PlanningNoticeBoardArgs _args;
    QPointer<StudyController> _controller;
    Clock &_clock;
    QWidget *_area = nullptr;
    QWidget *_rail = nullptr;
    CalendarDayRegion *_region = nullptr;
    /** The state the content was last built from, and the local day it was built on. */
    StudyStateRef _builtFrom;
    qint64 _builtDay = 0;
    QPointer<QWidget> _goalKey;
    QHash<QString, QPointer<QWidget>> _rowKeys;
    QList<PlanningNotice> _notices;
    std::optional<QString> _latestId;
    std::optional<QString> _fadingId;
    bool _wasAllDone = false;
    std::optional<bool> _tickersOn;
    NoticeStrings _strings;
    double _draw = 0;
    double _lit = 1;
    Timer _drawTimer;
    Timer _litTimer;
    Timer _drawEnd;
    Timer _litEnd;
    Timer _swing;
    qint64 _lastSwingUs = 0;
    std::optional<QPointF> _pointer;
};

} // namespace tirven
