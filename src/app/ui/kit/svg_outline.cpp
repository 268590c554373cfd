/*
 * Parses outline strings in two passes: tokenize cuts a string into letters and numbers, then
 * appendOutline walks the tokens, tracking the pen position and the start of the subpath, and adds
 * segments to a path that all strings share. Arcs go through arcTo, which turns them into cubic
 * curves. A missing number or an unsupported letter throws ArgumentError, and the path built so
 * far is dropped with it.
 */
#include "ui/kit/svg_outline.h"

#include "base/errors.h"

#include <QList>
#include <QPointF>

#include <cmath>
#include <numbers>
#include <variant>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using Token = std::variant<QChar, double>;

// Signs and dots can split numbers without a blank: "M10-5" gives M, 10, -5. Letters are not
// checked here, so "1e5" becomes 1, e, 5 and appendOutline rejects the e.
QList<Token> tokenize(const QString &text)
{
    // [A-Za-z] | -?(?:\d+\.?\d*|\.\d+) ; everything else separates.
    QList<Token> tokens;
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype i) { return i < n && text[i] >= u'0' && text[i] <= u'9'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            tokens.append(c);
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype j = i;
        if (text[j] == u'-')
            ++j;
        // Stays -1 unless a number is found; otherwise it is past start, so the loop moves forward
        // on each pass.
        qsizetype end = -1;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            if (j < n && text[j] == u'.') {
                ++j;
                while (isDigit(j))
                    ++j;
            }
            end = j;
        } else if (j < n && text[j] == u'.' && isDigit(j + 1)) {
            ++j;
            while (isDigit(j))
                ++j;
            end = j;
        }
        if (end < 0) {
            ++i; // a separator, or a lone '-' or '.' that starts no number
            continue;
        }
        tokens.append(QStringView(text).mid(start, end - start).toDouble());
        i = end;
    }
    return tokens;
}

// The centre parameterisation of an elliptical arc (the usual endpoint-to-centre
// conversion), drawn as cubic pieces of at most a quarter turn each.
void arcTo(QPainterPath &path, QPointF from, double rx, double ry, double rotationDeg, bool largeArc,
           bool sweep, QPointF to)
{
    // An arc without length draws nothing, and it would make den below 0.
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A radius whose square is 0 (below about 1e-162) or infinite gives no centre: the
    // conversion below would divide 0 by 0. Such an arc is drawn as the degenerate one.
    if (!(rx * rx > 0 && ry * ry > 0 && std::isfinite(rx * rx) && std::isfinite(ry * ry))) {
        path.lineTo(to);
        return;
    }
    const double phi = rotationDeg * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2.0, dy = (from.y() - to.y()) / 2.0;
    // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin: the
    // arc starts at (x1, y1) and ends at (-x1, -y1).
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too short to span the chord grow until they just do. From (0, 0) to (10, 0) with
    // radius 2.5, lambda is 25 / 6.25 = 4, so the radius becomes 5 and the centre (5, 0).
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After that scaling num is 0 in theory, and rounding can push it slightly negative; the clamp
    // keeps the square root real.
    double coef = std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both ends, and the sign picks one. From (0, 0) to (10, 10) with
    // radius 10, large off and sweep on, coef stays 1 and the centre is (0, 10).
    if (largeArc == sweep)
        coef = -coef;
    const double cx1 = coef * rx * y1 / ry;
    const double cy1 = -coef * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2.0;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2.0;
    // Signed angle from u to v, between minus and plus half a turn.
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // Whatever the rounding of extreme values, no NaN reaches the count of pieces or the path.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(theta1) || !std::isfinite(delta)
        || !std::isfinite(rx) || !std::isfinite(ry)) {
        path.lineTo(to);
        return;
    }
    // Bring delta to the side that sweep asks for: with sweep set, -90 degrees becomes 270.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // The small subtraction keeps rounding from cutting an exact quarter turn in two, and the
    // minimum of 1 keeps step from dividing by 0.
    const int pieces = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    // Length of the control handles relative to the radius, about 0.5523 for a quarter turn.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    const auto point = [&](double ex, double ey) {
        return QPointF(cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey);
    };
    double a = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const double cosA = std::cos(a), sinA = std::sin(a), cosB = std::cos(b), sinB = std::sin(b);
        const QPointF c1 = point(rx * (cosA - k * sinA), ry * (sinA + k * cosA));
        const QPointF c2 = point(rx * (cosB + k * sinB), ry * (sinB - k * cosB));
        // The last piece ends on the given point itself, so rounding leaves no gap before the next
        // segment.
        const QPointF end = i + 1 == pieces ? to : point(rx * cosB, ry * sinB);
        path.cubicTo(c1, c2, end);
        a = b;
    }
}

