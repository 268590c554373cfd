// The plain glass strip behind a session row: what lies behind the row in the window (the live
// capture, or the wallpaper's blurred copy until one exists), lined up with the window, under the
// transparency veil, in a rounded rectangle of radius 12; no rim and no shadows. The strip is
// kept per row and made again only when the row's size, place, picture or veil changes; making
// it again copies the row's part of the window's picture (the one the frosted panels of the same
// tint share) and blends only the rounded corners.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

namespace tirven {

class LiveBackdrop;
struct RowGlassEdges;

class RowGlass {
public:
    static constexpr qreal kRadius = 12;

    /** The strip painted over `host`'s rectangle. */
    explicit RowGlass(QWidget *host);
    RowGlass(const RowGlass &) = delete;
    RowGlass &operator=(const RowGlass &) = delete;
    ~RowGlass();

    /** Paints the strip, from the kept picture when nothing changed. */
    void paint(QPainter &painter);
    /** The strip made now from nothing kept: what `paint` shows must be the same pixels. */
    [[nodiscard]] QImage paintFresh() const;
    /** The strip drawn directly with the painter (what a fractional pixel ratio gets). */
    [[nodiscard]] QImage paintDirect() const;
    /** Follows the backdrop of the host's place in the window (call on show). */
    void attach();
    /** Leaves the backdrop (call on hide). */
    void detach();
    /** How many times the strip was made afresh into the kept picture. */
    [[nodiscard]] int renders() const { return _renders; }

private:
    struct Behind {
        QImage image;
        QRectF area; // where the image lies in window coordinates
    };
    struct Look {
        QSize size;
        qreal ratio = 1;
        QPoint offset;
        QSize window;
        qint64 picture = 0;
        QRectF area;
        std::optional<QRgb> veil;
        bool operator==(const Look &) const = default;
    };

    [[nodiscard]] std::optional<Behind> behind() const;
    [[nodiscard]] Look look() const;
    [[nodiscard]] QImage direct(const Look &look) const;
    struct Made {
        QImage strip;
        std::shared_ptr<const RowGlassEdges> edges;
        std::shared_ptr<const QImage> window;
    };
    /** The strip of `look`; `keep` reuses the kept and shared pieces, else makes them anew. */
    [[nodiscard]] Made compose(const Look &look, bool keep) const;

    QWidget *_host;
    QPointer<LiveBackdrop> _backdrop;
    std::optional<Look> _kept;
    QImage _picture;
    std::shared_ptr<const RowGlassEdges> _edges;
    std::shared_ptr<const QImage> _window;
    int _renders = 0;
};

} // namespace tirven
