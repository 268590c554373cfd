// The rows of the distribution by discipline, painted in one widget: per discipline a dot in its
// colour, the name (cut with an ellipsis when the line has no room), the arrow when it falls
// behind its planned minimum, its time and share, and under them the bar with the minimum's
// marker. Studied rows take the pointer and the keyboard; assistive technology sees each row
// ("report-distribution-subject-<id>") holding its tap target, arrow, bar and marker.
#pragma once

#include "ui/pages/insights/chart_parts.h"
#include "ui/pages/insights/study_distribution.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace tirven {

class DistributionList final : public QWidget, public ChartParts {
public:
    explicit DistributionList(StudyDistribution &owner, QWidget *parent = nullptr);
    ~DistributionList() override;

    void setRows(QList<DistributionRow> rows);
    /** The discipline shown as focused (filled in its colour) and the chosen one. */
    void setFocusIds(const std::optional<QString> &focus, const std::optional<QString> &chosen);
    [[nodiscard]] const QList<DistributionRow> &rows() const { return _rows; }

    /** The rows' inset at the left and right: 8 when the list is at least 260 wide, else 0. */
    [[nodiscard]] int inset() const;
    [[nodiscard]] int rowOf(const QString &id) const;
    [[nodiscard]] QRect rowRect(int row) const;
    [[nodiscard]] QRect dotRect(int row) const;
    [[nodiscard]] QRect nameRect(int row) const;
    [[nodiscard]] QRect arrowRect(int row) const;
    [[nodiscard]] QRect timeRect(int row) const;
    [[nodiscard]] QRect shareRect(int row) const;
    [[nodiscard]] QRect barRect(int row) const;
    [[nodiscard]] QRect markerRect(int row) const;
    /** The name as it is painted at its width. */
    [[nodiscard]] QString shownName(int row) const;
    [[nodiscard]] static QString shareText(const DistributionRow &row);
    /** The studied row the keyboard stands on. */
    [[nodiscard]] std::optional<int> current() const { return _current; }

    [[nodiscard]] QAccessible::Role partsRole() const override { return QAccessible::List; }
    [[nodiscard]] int partCount(int parent) const override;
    [[nodiscard]] ChartPart part(int parent, int index) const override;
    void pressPart(int parent, int index) override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Line {
        int height = 0;
        int nameHeight = 0;
        int timeHeight = 0;
        int shareHeight = 0;
    };
    [[nodiscard]] int rowHeight() const;
    [[nodiscard]] int lineTop(int row) const;
    [[nodiscard]] std::optional<int> rowAt(QPoint point) const;
    [[nodiscard]] bool interactive(int row) const;
    /** The studied rows in order, for Tab and the arrows. */
    [[nodiscard]] QList<int> targets() const;
    void setCurrent(std::optional<int> row);
    void pointAt(std::optional<int> row);

    StudyDistribution &_owner;
    QList<DistributionRow> _rows;
    QString _focus;
    QString _chosen;
    Line _line;
    std::optional<int> _current;
    std::optional<int> _pointed;
    std::optional<int> _pressed;
};

} // namespace tirven
