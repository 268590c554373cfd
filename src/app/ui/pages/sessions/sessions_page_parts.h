// The pieces of the sessions page: the wrap that flows the queue's cells and the heading's tools,
// the heading over the finished blocks, the add control with its gem and the view switch's icons.
#pragma once

#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_painted_icon.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tirven {

class EntranceReveal;
class TirGem;

/**
 * One cell of the queue (key "session-order-" and the block id). A cell far from sight holds no
 * tile yet: it is as tall as its `estimate` says and takes the keyboard focus in the tile's place
 * until its `content` (the block's entrance reveal) arrives. From then on it is as tall as the
 * reveal needs at the cell's width, following its changes of size.
 */
class SessionsCell final : public QWidget {
public:
    /** Takes ownership of `reveal`. */
    SessionsCell(const QString &blockId, EntranceReveal *reveal, QWidget *parent = nullptr);
    /** A cell without its content; `estimate` gives its height at a width, `wanted` is called
        when the content is needed at once (the keyboard focus arrives). */
    SessionsCell(const QString &blockId, std::function<int(int width)> estimate, std::function<void()> wanted,
                 QWidget *parent = nullptr);

    /** The reveal, or null while the cell waits for its content. */
    [[nodiscard]] EntranceReveal *reveal() const { return _reveal; }
    [[nodiscard]] bool hasContent() const { return _reveal != nullptr; }
    /** Takes ownership of `reveal`, placed in the focus order where the cell stands. */
    void setContent(EntranceReveal *reveal);
    /** Keeps the content's keyboard stops where the cell stands when `holder`, a widget of the
        content, makes its content anew. */
    void followContent(QObject *holder);
    /** Places the cell and its content's keyboard stops in the path right after `anchor`, a
        widget of the same window, unless they stand there already. Returns the last of them (the
        cell itself while its content's stops are not placed). */
    QWidget *placeAfter(QWidget *anchor);
    /** The height the content takes at `width` once fully revealed; -1 without content. */
    [[nodiscard]] int contentHeight(int width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeStops();
    void passFocusIn(Qt::FocusReason reason);

    EntranceReveal *_reveal = nullptr;
    bool _stopsPending = false;
    std::function<int(int)> _estimate;
    std::function<void()> _wanted;
};

/**
 * Lays its items in runs from left to right, wrapping onto a new run when the next item does
 * not fit. A full-run item stands alone in its run, as wide as the wrap. Heights follow the
 * width (heightForWidth), so a wrap inside a layout or a scroll view grows with its runs.
 */
class SessionsWrap final : public QWidget {
public:
    struct Item {
        QPointer<QWidget> widget;
        bool fullRun = false;
    };

    /** `cellWidth`: the width of every item that is not a full run, given the wrap's width;
        none gives each item its own width. `centred`: items centred in their run's height. */
    SessionsWrap(qreal spacing, qreal runSpacing, bool centred, QWidget *parent = nullptr);

    void setItems(QList<Item> items);
    [[nodiscard]] const QList<Item> &items() const { return _items; }
    void setRunSpacing(qreal runSpacing);
    void setCellWidth(std::function<qreal(qreal width)> cellWidth);
    /** Called after each placement of the items, with the items at their new places. */
    void setOnPlaced(std::function<void()> placed);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /** Places the items for `width` when `apply`; the height they take. */
    qreal place(qreal width, bool apply) const;
    /** Places the items for the width now and keeps their height as the minimum. */
    void relayout();

    qreal _spacing;
    qreal _runSpacing;
    bool _centred;
    std::function<qreal(qreal)> _cellWidth;
    std::function<void()> _placed;
    QList<Item> _items;
    int _height = 0;
};

/** "Concluídas · n" and a hairline to the right edge; read as one header. */
class SessionsFinishedHeading final : public QWidget {
public:
    explicit SessionsFinishedHeading(qsizetype count, QWidget *parent = nullptr);

    void setCount(qsizetype count);
    [[nodiscard]] qsizetype count() const { return _count; }
    /** The text as painted now: cut with an ellipsis to 80 % of the width. */
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont headingFont();

    qsizetype _count = 0;
};

/** The heading's add control: the gem (lit while hovered or focused) and "Disciplina". */
class SessionsAddDiscipline final : public TirButtonBase {
    Q_OBJECT

public:
    explicit SessionsAddDiscipline(QWidget *parent = nullptr);

    void setCompact(bool compact);
    [[nodiscard]] TirGem *gem() const { return _gem; }
    [[nodiscard]] TirButtonStyle buttonStyle() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void statesChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeGem();

    TirGem *_gem;
    bool _compact = false;
};

/** The view switch's icons: a grid of four squares (cards) or an outlined list. */
class SessionsViewIcon final : public TirPaintedIcon {
public:
    explicit SessionsViewIcon(bool grid, QWidget *parent = nullptr);
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;

private:
    bool _grid;
};

} // namespace tirven
