/*
 * Turns a formula into boxes of text and paints them in two steps: layoutNoteMath works out
 * positions, fonts and colours without a painter, and paintNoteMath draws that result at an
 * origin. The widgets store no layout. Their size hints and their paint events each compute it
 * again from the stored fields, so a setter only has to ask for new geometry and a repaint. The
 * one-line preview uses the same pair for its math runs and measures its plain text itself.
 */
#include "ui/editor/note_math_view.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Also gives the width of a binomial's brackets, so changing it moves more than the scripts.
constexpr qreal kScriptRatio = 0.7;
constexpr qreal kShiftRatio = 0.45;
// Taken off the width offered to a script formula, but added to the widest part of a fraction or
// binomial.
constexpr qreal kScriptSlack = 8;
constexpr qreal kColumnSlack = 12;
constexpr qreal kMinColumn = 16;
constexpr qreal kBarGap = 2;
constexpr qreal kBarThickness = 1;
// Sets only the font a bracket's outline is taken from; its final size comes from the box it is
// stretched into.
constexpr qreal kBracketFont = 2.4;
constexpr qreal kBracketHeight = 2.8;

qreal singleLineWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Height of `text` wrapped inside `width`, each line kLineHeight times the pixel size high.
qreal wrappedHeight(const QFont &font, qreal pixelSize, const QString &text, qreal width)
{
    const QFontMetricsF metrics(font);
    // The rectangle is practically endless in height, so only the width decides where lines break.
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, text);
    // Rounding absorbs small differences between the measured height and whole line spacings, and
    // the minimum keeps an empty part one line high. Two lines at 16 px give 2 * 1.25 * 16 = 40.
    const int lines = std::max(1, int(std::lround(bounds.height() / metrics.lineSpacing())));
    return lines * NoteMathLayout::kLineHeight * pixelSize;
}

} // namespace

