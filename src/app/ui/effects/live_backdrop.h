// The live picture behind the glass: the layers behind the pages (the wallpaper, later the
// ambient effects) register as sources; after a change that a glass panel can see, they are
// drawn again into one small offscreen image, blurred and saturated, and the glass panels
// that overlap the change repaint with it. Nothing is drawn while nothing changes.
#pragma once

#include "base/clock.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tirven {

class LiveBackdrop final : public QObject {
public:
    static constexpr double kMaxSigma = 20.8;
    /** Changes above this many areas collapse into their union. */
    static constexpr int kMaxAreas = 64;
    /**
     * A capture draws and blurs again only the parts that changed, unless they (with the margin
     * the blur reads around them) cover at least this share of the picture.
     */
    static constexpr double kWholeCaptureShare = 0.6;
    /**
     * How far past its own rectangle (logical pixels) glass may read the picture: smooth scaling
     * and a bending rim look a little around it. Outside what glass reads, a change is drawn at
     * once but blurred only when glass comes to read it.
     */
    static constexpr double kGlassReads = 64;
    /** How long a capture behind an animated layer waits for that layer's next step. */
    static constexpr qint64 kPublishFallbackMs = 60;

    /** Paints a source's content at its own logical size; the painter is already scaled. */
    using Paint = std::function<void(QPainter &, const QSizeF &)>;

    struct SourceArgs {
        int layer = 0;
        Paint paint;
        /** A source that steps with the effect clock; static ones publish at once. */
        bool animated = false;
        /** Keep the drawn layer between captures (a rarely changing layer such as the wallpaper). */
        bool keep = false;
        /**
         * How far (logical pixels) the areas this source reports reach past what it drew
         * differently: the capture draws again only inside them shrunk by this much, and blurs
         * again only as far as the blur reaches from there.
         */
        double margin = 0;
    };

    explicit LiveBackdrop(Clock &clock, QObject *parent = nullptr);
    ~LiveBackdrop() override;

    /** The backdrop that `scope` offers to the widgets below it. */
    static void provide(QWidget *scope, LiveBackdrop *backdrop);
    /** The backdrop of the nearest scope above `widget` (itself included), or none. */
    [[nodiscard]] static LiveBackdrop *of(const QWidget *widget);

    [[nodiscard]] bool sharp() const { return _sharp; }
    [[nodiscard]] double pixelRatio() const { return _pixelRatio; }
    [[nodiscard]] double sigma() const { return _sigma; }
    /** Captures at the device pixel ratio instead of half scale (the blur is almost off). */
    void setSharp(bool sharp);
    /** Ignores values that are not finite and positive; re-captures only when sharp. */
    void setPixelRatio(double ratio);
    /** Blur in logical pixels, clamped to [0, 20.8]. */
    void setSigma(double sigma);

    [[nodiscard]] const QImage &published() const { return _published; }
    [[nodiscard]] double publishedScale() const { return _publishedScale; }
    [[nodiscard]] const QImage &pending() const { return _pending; }
    /** Where the published image lies in window coordinates (empty when none). */
    [[nodiscard]] QRectF cover() const;
    /**
     * Where (window coordinates) the picture `to` differs from the earlier capture `from` (both
     * by `QImage::cacheKey`) when the backdrop still knows, else none: a glass picture made from
     * `from` needs making again only there.
     */
    [[nodiscard]] std::optional<QRegion> changedBetween(qint64 from, qint64 to) const;

    void addSource(QWidget *widget, SourceArgs args);
    void removeSource(QWidget *widget);
    /**
     * The source's content changed; `areas` (in its own coordinates) say where, none meaning
     * anywhere. A source that moved or was resized counts as changed everywhere.
     */
    void sourceChanged(QWidget *widget, std::optional<std::vector<QRectF>> areas = std::nullopt);
    /** An animated source advanced one step: what was captured before it goes out now. */
    void sourceStepped(QWidget *widget);

    void addGlass(QWidget *glass);
    void removeGlass(QWidget *glass);
    /** A glass panel's rectangle in window coordinates, inflated by 8; none when not laid out. */
    [[nodiscard]] static std::optional<QRectF> liveSeen(const QWidget *glass);

    /**
     * Captures and publishes at once when nothing is published yet: the first glass to paint
     * must not show the window through clear glass while the first capture waits its turn.
     * Does nothing while captures are held.
     */
    void ensurePublished();
    /**
     * Blurs now what glass has come to read (it moved or appeared) where changes were drawn
     * but not yet blurred, and publishes it; glass calls it before it paints.
     */
    void ensureCurrent();
    /**
     * Holds every capture back until `releaseAfterFrame`: the window's first frame does not wait
     * for a capture and its blur, and the glass shows the wallpaper's blurred copy meanwhile.
     */
    void hold();
    /**
     * Called while a frame is painted: the hold ends once that frame is out (on the next turn of
     * the clock), and what changed meanwhile is captured then.
     */
    void releaseAfterFrame();
    [[nodiscard]] bool held() const { return _held; }
    /**
     * What glass shows until the first capture is published (the wallpaper's blurred copy); the
     * glass repaints with it. Dropped at the first publication and ignored after it.
     */
    void setStandIn(QImage picture);
    [[nodiscard]] const QImage &standIn() const { return _standIn; }
    /** The pass run after each change: capture what glass can see, publish or wait. */
    void afterFrame();
    /** Stops everything; later calls do nothing. */
    void dispose();

