// Today's study against the daily goal: concentric three-quarter rings (the goal outside, then
// the four disciplines studied most today), the goal percentage in the open quarter, a summary
// line and up to five bars. Pointing at a discipline's ring or bar highlights it in the whole
// chart. The chart only reads the controller and follows it, its clock and the local midnight.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace tirven {

class StudyController;
class StudyState;
class DisciplineTimes;
class DailyChartContent;

/** The goal in short: "45min", "2h", "1h30", "2h05". */
[[nodiscard]] QString shortGoal(int minutes);

struct DailyRing {
    double fraction = 0;
    QColor color;
    friend bool operator==(const DailyRing &, const DailyRing &) = default;
};

/** Paints the rings in a square; ring 0, the goal, is the outermost. */
struct DailyRingsPainter {
    QList<DailyRing> rings;
    /** The ring shown at full strength while the others dim; −1: a discipline with a bar only. */
    std::optional<int> highlight;

    /** The stroke width and the gap inside it, for `count` rings in a square of side `size`. */
    [[nodiscard]] static std::pair<double, double> metrics(double size, int count);
    /** The ring whose band holds `position`, in a square of side `size` at the origin. */
    [[nodiscard]] static std::optional<int> ringAt(QPointF position, double size, int count);
    /** Whether painting `next` differs from painting this. */
    [[nodiscard]] bool differs(const DailyRingsPainter &next) const;
    void paint(QPainter &painter, double size) const;
};

/** What one rebuild of the chart shows, computed afresh from the state and today's totals. */
struct DailyChartDay {
    struct Entry {
        QString id;
        qint64 ms = 0;
        /** The discipline's name and colour, or those of a removed discipline. */
        QString name;
        QColor color;
    };
    qint64 total = 0;
    int goalMinutes = 30;
    double progress = 0;
    int percent = 0;
    /** Entries with time, most first; equal times by id. */
    QList<Entry> ranked;
    QList<DailyRing> rings;

    [[nodiscard]] static DailyChartDay of(const StudyState &state, const DisciplineTimes &totals);
    /** The ring of `hovered` (1..4), −1 when it has a bar but no ring, none when it has no time. */
    [[nodiscard]] std::optional<int> highlight(const std::optional<QString> &hovered) const;
    [[nodiscard]] qint64 msOf(const QString &id) const;
};

/** The chart follows its controller, each second of a running block while animations run, the
 *  local midnight and the app's return to the foreground. It keeps its widgets and updates their
 *  values; only a change in the disciplines that get bars builds the bars again. Assistive
 *  technology meets it as one node whose label reads the whole day. */
class DailyStudyChart final : public QWidget {
    Q_OBJECT

public:
    /** `extent` is the side of the rings' square, at least 50. */
    DailyStudyChart(StudyController &controller, qreal extent = 140, bool adaptive = true,
                    Clock &clock = systemClock(), QWidget *parent = nullptr);
    /** As above, with every text and the bars' rows grown by `textScale` (the text scaler's factor
     *  for a font size of 1); the rings keep `extent`. */
    DailyStudyChart(StudyController &controller, qreal extent, bool adaptive, qreal textScale,
                    Clock &clock = systemClock(), QWidget *parent = nullptr);
    ~DailyStudyChart() override;

    /** Red to amber to green with the goal's progress. */
    [[nodiscard]] static QColor ringColor(qint64 totalMs, int goalMinutes);

    [[nodiscard]] qreal extent() const { return _extent; }
    [[nodiscard]] bool adaptive() const { return _adaptive; }
    [[nodiscard]] qreal textScale() const { return _textScale; }
    [[nodiscard]] const std::optional<QString> &hovered() const { return _hovered; }
    /** Points at a discipline (or at nothing); the chart follows only when it changes. */
    void hover(const std::optional<QString> &id);
    /** What the chart shows now. */
    [[nodiscard]] const DailyChartDay &day() const;
    [[nodiscard]] const DailyRingsPainter &ringsPainter() const;

    /** Reads the controller again and shows today as it is now. */
    void refresh();
    /** Shows today's details in a dialog; a click anywhere on the chart, Enter or Space does too. */
    void openDetails();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void scheduleMidnight();
    void updateLabel();

    QPointer<StudyController> _controller;
    Clock &_clock;
    qreal _extent;
    bool _adaptive;
    qreal _textScale;
    std::optional<QString> _hovered;
    DailyChartContent *_content = nullptr;
    ListenerId _ticks = 0;
    Timer _midnight;
};

} // namespace tirven
