// The shadows of a glass panel. They fall outside the panel, so they are a layer of their own
// behind it: a mouse-transparent widget in a widget that has room for them (the parent of the
// scroll view the panel scrolls in, or a widget marked as their host), following the panel's
// place. The layer's picture is blurred once per size, outline, pixel ratio and theme and only
// copied afterwards; the layer leaves out the panel's inside, so painting the glass again does
// not paint the shadows again. In a scroll view the shadows may spill 24 px beyond its sides
// (its open sides) but not above or below it.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace tirven {

/** One shadow of a glass panel: its colour, how far it falls and how soft it is (blur radius). */
struct PanelShadow {
    QColor color;
    QPointF offset;
    double blur = 0;
};

/** The two shadows of every glass panel: a wide soft one below it and a thin one at its rim. */
[[nodiscard]] const std::array<PanelShadow, 2> &glassPanelShadows();

class GlassShadow final : public QWidget {
public:
    using Shape = std::function<QPainterPath(const QRectF &)>;

    /** How far the shadows may spill beyond the sides of a scroll view. */
    static constexpr int kOpenSide = 24;

    /**
     * Gives `panel` its shadows in `shape`, once the panel has painted its first frame (nothing
     * is made before it). The layer lives as long as the panel.
     */
    static void follow(QWidget *panel, Shape shape);
    /** The layer of `panel`, or none (not made yet). */
    [[nodiscard]] static GlassShadow *of(const QWidget *panel);
    /** Marks `host` as a widget the shadows of the panels inside it are painted in. */
    static void provideHost(QWidget *host);
    /** How far the layer reaches beyond the panel on each side. */
    [[nodiscard]] static QMargins reach();

    GlassShadow(QWidget *panel, Shape shape);
    ~GlassShadow() override;

    /** The kept picture of the layer (made at the first paint; null before). */
    [[nodiscard]] const QImage &picture() const { return _picture; }
    /** The layer's picture made now from nothing, as `picture` must show it. */
    [[nodiscard]] QImage paintFresh() const;
    /** How many times the picture was blurred afresh. */
    [[nodiscard]] int renders() const { return _renders; }
    /** Follows the panel's place, size and visibility, and its host. */
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Look {
        QSize size;
        qreal ratio = 1;
        QPainterPath outer;
        QRgb theme = 0;
        bool operator==(const Look &) const = default;
    };

    [[nodiscard]] Look look() const;
    [[nodiscard]] static QImage render(const Look &look);
    void rewire();

    QPointer<QWidget> _panel;
    Shape _shape;
    QPointer<QWidget> _host;
    QPointer<QAbstractScrollArea> _scroll; // the scroll view whose open sides bound the layer
    std::vector<QPointer<QWidget>> _watched;
    std::optional<Look> _kept;
    QImage _picture;
    int _renders = 0;
};

} // namespace tirven