void appendOutline(QPainterPath &path, const QString &text)
{
    const QList<Token> tokens = tokenize(text);
    QPointF current(0, 0);
    QPointF subpathStart(0, 0);
    // Kept between passes, so numbers without a letter repeat the last command; null means no
    // letter has come yet.
    QChar command;
    qsizetype at = 0;

    // Consumes one token. Callers store the results in separate declarations, because the order of
    // two calls inside one argument list is not fixed and could swap x and y.
    const auto number = [&]() -> double {
        if (at >= tokens.size() || !std::holds_alternative<double>(tokens[at]))
            throw ArgumentError(u"SVG outline is missing a number: "_s + text);
        return std::get<double>(tokens[at++]);
    };

    while (at < tokens.size()) {
        if (const QChar *letter = std::get_if<QChar>(&tokens[at])) {
            command = *letter;
            ++at;
        } else if (command.isNull()) {
            throw ArgumentError(u"SVG outline starts without a command: "_s + text);
        }
        const bool relative = command.isLower();
        const QPointF base = relative ? current : QPointF(0, 0);
        switch (command.toUpper().unicode()) {
        case u'M': {
            const double x = number(), y = number();
            current = base + QPointF(x, y);
            subpathStart = current;
            path.moveTo(current);
            // Further pairs are lines.
            command = relative ? u'l' : u'L';
            break;
        }
        case u'L': {
            const double x = number(), y = number();
            current = base + QPointF(x, y);
            path.lineTo(current);
            break;
        }
        case u'H':
            current = QPointF(base.x() + number(), current.y());
            path.lineTo(current);
            break;
        case u'V':
            current = QPointF(current.x(), base.y() + number());
            path.lineTo(current);
            break;
        // Relative control points and the end all count from the position before the command, not
        // from one another.
        case u'C': {
            const double x1 = number(), y1 = number(), x2 = number(), y2 = number();
            const double x = number(), y = number();
            const QPointF end = base + QPointF(x, y);
            path.cubicTo(base + QPointF(x1, y1), base + QPointF(x2, y2), end);
            current = end;
            break;
        }
        case u'A': {
            const double rx = number(), ry = number(), rotation = number();
            // Flags are read as ordinary number tokens, so the string must separate them; anything
            // but 0 counts as set.
            const bool large = number() != 0;
            const bool sweep = number() != 0;
            const double x = number(), y = number();
            const QPointF end = base + QPointF(x, y);
            arcTo(path, current, rx, ry, rotation, large, sweep, end);
            current = end;
            break;
        }
        case u'Z':
            // The pen returns to where the subpath began: after "M5 5h10v10z", "m1 1" moves to (6,
            // 6). The check below also keeps the loop finite, since Z would consume no token when
            // repeated.
            path.closeSubpath();
            current = subpathStart;
            // Z takes no numbers; a number after it has nothing to repeat.
            if (at < tokens.size() && std::holds_alternative<double>(tokens[at]))
                throw ArgumentError(u"SVG outline has a number after Z: "_s + text);
            break;
        default:
            throw ArgumentError(u"SVG command not supported: "_s + command);
        }
    }
}

} // namespace

QPainterPath svgOutline(const QStringList &outlines)
{
    // Keeps Qt's default odd-even fill rule, so when the path is filled, an outline inside another
    // cuts a hole.
    QPainterPath path;
    for (const QString &text : outlines)
        appendOutline(path, text);
    return path;
}

} // namespace tirven