QFont noteMathFont(const QFont &base, qreal pixelSize, bool bold, bool italic, bool underline)
{
    QFont font = base;
    QStringList families = base.families();
    // setFamilies replaces the whole list, so without this a base font lacking one would keep only
    // the fallbacks.
    if (families.isEmpty())
        families.append(base.family());
    for (const QString &fallback : {u"Segoe UI Symbol"_s, u"DejaVu Sans"_s}) {
        if (!families.contains(fallback))
            families.append(fallback);
    }
    font.setFamilies(families);
    // Point sizes carry the fraction a script size needs (11.2 px); 72 points are 96 logical px.
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

// Scripts place two single-line pieces side by side and return early; fractions and binomials
// stack two wrapped pieces in one column. Boxes start at the padding, and the size includes it on
// both sides.
NoteMathLayout layoutNoteMath(const NoteMath &math, const NoteStyle &style, qreal maxWidth,
                              const QColor &onSurface, qreal textScale)
{
    NoteMathLayout layout;
    layout.color = style.color ? QColor::fromRgba(*style.color) : onSurface;
    if (style.highlight)
        layout.highlight = QColor::fromRgba(*style.highlight);
    const qreal size = style.fontSize * textScale;
    const QFont baseFont = noteMathFont(QFont(), size, style.bold, style.italic, style.underline);
    const qreal pad = NoteMathLayout::kPadding;
    const qreal baseLine = NoteMathLayout::kLineHeight * size;

    if (math.kind == NoteMathKind::superscript || math.kind == NoteMathKind::subscript) {
        const qreal scriptSize = kScriptRatio * size;
        const QFont scriptFont = noteMathFont(QFont(), scriptSize, style.bold, style.italic, style.underline);
        // Rounding up and one extra pixel keep the last glyph whole, since painting clips each
        // piece to its box.
        qreal b = std::ceil(singleLineWidth(baseFont, math.top)) + 1;
        qreal c = std::ceil(singleLineWidth(scriptFont, math.bottom)) + 1;
        const qreal available = std::max(maxWidth - kScriptSlack, 1.0);
        const qreal natural = std::max(b + c, 1.0);
        // Script parts do not wrap, so when too wide they share the room in proportion and lose
        // what does not fit. The clamp leaves each at least a fifth: with 100 available, widths of
        // 180 and 20 give a ratio of 0.9, cut to 0.8, hence 80 and 20.
        if (natural > available) {
            const qreal ratio = std::clamp(b / natural, 0.2, 0.8);
            b = ratio * available;
            c = available - ratio * available;
        }
        const qreal shift = kShiftRatio * size;
        const qreal scriptLine = NoteMathLayout::kLineHeight * scriptSize;
        const bool raised = math.kind == NoteMathKind::superscript;
        // A superscript stays at the top and pushes the base down; a subscript leaves the base and
        // moves down itself. At size 16 the shift is 7.2 and the lines are 20 and 14 high, so the
        // heights before padding are 27.2 and 21.2.
        const qreal baseTop = raised ? shift : 0;
        const qreal scriptTop = raised ? 0 : shift;
        layout.pieces.append({math.top, QRectF(pad, pad + baseTop, b, baseLine), baseFont});
        layout.pieces.append({math.bottom, QRectF(pad + b, pad + scriptTop, c, scriptLine), scriptFont});
        layout.size = QSizeF(b + c + 2 * pad, std::max(baseTop + baseLine, scriptTop + scriptLine) + 2 * pad);
        layout.scriptSize = scriptSize;
        layout.shift = shift;
        return layout;
    }

    const bool binomial = math.kind == NoteMathKind::binomial;
    const qreal bracketWidth = kScriptRatio * size;
    // The lower limit keeps the clamp below valid, as its upper bound may not fall under
    // kMinColumn. A very small maxWidth therefore yields a formula wider than asked.
    const qreal available = std::max(maxWidth - (binomial ? 2 * bracketWidth : 0) - kColumnSlack, kMinColumn);
    const qreal widest =
        std::max(singleLineWidth(baseFont, math.top), singleLineWidth(baseFont, math.bottom));
    const qreal column = std::clamp(widest + kScriptSlack, kMinColumn, available);
    const qreal topHeight = wrappedHeight(baseFont, size, math.top, column);
    const qreal bottomHeight = wrappedHeight(baseFont, size, math.bottom, column);
    const qreal barHeight = binomial ? 0 : kBarThickness;
    // A binomial keeps both gaps although it has no bar. With one line each at size 16, a fraction
    // is 20 + 4 + 1 + 20 = 45 high and a binomial 44.
    const qreal columnHeight = topHeight + 2 * kBarGap + barHeight + bottomHeight;
    const qreal bracketHeight = binomial ? kBracketHeight * size : 0;
    // The taller of column and brackets sets the height and the other is centred in it: 44 against
    // 2.8 * 16 = 44.8 lowers the column by 0.4.
    const qreal height = std::max(columnHeight, bracketHeight);
    const qreal left = pad + (binomial ? bracketWidth : 0);
    const qreal columnTop = pad + (height - columnHeight) / 2;

    layout.pieces.append({math.top, QRectF(left, columnTop, column, topHeight), baseFont, true});
    if (!binomial)
        layout.bar = QRectF(left, columnTop + topHeight + kBarGap, column, kBarThickness);
    layout.pieces.append({math.bottom,
                          QRectF(left, columnTop + topHeight + 2 * kBarGap + barHeight, column, bottomHeight),
                          baseFont, true});
    if (binomial) {
        // The brackets follow the run's size, not the text scale: the box already scales.
        const QFont bracketFont =
            noteMathFont(QFont(), kBracketFont * style.fontSize, style.bold, style.italic, false);
        // The bracket height does not grow with wrapped lines, so beside a taller column the
        // brackets sit at its middle.
        const qreal bracketTop = pad + (height - bracketHeight) / 2;
        layout.pieces.append(
            {u"("_s, QRectF(pad, bracketTop, bracketWidth, bracketHeight), bracketFont, false, true});
        layout.pieces.append({u")"_s, QRectF(left + column, bracketTop, bracketWidth, bracketHeight),
                              bracketFont, false, true});
    }
    layout.size = QSizeF(column + (binomial ? 2 * bracketWidth : 0) + 2 * pad, height + 2 * pad);
    return layout;
}

// Leaves the painter's state as it found it. The highlight goes first because it fills the whole
// padded box beneath the text.
void paintNoteMath(QPainter &painter, const NoteMathLayout &layout, QPointF origin)
{
    painter.save();
    painter.translate(origin);
    if (layout.highlight)
        painter.fillRect(QRectF(QPointF(0, 0), layout.size), *layout.highlight);
    painter.setPen(layout.color);
    for (const NoteMathLayout::Piece &piece : layout.pieces) {
        if (piece.stretched) {
            QPainterPath path;
            path.addText(0, 0, piece.font, piece.text);
            const QRectF glyph = path.boundingRect();
            // An outline without extent would make the scale below divide by zero.
            if (glyph.width() <= 0 || glyph.height() <= 0)
                continue;
            painter.save();
            // These transforms act on the path in reverse order: its top left corner moves to the
            // origin, it is scaled to the box's size, then it is carried to the box. The outline
            // starts at a baseline, so its corner is not at zero beforehand.
            painter.translate(piece.box.topLeft());
            painter.scale(piece.box.width() / glyph.width(), piece.box.height() / glyph.height());
            painter.translate(-glyph.topLeft());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, layout.color);
            painter.restore();
            continue;
        }
        painter.save();
        // Keeps a narrowed script part from running into its neighbour.
        painter.setClipRect(piece.box);
        painter.setFont(piece.font);
        painter.drawText(piece.box,
                         piece.centred ? int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap)
                                       : int(Qt::AlignLeft | Qt::AlignVCenter),
                         piece.text);
        painter.restore();
    }
    if (layout.bar)
        painter.fillRect(*layout.bar, layout.color);
    painter.restore();
}

