// Today's details, shown in a dialog by today's study chart: the date, the time studied today
// against the seven days before, the block of the queue that runs or ran last with its remaining
// time, and how the day's time is spread over the disciplines. It only reads the controller.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"
#include "domain/insights/daily_progress.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tirven {

class StudyController;

/** The comparison line: "< 1min acima da sua média", "Na média dos 7 dias anteriores". */
[[nodiscard]] QString dailyComparisonText(const DailyComparison &comparison);

/**
 * Keys: "daily-details-panel", "daily-details-total", "daily-details-subjects", "daily-comparison",
 * "daily-active-session", "daily-session-state", "daily-session-remaining", "daily-session-note",
 * "daily-details-distribution", "daily-details-row-<id>".
 * It makes its content again on each whole second of a running block while animations run;
 * the dialog's day region makes the whole panel again on every change of the controller.
 */
class DailyStudyDetails final : public QWidget {
public:
    DailyStudyDetails(StudyController &controller, Clock &clock, qreal textScale = 1,
                      QWidget *parent = nullptr);
    ~DailyStudyDetails() override;

    /** Reads the controller again. */
    void refresh();
    /** Any width: below 370 × the text scale the block card moves under the study column. */
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QPointer<StudyController> _controller;
    Clock &_clock;
    qreal _textScale;
    ListenerId _ticks = 0;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _content;
};

/** Opens today's details in a dialog over `context`; the close button is "daily-details-close". */
QCoro::Task<> openDailyDetails(QWidget *context, StudyController &controller, Clock &clock,
                               qreal textScale = 1);

} // namespace tirven
