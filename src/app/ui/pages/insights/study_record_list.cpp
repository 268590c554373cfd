/*
 * Draws study records as rows with two round buttons, edit and remove, in one widget, and turns
 * clicks, keys and assistive presses on them into calls of the callback given at construction.
 * Hovered, pressed and current button are kept as pairs of row index and action, which setRows
 * clears or adjusts when the rows change. A row sets its texts beside the actions or above them
 * depending on the width, so the height follows the width and followHeight tells the layout when
 * it changes. Painting, hit tests and accessible parts share the same rectangle methods.
 */
#include "ui/pages/insights/study_record_list.h"

#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/insights/insights_glyph.h"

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

constexpr int kButton = 36;
constexpr int kIcon = 20;
constexpr int kRowPad = 6; // above and below a row's content
constexpr int kRowGap = 4; // between rows
constexpr int kScrollRoom = 8; // at the right, for the scroll bar
constexpr int kActionGap = 4; // between the duration and the buttons

QFont nameFont(qreal s)
{
    return TirFonts::text(14 * s, 600);
}

QFont whenFont(qreal s)
{
    return TirFonts::text(12 * s, 400);
}

} // namespace

StudyRecordList::StudyRecordList(qreal textScale, Press press, QWidget *parent)
    : QWidget(parent)
    , _textScale(textScale)
    , _press(std::move(press))
    , _editGlyph(new InsightsGlyph(InsightsGlyphKind::edit, this))
    , _removeGlyph(new InsightsGlyph(InsightsGlyphKind::remove, this))
{
    installChartAccessible();
    setObjectName(u"report-records"_s);
    setAccessibleName(u"Registros de estudo"_s);
    // The glyphs only lend their drawing to the painted buttons.
    _editGlyph->hide();
    _removeGlyph->hide();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // As the kit's buttons: a click does not take the focus, Tab does.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Narrow rows stack their content and grow taller; a layout asks heightForWidth just when the
    // policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // In the order name, when, duration. The duration is painted in the name's font, so it takes
    // that font's height.
    _metrics = {QFontMetrics(nameFont(textScale)).height(), QFontMetrics(whenFont(textScale)).height(),
                QFontMetrics(nameFont(textScale)).height()};
}

StudyRecordList::~StudyRecordList()
{
    // Called here, while the rows and the part methods still exist, and not left to a base class
    // that is destroyed after them.
    releasePartNodes();
}

QString StudyRecordList::tooltip(Action action)
{
    return action == Action::edit ? u"Editar registro completo"_s : u"Excluir registro completo"_s;
}

