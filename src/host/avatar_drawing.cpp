/*
 * Computes and paints three animated scenes: a spinning crystal, a floating book with sparkles,
 * and a character that alternates between an action and a gentle sway. Functions that derive
 * geometry, frame numbers or offsets from a time value are kept apart from those that paint into a
 * QImage. No animation state is kept between frames, so the same inputs give the same picture. The
 * book and character code handles pixels directly as 32-bit QRgb values, so the images passed to
 * it must have such a format.
 */
#include "host/avatar_drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tirven::avatar {

namespace {

constexpr double kPi = std::numbers::pi;

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator*(double k, Vec3 a)
{
    return {k * a.x, k * a.y, k * a.z};
}

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 normalised(Vec3 a)
{
    const double length = std::sqrt(dot(a, a));
    return length > 0 ? (1 / length) * a : a;
}

// Uses floor, so negative input also lands in 0 to 1: -0.25 gives 0.75.
double frac(double v)
{
    return v - std::floor(v);
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// A cubic step that is flat at both ends, so fades start and stop without a jerk. Input outside 0
// to 1 is clamped; 0.25 gives about 0.156.
double smooth(double v)
{
    v = clamp01(v);
    return v * v * (3 - 2 * v);
}

// Perspective view with the eye 220 units in front of the plane z = 0 and the picture's centre at
// (56, 56). Negative z is nearer to the viewer: at z = -11 the scale is 220 / 209, about 1.05.
// Positive y points down, as in the image.
QPointF project(Vec3 p)
{
    const double scale = 220 / (p.z + 220);
    return {56 + p.x * scale, 56 + p.y * scale};
}

int channelOf(QRgb rgb, int c)
{
    return c == 0 ? qRed(rgb) : c == 1 ? qGreen(rgb) : qBlue(rgb);
}

// Each channel of `rgb` times `factor` plus `add`, clamped to 0..255 and truncated.
QColor litColor(QRgb rgb, double factor, double add, int alpha)
{
    std::array<int, 3> out{};
    for (int c = 0; c < 3; ++c)
        out[size_t(c)] = int(std::clamp(factor * channelOf(rgb, c) + add, 0.0, 255.0));
    return QColor(out[0], out[1], out[2], alpha);
}

QRgb mixRgb(QRgb a, QRgb b, double t)
{
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

// The rows follow the order of themeNames, since themeIndex yields the position used here.
constexpr std::array<ThemeColors, 6> kThemeColors{{
    {qRgb(140, 214, 255), qRgb(79, 151, 235), qRgb(52, 92, 196)},
    {qRgb(190, 232, 150), qRgb(110, 190, 120), qRgb(44, 130, 104)},
    {qRgb(255, 226, 140), qRgb(240, 182, 72), qRgb(200, 128, 48)},
    {qRgb(226, 234, 245), qRgb(170, 188, 212), qRgb(112, 130, 162)},
    {qRgb(255, 150, 160), qRgb(226, 72, 96), qRgb(160, 36, 72)},
    {qRgb(224, 196, 255), qRgb(170, 128, 250), qRgb(112, 76, 214)},
}};

// Positions are percentages: x of the canvas width, y of the book's height of 102 pixels. The flag
// selects a cross of nine pixels instead of a single one.
struct SparkleRow {
    int x;
    int y;
    bool cross;
};

constexpr std::array<SparkleRow, 24> kSparkleRows{{
    {26, 14, true},  {40, 8, false},  {63, 5, true},   {78, 13, false}, {85, 27, true},  {89, 43, false},
    {91, 59, true},  {88, 77, false}, {75, 88, true},  {59, 94, false}, {44, 92, true},  {29, 85, false},
    {18, 72, true},  {11, 56, false}, {12, 40, true},  {15, 24, false}, {33, 10, false}, {83, 66, false},
    {65, 92, false}, {20, 79, false}, {86, 35, false}, {9, 66, false},  {50, 7, false},  {80, 85, false},
}};

constexpr std::array<QRgb, 4> kSparkleColors{qRgb(98, 220, 255), qRgb(152, 112, 255), qRgb(166, 243, 255),
                                             qRgb(243, 206, 135)};

// Edges are fractions of the frame without its one-pixel border. Left and top belong to the box,
// right and bottom do not.
struct DetailBox {
    double left, right, top, bottom;
};

DetailBox detailBoxOf(Figure figure)
{
    return figure == Figure::mage ? DetailBox{0.214, 0.3125, 0.41, 0.561}
                                  : DetailBox{0.1244, 0.2155, 0.3454, 0.5083};
}

void paintPixel(QImage &canvas, int x, int y, QRgb color, int alpha)
{
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height())
        return;
    auto *line = reinterpret_cast<QRgb *>(canvas.scanLine(y));
    // Only fully transparent pixels are painted, so sparkles appear behind the book, and where two
    // sparkles meet the first one stays.
    if (qAlpha(line[x]) != 0)
        return;
    line[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), alpha));
}

} // namespace

