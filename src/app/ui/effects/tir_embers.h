// The tir character's ambient embers over the window: the ember drift runs in the host's own
// pixels, stepped by the effect clock. Embers glow on a layer behind the pages (just above the
// wallpaper), and the ones resting on a glass panel's top edge, with their sparks, on a layer in
// front of them; the live backdrop is given what the frosted glass must show of the embers
// behind it. Nothing runs while the layer is off, motion is reduced or the window is hidden.
#pragma once

#include "domain/effects/ember_drift.h"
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
class LiveBackdrop;
class SparkBrush;

class TirEmbers final : public QObject {
public:
    using PointerSource = std::function<std::optional<QPointF>()>;
    using DriftMaker = std::function<EmberDrift()>;

    struct Args {
        /** The layer covers it, in its coordinates; its glass panels are the ledges. */
        QWidget *host = nullptr;
        /** The back layer goes just under it (the pages); none: at the bottom. */
        QWidget *pages = nullptr;
        /** The front layer goes just under it (the notices); none: on top. */
        QWidget *above = nullptr;
        /** None: the beat the host's scope offers. */
        AmbientBeat *beat = nullptr;
        /** Where the mouse is over the host; none reads the cursor while it is over the host. */
        PointerSource pointer;
        /** None: a live drift of its own random source. */
        DriftMaker drift;
    };

    explicit TirEmbers(Args args);
    TirEmbers(const TirEmbers &) = delete;
    TirEmbers &operator=(const TirEmbers &) = delete;
    ~TirEmbers() override;

    /** The character is tir and the embers preference is on. Off drops the drift. */
    void setEnabled(bool enabled);
    [[nodiscard]] bool enabled() const { return _enabled; }
    /** Subscribed to the effect clock. */
    [[nodiscard]] bool running() const { return _running; }
    /** The drift shown: none while off, a still (empty) one under reduced motion. */
    [[nodiscard]] const EmberDrift *drift() const { return _drift ? &*_drift : nullptr; }
    [[nodiscard]] QWidget *backLayer() const;
    [[nodiscard]] QWidget *frontLayer() const;
    /** Follows the app's state (tests set it; the application's changes arrive on their own). */
    void setAppState(Qt::ApplicationState state);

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
    /** Around every ember and spark behind the pages, where the glass may see a change. */
    [[nodiscard]] static std::vector<QRectF> glassAreas(const EmberDrift &drift);
    /** Where one layer's embers and sparks are drawn, each grown to whole pixels. */
    [[nodiscard]] static std::vector<QRect> paintedAreas(const EmberDrift &drift, QSizeF size, bool front);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Layer;

    void sync();
    void stop();
    void beat(std::chrono::milliseconds elapsed);
    void showDrift(std::optional<EmberDrift> drift);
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
    std::unique_ptr<SparkBrush> _brush;
    std::optional<EmberDrift> _drift;
    bool _driftStill = false;
    bool _enabled = false;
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