void StudyRecordList::setRows(QList<StudyRecordRow> rows, bool enabled)
{
    _rows = std::move(rows);
    _enabled = enabled;
    // A press begun on the old rows is forgotten, so its release cannot act on another record that
    // moved into that row.
    _pressed.reset();
    if (_hovered && _hovered->row >= _rows.size())
        _hovered.reset();
    // The hand only over a button that takes a press now.
    setCursor(_hovered && _enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The keyboard keeps its row index where it can: on row 4 of 5, a new set of 3 rows puts it on
    // row 2 with the same action. Removing the last record thus leaves it on the new last one.
    if (_current && _current->row >= _rows.size())
        _current =
            _rows.isEmpty() ? std::nullopt : std::optional(Button{int(_rows.size()) - 1, _current->action});
    // Without a button to stand on, Tab passes the list by.
    setFocusPolicy(buttonCount() > 0 ? Qt::TabFocus : Qt::NoFocus);
    // Has to come after the new rows are stored, as the height is counted from them.
    followHeight();
    update();
}

bool StudyRecordList::wideAt(int width) const
{
    // At a text scale of 1 the texts stand beside the actions from a width of 428, at 1.5 from
    // 638: larger text needs more room before it fits on one line with the buttons.
    return width - kScrollRoom >= 420 * _textScale;
}

bool StudyRecordList::wide() const
{
    return wideAt(width());
}

int StudyRecordList::rowHeight(bool wide) const
{
    const int info = _metrics.nameHeight + 2 + _metrics.whenHeight;
    const int actions = std::max(kButton, _metrics.durationHeight);
    // With a name 18 high and a date line of 15, the texts take 35 and the actions 36: a wide row
    // is 12 + 36 = 48 high, a stacked one 12 + 35 + 8 + 36 = 91.
    return 2 * kRowPad + (wide ? std::max(info, actions) : info + 8 + actions);
}

int StudyRecordList::contentHeight(int width) const
{
    // Without this return an empty list would come out at -4, as there is one gap fewer than rows.
    // Three rows of 48 give 144 + 8 = 152.
    if (_rows.isEmpty())
        return 0;
    const int n = int(_rows.size());
    return n * rowHeight(wideAt(width)) + (n - 1) * kRowGap;
}

int StudyRecordList::heightForWidth(int width) const
{
    // Answers for the width asked about and not the current one, since a layout may try a width
    // before it sets it.
    return contentHeight(width);
}

QSize StudyRecordList::sizeHint() const
{
    return {0, contentHeight(width())};
}

QSize StudyRecordList::minimumSizeHint() const
{
    return {0, contentHeight(width())};
}

void StudyRecordList::followHeight()
{
    // The scroll area around the list reads the height the rows need at the current width.
    const int height = contentHeight(width());
    // The layout is told just when the height differs from the last one, so a resize that the
    // layout itself made does not set off another round for nothing.
    if (height != _height) {
        _height = height;
        updateGeometry();
    }
}

QRect StudyRecordList::rowRect(int row) const
{
    const int height = rowHeight(wide());
    // The gap belongs to the step but not to the box: rows 48 high start at 0, 52 and 104. The
    // right edge stops short of the scroll bar's room.
    return {0, row * (height + kRowGap), std::max(0, width() - kScrollRoom), height};
}

QRect StudyRecordList::buttonRect(Button button) const
{
    const QRect row = rowRect(button.row);
    // The first pixel past the button: remove ends at the row's edge, edit 40 further left. In a
    // list 500 wide the row ends at 492, so remove starts at 456 and edit at 416.
    const int right = row.right() + 1 - (button.action == Action::edit ? kButton + kActionGap : 0);
    // QRect::center() rounds down, which the + 1 makes up for: in a row from 0 to 47 it gives 23,
    // and 23 - 18 + 1 = 6 leaves 6 above and below the button. When stacked, the button rests on
    // the bottom padding instead.
    const int top = wide() ? row.center().y() - kButton / 2 + 1 : row.bottom() + 1 - kRowPad - kButton;
    return {right - kButton, top, kButton, kButton};
}

QRect StudyRecordList::durationRect(int row) const
{
    // Guards the index because the text of the row is read below, which the other rectangle
    // methods do not do.
    if (row < 0 || row >= _rows.size())
        return {};
    const QRect edit = buttonRect({row, Action::edit});
    const int width =
        int(std::ceil(QFontMetricsF(nameFont(_textScale)).horizontalAdvance(_rows[row].duration)));
    // Right-aligned against the edit button: with that at 416 and a text 50 wide, it runs from 362
    // to 412.
    return {edit.left() - kActionGap - width, edit.center().y() - _metrics.durationHeight / 2 + 1, width,
            _metrics.durationHeight};
}

std::optional<StudyRecordList::Button> StudyRecordList::buttonAt(QPoint point) const
{
    if (_rows.isEmpty())
        return std::nullopt;
    // A point in the gap still counts to the row above it, and one slightly above the list to row
    // 0, but the circle test below turns both away.
    const int row = point.y() / (rowHeight(wide()) + kRowGap);
    if (row < 0 || row >= _rows.size())
        return std::nullopt;
    for (const Action action : {Action::edit, Action::remove}) {
        // The round target, as the kit's icon buttons take it.
        const QRect box = buttonRect({row, action});
        const QPointF d = QPointF(point) - QRectF(box).center();
        // Compares squared distances with a radius of 18: a point 17 across and 17 down from the
        // centre gives 578 against 324, so the corners of the square do not count.
        if (d.x() * d.x() + d.y() * d.y() <= (kButton / 2.0) * (kButton / 2.0))
            return Button{row, action};
    }
    return std::nullopt;
}

void StudyRecordList::setCurrent(std::optional<Button> button)
{
    _current = button;
    if (!button)
        return;
    // The scroll area around the list keeps the chosen button in sight.
    const QRect box = buttonRect(*button);
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // The margins are measured from the button's centre: half a button plus 8 sideways and
            // half a row plus the gap up and down. In the wide layout, where that centre is the
            // row's too, the whole row comes into sight.
            if (area->widget() == this)
                area->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 8,
                                    rowRect(button->row).height() / 2 + 4);
            break;
        }
    }
    update();
}