const std::array<QStringView, 6> &themeNames()
{
    static const std::array<QStringView, 6> names{u"tirven", u"moss",    u"kronos",
                                                  u"silver", u"crimson", u"violet"};
    return names;
}

// The comparison is exact, including case. An unknown name gives -1, which themeColors maps to the
// first theme.
int themeIndex(QStringView name)
{
    const auto &names = themeNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return int(i);
    }
    return -1;
}

ThemeColors themeColors(int index)
{
    return kThemeColors[size_t(index >= 0 && index < 6 ? index : 0)];
}

// Crystal -----------------------------------------------------------------------------------------

std::vector<CrystalFace> crystalFaces(int theme, double t)
{
    // One full turn takes 12 units of t, so t = 3 is a quarter turn.
    const double spin = 2 * kPi * frac(t / 12);
    const double tilt = 17 * kPi / 180;
    // Spins a point about the vertical axis, then tilts it by 17 degrees towards or away from the
    // viewer. The apexes lie on the axis, where spinning changes nothing, so they skip the first
    // step.
    auto place = [spin, tilt](Vec3 p, bool ring) {
        if (ring) {
            const double x = p.x * std::cos(spin) - p.z * std::sin(spin);
            const double z = p.x * std::sin(spin) + p.z * std::cos(spin);
            p.x = x;
            p.z = z;
        }
        return Vec3{p.x, p.y * std::cos(tilt) - p.z * std::sin(tilt),
                    p.y * std::sin(tilt) + p.z * std::cos(tilt)};
    };
    std::array<Vec3, 9> ring;
    for (int i = 0; i < 9; ++i) {
        const double angle = 2 * kPi * i / 9;
        ring[size_t(i)] = place({11 * std::cos(angle), -6, 11 * std::sin(angle)}, true);
    }
    const std::array<Vec3, 2> apexes{place({0, -23, 0}, false), place({0, 23, 0}, false)};

    const Vec3 light = normalised({-0.55, -0.75, -0.65});
    const Vec3 rimLight = normalised({0.6, 0.7, -0.4});
    const ThemeColors colors = themeColors(theme);
    const std::array<QRgb, 3> palette{colors.light, colors.middle, colors.dark};

    std::vector<CrystalFace> faces;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 9; ++i) {
            const Vec3 apex = apexes[size_t(j)];
            const Vec3 a = ring[size_t(i)];
            const Vec3 b = ring[size_t((i + 1) % 9)];
            // The same ring order winds one way seen from the upper apex and the other way from
            // the lower, so the cross product may point inwards and its sign is settled below.
            Vec3 normal = normalised(cross(a - apex, b - apex));
            // The body's centre is the origin: outward is away from it.
            const Vec3 centroid = (1.0 / 3) * (apex + a + b);
            if (dot(normal, centroid) < 0)
                normal = -1.0 * normal;
            // The viewer is on the negative z side, so these faces look away. The body is convex,
            // so dropping them takes the place of sorting by depth.
            if (normal.z >= 0)
                continue;
            const double diffuse = std::max(0.0, dot(normal, light));
            const Vec3 reflected = 2 * dot(normal, light) * normal - light;
            // The direction to the viewer is (0, 0, -1), so -reflected.z is the cosine between it
            // and the mirrored light. The power of 18 keeps the highlight narrow.
            const double specular = 0.8 * std::pow(std::max(0.0, -reflected.z), 18);
            const double rim = std::max(0.0, dot(normal, rimLight));
            // The constant 0.48 is the light a face gets even when turned from both lamps. The sum
            // can exceed 1; litColor clamps the resulting channels.
            const double brightness = 0.32 * rim + 0.7 * diffuse + 0.48;

            // Spreads the three theme colours round the ring, the lower pyramid shifted by 0.17 of
            // a turn. Face 4 of the upper one gives 0.5, scaled to 1.5: halfway between middle and
            // dark. After dark the palette returns to light, so the ring closes without a seam.
            const double position = (i + 0.5) / 9 + 0.17 * j;
            const double scaled = 3 * frac(position);
            const int k = int(std::floor(scaled)) % 3;
            const QRgb base = mixRgb(palette[size_t(k)], palette[size_t((k + 1) % 3)], frac(scaled));

            CrystalFace face;
            face.pyramid = j;
            face.index = i;
            face.points = {project(apex), project(a), project(b)};
            // The gradient runs from the apex to the middle of the opposite edge, brighter at the
            // apex (1.18) than at the edge (0.78).
            face.gradientEnd = (face.points[1] + face.points[2]) / 2;
            face.apexColor = litColor(base, brightness * 1.18, (specular + 0.05) * 255, 240);
            face.edgeColor = litColor(base, brightness * 0.78, specular * 0.4 * 255, 230);
            faces.push_back(face);
        }
    }
    return faces;
}

