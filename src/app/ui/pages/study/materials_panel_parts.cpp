/*
 * Works out the sizes and positions of a list of study files and its category tabs, and paints the
 * tabs, rows and line icons. The free functions hold the arithmetic and keep no state. The tab
 * area places its tabs with them, finds one text size that suits all labels, and gives it to the
 * tabs, which remember whether their own label fits and paint accordingly. A change of width, text
 * scale or font starts that fitting again. Rows paint themselves from their material and report a
 * click or key press through a signal.
 */
#include "ui/pages/study/materials_panel_parts.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/pages/sessions/session_style.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

int materialRowHeight(qreal textScale)
{
    return 14 * textScale > 20 ? 160 : 72;
}

// Three rows of 72 give 216, and five would give 360 but stop at 296. An empty list still gets 72.
// The product is taken in 64 bits so that a long list cannot overflow.
int materialListHeight(qsizetype rows, int rowHeight)
{
    return int(std::clamp<qint64>(qint64(rows) * rowHeight, 72, 296));
}

// From 1,048,576 bytes on, one decimal is shown: 1,572,864 reads "1.5 MB". Below that the
// kilobytes are rounded up, so a single byte reads "1 KB" and just 0 reads "0 KB".
QString materialSizeText(qint64 size)
{
    constexpr qint64 kMebibyte = 1'048'576;
    if (size >= kMebibyte)
        return QString::number(double(size) / kMebibyte, 'f', 1) + u" MB"_s;
    return QString::number((size + 1023) / 1024) + u" KB"_s;
}

// The width left for the search field, from 0 to 240. With a header of 300 and a title of 120, 184
// is reserved and 116 is left; planning reserves 52 more.
qreal materialSearchRoom(qreal headerWidth, qreal titleWidth, bool planning)
{
    const qreal reserve = titleWidth + (planning ? 52 : 0) + 12 + 4 + 48;
    return std::clamp(headerWidth - reserve, 0.0, 240.0);
}

// Gives four rectangles, in one row when compact and at least 350 wide, and otherwise in two rows
// of two.
QList<QRect> materialTabRects(int width, bool compact)
{
    constexpr int kGap = 4;
    const int height = compact ? 38 : 48;
    QList<QRect> rects;
    if (width >= 350 && compact) {
        // The gaps are taken off first, then three tabs get two ninths each and the last gets
        // three. A width of 372 leaves 360, so the tabs are 80, 80, 80 and 120 wide. Rounding down
        // can leave a few pixels free on the right.
        const int a = width - 3 * kGap;
        const int category = 2 * a / 9;
        const int all = 3 * a / 9;
        int x = 0;
        for (int i = 0; i < 3; ++i) {
            rects << QRect(x, 0, category, height);
            x += category + kGap;
        }
        rects << QRect(x, 0, all, height);
        return rects;
    }
    // At a width of 320 the tabs are 158 wide, and two compact rows take 38 + 4 + 38 = 80 in
    // height.
    const int each = std::max(0, (width - kGap) / 2);
    for (int i = 0; i < 4; ++i)
        rects << QRect((i % 2) * (each + kGap), (i / 2) * (height + kGap), each, height);
    return rects;
}

// Tries sizes downwards from pixelSize and returns the first at which the wrapped text fits the
// box. The answer 0 means that the box is empty or that no size down to the minimum fits.
int materialTabTextSize(QFont font, const QString &text, QSize box, int pixelSize)
{
    if (box.isEmpty())
        return 0;
    const int smallest = std::max(1, std::min(pixelSize, kMinTabTextSize));
    for (int size = pixelSize; size >= smallest; --size) {
        font.setPixelSize(size);
        // A word wider than the box stays whole on its line, so the needed width shows it.
        const QRect needed =
            QFontMetrics(font).boundingRect(QRect(QPoint(), box), Qt::AlignCenter | Qt::TextWordWrap, text);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            return size;
    }
    return 0;
}

