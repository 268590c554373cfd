// The tir character's ambient embers over the window: the ember drift runs in the host's own
// pixels, stepped by the effect clock. Embers glow on a layer behind the pages (just above the
// wallpaper), and the ones resting on a glass panel's top edge, with their sparks, on a layer in
// front of them; the live backdrop is given what the frosted glass must show of the embers
// behind it. Nothing runs while the layer is off, motion is reduced or the window is hidden.
#pragma once

#include "domain/effects/ember_drift.h"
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

class SparkBrush;

class TirEmbers final : public QObject {
public:
    using Args = AmbientLayers::Args;
    using DriftMaker = std::function<EmberDrift()>;

    /** `drift` makes a live drift; none: one of its own random source. */
    explicit TirEmbers(const Args &args, DriftMaker drift = {});
    TirEmbers(const TirEmbers &) = delete;
    TirEmbers &operator=(const TirEmbers &) = delete;
    ~TirEmbers() override;

    /** The character is tir and the embers preference is on. Off drops the drift. */
    void setEnabled(bool enabled);
    [[nodiscard]] bool enabled() const { return _enabled; }
    /** Subscribed to the effect clock. */
    [[nodiscard]] bool running() const { return _layers.running(); }
    /** The drift shown: none while off, a still (empty) one under reduced motion. */
    [[nodiscard]] const EmberDrift *drift() const { return _drift ? &*_drift : nullptr; }
    [[nodiscard]] QWidget *backLayer() const { return _layers.backLayer(); }
    [[nodiscard]] QWidget *frontLayer() const { return _layers.frontLayer(); }
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state) { _layers.setAppState(state); }

    /** The visible glass panels' top edges in the host's coordinates, as the drift uses them. */
    [[nodiscard]] std::vector<Ledge> ledges() const;

    /** The radius of an ember's additive halo. */
    [[nodiscard]] static double haloRadius(const Ember &e);
    /** Draws the embers and sparks of one layer (`front` or behind the pages). */
    static void paintDrift(QPainter &painter, const EmberDrift &drift, QSizeF size, bool front,
                           const SparkBrush &brush);
    /** What the glass sees of the embers behind the pages: that layer and a soft glow of each. */
    static void paintSeenByGlass(QPainter &painter, const EmberDrift &drift, QSizeF size,
                                 const SparkBrush &brush);
    /**
     * Around every ember and spark behind the pages, where the glass may see a change: what
     * each draws, grown by `kGlassMargin` (the reach of the strongest blur).
     */
    [[nodiscard]] static std::vector<QRectF> glassAreas(const EmberDrift &drift);
    static constexpr double kGlassMargin = 62.4;
    /** Where one layer's embers and sparks are drawn, each grown to whole pixels. */
    [[nodiscard]] static std::vector<QRect> paintedAreas(const EmberDrift &drift, QSizeF size, bool front);

private:
    void sync();
    void step(std::optional<double> passed);

    DriftMaker _driftMaker;
    std::unique_ptr<SparkBrush> _brush;
    std::optional<EmberDrift> _drift;
    bool _driftStill = false;
    bool _enabled = false;
    // Last: its layers paint the drift above while they go.
    AmbientLayers _layers;
};

} // namespace tirven