std::array<CrystalSparkle, 12> crystalSparkles(double t)
{
    std::array<CrystalSparkle, 12> sparkles;
    for (int k = 0; k < 12; ++k) {
        // Each sparkle falls from y = 26 to 90 in 4.5 units of t, a twelfth of the way apart from
        // the next, while its sideways reach grows from 14 to 40.
        const double u = frac(k / 12.0 + t / 4.5);
        const double x = 56 + std::sin(2.4 * k) * (26 * u + 14) + 3 * std::sin(k + t);
        const double y = 26 + 64 * u;
        // The alpha is zero at both ends of the fall and 175 halfway, which hides the jump back to
        // the top.
        sparkles[size_t(k)] = {QPointF(x, y), k % 3 == 0 ? 2.5 : 1.6, int(175 * std::sin(kPi * u))};
    }
    return sparkles;
}

void drawCrystal(QImage &canvas, int theme, double t, bool animations)
{
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(235, 245, 255, 80), 0.7);
    for (const CrystalFace &face : crystalFaces(theme, t)) {
        QLinearGradient fill(face.points[0], face.gradientEnd);
        fill.setColorAt(0, face.apexColor);
        fill.setColorAt(1, face.edgeColor);
        p.setBrush(fill);
        p.setPen(outline);
        p.drawPolygon(face.points.data(), 3);
    }
    // Without animations only the sparkles are left out. The crystal's turn still follows t, so a
    // still picture needs a constant t from the caller.
    if (!animations)
        return;
    p.setPen(Qt::NoPen);
    for (const CrystalSparkle &sparkle : crystalSparkles(t)) {
        if (sparkle.alpha <= 0)
            continue;
        p.setBrush(QColor(224, 246, 255, sparkle.alpha));
        p.drawEllipse(QRectF(sparkle.topLeft, QSizeF(sparkle.side, sparkle.side)));
    }
}

// Book --------------------------------------------------------------------------------------------

int bookOffset(qint64 elapsedMs, bool animations)
{
    if (!animations)
        return 0;
    // Twelve steps of 200 ms form a triangle wave: step 0 gives 6, step 3 gives 0, step 6 gives -6
    // and step 9 gives 0 again. Positive offsets move the book down.
    const qint64 e = (std::max<qint64>(0, elapsedMs) / 200) % 12;
    return int(3 - std::min(e, 12 - e)) * 2;
}