// Returns the first row and the one past the last, with a spare row on both sides. For 100 rows of
// 72, an offset of 144 and a viewport of 296, rows 2 to 6 are visible and the result is {1, 8}. An
// offset beyond the end gives an empty range.
std::pair<qsizetype, qsizetype> materialRowWindow(qsizetype count, int rowHeight, int offset, int viewport)
{
    if (count <= 0 || rowHeight <= 0)
        return {0, 0};
    const qsizetype top = std::max(0, offset) / rowHeight;
    const qsizetype bottom = (std::max(0, offset) + std::max(0, viewport) + rowHeight - 1) / rowHeight;
    return {std::clamp<qsizetype>(top - 1, 0, count), std::clamp<qsizetype>(bottom + 1, 0, count)};
}

PanelGlyph::PanelGlyph(Kind kind, QWidget *parent)
    : TirPaintedIcon(parent)
    , _kind(kind)
{
}

void PanelGlyph::setKind(Kind kind)
{
    if (_kind == kind)
        return;
    _kind = kind;
    update();
}

void PanelGlyph::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _kind, color);
}

// The shapes are drawn on a grid of 24 units scaled to the side. The pen, brush and render hint of
// the painter stay changed, so a caller that goes on painting must save and restore it.
void PanelGlyph::paint(QPainter &painter, qreal side, Kind kind, const QColor &color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = side / 24.0;
    QPen pen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::search:
    case Kind::searchOff:
        painter.drawEllipse(QPointF(10 * u, 10 * u), 6 * u, 6 * u);
        painter.drawLine(QPointF(14.5 * u, 14.5 * u), QPointF(20 * u, 20 * u));
        // Both search icons share the lens; this one adds the stroke across it.
        if (kind == Kind::searchOff)
            painter.drawLine(QPointF(4 * u, 4 * u), QPointF(20 * u, 20 * u));
        break;
    case Kind::close:
        painter.drawLine(QPointF(6 * u, 6 * u), QPointF(18 * u, 18 * u));
        painter.drawLine(QPointF(18 * u, 6 * u), QPointF(6 * u, 18 * u));
        break;
    case Kind::folder: {
        QPainterPath path;
        path.moveTo(3 * u, 7 * u);
        path.lineTo(9 * u, 7 * u);
        path.lineTo(11 * u, 9 * u);
        path.lineTo(21 * u, 9 * u);
        path.lineTo(21 * u, 19 * u);
        path.lineTo(3 * u, 19 * u);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case Kind::upload:
    case Kind::pdf:
    case Kind::image: {
        QPainterPath page;
        page.moveTo(6 * u, 3 * u);
        page.lineTo(14 * u, 3 * u);
        page.lineTo(19 * u, 8 * u);
        page.lineTo(19 * u, 21 * u);
        page.lineTo(6 * u, 21 * u);
        page.closeSubpath();
        painter.drawPath(page);
        if (kind == Kind::upload) {
            painter.drawLine(QPointF(12.5 * u, 18 * u), QPointF(12.5 * u, 11 * u));
            painter.drawLine(QPointF(9.5 * u, 14 * u), QPointF(12.5 * u, 11 * u));
            painter.drawLine(QPointF(15.5 * u, 14 * u), QPointF(12.5 * u, 11 * u));
        } else if (kind == Kind::pdf) {
            painter.drawLine(QPointF(9 * u, 12 * u), QPointF(16 * u, 12 * u));
            painter.drawLine(QPointF(9 * u, 16 * u), QPointF(14 * u, 16 * u));
        } else {
            painter.drawEllipse(QPointF(10 * u, 10 * u), 1.5 * u, 1.5 * u);
            painter.drawPolyline(QPolygonF{QPointF(7 * u, 19 * u), QPointF(11 * u, 14 * u),
                                           QPointF(13 * u, 16 * u), QPointF(16 * u, 12 * u),
                                           QPointF(19 * u, 17 * u)});
        }
        break;
    }
    }
}

PanelTab::PanelTab(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Makes the tab repaint when the mouse enters or leaves, which the hover colour in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
}

void PanelTab::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    update();
}

void PanelTab::setTextScale(qreal scale)
{
    if (qFuzzyCompare(_textScale, scale))
        return;
    _textScale = scale;
    update();
}

QSize PanelTab::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 16, 38};
}

// Used for both fitting and painting, so the two agree on the space. The 4 pixels left free at the
// bottom keep the text off the bar of the selected tab.
QRect PanelTab::textBox() const
{
    return rect().adjusted(4, 0, -4, -4);
}

