// The kit's popup menu: the theme's menu panel (highest tone, radius 8, a 1 px border), entries
// 48 px high in the app font and light ink, dividers 16 px high. Used for every popup menu so that
// none falls back to the platform's light menu on the dark theme.
#pragma once

#include <QMenu>

namespace tirven {

class TirMenu final : public QMenu {
    Q_OBJECT

public:
    static constexpr int kEntryHeight = 48;
    static constexpr int kDividerHeight = 16;
    /** The space above the first and below the last entry. */
    static constexpr int kVerticalPadding = 8;
    static constexpr int kHorizontalPadding = 12;
    static constexpr int kMinimumWidth = 112;

    /** `entryHeight` 0 gives the kit's 48. The theme is the nearest one of `parent`. */
    explicit TirMenu(QWidget *parent = nullptr, int entryHeight = 0);

    /** Where a menu of `size` opens for a control at `anchor`: under it, its left edge at the
     *  control's, moved left as far as needed to end inside `bounds`, and above the control
     *  when there is no room below. All in one coordinate system. */
    [[nodiscard]] static QPoint placeUnder(const QRect &anchor, const QSize &size, const QRect &bounds);
    /** Opens the menu under `anchor`, inside the anchor's window. */
    void popupUnder(QWidget *anchor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _entryHeight;
};

} // namespace tirven