void StudyRecordList::setHovered(std::optional<Button> button)
{
    if (button == _hovered)
        return;
    // The hovered button is remembered while presses are disabled too, so setRows can show the
    // hand at once when it enables them under a resting pointer.
    _hovered = button;
    setCursor(button && _enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void StudyRecordList::press(Button button)
{
    // The one gate for mouse, keyboard and assistive presses: callers need not check that the list
    // is enabled, that the row exists or that a callback was given.
    if (!_enabled || button.row < 0 || button.row >= _rows.size() || !_press)
        return;
    _press(button.row, button.action);
}

int StudyRecordList::partCount(int parent) const
{
    if (parent < 0)
        return int(_rows.size());
    return parent < _rows.size() ? 2 : 0;
}

ChartPart StudyRecordList::part(int parent, int index) const
{
    if (parent < 0) {
        const StudyRecordRow &row = _rows[index];
        // Keys are built from the position, so once a record is removed the ones after it answer
        // to the next lower number.
        return {.key = u"report-record-"_s + QString::number(index),
                .name = row.name + u", "_s + row.when + u", "_s + row.duration,
                .role = QAccessible::ListItem,
                .box = rowRect(index)};
    }
    // Index 0 is edit and 1 is remove; partCount and pressPart count on the same order.
    const Action action = index == 0 ? Action::edit : Action::remove;
    return {.key = (action == Action::edit ? u"report-edit-record-"_s : u"report-delete-record-"_s)
                + QString::number(parent),
            .name = tooltip(action),
            .role = QAccessible::Button,
            .enabled = _enabled,
            .box = buttonRect({parent, action})};
}

void StudyRecordList::pressPart(int parent, int index)
{
    // A negative parent stands for the list's rows themselves, which have no action of their own.
    if (parent >= 0)
        press({parent, index == 0 ? Action::edit : Action::remove});
}

bool StudyRecordList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<Button> at = buttonAt(help->pos());
        const TirThemeRef theme = tirThemeOf(this);
        // Without hints the theme keeps tooltips from showing on hover, as on the kit's buttons.
        if (!at || (theme && theme->tooltip.manual)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), tooltip(at->action), this, buttonRect(*at));
        return true;
    }
    return QWidget::event(event);
}

bool StudyRecordList::focusNextPrevChild(bool next)
{
    // Tab walks the buttons one by one before it leaves the list.
    if (hasFocus() && _current) {
        // orderOf and buttonOf turn a button into its place in the Tab order and back. Before the
        // first or past the last place the base class moves the focus out of the list.
        const int order = orderOf(*_current) + (next ? 1 : -1);
        if (order >= 0 && order < buttonCount()) {
            setCurrent(buttonOf(order));
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void StudyRecordList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (buttonCount() == 0)
        return;
    // Tab enters at the first button and Shift+Tab at the last; focus given for another reason
    // returns to the button the keyboard stood on, if there is one.
    if (event->reason() == Qt::TabFocusReason)
        setCurrent(buttonOf(0));
    else if (event->reason() == Qt::BacktabFocusReason)
        setCurrent(buttonOf(buttonCount() - 1));
    else if (!_current)
        setCurrent(buttonOf(0));
    update();
}

void StudyRecordList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void StudyRecordList::keyPressEvent(QKeyEvent *event)
{
    if (!_current || buttonCount() == 0)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Repeats of a held key are swallowed, so one long press does not start the action several
        // times.
        if (!event->isAutoRepeat())
            press(*_current);
        return event->accept();
    case Qt::Key_Up:
        // Moves within the column of the same action. At the first and last row the key is
        // accepted without effect, so it does not reach the scroll area.
        if (_current->row > 0)
            setCurrent(Button{_current->row - 1, _current->action});
        return event->accept();
    case Qt::Key_Down:
        if (_current->row + 1 < _rows.size())
            setCurrent(Button{_current->row + 1, _current->action});
        return event->accept();
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left goes to edit and Right to remove whichever is current, so the keys stop at the ends
        // and do not wrap into another row.
        setCurrent(Button{_current->row, event->key() == Qt::Key_Left ? Action::edit : Action::remove});
        return event->accept();
    default:
        QWidget::keyPressEvent(event);
    }
}

void StudyRecordList::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(buttonAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void StudyRecordList::leaveEvent(QEvent *event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void StudyRecordList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // While the list is disabled nothing is remembered, so a release after it is enabled again
    // does not count as a click.
    _pressed = _enabled ? buttonAt(event->position().toPoint()) : std::nullopt;
    update();
    event->accept();
}

void StudyRecordList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Copied and cleared before the callback runs, so that the callback finds no press pending.
    // Letting go elsewhere ends the press without an action.
    const std::optional<Button> pressed = _pressed;
    _pressed.reset();
    update();
    // A click is a press and a release on the same button.
    if (pressed && buttonAt(event->position().toPoint()) == pressed)
        press(*pressed);
}

void StudyRecordList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width may switch between the two layouts, and with it the height the rows need.
    followHeight();
}