std::array<BookSparkle, 24> bookSparkles(qint64 elapsedMs, int width, int height, int offset, bool animations)
{
    static constexpr std::array<int, 4> kDrift{-4, -2, 4, 2};
    std::array<BookSparkle, 24> sparkles;
    for (int r = 0; r < 24; ++r) {
        const SparkleRow &row = kSparkleRows[size_t(r)];
        // The 170 ms stagger keeps the sparkles from moving and blinking together. Without
        // animations the time is 0, so they rest at their base positions at full brightness.
        const qint64 own = animations ? std::max<qint64>(0, elapsedMs) + 170 * r : 0;
        const qint64 period = (r % 5) * 200 + 1200;
        const qint64 h = own % (2 * period);
        // Rises from 0 to 4 and falls back over two periods, in whole pixels. For sparkle 0 at 600
        // ms on a 112 by 112 canvas, o is 2, the wobble 1 and the drift -2; with offset 0 it lands
        // at (30, 17) with brightness 115.
        const int o = int(4 * std::min(h, 2 * period - h) / period);
        const int wobble = (r % 2 == 1) ? -(o / 2) : o / 2;
        const qint64 phase = own % 1600;
        BookSparkle &s = sparkles[size_t(r)];
        s.x = width * row.x / 100 + wobble;
        // The last terms centre the 102-pixel book area in the canvas and add the book's offset,
        // so the sparkles float along with it.
        s.y = o * kDrift[size_t(r % 4)] / 4 + row.y * 102 / 100 + (height - 102) / 2 + offset;
        s.cross = row.cross;
        s.color = kSparkleColors[size_t(r % 4)];
        s.brightness = phase < 560 ? 255 : phase < 1040 ? 115 : 204;
    }
    return sparkles;
}

QImage layoutBookImage(const QImage &decoded)
{
    if (decoded.isNull())
        return {};
    QImage book(kSceneSide, kSceneSide, QImage::Format_ARGB32_Premultiplied);
    book.fill(Qt::transparent);
    QPainter p(&book);
    // Source mode replaces pixels together with their alpha, and without smoothing the edges stay
    // hard. paintPixel relies on alpha being exactly 0 outside the book.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 5, kSceneSide, 102), decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return book;
}

void drawBookScene(QImage &canvas, const QImage &book, qint64 elapsedMs, bool animations)
{
    canvas.fill(Qt::transparent);
    const qint64 a = animations ? elapsedMs : 0;
    const int offset = bookOffset(a, animations);
    const int height = canvas.height();
    const int width = canvas.width();
    for (int y = 0; y < height; ++y) {
        // Canvas row y shows book row y - offset. Rows that fall outside the book stay
        // transparent, and a null book has height 0, so only the sparkles are drawn then.
        const int source = y - offset;
        if (source < 0 || source >= book.height())
            continue;
        std::copy_n(reinterpret_cast<const QRgb *>(book.constScanLine(source)), std::min(width, book.width()),
                    reinterpret_cast<QRgb *>(canvas.scanLine(y)));
    }
    // Sparkles must come after the book, because paintPixel decides by what is already on the
    // canvas.
    for (const BookSparkle &s : bookSparkles(a, width, height, offset, animations)) {
        if (!s.cross) {
            paintPixel(canvas, s.x, s.y, s.color, s.brightness);
            continue;
        }
        paintPixel(canvas, s.x, s.y, qRgb(234, 255, 255), s.brightness);
        for (int d = 1; d <= 2; ++d) {
            paintPixel(canvas, s.x - d, s.y, s.color, s.brightness);
            paintPixel(canvas, s.x + d, s.y, s.color, s.brightness);
            paintPixel(canvas, s.x, s.y - d, s.color, s.brightness);
            paintPixel(canvas, s.x, s.y + d, s.color, s.brightness);
        }
    }
}

// Character ---------------------------------------------------------------------------------------

