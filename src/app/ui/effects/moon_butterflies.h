// The mage character's ambient butterflies over the window: the butterfly flock flies in its
// fixed 2000 × 1125 scene, fitted to cover the host, stepped by the effect clock. Butterflies
// fly on a layer behind the pages (just above the wallpaper), the ones resting on a glass panel's
// top edge on a layer in front of them; the live backdrop is given what the frosted glass must
// show of the butterflies behind it. Nothing runs while the layer is off, motion is reduced or
// the window is hidden.
#pragma once

#include "domain/effects/butterfly_flock.h"
#include "domain/effects/ledge.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace tirven {

class AmbientBeat;
class ButterflyBrush;
class LiveBackdrop;

/** How the flock's scene is laid over a host: a scene point p is drawn at p × scale + offset. */
struct MageRoom {
    static constexpr double kWidth = 2000;
    static constexpr double kHeight = 1125;

    QPointF offset;
    double scale = 1;

    /** The scene covering `size`, centred. */
    [[nodiscard]] static MageRoom fit(QSizeF size);
};

class MoonButterflies final : public QObject {
public:
    using PointerSource = std::function<std::optional<QPointF>()>;
    using FlockMaker = std::function<ButterflyFlock(bool moon)>;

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
        /** A live flock; none: one of its own random source. */
        FlockMaker flock;
    };

    explicit MoonButterflies(Args args);
    MoonButterflies(const MoonButterflies &) = delete;
    MoonButterflies &operator=(const MoonButterflies &) = delete;
    ~MoonButterflies() override;

    /**
     * The character is the mage and the butterflies preference is on (`enabled`); `moon`: the
     * wallpaper is the mage's. Off drops the flock; another wallpaper makes a new one.
     */
    void setEnabled(bool enabled, bool moon);
    /** The shell shows page `page`: resting butterflies take off and the ledges are read again. */
    void setPage(int page);
    [[nodiscard]] bool enabled() const { return _enabled; }
    /** Subscribed to the effect clock. */
    [[nodiscard]] bool running() const { return _running; }
    /** The flock shown: none while off, a still (empty) one under reduced motion. */
    [[nodiscard]] const ButterflyFlock *flock() const { return _flock ? &*_flock : nullptr; }
    [[nodiscard]] QWidget *backLayer() const;
    [[nodiscard]] QWidget *frontLayer() const;
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state);

    /** The visible glass panels' top edges, in scene units, as the flock uses them. */
    [[nodiscard]] std::vector<Ledge> ledges() const;

    /** The glow a butterfly is drawn with now. */
    [[nodiscard]] static double glowOf(const ButterflyFlock &flock, const Butterfly &b);
    /** Draws the butterflies of one layer (`front` or behind the pages) over a host of `size`. */
    static void paintFlock(QPainter &painter, const ButterflyFlock &flock, QSizeF size, bool front,
                           ButterflyBrush &brush);
    /** What the glass sees of the butterflies behind the pages: that layer and a soft glow of each. */
    static void paintSeenByGlass(QPainter &painter, const ButterflyFlock &flock, QSizeF size,
                                 ButterflyBrush &brush);
    /** Around every butterfly behind the pages, where the glass may see a change. */
    [[nodiscard]] static std::vector<QRectF> glassAreas(const ButterflyFlock &flock, QSizeF size);
    /** Where one layer's butterflies are drawn, in whole pixels. */
    [[nodiscard]] static std::vector<QRect> paintedAreas(const ButterflyFlock &flock, QSizeF size,
                                                         bool front);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Layer;

    void sync();
    void stop();
    void beat(std::chrono::milliseconds elapsed);
    void showFlock(std::optional<ButterflyFlock> flock);
    void invalidate();
    [[nodiscard]] bool resumed() const;
    [[nodiscard]] std::optional<QPointF> pointer() const;
    void placeLayers();
    void stackLayers();

    Args _args;
    QPointer<QWidget> _host;
    AmbientBeat *_beat = nullptr;
    QPointer<LiveBackdrop> _backdrop;
    QPointer<Layer> _back;
    QPointer<Layer> _front;
    std::unique_ptr<ButterflyBrush> _backBrush;
    std::unique_ptr<ButterflyBrush> _frontBrush;
    std::unique_ptr<ButterflyBrush> _glassBrush;
    std::optional<ButterflyFlock> _flock;
    bool _flockStill = false;
    bool _flockMoon = true;
    bool _enabled = false;
    bool _moon = false;
    int _page = -1;
    bool _running = false;
    std::optional<std::chrono::milliseconds> _last;
    qint64 _ticks = 0;
    Qt::ApplicationState _appState = Qt::ApplicationActive;
    QPointer<QWidget> _window;
    std::shared_ptr<const void> _motionWatch;
    std::vector<QRect> _backPainted;
    std::vector<QRect> _frontPainted;
    std::vector<QRectF> _glassRects;
};

} // namespace tirven
