/*
 * Lays out, paints and answers for the distribution's rows in one widget: arithmetic on a common
 * row height turns an index into rectangles and a point back into an index. Painting, tooltips,
 * keyboard scrolling and the accessible parts read the same rectangle methods, so they move
 * together when one of these changes. Hovering and choosing are passed to the owner by discipline
 * id, and the highlight is painted from the ids that setFocusIds stores. The current, pointed and
 * pressed indexes hold for one set of rows, so setRows must check or drop them when it replaces
 * the rows.
 */
#include "ui/pages/insights/study_distribution_list.h"

#include "ui/kit/formatters.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_line_icon.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kBehindColor = 0xFFF2CA66;
constexpr int kPad = 8; // above and below a row's content
constexpr int kDot = 9;
constexpr int kArrow = 15;
// A fixed column, so the times, which end 8 before it, line up from row to row whatever the
// percentages measure.
constexpr int kShareWidth = 44;
// The bar drawn in this strip is 4 high and centred, while the minimum's marker fills the full 10
// and so stands out 3 above and 3 below.
constexpr int kStrip = 10;

QFont nameFont()
{
    return TirFonts::text(12);
}

QFont timeFont()
{
    return TirFonts::text(12, 600);
}

QFont shareFont()
{
    return TirFonts::text(11);
}

// The whole name's width, rounded up: a name given this much is never cut.
int naturalWidth(const QString &name)
{
    return int(std::ceil(QFontMetricsF(nameFont()).horizontalAdvance(name)));
}

} // namespace

DistributionList::DistributionList(StudyDistribution &owner, QWidget *parent)
    : QWidget(parent)
    , _owner(owner)
{
    installChartAccessible();
    setObjectName(u"report-distribution-rows"_s);
    setAccessibleName(u"Por disciplina"_s);
    // Without tracking, Qt sends moves just while a button is held, and hovering a row would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    const int name = QFontMetrics(nameFont()).height();
    const int time = QFontMetrics(timeFont()).height();
    const int share = QFontMetrics(shareFont()).height();
    // The tallest of the dot, the arrow and the three fonts sets the line, so centring one of them
    // in it gives no negative offset. The order follows the fields of Line.
    _line = {std::max({kDot, kArrow, name, time, share}), name, time, share};
}

DistributionList::~DistributionList()
{
    // Done in this body, while the rows and the part methods still exist; when the ChartParts base
    // is destroyed, the members of this class are already gone.
    releasePartNodes();
}