void StudyRecordList::paintEvent(QPaintEvent *event)
{
    if (_rows.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool isWide = wide();
    const int height = rowHeight(isWide);
    const QRect exposed = event->rect();
    // Divides by row plus gap, the same step rowRect uses, to paint just the rows the exposed area
    // touches: with a step of 52, an area from 60 to 150 takes rows 1 and 2.
    const int first = std::max(0, exposed.top() / (height + kRowGap));
    const int last = std::min(int(_rows.size()) - 1, exposed.bottom() / (height + kRowGap));
    const QFont name = nameFont(_textScale);
    const QFont when = whenFont(_textScale);
    const QFontMetrics nameMetrics(name);
    const QFontMetrics whenMetrics(when);
    const QColor ink = QColor::fromRgba(TirColors::lightInk);
    const QColor muted = QColor::fromRgba(TirColors::muted);
    const TirButtonStyle style = tirBareIconStyle();
    for (int i = first; i <= last; ++i) {
        const StudyRecordRow &row = _rows[i];
        const QRect box = rowRect(i);
        const QRect duration = durationRect(i);
        // The texts: beside the actions when wide, above them otherwise.
        const int infoHeight = _metrics.nameHeight + 2 + _metrics.whenHeight;
        const int infoTop = isWide ? box.top() + (box.height() - infoHeight) / 2 : box.top() + kRowPad;
        // Keeps 12 clear before the duration when wide. When stacked, the duration sits lower,
        // beside the buttons, and the texts may use the full row.
        const int infoRight = isWide ? duration.left() - 12 : box.right() + 1;
        // A long duration in a narrow row could push the right edge past the left one; the texts
        // then get no width instead of a negative one.
        const int infoWidth = std::max(0, infoRight - box.left());
        painter.setPen(ink);
        painter.setFont(name);
        painter.drawText(QRect(box.left(), infoTop, infoWidth, _metrics.nameHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         nameMetrics.elidedText(row.name, Qt::ElideRight, infoWidth));
        painter.setPen(muted);
        painter.setFont(when);
        painter.drawText(QRect(box.left(), infoTop + _metrics.nameHeight + 2, infoWidth, _metrics.whenHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         whenMetrics.elidedText(row.when, Qt::ElideRight, infoWidth));
        painter.setPen(ink);
        painter.setFont(name);
        painter.drawText(duration, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, row.duration);
        for (const Action action : {Action::edit, Action::remove}) {
            const Button button{i, action};
            TirStates states;
            // Disabled shuts out the other states, so a button that was hovered or focused is not
            // painted as if it would answer.
            if (!_enabled)
                states |= TirState::disabled;
            else {
                if (_hovered == button)
                    states |= TirState::hovered;
                if (_pressed == button)
                    states |= TirState::pressed;
                if (hasFocus() && _current == button)
                    states |= TirState::focused;
            }
            const QRectF target = buttonRect(button);
            // A style without an overlay for these states gives a transparent colour, and the fill
            // is skipped.
            if (const QColor overlay = style.overlayAt(states); overlay.alpha() > 0) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(overlay);
                painter.drawEllipse(target);
            }
            const QColor color = style.foregroundAt(states);
            if (states.testFlag(TirState::focused)) {
                // The kit's keyboard ring: a line inside the edge in the button's ink.
                QColor ring = color;
                // The ink may be translucent in some states, but the ring has to stay fully
                // visible.
                ring.setAlpha(255);
                // The middle of the line: 2 in from the edge plus half its width of 2 makes 3, so
                // the ring covers the band from 2 to 4 inside the circle.
                constexpr qreal centre = 2 + 2 / 2.0;
                painter.setPen(QPen(ring, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(target.adjusted(centre, centre, -centre, -centre));
            }
            painter.save();
            // The glyph paints from the origin, so its 20 wide box is moved to the middle of the
            // 36 wide target, 8 in from each side.
            painter.translate(target.center() - QPointF(kIcon / 2.0, kIcon / 2.0));
            (action == Action::edit ? _editGlyph : _removeGlyph)->paintIcon(painter, kIcon, color);
            painter.restore();
        }
    }
}

} // namespace tirven
