// The place of one tile in the block queue. Tiles never jump: while a block is dragged the
// other tiles ease to the shift the drag gives them (170 ms), and when a block's place in the
// queue changes each moved tile glides from where it was last shown to its new place (520 ms).
// The slot holds the tile's laid-out place in its container; the tile itself is shown, as a
// sibling, displaced from it, so drop targets keep measuring the undisplaced places.
#pragma once

#include "ui/pages/sessions/session_tween.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tirven {

/** Where a glide starts, relative to the new place: none for a move under half a pixel. */
[[nodiscard]] std::optional<QPointF> queueGlideStart(QPointF shownBefore, QPointF newPlace);
/** The glide's displacement at eased progress p: the start offset × (1 − p). */
[[nodiscard]] QPointF queueGlideShift(QPointF startOffset, double easedProgress);

class QueueMotionSlot final : public QWidget {
public:
    static constexpr int kGlideMs = 520;
    static constexpr int kPreviewMs = 170;

    /** Takes ownership of `tile`; `index` is its place in the queue, `shift` the drag preview (down > 0). */
    QueueMotionSlot(QWidget *tile, int index, qreal shift, Clock &clock, QWidget *parent = nullptr);
    ~QueueMotionSlot() override;

    /** The page's new values after a change of the queue or of the drag. */
    void setPlace(int index, qreal shift);

    [[nodiscard]] QWidget *tile() const { return _tile; }
    [[nodiscard]] int index() const { return _index; }
    /** The glide's displacement now. */
    [[nodiscard]] QPointF glideShift() const;
    /** The preview's displacement now (vertical). */
    [[nodiscard]] qreal preview() const;
    [[nodiscard]] bool isGliding() const { return _glide.isRunning(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTile();
    void settle();

    QPointer<QWidget> _tile;
    int _index;
    qreal _previewStart = 0;
    qreal _previewTo;
    QPointF _glideOffset;
    std::optional<QPointF> _remembered;
    SessionTween _glide;
    SessionTween _make;
};

} // namespace tirven
