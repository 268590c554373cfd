// The frosted glass of a panel: the blurred picture of what lies behind it (the live capture, or
// the wallpaper's blurred copy until one exists), aligned with the window so that the panel
// looks transparent, under the theme's tint, the transparency veil and a light outline. The
// painted glass is kept per panel and drawn again only when its size, place, picture or look
// changes. Drawing it again is cheap: what lies behind the whole window is kept once, scaled
// and tinted (shared by the panels of that tint), and each panel keeps its outline's coverage
// and rim, so a panel that moved (a scroll) copies its part of the window's picture and blends
// only its edges. Once the refraction map is loaded, the picture bends near the panel's edges
// (liquid glass, ui/effects/liquid_glass): the panel then keeps its own bent picture of the band
// along its rims, and its middle still comes from the window's picture.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tirven {

class LiveBackdrop;
class LiquidRefraction;
struct GlassEdges;
struct GlassWindowPicture;

/** A stretch of a panel's top edge where butterflies and embers can land (own coordinates). */
struct GlassLedge {
    double left = 0;
    double right = 0;
    double top = 0;
    bool operator==(const GlassLedge &) const = default;
};

/** The straight stretches, at least 60 wide, of the top edge of `outer` (a panel `size` big). */
[[nodiscard]] std::vector<GlassLedge> findGlassLedges(const QPainterPath &outer, const QSizeF &size);

/**
 * The glass-transparency preference carried down from the shell: `provide` sets it on a scope,
 * `of` reads the nearest one (1, fully clear, without one).
 */
struct GlassClarity {
    static void provide(QWidget *scope, double transparency);
    [[nodiscard]] static double of(const QWidget *widget);
    /**
     * The glass tint under the transparency veil: `tint` itself when fully clear, else the
     * panel tone at alpha (1 - transparency) × 0.9 with `tint` over it.
     */
    [[nodiscard]] static std::optional<QColor> veiled(std::optional<QColor> tint, double transparency,
                                                      const QColor &panelTone);
};

/**
 * What lies behind the whole window (`behind`, lying at `area` in it) at the window's device
 * pixels under `tint`: one picture shared by every glass of that tint while any holds it. It is
 * made at least where `part` (logical pixels of the window; empty: everywhere) lies; `backdrop`,
 * when `behind` is its capture, lets a picture of an earlier capture be made again only where
 * the capture changed.
 */
[[nodiscard]] std::shared_ptr<const QImage>
sharedGlassWindow(const QImage &behind, const QRectF &area, const QSize &window, qreal ratio,
                  std::optional<QRgb> tint, const QRect &part = {}, const LiveBackdrop *backdrop = nullptr);

class FrostedGlass {
public:
    using Shape = std::function<QPainterPath(const QRectF &)>;

    /** The glass of `host` in `shape`; `blurred` is the wallpaper's glass copy, may be null. */
    FrostedGlass(QWidget *host, Shape shape, QImage blurred = {});
    FrostedGlass(const FrostedGlass &) = delete;
    FrostedGlass &operator=(const FrostedGlass &) = delete;
    ~FrostedGlass();

    /** Paints the glass over the host's rectangle, from the kept picture when nothing changed. */
    void paint(QPainter &painter);
    /**
     * The glass painted afresh as it would be now, at the host's device pixel ratio, from
     * nothing kept: what `paint` shows must be the same pixels.
     */
    [[nodiscard]] QImage paintFresh() const;
    /**
     * The glass drawn directly, the picture scaled into the panel's own outline without any
     * kept piece (what a fractional pixel ratio gets); the kept path matches it to rounding.
     */
    [[nodiscard]] QImage paintDirect() const;
    /** Follows the backdrop of the host's place in the window (call on show), and prepares
     *  the edges. */
    void attach();
    /** Until the glass is first painted, starts making its outline's edges at the host's size in
     *  a worker, which the paint takes if it comes at that size (call on a resize of the shown
     *  host too: a layout may still change the size after the show). */
    void prepareEdges();
    /** Leaves the backdrop (call on hide). */
    void detach();

    void setBlurred(QImage blurred);
    /** The glass painted on `host`, or none: the ambient layers find the panels' ledges by it. */
    [[nodiscard]] static FrostedGlass *of(const QWidget *host);
    [[nodiscard]] const std::vector<GlassLedge> &ledges();
    /** How many times the glass was painted afresh into the kept picture. */
    [[nodiscard]] int renders() const { return _renders; }
    /** The liquid glass's bent picture as it would be now, made afresh; null while plain. */
    [[nodiscard]] QImage bentFresh() const;
    /** How many times the kept liquid glass bent the picture behind (0 while it is plain). */
    [[nodiscard]] int refractions() const;

private:
    struct Look {
        QSize size;
        qreal ratio = 1;
        QPoint offset;
        QSize window;
        qint64 picture = 0;
        QRectF area;
        QPainterPath outer;
        std::optional<QRgb> tint;
        qint64 map = 0; // the refraction map, when the glass is liquid
        bool operator==(const Look &) const = default;
    };
    struct Behind {
        QImage image;
        QRectF area; // where the image lies in window coordinates
        bool smooth = false;
    };

    [[nodiscard]] std::optional<Behind> behind() const;
    [[nodiscard]] Look look() const;
    /** The panel's glass drawn directly; `bent` is its refracted picture when it is liquid. */
    [[nodiscard]] QImage render(const Look &look, const QImage &bent = {}) const;
    /**
     * The picture behind bent by the refraction map, at the picture's own scale (its device
     * pixel ratio), kept in `kept` when given; null while the glass is plain.
     */
    [[nodiscard]] QImage refraction(const Look &look, const Behind &behind, LiquidRefraction *kept,
                                    const QRect &skip = {}) const;
    /** The bent picture's pixels per logical pixel. */
    [[nodiscard]] static double bentScale(const Look &look, const Behind &behind);
    /**
     * The liquid glass of `look` at device pixel `place` in the window: its bent rims and the
     * window's picture in its middle, under the kept edges; null while the glass is plain.
     */
    [[nodiscard]] QImage composeLiquid(const Look &look, const Behind &behind, const QPoint &place);
    /** The window's picture behind `look`, shared by the panels of its tint; made when stale. */
    [[nodiscard]] const GlassWindowPicture &windowPicture(const Look &look, const Behind &behind);
    /** The glass of `look` from the kept edges and window picture, each made again when stale. */
    [[nodiscard]] QImage compose(const Look &look);
    /**
     * When only the picture behind changed since the kept glass was composed (plain), makes the
     * kept glass again only where the backdrop's captures changed it; false when it cannot.
     */
    bool composeChanged(const Look &now);
    struct PendingEdges;
    /** Follows the backdrop of the host's place in the window. */
    void follow();
    /** The edges of `look`: the worker's when made for it, else made here. */
    [[nodiscard]] std::shared_ptr<const GlassEdges> takeEdges(const Look &look);

    QWidget *_host;
    Shape _shape;
    QImage _blurred;
    QPointer<LiveBackdrop> _backdrop;
    std::optional<Look> _kept;
    QImage _picture;
    bool _plain = false; // `_picture` was composed plain from the window's picture
    std::shared_ptr<const GlassEdges> _edges;
    std::unique_ptr<PendingEdges> _pendingEdges;
    std::shared_ptr<const GlassWindowPicture> _window;
    std::unique_ptr<LiquidRefraction> _liquid;
    QPainterPath _ledgePath;
    std::optional<std::vector<GlassLedge>> _ledges;
    int _renders = 0;
};

} // namespace tirven