std::optional<FrameBlend> actionFrames(double t, int fps, int count)
{
    if (t < 40 || count <= 0 || fps <= 0)
        return std::nullopt;
    const double p = std::fmod(t, 40) * fps;
    if (p >= count)
        return std::nullopt;
    const int first = int(std::floor(p));
    return FrameBlend{first, (first + 1) % count, p - first};
}

int idleDetailFrame(double t, int fps, int count)
{
    if (count <= 0)
        return 0;
    // Negative time counts as 0 and the frames repeat: at 10 fps with 20 frames, t = 2.35 gives
    // frame 3.
    return int(std::trunc(std::max(0.0, t) * fps)) % count;
}

Sway swayAt(double t, int fps, int count)
{
    const double c = std::fmod(t, 40);
    // Fades the sway in over 0.8 units, from t = 0 in the first cycle and from the end of the
    // action, count / fps, in later ones. During the action the value is negative and clamps to 0,
    // so there is no sway.
    const double e = clamp01((t < 40 ? t : c - double(count) / fps) / 0.8);
    // Fades out over the last 0.8 units before the 40 mark, so the figure is at rest when the
    // action takes over. The 40 must match actionFrames.
    const double fo = clamp01((40 - c) / 0.8);
    const double g = std::fmod(t, 6.7);
    // The lower sway comes in bursts of 6.7 units: it grows until 0.5, holds until 4.4, fades by
    // 5.1 and then rests.
    const double hi = clamp01(2 * g);
    const double lo = clamp01((5.1 - g) / 0.7);
    const double w = 2 * kPi * t;
    const double f = smooth(fo) * smooth(e);
    const double l = smooth(lo) * smooth(hi) * f;
    // Offsets are in pixels of a frame 80 wide; drawIdle scales them. The lower part swings in
    // full turns of t (w), the upper part in plain radians and so much more slowly.
    return Sway{
        .lowerDx = (0.32 * std::sin(1.13 * w) + 0.1 * std::sin(2.17 * w)) * l,
        .lowerDy = 0.18 * std::sin(1.71 * w) * l,
        .upperDx = 0.16 * std::sin(0.73 * t) * f,
        .upperDy = (0.17 * std::sin(0.91 * t) + 0.07 * std::sin(0.37 * t)) * f,
    };
}

// Weights depend only on the figure and the size, so one result can serve many frames. They are
// stored row by row, and a size of zero or less leaves both lists empty.
WarpMasks warpMasks(Figure figure, int width, int height)
{
    WarpMasks masks{width, height, {}, {}};
    if (width <= 0 || height <= 0)
        return masks;
    const double cx = figure == Figure::mage ? 0.405 : 0.278;
    const double ux = figure == Figure::mage ? 0.61 : 0.56;
    masks.lower.resize(size_t(width) * size_t(height));
    masks.upper.resize(masks.lower.size());
    for (int i = 0; i < height; ++i) {
        const double y = (i + 0.5) / height;
        for (int j = 0; j < width; ++j) {
            const double x = (j + 0.5) / width;
            const double lowerX = (x - cx) / 0.145;
            const double lowerY = (y - 0.655) / 0.245;
            const double upperX = (x - ux) / 0.37;
            const double upperY = (y - 0.29) / 0.4;
            const size_t at = size_t(i) * size_t(width) + size_t(j);
            // The weight is 1 at the ellipse's centre and 0 from its rim outwards. A second fade
            // removes the lower mask between 0.73 and 0.785 of the height, so what lies below
            // stays still.
            masks.lower[at] =
                float((1 - smooth((y - 0.73) / 0.055)) * smooth(1 - lowerX * lowerX - lowerY * lowerY));
            masks.upper[at] = float(smooth(1 - upperX * upperX - upperY * upperY));
        }
    }
    return masks;
}

