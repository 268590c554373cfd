// The three-piece heading of a card screen: the heading (back button and title) at the left, the
// trailing row at the right, and the actions centred between them. When the room left of the
// centred actions, less 12 px, is under 160 px the actions move to a line of their own, centred,
// 8 px below, and the heading may then run up to 12 px before the trailing row. The heading and
// the trailing row sit on the bottom edge of the first line.
#pragma once

#include <QLayout>

#include <array>

namespace tirven {

class CardHeadingLayout final : public QLayout {
public:
    static constexpr int kGap = 12;
    static constexpr int kLineGap = 8;
    static constexpr int kLeastHeadingRoom = 160;

    /** Takes the three widgets into `parent`, which the layout lays out. */
    CardHeadingLayout(QWidget *parent, QWidget *heading, QWidget *actions, QWidget *trailing);
    ~CardHeadingLayout() override;

    /** Whether the last layout put the actions on a line of their own. */
    [[nodiscard]] bool stacked() const { return _stacked; }

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    /** Everything on one line. */
    [[nodiscard]] QSize sizeHint() const override;
    /** The heading at its narrowest beside the trailing row, or the actions at their narrowest. */
    [[nodiscard]] QSize minimumSize() const override;

private:
    struct Placed {
        QRect heading;
        QRect actions;
        QRect trailing;
        bool stacked = false;
        int height = 0;
    };
    [[nodiscard]] Placed arrange(int width) const;

    // The heading, the actions and the trailing row; an item taken out leaves a null.
    std::array<QLayoutItem *, 3> _items{};
    bool _stacked = false;
};

} // namespace tirven
