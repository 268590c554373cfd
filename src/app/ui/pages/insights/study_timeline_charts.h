// The painted charts of the study timeline: the row of bar slots and the line chart. Both read
// the timeline's state and report hover and taps back to it; geometry comes from the rules.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace tirven {

class StudyTimeline;

/** The geometry of one bar slot's plot, in the slot's own coordinates. */
struct BarSlotGeometry {
    /** Height of the plot above the divider. */
    qreal plotHeight = 0;
    /** The room the bars may grow into (value labels stand above). */
    qreal barRoom = 0;
    qreal inset = 0;
    qreal barWidth = 0;
    qreal barHeight = 0;
    qreal barLeft = 0;
    qreal radius = 0;
    /** With a comparison series: the gap between the pair and the comparison bar beside the own. */
    qreal gap = 0;
    qreal compareWidth = 0;
    qreal compareHeight = 0;
    qreal compareLeft = 0;
};

/** The comparison series of a bar slot: `valueHeight` is the room kept above for its label. */
struct BarSlotCompare {
    std::optional<qint64> value;
    qreal valueHeight = 0;
};

/** The bar of a bucket with `total` in a slot `slotWidth` × `height`; with a comparison series
    the two bars stand side by side, centred as a pair. */
[[nodiscard]] BarSlotGeometry barSlotGeometry(qreal slotWidth, qreal height, qint64 total, qint64 scaleMax,
                                              qreal grow, bool roomy, int bucketCount, qreal textScale,
                                              const std::optional<BarSlotCompare> &compare = std::nullopt);

class TimelineBarsView final : public QWidget {
public:
    explicit TimelineBarsView(StudyTimeline &timeline, QWidget *parent = nullptr);

    /** Lays the slots out for a visible width; the widget becomes as wide as all slots. */
    void fitTo(qreal visibleWidth);
    [[nodiscard]] qreal slotWidth() const { return _slot; }
    [[nodiscard]] QList<int> labeled() const { return _labeled; }
    /** The bucket slot and the discipline segment under a point. */
    [[nodiscard]] std::pair<std::optional<int>, std::optional<QString>> hitAt(QPointF at) const;
    /** The bucket whose comparison bar takes a tap at a point (not for the friends' mean). */
    [[nodiscard]] std::optional<int> compareHitAt(QPointF at) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    [[nodiscard]] qreal plotHeight() const;
    [[nodiscard]] BarSlotGeometry geometryOf(int index, qreal plot) const;

    StudyTimeline &_timeline;
    qreal _slot = 1;
    QList<int> _labeled;
};

class TimelineLinesView final : public QWidget {
public:
    explicit TimelineLinesView(StudyTimeline &timeline, QWidget *parent = nullptr);

    void fitTo(qreal visibleWidth);
    [[nodiscard]] qreal step() const;
    [[nodiscard]] qreal xOf(int index) const;
    [[nodiscard]] QList<int> labeled() const { return _labeled; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    StudyTimeline &_timeline;
    qreal _visible = 0;
    QList<int> _labeled;
};

/** The legend of the line chart: a short bar in each colour and its text. */
class TimelineLegend final : public QWidget {
public:
    struct Entry {
        QColor color;
        QString text;
    };
    explicit TimelineLegend(QWidget *parent = nullptr);
    void setEntries(QList<Entry> entries);
    [[nodiscard]] const QList<Entry> &entries() const { return _entries; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QList<QRectF> places(qreal width) const;
    QList<Entry> _entries;
};

} // namespace tirven