NoteMathView::NoteMathView(NoteMath math, NoteStyle style, qreal maxWidth, QWidget *parent)
    : QWidget(parent)
    , _math(std::move(math))
    , _style(style)
    , _maxWidth(maxWidth)
{
    relayout();
}

void NoteMathView::setMath(NoteMath math)
{
    _math = std::move(math);
    relayout();
}

void NoteMathView::setMaxWidth(qreal maxWidth)
{
    _maxWidth = maxWidth;
    relayout();
}

void NoteMathView::setTextScale(qreal scale)
{
    _textScale = scale;
    relayout();
}

// Reads the palette on each call, so a changed text colour shows at the next paint; a colour in
// the style takes precedence.
NoteMathLayout NoteMathView::currentLayout() const
{
    return layoutNoteMath(_math, _style, _maxWidth, palette().color(QPalette::Text), _textScale);
}

// Every change of a field that affects the drawing must end here: the accessible name, the size
// hint known to the parent layout and the pixels would otherwise go stale.
void NoteMathView::relayout()
{
    setAccessibleName(_math.description());
    updateGeometry();
    update();
}

QSize NoteMathView::sizeHint() const
{
    const QSizeF size = currentLayout().size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void NoteMathView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const NoteMathLayout layout = currentLayout();
    // In a widget narrower than the formula the offset is negative, and both sides are cut
    // equally.
    paintNoteMath(painter, layout, QPointF((width() - layout.size.width()) / 2, 0));
}

NoteFormulaPreview::NoteFormulaPreview(NoteDocumentRef document, QWidget *parent)
    : QWidget(parent)
    , _document(std::move(document))
{
    // A narrower line can wrap the parts of a fraction and grow taller, so the height has to
    // follow the width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NoteFormulaPreview::setTextScale(qreal scale)
{
    _textScale = scale;
    updateGeometry();
    update();
}

// Scales below 1 do not widen the limit: a line of 620 gives 310 at scale 2 and still 620 at scale
// 0.5.
qreal NoteFormulaPreview::mathWidthFor(qreal width) const
{
    return width / std::max(_textScale, 1.0);
}

QFont NoteFormulaPreview::textFont() const
{
    return noteMathFont(QFont(), kFontSize * _textScale, false, false, false);
}

// Goes from left to right collecting pieces and the tallest height, then centres them vertically
// once that height is known. Each formula may use the full math width, not what is left of the
// line, so the row can run past `width`. Image runs and empty text take no room. `height` is
// written unconditionally and must not be null.
QList<NoteFormulaPreview::Placed> NoteFormulaPreview::place(qreal width, qreal *height) const
{
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const qreal mathWidth = mathWidthFor(width);
    const QColor color = QColor::fromRgba(kTextColor);
    QList<Placed> placed;
    qreal x = 0;
    qreal lineHeight = metrics.height();
    for (const NoteRun &run : _document->runs()) {
        if (run.isMath()) {
            // The default style is passed, so the run's own formatting does not show here.
            NoteMathLayout layout = layoutNoteMath(*run.math(), NoteStyle{}, mathWidth, color, _textScale);
            placed.append({{}, layout, QRectF(QPointF(x, 0), layout.size)});
            x += layout.size.width();
            lineHeight = std::max(lineHeight, layout.size.height());
        } else if (!run.isImage() && !run.text().isEmpty()) {
            const qreal w = metrics.horizontalAdvance(run.text());
            placed.append({run.text(), std::nullopt, QRectF(x, 0, w, metrics.height())});
            x += w;
        }
    }
    // Every piece sits on the middle of the line.
    for (Placed &piece : placed)
        piece.box.moveTop((lineHeight - piece.box.height()) / 2);
    *height = lineHeight;
    return placed;
}

QSize NoteFormulaPreview::sizeHint() const
{
    qreal height = 0;
    // The 620 only limits each formula; the hint's width is the right edge of the last piece, or 0
    // for no pieces.
    const QList<Placed> placed = place(620, &height);
    const qreal width = placed.isEmpty() ? 0 : placed.last().box.right();
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize NoteFormulaPreview::minimumSizeHint() const
{
    // Lets a layout shrink the width freely, but asks for the height at width 0, where fraction
    // columns drop to kMinColumn and wrap the most.
    return {0, heightForWidth(0)};
}

int NoteFormulaPreview::heightForWidth(int width) const
{
    qreal height = 0;
    (void)place(width, &height);
    return int(std::ceil(height));
}

void NoteFormulaPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Pieces may extend beyond the right edge, as the line itself never wraps.
    painter.setClipRect(rect());
    qreal height = 0;
    const QList<Placed> placed = place(width(), &height);
    painter.setFont(textFont());
    painter.setPen(QColor::fromRgba(kTextColor));
    for (const Placed &piece : placed) {
        if (piece.math)
            paintNoteMath(painter, *piece.math, piece.box.topLeft());
        else
            painter.drawText(piece.box, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
    }
}

} // namespace tirven
