// The mage character's ambient butterflies over the window: the butterfly flock flies in its
// fixed 2000 × 1125 scene, fitted to cover the host, stepped by the effect clock. Butterflies
// fly on a layer behind the pages (just above the wallpaper), the ones resting on a glass panel's
// top edge on a layer in front of them; the live backdrop is given what the frosted glass must
// show of the butterflies behind it. Nothing runs while the layer is off, motion is reduced or
// the window is hidden.
#pragma once

#include "domain/effects/butterfly_flock.h"
#include "domain/effects/ledge.h"
#include "ui/effects/ambient_layers.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace tirven {

class ButterflyBrush;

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
    using Args = AmbientLayers::Args;
    using FlockMaker = std::function<ButterflyFlock(bool moon)>;

    /** `flock` makes a live flock; none: one of its own random source. */
    explicit MoonButterflies(const Args &args, FlockMaker flock = {});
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
    [[nodiscard]] bool running() const { return _layers.running(); }
    /** The flock shown: none while off, a still (empty) one under reduced motion. */
    [[nodiscard]] const ButterflyFlock *flock() const { return _flock ? &*_flock : nullptr; }
    [[nodiscard]] QWidget *backLayer() const { return _layers.backLayer(); }
    [[nodiscard]] QWidget *frontLayer() const { return _layers.frontLayer(); }
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state) { _layers.setAppState(state); }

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
    /**
     * Around every butterfly behind the pages, where the glass may see a change: what each
     * draws, grown by `kGlassMargin` (the reach of the strongest blur).
     */
    [[nodiscard]] static std::vector<QRectF> glassAreas(const ButterflyFlock &flock, QSizeF size);
    static constexpr double kGlassMargin = 62.4;
    /** Where one layer's butterflies are drawn, in whole pixels. */
    [[nodiscard]] static std::vector<QRect> paintedAreas(const ButterflyFlock &flock, QSizeF size,
                                                         bool front);

private:
    void sync();
    void step(std::optional<double> passed);

    FlockMaker _flockMaker;
    std::unique_ptr<ButterflyBrush> _backBrush;
    std::unique_ptr<ButterflyBrush> _frontBrush;
    std::unique_ptr<ButterflyBrush> _glassBrush;
    std::optional<ButterflyFlock> _flock;
    bool _flockStill = false;
    bool _flockMoon = true;
    bool _enabled = false;
    bool _moon = false;
    int _page = -1;
    // Last: its layers paint the flock above while they go.
    AmbientLayers _layers;
};

} // namespace tirven
