// The sidebar's update button: a scroll that appears only while an update is offered, downloading
// or starting, fills with the accent as the download advances, and installs the offer on a click
// (only while it is offered). Rebuilds on every notification of the controller.
#pragma once

#include "application/update/update_controller.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

class QVariantAnimation;

namespace tirven {

/** Key "update-scroll". */
class UpdateScrollButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal kWidth = 52;
    static constexpr qreal kHeight = 45.703125;

    explicit UpdateScrollButton(UpdateController &controller, QWidget *parent = nullptr);

    /** Whether the scroll shows in `stage`. */
    [[nodiscard]] static bool showsIn(UpdateStage stage);
    /** The part of the height, from the bottom, that the accent arrow covers. */
    [[nodiscard]] static qreal fillFraction(UpdateStage stage, double progress);
    /** The tooltip and accessible name for the controller's state. */
    [[nodiscard]] static QString labelFor(const UpdateController &controller);

    /** Whether it reacts to a click (the offered stage). */
    [[nodiscard]] bool live() const { return _live; }
    [[nodiscard]] bool hovered() const { return _hovered; }
    /** 0 hidden … 1 shown, while appearing or disappearing. */
    [[nodiscard]] qreal appearance() const { return _appearance; }
    [[nodiscard]] qreal fill() const { return _fill; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();
    void setHovered(bool hovered);

    QPointer<UpdateController> _controller;
    QImage _scroll;
    QImage _arrow;
    bool _picturesRead = false;
    QVariantAnimation *_appear;
    QVariantAnimation *_hover;
    qreal _appearance = 0;
    qreal _scale = 1;
    qreal _fill = 0;
    bool _shown = false;
    bool _live = false;
    bool _hovered = false;
};

} // namespace tirven
