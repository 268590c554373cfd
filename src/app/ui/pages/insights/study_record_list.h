// The study records of the studied-time tab, painted in one widget: each row holds the discipline,
// the local start (with " · trecho do período" when the period clips it), the duration and two
// round buttons, edit and remove. The pointer and the keyboard reach each button as they reach a
// button of the kit, and assistive technology sees each row ("report-record-<i>") holding its
// buttons ("report-edit-record-<i>", "report-delete-record-<i>").
#pragma once

#include "ui/pages/insights/chart_parts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tirven {

class InsightsGlyph;

struct StudyRecordRow {
    QString name;
    QString when;
    QString duration;
};

class StudyRecordList final : public QWidget, public ChartParts {
public:
    enum class Action { edit, remove };
    /** One of the row's buttons. */
    struct Button {
        int row = 0;
        Action action = Action::edit;
        bool operator==(const Button &) const = default;
    };
    using Press = std::function<void(int row, Action action)>;

    StudyRecordList(qreal textScale, Press press, QWidget *parent = nullptr);
    ~StudyRecordList() override;

    /** The rows to show; `enabled` false greys the buttons (a record dialog is open). */
    void setRows(QList<StudyRecordRow> rows, bool enabled);
    [[nodiscard]] const QList<StudyRecordRow> &rows() const { return _rows; }
    [[nodiscard]] bool actionsEnabled() const { return _enabled; }

    /** A row at the list's width: the actions at the right of the texts from 420 × the text
        scale, else under them. */
    [[nodiscard]] bool wide() const;
    [[nodiscard]] QRect rowRect(int row) const;
    [[nodiscard]] QRect buttonRect(Button button) const;
    [[nodiscard]] QRect durationRect(int row) const;
    /** The button the keyboard stands on (painted with its ring while the list has the focus). */
    [[nodiscard]] std::optional<Button> current() const { return _current; }
    [[nodiscard]] std::optional<Button> hovered() const { return _hovered; }
    [[nodiscard]] static QString tooltip(Action action);

    [[nodiscard]] QAccessible::Role partsRole() const override { return QAccessible::List; }
    [[nodiscard]] int partCount(int parent) const override;
    [[nodiscard]] ChartPart part(int parent, int index) const override;
    void pressPart(int parent, int index) override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Metrics {
        int nameHeight = 0;
        int whenHeight = 0;
        int durationHeight = 0;
    };
    [[nodiscard]] bool wideAt(int width) const;
    [[nodiscard]] int rowHeight(bool wide) const;
    [[nodiscard]] int contentHeight(int width) const;
    [[nodiscard]] std::optional<Button> buttonAt(QPoint point) const;
    /** Buttons in keyboard order: edit then remove, row after row. */
    [[nodiscard]] int buttonCount() const { return _enabled ? int(_rows.size()) * 2 : 0; }
    [[nodiscard]] static Button buttonOf(int order)
    {
        return {order / 2, order % 2 ? Action::remove : Action::edit};
    }
    [[nodiscard]] static int orderOf(Button button)
    {
        return button.row * 2 + (button.action == Action::remove);
    }
    void setCurrent(std::optional<Button> button);
    void setHovered(std::optional<Button> button);
    void press(Button button);
    void followHeight();

    qreal _textScale;
    Press _press;
    QList<StudyRecordRow> _rows;
    bool _enabled = true;
    Metrics _metrics;
    int _height = 0;
    std::optional<Button> _current;
    std::optional<Button> _hovered;
    std::optional<Button> _pressed;
    InsightsGlyph *_editGlyph;
    InsightsGlyph *_removeGlyph;
};

} // namespace tirven
