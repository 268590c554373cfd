// The kit's popup menu: the theme's menu panel (highest tone, radius 8, a 1 px border), entries
// 48 px high in the app font and light ink, dividers 16 px high. Used for every popup menu so that
// none falls back to the platform's light menu on the dark theme.
//
// A menu given a maximum height, or opened under a control with less room in its window than its
// entries need, shows what fits and scrolls the rest itself: the wheel, the arrow keys and a
// thin thumb at its right edge. (A plain QMenu scrolls only past the edge of the screen.)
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
    /** The place and size of a menu of `size` for a control at `anchor` inside `bounds`: as
     *  `placeUnder` when it fits below or above the control; otherwise on the side with more
     *  room, cut to that room (the menu then scrolls). */
    [[nodiscard]] static QRect fitUnder(const QRect &anchor, const QSize &size, const QRect &bounds);
    /** Opens the menu under `anchor`, inside the anchor's window. */
    void popupUnder(QWidget *anchor);

    /** The height of every entry with the padding: the menu's height when nothing is cut. */
    [[nodiscard]] int contentHeight() const;
    /** How far the entries are scrolled up, 0 while the menu shows them all. */
    [[nodiscard]] int scrollOffset() const { return _offset; }
    /** Where `action`'s entry is shown, moved by the scrolling (it may lie outside the menu). */
    [[nodiscard]] QRect entryRect(QAction *action) const;

    /** The entries' size, no taller than the maximum height nor the room it opens in. */
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /** The entries do not all fit: the menu scrolls them itself. */
    [[nodiscard]] bool scrolls() const;
    /** The entries' places before scrolling, one per action (empty for hidden ones). */
    [[nodiscard]] QList<QRect> entryPlaces() const;
    /** The band the scrolled entries show in: the menu less its border and padding. */
    [[nodiscard]] QRect view() const;
    [[nodiscard]] QAction *entryAt(const QPoint &point) const;
    void scrollTo(int offset);
    void reveal(QAction *action);
    void hover(const QPoint &point);

    int _entryHeight;
    int _offset = 0;
    // The height the window leaves for the menu where it opens; 0 when unbounded.
    int _room = 0;
};

} // namespace tirven
