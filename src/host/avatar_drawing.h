// The desktop avatar's three pictures, drawn into a premultiplied ARGB canvas: the character
// from its frames with a gentle sway, the bobbing book with its stars, and the faceted crystal in
// the theme's colours. Every routine is a pure function of its inputs and the time it is given.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace tirven::avatar {

/** The canvas of the book and the crystal: 112 x 112 pixels, never scaled. */
inline constexpr int kSceneSide = 112;

/** The six theme names in table order; an index into this list selects a theme. */
[[nodiscard]] const std::array<QStringView, 6> &themeNames();
/** The index of `name` in the theme table (exact, case-sensitive), or -1. */
[[nodiscard]] int themeIndex(QStringView name);

struct ThemeColors {
    QRgb light;
    QRgb middle;
    QRgb dark;
};
/** The crystal's colours of theme `index` (0..5; others fall back to the first). */
[[nodiscard]] ThemeColors themeColors(int index);

// Crystal ----------------------------------------------------------------------------------------

/** One visible face of the crystal, projected onto the canvas. */
struct CrystalFace {
    int pyramid = 0; // 0 top, 1 bottom
    int index = 0; // ring vertex i: the face is (apex, ring i, ring i + 1)
    std::array<QPointF, 3> points; // apex, ring i, ring i + 1
    QPointF gradientEnd; // midpoint of the two ring vertices
    QColor apexColor; // alpha 240
    QColor edgeColor; // alpha 230
};

/** The faces that look toward the viewer at time `t` seconds, in drawing order. */
[[nodiscard]] std::vector<CrystalFace> crystalFaces(int theme, double t);

struct CrystalSparkle {
    QPointF topLeft;
    double side = 0;
    int alpha = 0;
};
/** The twelve sparkles around the crystal at time `t`. */
[[nodiscard]] std::array<CrystalSparkle, 12> crystalSparkles(double t);

/** Clears `canvas` (112 x 112) and draws the crystal; sparkles only with animations on. */
void drawCrystal(QImage &canvas, int theme, double t, bool animations);

// Book -------------------------------------------------------------------------------------------

/** The book's vertical offset at `elapsedMs` (positive moves down); 0 when animations are off. */
[[nodiscard]] int bookOffset(qint64 elapsedMs, bool animations);

struct BookSparkle {
    int x = 0;
    int y = 0;
    bool cross = false;
    QRgb color = 0; // opaque colour of the arms (or of the single pixel)
    int brightness = 0; // the alpha of every pixel of the sparkle
};
/** The 24 stars around the book at `elapsedMs` on a `width` x `height` canvas with the book at
 *  `offset`. */
[[nodiscard]] std::array<BookSparkle, 24> bookSparkles(qint64 elapsedMs, int width, int height, int offset,
                                                       bool animations);

/** The book file's picture laid out as the avatar shows it: 112 x 112, transparent, the
 *  picture stretched to 112 x 102 at (0, 5) with the nearest pixels. Null for a null source. */
[[nodiscard]] QImage layoutBookImage(const QImage &decoded);

/** Clears `canvas`, copies the laid-out `book` at its bob offset and adds the stars where the
 *  canvas is still fully transparent. */
void drawBookScene(QImage &canvas, const QImage &book, qint64 elapsedMs, bool animations);

// Character ---------------------------------------------------------------------------------------

enum class Figure { mage = 0, tir = 1 };

/** Two neighbouring frames cross-faded by `q` (0: only `first`). */
struct FrameBlend {
    int first = 0;
    int second = 0;
    double q = 0;
};
/** The action sequence's frames at `t`: once every 40 s from the 40th second on, the whole
 *  sequence of `count` frames plays at `fps`; none outside it (the idle sway). */
[[nodiscard]] std::optional<FrameBlend> actionFrames(double t, int fps, int count);

/** The frame the detail box shows during the idle sway. */
[[nodiscard]] int idleDetailFrame(double t, int fps, int count);

struct Sway {
    double lowerDx = 0;
    double lowerDy = 0;
    double upperDx = 0;
    double upperDy = 0;
};
[[nodiscard]] Sway swayAt(double t, int fps, int count);

/** Two weights per pixel, row by row: how much of the lower and the upper motion it takes. */
struct WarpMasks {
    int width = 0;
    int height = 0;
    std::vector<float> lower;
    std::vector<float> upper;
};
[[nodiscard]] WarpMasks warpMasks(Figure figure, int width, int height);

/** Whether canvas pixel (column `j`, row `i`) lies in the figure's detail box, which plays the
 *  frame sequence unwarped. */
[[nodiscard]] bool inDetailBox(Figure figure, int j, int i, int width, int height);

/** canvas = (1 - q) first + q second, byte by byte, rounded. All three of one size. */
void blendFrames(QImage &canvas, const QImage &first, const QImage &second, double q);

/** The idle pose: frame 0 warped by `sway` through `masks`, with the detail box copied from
 *  `detail` when it is given. */
void drawIdle(QImage &canvas, Figure figure, const QImage &frame0, const QImage *detail,
              const WarpMasks &masks, const Sway &sway);

} // namespace tirven::avatar