bool inDetailBox(Figure figure, int j, int i, int width, int height)
{
    // Also keeps the divisions below from dividing by zero.
    if (width <= 2 || height <= 2)
        return false;
    const DetailBox box = detailBoxOf(figure);
    const double x = double(j - 1) / (width - 2);
    const double y = double(i - 1) / (height - 2);
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// Mixes the images byte by byte, which suits premultiplied pixels because alpha is weighted like
// the colours. Both frames must be at least as large as the canvas. With q = 0.25, bytes 100 and
// 200 give 125.
void blendFrames(QImage &canvas, const QImage &first, const QImage &second, double q)
{
    const int height = canvas.height();
    const qsizetype bytes = qsizetype(canvas.width()) * 4;
    for (int y = 0; y < height; ++y) {
        const uchar *a = first.constScanLine(y);
        const uchar *b = second.constScanLine(y);
        uchar *out = canvas.scanLine(y);
        for (qsizetype x = 0; x < bytes; ++x)
            out[x] = uchar(std::lround((1 - q) * a[x] + q * b[x]));
    }
}

void drawIdle(QImage &canvas, Figure figure, const QImage &frame0, const QImage *detail,
              const WarpMasks &masks, const Sway &sway)
{
    const int w = canvas.width();
    const int h = canvas.height();
    // On a size mismatch the canvas keeps its old content; the mask check also keeps the index
    // into the weights in range.
    if (frame0.width() != w || frame0.height() != h || masks.width != w || masks.height != h)
        return;
    const bool withDetail = detail && detail->width() == w && detail->height() == h;
    const double k = w / 80.0;
    const DetailBox box = detailBoxOf(figure);
    for (int i = 0; i < h; ++i) {
        auto *out = reinterpret_cast<QRgb *>(canvas.scanLine(i));
        // The row test saves a call for each pixel in rows that miss the box. For tiny images -1
        // lies above either box.
        const double rowY = h > 2 ? double(i - 1) / (h - 2) : -1;
        const bool rowInBox = rowY >= box.top && rowY < box.bottom;
        for (int j = 0; j < w; ++j) {
            if (withDetail && rowInBox && inDetailBox(figure, j, i, w, h)) {
                out[j] = reinterpret_cast<const QRgb *>(detail->constScanLine(i))[j];
                continue;
            }
            const size_t at = size_t(i) * size_t(w) + size_t(j);
            const double lower = masks.lower[at];
            const double upper = masks.upper[at];
            // Works backwards: for each target pixel it finds the source point, so no holes
            // appear, and subtracting moves the picture in the direction of the sway. In a frame
            // 160 wide, k is 2; with lower weight 1, upper weight 0 and lowerDx 0.3, pixel 10
            // reads from 9.4. Clamping repeats the edge pixels.
            const double sx = std::clamp(j - k * (lower * sway.lowerDx + upper * sway.upperDx), 0.0, w - 1.0);
            const double sy = std::clamp(i - k * (lower * sway.lowerDy + upper * sway.upperDy), 0.0, h - 1.0);
            const int x0 = int(sx);
            const int y0 = int(sy);
            // In the last column or row the neighbour is the pixel itself, which keeps the read
            // inside the image.
            const int x1 = std::min(x0 + 1, w - 1);
            const int y1 = std::min(y0 + 1, h - 1);
            const double fx = sx - x0;
            const double fy = sy - y0;
            const auto *top = reinterpret_cast<const QRgb *>(frame0.constScanLine(y0));
            const auto *bottom = reinterpret_cast<const QRgb *>(frame0.constScanLine(y1));
            // Blends the four neighbouring pixels for the channel at this bit position. The
            // weights add up to 1, so the result stays within 255 and cannot spill into the next
            // channel.
            auto sample = [&](int shift) {
                auto c = [shift](QRgb v) { return double((v >> shift) & 0xFF); };
                const double upperRow = c(top[x0]) * (1 - fx) + c(top[x1]) * fx;
                const double lowerRow = c(bottom[x0]) * (1 - fx) + c(bottom[x1]) * fx;
                return quint32(std::lround(upperRow * (1 - fy) + lowerRow * fy)) << shift;
            };
            out[j] = sample(24) | sample(16) | sample(8) | sample(0);
        }
    }
}

} // namespace tirven::avatar
