// The book character's play effect: while its block runs, a soft mist in the discipline's colour
// drifts behind the tile's content and swirls away from the pointer. The simulation is a
// SmokeMist stepped by the effect clock; each step it is written into a small image that the
// tile's background draws stretched over the card. When the block stops the mist fades out over
// 0.45 s and is dropped. Nothing ticks while the tile or its window is hidden or motion is reduced.
#pragma once

#include "domain/effects/smoke_mist.h"
#include "ui/effects/card_effect_watch.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class QPainter;
class QRectF;
class QWidget;

namespace tirven {

class SessionSmoke final : public QObject {
public:
    using PointerSource = std::function<std::optional<QPointF>()>;

    struct Args {
        /** None: the beat the card's scope offers. */
        AmbientBeat *beat = nullptr;
        /** Where the pointer is over the card; none reads the cursor while it is over the card. */
        PointerSource pointer;
        /** The noise texture once it is made (empty before); none asks the process's cache. */
        std::function<QByteArray()> noise;
    };

    /** The smoke of `card`, the widget whose background draws it (its size is the card's). */
    explicit SessionSmoke(QWidget *card);
    SessionSmoke(QWidget *card, Args args);
    SessionSmoke(const SessionSmoke &) = delete;
    SessionSmoke &operator=(const SessionSmoke &) = delete;
    ~SessionSmoke() override;

    /** The tile built its background again: the smoke goes on in the new one. */
    void setCard(QWidget *card);
    void setColor(const QColor &color);
    /** The block runs with the play effect on; off fades the smoke out. */
    void setOn(bool on);
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state);

    [[nodiscard]] bool on() const { return _on; }
    [[nodiscard]] bool ticking() const { return _watch.ticking(); }
    [[nodiscard]] bool settling() const { return _settling; }
    [[nodiscard]] const SmokeMist &mist() const { return _mist; }
    /** The image the card draws now (null when there is none). */
    [[nodiscard]] const QImage &image() const { return _image; }

    /** Draws the mist stretched over `area` while it is on or fading out. */
    void paint(QPainter &painter, const QRectF &area) const;

private:
    void sync();
    void start();
    void pause();
    void clear();
    void tick(std::optional<double> passed);
    [[nodiscard]] std::optional<QPointF> pointer() const;

    Args _args;
    SmokeMist _mist;
    QImage _image;
    QColor _color;
    bool _on = false;
    bool _settling = false;
    CardEffectWatch _watch{this, [this] { sync(); }};
};

} // namespace tirven
