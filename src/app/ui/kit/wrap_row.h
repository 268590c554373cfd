// A row of small controls that runs on to a new line when the width runs out: chips, steppers,
// legend items, a date beside its countdown. Each control keeps its own size; the lines start at
// the left and centre their controls on each other.
#pragma once

#include <QWidget>

namespace tirven {

class WrapRow final : public QWidget {
public:
    explicit WrapRow(int spacing = 10, int lineSpacing = 6, QWidget *parent = nullptr);

    /** Takes ownership of `control` and places it after the others. */
    void add(QWidget *control);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    /** The widest and the tallest control: the row never asks for more than one control a line,
        and its height follows the width it gets. */
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /** Lays the controls out in `width`, moving them when `place`; returns the height used. */
    int arrange(int width, bool place) const;

    QList<QWidget *> _controls;
    int _spacing;
    int _lineSpacing;
};

} // namespace tirven