void DistributionList::setRows(QList<DistributionRow> rows)
{
    // The discipline under the pointer is followed to its new row, so that leaving still lets go
    // of it; one whose row went is let go now, as the pointer no longer rests on it.
    const std::optional<QString> pointed =
        _pointed && interactive(*_pointed) ? std::optional(_rows[*_pointed].discipline->id) : std::nullopt;
    // The pointed id had to be read before this move, since the old index may now name another
    // discipline or lie past the end. A pending press is dropped below, or its release could
    // choose whatever took that row's place.
    _rows = std::move(rows);
    _pointed.reset();
    _pressed.reset();
    if (pointed) {
        // rowOf gives -1 for a discipline that is gone, and interactive refuses it, so a lost row
        // and one without time any more take the same way out.
        if (const int row = rowOf(*pointed); interactive(row)) {
            _pointed = row;
        } else {
            setCursor(Qt::ArrowCursor);
            if (_owner.hovered() == pointed)
                _owner.hover(std::nullopt);
        }
    }
    // The keyboard's place is kept by index, not by discipline: standing on row 3, it stays there
    // when rows 0 to 3 are studied now, and goes to row 0 when just 0 and 1 are.
    const QList<int> studied = targets();
    if (_current && !studied.contains(*_current))
        _current = studied.isEmpty() ? std::nullopt : std::optional(studied.first());
    // Only studied rows answer; without any, Tab passes the list by.
    setFocusPolicy(studied.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    // The size hint depends on the number of rows, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void DistributionList::setFocusIds(const std::optional<QString> &focus, const std::optional<QString> &chosen)
{
    const QString f = focus.value_or(QString());
    const QString c = chosen.value_or(QString());
    if (f == _focus && c == _chosen)
        return;
    _focus = f;
    _chosen = c;
    update();
}

int DistributionList::inset() const
{
    // The list's own width: the scroll area the rows sit in.
    const QWidget *list = this;
    // Measured on the scroll area because this widget gets narrower when a scroll bar takes room:
    // an area 264 wide keeps the inset of 8 even if the rows are left with less than 260. Outside
    // a scroll area the widget's own width counts.
    if (QWidget *viewport = parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(viewport->parentWidget()))
            list = area;
    }
    return list->width() >= 260 ? 8 : 0;
}

int DistributionList::rowHeight() const
{
    // With a line of 16 this is 8 + 16 + 4 + 10 + 8 = 46, so row 2 starts at 92. rowAt and
    // paintEvent divide by this value, so they rely on rows of equal height.
    return kPad + _line.height + 4 + kStrip + kPad;
}

int DistributionList::lineTop(int row) const
{
    return row * rowHeight() + kPad;
}

int DistributionList::rowOf(const QString &id) const
{
    for (int i = 0; i < _rows.size(); ++i) {
        if (_rows[i].discipline->id == id)
            return i;
    }
    return -1;
}

QRect DistributionList::rowRect(int row) const
{
    return {0, row * rowHeight(), width(), rowHeight()};
}

QRect DistributionList::dotRect(int row) const
{
    return {inset(), lineTop(row) + (_line.height - kDot) / 2, kDot, kDot};
}

QRect DistributionList::shareRect(int row) const
{
    return {width() - inset() - kShareWidth, lineTop(row) + (_line.height - _line.shareHeight) / 2,
            kShareWidth, _line.shareHeight};
}

QRect DistributionList::timeRect(int row) const
{
    // The time grows to the left from a fixed right edge; rounding up keeps a fraction of a pixel
    // from being lost.
    const int w = int(std::ceil(QFontMetricsF(timeFont()).horizontalAdvance(formatStudy(_rows[row].ms))));
    return {shareRect(row).left() - 8 - w, lineTop(row) + (_line.height - _line.timeHeight) / 2, w,
            _line.timeHeight};
}

QRect DistributionList::nameRect(int row) const
{
    // The name takes its whole width when the line has room, else what the arrow, the time and the
    // share leave it.
    const int left = dotRect(row).right() + 1 + 8;
    const int arrow = _rows[row].behind() ? 4 + kArrow : 0;
    // With a width of 300, an inset of 8 and a time 40 wide, the name starts at 25 and the time at
    // 200: the name may take 167, or 148 when the arrow needs its 19. The max stops a very narrow
    // list from giving a negative width.
    const int room = std::max(0, timeRect(row).left() - 8 - arrow - left);
    const int natural = naturalWidth(_rows[row].discipline->name);
    return {left, lineTop(row) + (_line.height - _line.nameHeight) / 2, std::min(natural, room),
            _line.nameHeight};
}

QRect DistributionList::arrowRect(int row) const
{
    if (!_rows[row].behind())
        return {};
    // Follows the end of the name as painted, in the space nameRect kept free. QRect::right() is
    // the last pixel inside, hence the + 1.
    return {nameRect(row).right() + 1 + 4, lineTop(row) + (_line.height - kArrow) / 2, kArrow, kArrow};
}

QRect DistributionList::barRect(int row) const
{
    return {inset(), lineTop(row) + _line.height + 4, std::max(0, width() - 2 * inset()), kStrip};
}

QRect DistributionList::markerRect(int row) const
{
    const DistributionRow &r = _rows[row];
    if (!r.behind())
        return {};
    const QRect bar = barRect(row);
    const double w = bar.width();
    // Centres the marker on the minimum: 0.25 of a bar 200 wide gives 49, so it covers pixels 49
    // and 50. The outer clamp keeps it within the bar, so a minimum of 1 gives 198 and not 199.
    // The max keeps the upper bound from dropping below 0, as std::clamp needs ordered bounds.
    const double x = std::clamp(std::clamp(*r.minimum, 0.0, 1.0) * w - 1, 0.0, std::max(0.0, w - 2));
    return {bar.left() + int(std::round(x)), bar.top(), 2, bar.height()};
}

QString DistributionList::shownName(int row) const
{
    const QString &name = _rows[row].discipline->name;
    const int width = nameRect(row).width();
    // Compares with the same rounded-up width that nameRect used, so a name with room is painted
    // untouched instead of being measured again in whole pixels by elidedText.
    return width >= naturalWidth(name) ? name
                                       : QFontMetrics(nameFont()).elidedText(name, Qt::ElideRight, width);
}

QString DistributionList::shareText(const DistributionRow &row)
{
    // QString::number writes a point in whatever locale, so the swap can count on it: 0.4333
    // becomes "43,3%".
    return QString::number(row.share * 100, 'f', 1).replace(u'.', u',') + u"%"_s;
}

bool DistributionList::interactive(int row) const
{
    // The range check comes first, so callers may pass the -1 of rowOf. Planned rows without time
    // are painted but cannot be hovered or chosen.
    return row >= 0 && row < _rows.size() && _rows[row].ms > 0;
}

QList<int> DistributionList::targets() const
{
    QList<int> rows;
    for (int i = 0; i < _rows.size(); ++i) {
        if (interactive(i))
            rows.append(i);
    }
    return rows;
}

std::optional<int> DistributionList::rowAt(QPoint point) const
{
    // Integer division rounds towards zero, so without this check a y of -5 would count as row 0.
    if (point.y() < 0 || point.x() < 0 || point.x() >= width())
        return std::nullopt;
    const int row = point.y() / rowHeight();
    return row < _rows.size() ? std::optional(row) : std::nullopt;
}

QSize DistributionList::sizeHint() const
{
    return {0, int(_rows.size()) * rowHeight()};
}

QSize DistributionList::minimumSizeHint() const
{
    // The same height as the hint, so a layout does not squeeze the rows below what they need.
    return sizeHint();
}

int DistributionList::partCount(int parent) const
{
    if (parent < 0)
        return int(_rows.size());
    if (parent >= _rows.size())
        return 0;
    // Must agree with part(): a studied row has 2 parts, or 4 when behind; a row without time has
    // 1, or 3 when behind, as it lacks the tap target.
    return (interactive(parent) ? 1 : 0) + 1 + (_rows[parent].behind() ? 2 : 0);
}

ChartPart DistributionList::part(int parent, int index) const
{
    if (parent < 0) {
        const DistributionRow &row = _rows[index];
        return {.key = u"report-distribution-subject-"_s + row.discipline->id,
                .name = row.tooltip,
                .role = QAccessible::ListItem,
                .selected = _chosen == row.discipline->id,
                .box = rowRect(index)};
    }
    const DistributionRow &row = _rows[parent];
    const QString &id = row.discipline->id;
    // In order: the tap target (studied rows), the bar, then the arrow and the marker when behind.
    if (!interactive(parent))
        ++index;
    switch (index) {
    case 0:
        return {.key = u"report-distribution-select-"_s + id,
                .name = row.tooltip,
                .role = QAccessible::Button,
                .selected = _chosen == id,
                .box = rowRect(parent)};
    case 1:
        return {.key = u"report-subject-progress-"_s + id,
                .name = shareText(row),
                .role = QAccessible::ProgressBar,
                .box = barRect(parent)};
    case 2:
        return {.key = u"report-behind-"_s + id,
                .name = u"Abaixo do mínimo planejado"_s,
                .role = QAccessible::StaticText,
                .box = arrowRect(parent)};
    default:
        return {.key = u"report-minimum-"_s + id,
                .name = u"Mínimo planejado"_s,
                .role = QAccessible::StaticText,
                .box = markerRect(parent)};
    }
}

void DistributionList::pressPart(int parent, int index)
{
    // The interactive check is needed beside the index, because index 0 of a row without time is
    // its bar.
    if (parent >= 0 && index == 0 && interactive(parent))
        _owner.choose(_rows[parent].discipline->id);
}

void DistributionList::setCurrent(std::optional<int> row)
{
    _current = row;
    if (row) {
        // Stops at the nearest scroll area and scrolls it just when this list is its content. A
        // margin of half a row around the centre brings the whole row into sight.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                if (area->widget() == this) {
                    const QRect box = rowRect(*row);
                    area->ensureVisible(box.center().x(), box.center().y(), 0, box.height() / 2);
                }
                break;
            }
        }
    }
    update();
}