    [[nodiscard]] const std::vector<QRectF> &dirtyAreas() const { return _dirty; }
    /** Where the kept capture (its pixels) waits to be blurred again until glass reads there. */
    [[nodiscard]] const QRegion &staleArea() const { return _kept.stale; }
    [[nodiscard]] int captureCount() const { return _captures; }
    /** How many of the captures drew and blurred again only where something changed. */
    [[nodiscard]] int partialCaptureCount() const { return _partialCaptures; }
    [[nodiscard]] bool publishWaiting() const { return _publishTimer.isActive(); }
    [[nodiscard]] bool frameWaiting() const { return _frameTimer.isActive(); }

private:
    struct Source {
        QPointer<QWidget> widget;
        SourceArgs args;
        bool painted = true;
        std::optional<std::vector<QRectF>> areas;
        QImage snapshot;
        double snapshotScale = 0;
        bool snapshotDirty = true;
        std::optional<QPoint> lastOffset;
        std::optional<QSize> lastSize;
    };

    [[nodiscard]] double captureScale() const { return _sharp ? _pixelRatio : 0.5; }
    [[nodiscard]] static bool ready(const Source &source);
    [[nodiscard]] static QPoint toWindow(const QWidget *widget);
    /** What a source changed since the last look: where, and how far that reaches past its drawing. */
    struct Changed {
        std::vector<QRectF> areas;
        double margin = 0;
    };
    [[nodiscard]] std::optional<Changed> changedAreas(Source &source);
    [[nodiscard]] bool sees(const QWidget *glass, const std::vector<QRectF> &areas) const;
    /** What the shown glass reads, in the pixels of a capture at scale `a` within `bounds`. */
    [[nodiscard]] QRegion glassReads(double a, const QRect &bounds) const;
    /** Whether shown glass reads where the kept capture waits to be blurred again. */
    [[nodiscard]] bool staleSeen() const;
    /** Whether shown glass reads inside `stale` of a capture of `pixels` at scale `scale`. */
    [[nodiscard]] bool readsStale(const QRegion &stale, double scale, const QSize &pixels) const;
    [[nodiscard]] QImage capture();
    /** A picture of `pixels` to capture into: the last one handed back when free, else new. */
    [[nodiscard]] QImage blankCapture(const QSize &pixels);
    /** Keeps a picture nobody else holds any more for the next capture. */
    void recycle(QImage image);
    void publish();
    void retake();
    void scheduleFrame();
    static void merge(std::vector<QRectF> &areas, const std::vector<QRectF> &more);

    Clock &_clock;
    bool _sharp = false;
    double _pixelRatio = 1.0;
    double _sigma = 10.4;
    QImage _published;
    double _publishedScale = 0.5;
    QImage _pending;
    double _pendingScale = 0.5;
    QImage _standIn;
    /**
     * What the last capture drew before the blur, and what it handed out after it: the next
     * capture draws and blurs again only inside the areas that changed since, when it is made
     * at the same size, scale and blur over the same sources.
     */
    struct Kept {
        QImage drawn;
        QImage captured;
        double scale = 0;
        double sigma = -1;
        std::vector<const QWidget *> sources;
        /** Drawn but not blurred again since: no glass read there (capture pixels). */
        QRegion stale;
    };
    /** One capture's change: where (window coordinates) picture `to` differs from `from`. */
    struct Change {
        qint64 from = 0;
        qint64 to = 0;
        QRegion area;
    };
    Kept _kept;
    /** The last partial captures' changes, oldest first. */
    std::vector<Change> _changes;
    static constexpr size_t kKeptChanges = 16;
    /** Where the waiting and the shown capture were not blurred again (their pixels). */
    QRegion _pendingStale;
    QRegion _publishedStale;
    /** Logical areas blurred again because glass came to read them (the glass repaints there). */
    std::vector<QRectF> _refreshed;
    QImage _spare;
    std::vector<Source> _sources;
    std::vector<QPointer<QWidget>> _glass;
    std::vector<QRectF> _dirty;
    /** The same changes, each shrunk by its source's margin: where the drawing differs. */
    std::vector<QRectF> _drawnDirty;
    std::vector<QRectF> _pendingAreas;
    Timer _publishTimer;
    Timer _frameTimer;
    Timer _releaseTimer;
    bool _held = false;
    bool _disposed = false;
    int _captures = 0;
    int _partialCaptures = 0;
};

} // namespace tirven
