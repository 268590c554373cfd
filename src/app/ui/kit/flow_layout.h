// A layout that sets its items left to right and goes on to a further line when the next one
// would pass the width; each line is as tall as its tallest item, the items centred on it.
#pragma once

#include <QLayout>
#include <QList>

namespace tirven {

class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget *parent, int columnGap, int lineGap);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    /** Every item on one line. */
    [[nodiscard]] QSize sizeHint() const override;
    /** The widest item. */
    [[nodiscard]] QSize minimumSize() const override;

private:
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> _items;
    int _columnGap;
    int _lineGap;
};

} // namespace tirven
