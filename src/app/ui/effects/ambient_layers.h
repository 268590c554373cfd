// The two painted layers an ambient effect lays over the window: one behind the pages (just
// above the wallpaper), one in front of them, both covering the host and following its size.
// They take no pointer, no focus and no space in any layout. The layers follow the host, its
// window, the application's state and the reduced-motion switch, step the effect on the beat
// while it may run, repaint only where the effect was and is drawn, and hand the live backdrop
// what the frosted glass must see of the back layer. What is drawn is the owner's.
#pragma once

#include "domain/effects/ledge.h"
#include "ui/effects/ambient_beat.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace tirven {

class LiveBackdrop;

class AmbientLayers final : public QObject {
public:
    using PointerSource = std::function<std::optional<QPointF>()>;

    /** What the owner draws, and when it wants to be asked again. */
    struct Parts {
        /** The back layer's and the front layer's object and accessible names. */
        QString backName;
        QString frontName;
        QString backLabel;
        QString frontLabel;
        /** The back layer's place among the live backdrop's sources. */
        int backdropLayer = 1;
        /** Something the layers follow changed: the owner decides again what runs. */
        std::function<void()> changed;
        /** One beat; `passed` is none on the first beat after a start. */
        std::function<void(std::optional<double> passed)> step;
        /** Where one layer (`front` or behind the pages) draws over a host of `size`; none: nothing. */
        std::function<std::vector<QRect>(QSizeF size, bool front)> paintedAreas;
        std::function<void(QPainter &painter, QSizeF size, bool front)> paint;
        /** What the glass sees of the back layer, and around what it may see a change. */
        std::function<void(QPainter &painter, QSizeF size)> paintSeenByGlass;
        std::function<std::vector<QRectF>(QSizeF size)> glassAreas;
        /** How far those areas reach past what the back layer draws differently in them. */
        double glassMargin = 0;
    };

    struct Args {
        /** The layers cover it, in its coordinates; its glass panels are the ledges. */
        QWidget *host = nullptr;
        /** The back layer goes just under it (the pages); none: at the bottom. */
        QWidget *pages = nullptr;
        /** The front layer goes just under it (the notices); none: on top. */
        QWidget *above = nullptr;
        /** None: the beat the host's scope offers. */
        AmbientBeat *beat = nullptr;
        /** Where the mouse is over the host; none reads the cursor while it is over the host. */
        PointerSource pointer;
        /** The shared panels' top edges are ledges too, besides the glass panels'. */
        bool panelLedges = false;
    };

    /** `owner`: the key the layers step under on the beat. */
    AmbientLayers(const void *owner, const Args &args, Parts parts);
    AmbientLayers(const AmbientLayers &) = delete;
    AmbientLayers &operator=(const AmbientLayers &) = delete;
    ~AmbientLayers() override;

    [[nodiscard]] QWidget *host() const;
    [[nodiscard]] QWidget *backLayer() const;
    [[nodiscard]] QWidget *frontLayer() const;
    /** Subscribed to the beat. */
    [[nodiscard]] bool running() const { return _ticket.running(); }

    /** Builds the layers if needed, shows them and hands the back one to the backdrop. */
    void show();
    /**
     * Stops and hides the layers; `dropped`: the owner has just dropped what it showed, which is
     * cleared and looked at again by the glass before the back layer leaves the backdrop.
     */
    void hide(bool dropped);
    /** Steps on the beat while `wanted`, the host is shown and the app produces frames. */
    void run(bool wanted);
    void stop() { _ticket.stop(); }
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state);

    /** The owner shows something else: what was painted goes, and the glass forgets it. */
    void cleared();
    /** Counts a step; true on the steps the ledges are read again (the first and every 15th). */
    [[nodiscard]] bool countStep();
    /** The next step reads the ledges again. */
    void readLedgesNext() { _steps = 0; }
    /** After a step: repaints where the effect was and is, and tells the backdrop. */
    void stepped();

    /**
     * The shown glass panels' top edges (and the shared panels' when asked) in the host's
     * coordinates (8 px / 40 px rules).
     */
    [[nodiscard]] std::vector<Ledge> ledges() const;
    [[nodiscard]] std::optional<QPointF> pointer() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Layer;

    [[nodiscard]] bool resumed() const;
    void placeLayers();
    void stackLayers();
    void followWindow();

    QPointer<QWidget> _host;
    QPointer<QWidget> _pages;
    QPointer<QWidget> _above;
    PointerSource _pointer;
    bool _panelLedges = false;
    Parts _parts;
    AmbientBeat *_beat = nullptr;
    BeatTicket _ticket;
    QPointer<LiveBackdrop> _backdrop;
    QPointer<Layer> _back;
    QPointer<Layer> _front;
    qint64 _steps = 0;
    Qt::ApplicationState _appState = Qt::ApplicationActive;
    QPointer<QWidget> _window;
    std::shared_ptr<const void> _motionWatch;
    std::vector<QRect> _backPainted;
    std::vector<QRect> _frontPainted;
    std::vector<QRectF> _glassRects;
};

} // namespace tirven