void DistributionList::pointAt(std::optional<int> row)
{
    if (row == _pointed)
        return;
    // Leaving a row lets go of its discipline when it is still the hovered one; entering a
    // studied row focuses it.
    if (_pointed && interactive(*_pointed) && _owner.hovered() == _rows[*_pointed].discipline->id)
        _owner.hover(std::nullopt);
    // Stored after the old row was let go, which still needed the old index. Rows without time are
    // stored too, so moves within one end at the first check.
    _pointed = row;
    const bool answers = row && interactive(*row);
    if (answers)
        _owner.hover(_rows[*row].discipline->id);
    setCursor(answers ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool DistributionList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<int> row = rowAt(help->pos());
        if (!row) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Given the row's box, Qt hides the tip once the pointer leaves it. Rows without time have
        // their tip as well, since rowAt does not ask for any.
        QToolTip::showText(help->globalPos(), _rows[*row].tooltip, this, rowRect(*row));
        return true;
    }
    return QWidget::event(event);
}

bool DistributionList::focusNextPrevChild(bool next)
{
    // Tab walks the studied rows one by one before it leaves the list.
    const QList<int> rows = targets();
    if (hasFocus() && _current) {
        // With studied rows 0, 1 and 3, Tab on row 1 goes to 3. Returning true tells Qt the step
        // is done; past either end the base class moves the focus out.
        const qsizetype at = rows.indexOf(*_current) + (next ? 1 : -1);
        if (at >= 0 && at < rows.size()) {
            setCurrent(rows[at]);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void DistributionList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    const QList<int> rows = targets();
    if (rows.isEmpty())
        return;
    // Focus that comes back for another reason, such as the window becoming active again, keeps
    // the row the keyboard stood on.
    if (event->reason() == Qt::BacktabFocusReason)
        setCurrent(rows.last());
    else if (event->reason() == Qt::TabFocusReason || !_current)
        setCurrent(rows.first());
    update();
}

void DistributionList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void DistributionList::keyPressEvent(QKeyEvent *event)
{
    const QList<int> rows = targets();
    if (!_current || rows.isEmpty())
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key counts once, as choosing the same discipline again is meant to let go of it
        // and repeats would flip the choice.
        if (!event->isAutoRepeat())
            _owner.choose(_rows[*_current].discipline->id);
        return event->accept();
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const qsizetype at = rows.indexOf(*_current) + (event->key() == Qt::Key_Down ? 1 : -1);
        if (at >= 0 && at < rows.size())
            setCurrent(rows[at]);
        // Accepted at the first and last row too, so the key does not travel on to the scroll
        // area.
        return event->accept();
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

void DistributionList::mouseMoveEvent(QMouseEvent *event)
{
    pointAt(rowAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void DistributionList::leaveEvent(QEvent *event)
{
    pointAt(std::nullopt);
    QWidget::leaveEvent(event);
}

void DistributionList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const std::optional<int> row = rowAt(event->position().toPoint());
    _pressed = row && interactive(*row) ? row : std::nullopt;
    event->accept();
}

void DistributionList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the owner is called, so no press is pending whatever choose sets off. The id
    // is copied into a new optional for the call and does not depend on the row living on.
    const std::optional<int> pressed = _pressed;
    _pressed.reset();
    // A click is a press and a release on the same studied row.
    if (pressed && rowAt(event->position().toPoint()) == pressed)
        _owner.choose(_rows[*pressed].discipline->id);
}

void DistributionList::paintEvent(QPaintEvent *event)
{
    if (_rows.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int height = rowHeight();
    // Paints just the rows the exposed area touches: with rows 46 high, an area from 50 to 140
    // takes rows 1 to 3.
    const int first = std::max(0, event->rect().top() / height);
    const int last = std::min(int(_rows.size()) - 1, event->rect().bottom() / height);
    const QFont name = nameFont();
    const QFont time = timeFont();
    const QFont share = shareFont();
    const QColor ink = QColor::fromRgba(TirColors::lightInk);
    const QColor muted = QColor::fromRgba(TirColors::muted);
    const QColor behind = QColor::fromRgba(kBehindColor);
    const QColor track = surfaces(this).highest();
    for (int i = first; i <= last; ++i) {
        const DistributionRow &row = _rows[i];
        const QColor color = QColor::fromRgba(row.discipline->color);
        const QRectF box = rowRect(i);
        // The row before leaves a text or ring pen behind, which would outline the shapes.
        painter.setPen(Qt::NoPen);
        // The fill follows the id the owner gave and not the pointed row, so a discipline focused
        // from elsewhere lights up here as well.
        if (_focus == row.discipline->id) {
            QColor fill = color;
            fill.setAlphaF(0.12);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 8, 8);
        }
        painter.setBrush(color);
        painter.drawEllipse(QRectF(dotRect(i)));
        painter.setFont(name);
        painter.setPen(ink);
        painter.drawText(nameRect(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName(i));
        if (row.behind()) {
            painter.save();
            // The glyph is painted with a size but no position, so the origin is moved to the
            // arrow's corner and restored afterwards.
            painter.translate(arrowRect(i).topLeft());
            TirLineIcon::paint(painter, kArrow, TirLineGlyph::arrowUpward, behind);
            painter.restore();
        }
        painter.setFont(time);
        painter.setPen(color);
        painter.drawText(timeRect(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         formatStudy(row.ms));
        painter.setFont(share);
        painter.setPen(muted);
        painter.drawText(shareRect(i), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         shareText(row));
        // The bar: the share on the highest surface tone, and the minimum's marker when behind.
        const QRectF strip = barRect(i);
        // The bar starts 3 below the strip's top. On a width of 200 a share of 0.433 fills 86.6,
        // and the clamp keeps the filled part within the track.
        const QRectF bar(strip.left(), strip.top() + (strip.height() - 4) / 2, strip.width(), 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(bar, 2, 2);
        painter.setBrush(color);
        painter.drawRoundedRect(
            QRectF(bar.topLeft(), QSizeF(bar.width() * std::clamp(row.share, 0.0, 1.0), 4)), 2, 2);
        if (row.behind())
            painter.fillRect(markerRect(i), behind);
        if (hasFocus() && _current == i) {
            painter.setPen(QPen(brandAccent(this), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Pulled in by 1 because the 1.5 wide line spreads 0.75 to either side and would
            // otherwise cross the row's edge.
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
        }
    }
}

} // namespace tirven
