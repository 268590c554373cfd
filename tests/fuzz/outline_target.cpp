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

// The path written back in the notation, moves, lines and cubic curves only.
QString outlineFuzzText(const QPainterPath &path)
{
    QStringList words;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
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
    const QPainterPath again = svgOutline({outlineFuzzText(path)});
    require(again.elementCount() == path.elementCount(), "an outline written back gives another path");
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element a = path.elementAt(i);
        const QPainterPath::Element b = again.elementAt(i);
        require(a.type == b.type && outlineFuzzClose(a.x, b.x) && outlineFuzzClose(a.y, b.y),
                "an outline written back gives another path");
    }
}

} // namespace tirven::fuzz
