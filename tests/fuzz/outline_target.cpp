// The outline-path parser of the painted icons.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "ui/kit/svg_outline.h"

#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven::fuzz {

namespace {

QString outlineFuzzNumber(qreal value)
{
    return QString::number(value, 'f', 17);
}

// The elements that draw: a move straight after another move draws nothing (Qt keeps one after
// a closed subpath), and writing the path back could not keep it.
QList<QPainterPath::Element> outlineFuzzElements(const QPainterPath &path)
{
    QList<QPainterPath::Element> elements;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo() && !elements.isEmpty() && elements.constLast().isMoveTo())
            elements.removeLast();
        elements.append(element);
    }
    return elements;
}

// The path written back in the notation, moves, lines and cubic curves only.
QString outlineFuzzText(const QPainterPath &path)
{
    QStringList words;
    for (const QPainterPath::Element &element : outlineFuzzElements(path)) {
        switch (element.type) {
        case QPainterPath::MoveToElement:
            words << u"M"_s;
            break;
        case QPainterPath::LineToElement:
            words << u"L"_s;
            break;
        case QPainterPath::CurveToElement:
            words << u"C"_s;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
        words << outlineFuzzNumber(element.x) << outlineFuzzNumber(element.y);
    }
    return words.join(u' ');
}

bool outlineFuzzClose(qreal a, qreal b)
{
    return std::abs(a - b) <= 1e-9 * std::max<qreal>(1.0, std::abs(a));
}

} // namespace

void fuzzOutlinePath(const QByteArray &input)
{
    // Lines of the input are the outlines of one icon.
    const QStringList outlines = textOf(input).split(u'\n');
    QPainterPath path;
    if (!accepts([&] { path = svgOutline(outlines); }))
        return;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        require(std::isfinite(element.x) && std::isfinite(element.y),
                "an outline gives a point that is not finite");
    }
    const QString written = outlineFuzzText(path);
    const QList<QPainterPath::Element> drawn = outlineFuzzElements(path);
    const QList<QPainterPath::Element> again = outlineFuzzElements(svgOutline({written}));
    bool same = again.size() == drawn.size();
    for (qsizetype i = 0; same && i < drawn.size(); ++i) {
        same = drawn[i].type == again[i].type && outlineFuzzClose(drawn[i].x, again[i].x)
            && outlineFuzzClose(drawn[i].y, again[i].y);
    }
    require(same,
            "an outline written back gives another path: " + written.toStdString() + " reads as "
                + outlineFuzzText(svgOutline({written})).toStdString());
}

} // namespace tirven::fuzz