// Measures in the heavier weight of a selected tab. Selecting a tab does not fit the labels again,
// so the size must already hold for the bold text. Pixel sizes below 1 are not valid for a font,
// hence the lower bound.
QFont PanelTab::labelFont(int pixelSize) const
{
    QFont f = font();
    f.setPixelSize(std::max(1, pixelSize));
    f.setWeight(QFont::DemiBold);
    return f;
}

void PanelTab::setTextSize(int pixelSize)
{
    // The search starts at pixelSize, so getting the same number back means that the label fits at
    // exactly this size. A smaller number or 0 means that it will be cut, and the full text goes
    // into the tooltip.
    const bool whole =
        materialTabTextSize(labelFont(pixelSize), text(), textBox().size(), pixelSize) == pixelSize;
    const QString tip = whole ? QString() : text();
    if (pixelSize == _textSize && whole == _whole && toolTip() == tip)
        return;
    _textSize = pixelSize;
    _whole = whole;
    setToolTip(tip);
    update();
}

PanelTabArea::PanelTabArea(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The area becomes the tab's parent and so owns it. There are places for four tabs; arrange()
// gives no geometry to a further one.
void PanelTabArea::addTab(PanelTab *tab)
{
    tab->setParent(this);
    tab->setTextScale(_textScale);
    _tabs << tab;
    arrange();
}

void PanelTabArea::setTextScale(qreal scale)
{
    _textScale = scale;
    for (PanelTab *tab : std::as_const(_tabs))
        tab->setTextScale(scale);
    // The scale also decides whether the layout is compact, so the tabs are placed again and not
    // just repainted.
    arrange();
}

bool PanelTabArea::isCompact() const
{
    return compactSessionControls(this, _textScale);
}

int PanelTabArea::heightForWidth(int width) const
{
    int bottom = 0;
    // QRect::bottom() is the last pixel inside, so a tab of height 38 at the top ends at 37 and
    // needs the added 1.
    for (const QRect &r : materialTabRects(width, isCompact()))
        bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

QSize PanelTabArea::sizeHint() const
{
    // Before the first layout the width is 0, so 320 is assumed to get a useful height.
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

QSize PanelTabArea::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(1, width()))};
}

void PanelTabArea::arrange()
{
    const QList<QRect> rects = materialTabRects(width(), isCompact());
    for (qsizetype i = 0; i < _tabs.size() && i < rects.size(); ++i)
        _tabs[i]->setGeometry(rects[i]);
    fitLabels();
    // A resize calls this method too, so a new layout is requested only when the height is not yet
    // right. Asking each time could keep the layout going round.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void PanelTabArea::fitLabels()
{
    QStringList texts;
    QList<QSize> boxes;
    for (const PanelTab *tab : std::as_const(_tabs)) {
        texts << tab->text();
        boxes << tab->textBox().size();
    }
    // The size depends on these four inputs alone, so the measuring is skipped while they are
    // unchanged. Anything new that affects the fit must be added to this test.
    if (texts == _fittedTexts && boxes == _fittedBoxes && _fittedScale == _textScale && _fittedFont == font())
        return;
    _fittedTexts = texts;
    _fittedBoxes = boxes;
    _fittedScale = _textScale;
    _fittedFont = font();
    // One size for every tab, the largest at which each label stands whole, so that the row reads
    // evenly; a label that fits at no size is cut at the smallest.
    const int base = std::max(1, qRound(13 * _textScale));
    int size = base;
    for (qsizetype i = 0; i < _tabs.size(); ++i) {
        // Each tab starts from the size left by the one before, so the size can only go down. If
        // the labels fit at 13, 12 and 13, the second lowers it to 12 and the third is tried from
        // 12.
        const int fits = materialTabTextSize(_tabs[i]->labelFont(base), texts[i], boxes[i], size);
        size = fits > 0 ? fits : std::min(size, kMinTabTextSize);
    }
    for (PanelTab *tab : std::as_const(_tabs))
        tab->setTextSize(size);
}

void PanelTabArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void PanelTabArea::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tabs keep their places; the labels alone are measured again.
    if (event->type() == QEvent::FontChange)
        fitLabels();
}

void PanelTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Until a size has been fitted, the plain scaled size of 13 is used.
    QFont f = labelFont(_textSize > 0 ? _textSize : qRound(13 * _textScale));
    f.setWeight(_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(f);
    const QColor muted = QColor::fromRgba(TirColors::muted);
    painter.setPen(_selected ? QColor(Qt::white) : (underMouse() ? muted.lighter(125) : muted));
    const QRect box = textBox();
    // A label that fits may wrap over several lines, exactly as it was measured. One that does not
    // is drawn on a single line with an ellipsis.
    if (_whole)
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text());
    else
        painter.drawText(box, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    if (_selected)
        painter.fillRect(QRectF(0, height() - 2, width(), 2), brandAccent(this));
}

// The material must not be null, as its name is read right here. Strong focus lets the row be
// reached by Tab as well as by a click, which the key handling below needs.
PanelRow::PanelRow(StudyMaterialRef material, QString categoryLabel, qreal textScale, QWidget *parent)
    : QWidget(parent)
    , _material(std::move(material))
    , _categoryLabel(std::move(categoryLabel))
    , _textScale(textScale)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(_material->name);
    setAccessibleDescription(subtitle());
    setToolTip(_material->name);
}

// Reads, for example, "PDF · 1.5 MB · " followed by the category. The same text serves as the
// accessible description.
QString PanelRow::subtitle() const
{
    return _material->extension.toUpper() + u" · "_s + materialSizeText(_material->size) + u" · "_s
        + _categoryLabel;
}

void PanelRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = brandAccent(this);
    if (underMouse() || hasFocus())
        painter.fillRect(rect(), TirColors::withAlpha(Qt::white, 0.04));
    // A square of 36 holds an icon of 20 moved in by 8 on both axes, which leaves 8 on all sides.
    const QRectF square(8, (height() - 36) / 2.0, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TirColors::withAlpha(accent, 0.12));
    painter.drawRoundedRect(square, 8, 8);
    painter.save();
    painter.translate(square.topLeft() + QPointF(8, 8));
    PanelGlyph::paint(painter, 20, _material->isPdf() ? PanelGlyph::Kind::pdf : PanelGlyph::Kind::image,
                      isEnabled() ? accent : TirColors::withAlpha(accent, 0.5));
    painter.restore();

    // The square ends at 44, so the text starts at 58. With 8 kept free on the right, a row 400
    // wide leaves 334 for text.
    const qreal left = square.right() + 14;
    const qreal width = this->width() - left - 8;
    QFont title = font();
    title.setPixelSize(qRound(14 * _textScale));
    QFont small = font();
    small.setPixelSize(qRound(12 * _textScale));
    const QFontMetricsF titleMetrics(title);
    // Two lines at most, the second cut with an ellipsis.
    QString first = _material->name;
    QString second;
    if (titleMetrics.horizontalAdvance(first) > width) {
        qsizetype cut = first.size();
        // Shortens the first line one character at a time, so a name can break inside a word. At
        // least one character stays, however narrow the row is.
        while (cut > 1 && titleMetrics.horizontalAdvance(first.left(cut)) > width)
            --cut;
        second = titleMetrics.elidedText(first.mid(cut), Qt::ElideRight, width);
        first = first.left(cut);
    }
    const qreal lines = second.isEmpty() ? 1 : 2;
    // The title lines, a gap of 4 and the small line are centred as one block. With line heights
    // of 19 and 16, a single title line gives 39 and starts at 16.5 in a row of 72.
    const qreal block = lines * titleMetrics.height() + 4 + QFontMetricsF(small).height();
    qreal y = (height() - block) / 2;
    painter.setFont(title);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty()) {
        y += titleMetrics.height();
        painter.drawText(QRectF(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         second);
    }
    y += titleMetrics.height() + 4;
    painter.setFont(small);
    painter.setPen(QColor::fromRgba(TirColors::muted));
    painter.drawText(QRectF(left, y, width, QFontMetricsF(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(small).elidedText(subtitle(), Qt::ElideRight, width));
}

void PanelRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Counts on release and inside the row, so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        Q_EMIT activated();
}

void PanelRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && isEnabled()) {
        Q_EMIT activated();
        return;
    }
    // Other keys, and these three while the row is disabled, go to the base class, which leaves
    // them for the parent to handle.
    QWidget::keyPressEvent(event);
}

} // namespace tirven
