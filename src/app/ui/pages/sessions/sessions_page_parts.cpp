#include "ui/pages/sessions/sessions_page_parts.h"

#include "ui/kit/entrance_reveal.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_gem.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The size a layout would give `w` at `width`, within its own limits.
int sessionsWrapHeightAt(const QWidget *w, int width)
{
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    return std::clamp(h, w->minimumHeight(), w->maximumHeight());
}

int sessionsWrapNaturalWidth(const QWidget *w)
{
    return std::clamp(w->sizeHint().width(), w->minimumWidth(), w->maximumWidth());
}

} // namespace

SessionsWrap::SessionsWrap(qreal spacing, qreal runSpacing, bool centred, QWidget *parent)
    : QWidget(parent)
    , _spacing(spacing)
    , _runSpacing(runSpacing)
    , _centred(centred)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SessionsWrap::setItems(QList<Item> items)
{
    for (const Item &item : items) {
        if (item.widget && item.widget->parentWidget() != this) {
            item.widget->setParent(this);
            item.widget->show();
        }
    }
    _items = std::move(items);
    updateGeometry();
    relayout();
}

void SessionsWrap::setRunSpacing(qreal runSpacing)
{
    if (_runSpacing == runSpacing)
        return;
    _runSpacing = runSpacing;
    updateGeometry();
    relayout();
}

void SessionsWrap::setCellWidth(std::function<qreal(qreal)> cellWidth)
{
    _cellWidth = std::move(cellWidth);
    updateGeometry();
    relayout();
}

void SessionsWrap::setOnPlaced(std::function<void()> placed)
{
    _placed = std::move(placed);
}

qreal SessionsWrap::place(qreal width, bool apply) const
{
    qreal x = 0;
    qreal y = 0;
    qreal runHeight = 0;
    struct Placed {
        QWidget *widget;
        qreal x;
        qreal w;
        qreal h;
    };
    QList<Placed> run;
    const auto endRun = [&] {
        if (run.isEmpty())
            return;
        if (apply) {
            for (const Placed &p : run) {
                const qreal top = _centred ? y + (runHeight - p.h) / 2 : y;
                p.widget->setGeometry(QRectF(p.x, top, p.w, p.h).toRect());
            }
        }
        y += runHeight + _runSpacing;
        run.clear();
        x = 0;
        runHeight = 0;
    };
    const qreal cell = _cellWidth ? _cellWidth(width) : -1;
    for (const Item &item : _items) {
        QWidget *w = item.widget;
        if (!w || w->isHidden())
            continue;
        if (item.fullRun) {
            endRun();
            const qreal h = sessionsWrapHeightAt(w, int(width));
            run.append({w, 0, width, h});
            runHeight = h;
            endRun();
            continue;
        }
        const qreal iw = cell >= 0 ? cell : std::min<qreal>(sessionsWrapNaturalWidth(w), width);
        // A little slack: cells computed from the width must fit however they round.
        if (!run.isEmpty() && x + iw > width + 0.5)
            endRun();
        const qreal h = sessionsWrapHeightAt(w, int(std::floor(iw)));
        run.append({w, x, std::floor(iw), h});
        runHeight = std::max(runHeight, h);
        x += iw + _spacing;
    }
    endRun();
    return std::max<qreal>(0, y - _runSpacing);
}

int SessionsWrap::heightForWidth(int width) const
{
    return int(std::ceil(place(width, false)));
}

QSize SessionsWrap::sizeHint() const
{
    // One run when nothing forces another: the width of every item side by side.
    qreal w = 0;
    int visible = 0;
    for (const Item &item : _items) {
        if (!item.widget || item.widget->isHidden())
            continue;
        w += sessionsWrapNaturalWidth(item.widget);
        ++visible;
    }
    w += _spacing * std::max(0, visible - 1);
    const int width = _cellWidth ? 0 : int(std::ceil(w));
    return {width, heightForWidth(std::max(width, this->width()))};
}

QSize SessionsWrap::minimumSizeHint() const
{
    int w = 0;
    if (!_cellWidth) {
        for (const Item &item : _items) {
            if (item.widget && !item.widget->isHidden() && !item.fullRun)
                w = std::max(w, item.widget->minimumSizeHint().width());
        }
    }
    // The runs need their height at the width given: a scroll view or a box layout that only
    // read the minimum would squeeze them.
    return {w, _height};
}

bool SessionsWrap::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // An item's size changed (a tile was built again, a cell unfolds).
        updateGeometry();
        relayout();
    }
    const bool result = QWidget::event(event);
    // The first placement comes before the wrap is shown.
    if (event->type() == QEvent::Show && _placed)
        _placed();
    return result;
}

void SessionsWrap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SessionsWrap::relayout()
{
    const int height = int(std::ceil(place(width(), true)));
    if (height != _height) {
        _height = height;
        updateGeometry();
    }
    if (_placed)
        _placed();
}

// A cell of the queue ---------------------------------------------------------------------------

SessionsCell::SessionsCell(const QString &blockId, EntranceReveal *reveal, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"session-order-"_s + blockId);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(reveal);
}

SessionsCell::SessionsCell(const QString &blockId, std::function<int(int)> estimate,
                           std::function<void()> wanted, QWidget *parent)
    : QWidget(parent)
    , _estimate(std::move(estimate))
    , _wanted(std::move(wanted))
{
    setObjectName(u"session-order-"_s + blockId);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The keyboard's path reaches the tile that is not there yet through its cell.
    setFocusPolicy(Qt::TabFocus);
}

void SessionsCell::setContent(EntranceReveal *reveal)
{
    if (_reveal || !reveal)
        return;
    _reveal = reveal;
    _estimate = nullptr;
    _wanted = nullptr;
    _reveal->setParent(this);
    setFocusPolicy(Qt::NoFocus);
    // The tile and its slot sit inside the reveal, which has no layout: their changes of size
    // reach the reveal as layout requests, and from here the queue's wrap.
    _reveal->installEventFilter(this);
    _reveal->setGeometry(rect());
    // Shown, the content may make itself anew for the window it is now in.
    _reveal->show();
    placeStops();
    updateGeometry();
}

void SessionsCell::followContent(QObject *holder)
{
    holder->installEventFilter(this);
}

void SessionsCell::placeStops()
{
    _stopsPending = false;
    // Content made after the cell joins the window's keyboard path at its end; its stops belong
    // where the cell stands, in their own order. Content just made is the path's last stretch;
    // otherwise the whole path is searched.
    QWidget *top = window();
    QList<QWidget *> stops;
    // The first widget of the content's stretch at the path's end, when it is there.
    QWidget *stretchStart = nullptr;
    for (QWidget *w = top->previousInFocusChain(); w != top && isAncestorOf(w);
         w = w->previousInFocusChain()) {
        stretchStart = w;
        if (w->focusPolicy() != Qt::NoFocus)
            stops.prepend(w);
    }
    if (!stretchStart) {
        for (QWidget *w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus && isAncestorOf(w))
                stops.append(w);
        }
    }
    if (stops.isEmpty())
        return;
    // The order is set only between widgets that take the focus.
    const Qt::FocusPolicy own = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    // Before it moves a stop, Qt walks back from it to the nearest widget that takes the focus.
    // Behind the stretch lie the widgets that take none of every content placed before (their
    // stops have left the path's end): the stretch's first widget, a stop for the while, ends
    // each walk inside the stretch. (A focus proxy would take the policy too: no fence there.)
    const bool fence =
        stretchStart && stretchStart->focusPolicy() == Qt::NoFocus && !stretchStart->focusProxy();
    if (fence)
        stretchStart->setFocusPolicy(Qt::TabFocus);
    QWidget *previous = this;
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    if (fence)
        stretchStart->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(own);
}

QWidget *SessionsCell::placeAfter(QWidget *anchor)
{
    // The content's stops follow the cell in the path once placed.
    QList<QWidget *> stops;
    for (QWidget *w = nextInFocusChain(); w != this && isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus)
            stops.append(w);
    }
    QWidget *last = stops.isEmpty() ? this : stops.last();
    if (!anchor || anchor == this || isAncestorOf(anchor) || anchor->window() != window())
        return last;
    // In place when no other stop stands between the anchor and the cell.
    QWidget *next = anchor->nextInFocusChain();
    while (next != this && next != anchor && next->focusPolicy() == Qt::NoFocus)
        next = next->nextInFocusChain();
    if (next == this)
        return last;
    // The order is set only between widgets that take the focus. Qt walks back from each widget
    // it moves to the nearest one that takes the focus: from the cell, past the widgets without
    // stops of the content before it; from each stop, past those of the cell's old neighbour.
    const Qt::FocusPolicy anchorOwn = anchor->focusPolicy();
    const Qt::FocusPolicy own = focusPolicy();
    if (anchorOwn == Qt::NoFocus)
        anchor->setFocusPolicy(Qt::TabFocus);
    setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(anchor, this);
    QWidget *previous = this;
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    setFocusPolicy(own);
    if (anchorOwn == Qt::NoFocus)
        anchor->setFocusPolicy(anchorOwn);
    return last;
}

int SessionsCell::contentHeight(int width) const
{
    if (!_reveal)
        return -1;
    const QWidget *child = _reveal->child();
    const int h =
        child->hasHeightForWidth() && width > 0 ? child->heightForWidth(width) : child->sizeHint().height();
    return std::clamp(h, child->minimumHeight(), child->maximumHeight());
}

int SessionsCell::heightForWidth(int width) const
{
    if (!_reveal)
        return std::max(0, _estimate ? _estimate(width) : 0);
    return _reveal->hasHeightForWidth() ? _reveal->heightForWidth(width) : _reveal->sizeHint().height();
}

QSize SessionsCell::sizeHint() const
{
    if (!_reveal)
        return {0, heightForWidth(width())};
    return _reveal->sizeHint();
}

bool SessionsCell::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

bool SessionsCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _reveal && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    if (watched != _reveal && event->type() == QEvent::ChildAdded && !_stopsPending) {
        // New content: its stops are placed once it is complete.
        _stopsPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (_stopsPending)
                    placeStops();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void SessionsCell::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (_reveal || !_wanted)
        return;
    // Copied first: the content's arrival clears it.
    const std::function<void()> wanted = _wanted;
    wanted();
    if (!_reveal)
        return;
    // The focus goes on into the tile once its controls are shown (a layout shows what it is
    // given on the next turn of the event loop).
    QMetaObject::invokeMethod(
        this, [this, reason = event->reason()] { passFocusIn(reason); }, Qt::QueuedConnection);
}

void SessionsCell::passFocusIn(Qt::FocusReason reason)
{
    if (!hasFocus())
        return;
    // Its first stop, or its last one when the focus came backwards.
    QList<QWidget *> stops;
    for (QWidget *w = nextInFocusChain(); w != this && isAncestorOf(w); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
            stops.append(w);
    }
    if (stops.isEmpty())
        return;
    QWidget *next = reason == Qt::BacktabFocusReason ? stops.last() : stops.first();
    next->setFocus(reason);
}

void SessionsCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_reveal)
        _reveal->setGeometry(rect());
}

// The finished heading ---------------------------------------------------------------------------

namespace {

constexpr int kFinishedTop = 4;
constexpr int kFinishedGap = 8;

} // namespace

namespace {

// Assistive technology meets the finished heading as a header.
QAccessibleInterface *sessionsHeadingAccessible(const QString &, QObject *object)
{
    if (auto *heading = dynamic_cast<SessionsFinishedHeading *>(object))
        return new QAccessibleWidget(heading, QAccessible::Heading);
    return nullptr;
}

} // namespace

SessionsFinishedHeading::SessionsFinishedHeading(qsizetype count, QWidget *parent)
    : QWidget(parent)
{
    static const bool sessionsHeadingFactory = [] {
        QAccessible::installFactory(sessionsHeadingAccessible);
        return true;
    }();
    Q_UNUSED(sessionsHeadingFactory);
    setObjectName(u"sessions-finished-heading"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCount(count);
}

QFont SessionsFinishedHeading::headingFont()
{
    return TirFonts::text(11, 600, 0.6);
}

void SessionsFinishedHeading::setCount(qsizetype count)
{
    _count = count;
    // The text is painted, so assistive technology reads this name alone.
    setAccessibleName(count == 1 ? u"1 sessão concluída"_s
                                 : QString::number(count) + u" sessões concluídas"_s);
    update();
}

QString SessionsFinishedHeading::shownText() const
{
    const QString text = u"Concluídas · "_s + QString::number(_count);
    return QFontMetricsF(headingFont()).elidedText(text, Qt::ElideRight, std::floor(width() * 0.8));
}

QSize SessionsFinishedHeading::sizeHint() const
{
    return {0, kFinishedTop + int(std::ceil(QFontMetricsF(headingFont()).height()))};
}

void SessionsFinishedHeading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont font = headingFont();
    const QFontMetricsF metrics(font);
    const QString text = shownText();
    const QRectF line(0, kFinishedTop, std::ceil(metrics.horizontalAdvance(text)), metrics.height());
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(TirColors::muted));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    const qreal left = line.right() + kFinishedGap;
    if (left < width())
        painter.fillRect(QRectF(left, std::floor(line.center().y()), width() - left, 1),
                         TirColors::hairline(0.12));
}

// The add control --------------------------------------------------------------------------------

namespace {

constexpr qreal kAddGemHeight = 21;
constexpr qreal kAddGap = 8;

} // namespace

SessionsAddDiscipline::SessionsAddDiscipline(QWidget *parent)
    : TirButtonBase(parent)
    , _gem(new TirGem(QColor::fromRgba(TirColors::lightInk), kAddGemHeight, false, this))
{
    setObjectName(u"sessions-add-discipline"_s);
    setText(u"Disciplina"_s);
    setAccessibleName(u"Adicionar disciplina"_s);
    setCursor(Qt::PointingHandCursor);
    _gem->setAttribute(Qt::WA_TransparentForMouseEvents);
    statesChanged();
}

void SessionsAddDiscipline::setCompact(bool compact)
{
    if (_compact == compact)
        return;
    _compact = compact;
    updateGeometry();
    placeGem();
    update();
}

TirButtonStyle SessionsAddDiscipline::buttonStyle() const
{
    TirButtonStyle style;
    style.font = TirFonts::text(_compact ? 12 : 14, 600);
    style.padding = QMarginsF(_compact ? 8 : 16, 0, _compact ? 8 : 16, 0);
    style.minimumSize = QSizeF(0, _compact ? 36 : 40);
    // The quiet hover style: grey text that lightens, no fill and no splash.
    style.foreground =
        tirHoverForeground(QColor::fromRgba(TirColors::muted), QColor::fromRgba(TirColors::lightInk));
    style.overlay = tirQuietOverlay();
    style.radius = 8;
    return style;
}

QSize SessionsAddDiscipline::sizeHint() const
{
    const TirButtonStyle style = buttonStyle();
    const qreal label = QFontMetricsF(style.font).horizontalAdvance(text());
    const qreal w = style.padding.left() + _gem->sizeHint().width() + kAddGap + label + style.padding.right();
    return {int(std::ceil(w)), int(style.minimumSize.height())};
}

void SessionsAddDiscipline::statesChanged()
{
    const TirStates s = states();
    _gem->setColor(brandAccent(this));
    _gem->setBright(bool(s & (TirState::hovered | TirState::focused)));
    update();
}

void SessionsAddDiscipline::placeGem()
{
    const QSize hint = _gem->sizeHint();
    const qreal left = buttonStyle().padding.left();
    _gem->setGeometry(int(left), (height() - hint.height()) / 2, hint.width(), hint.height());
}

void SessionsAddDiscipline::resizeEvent(QResizeEvent *event)
{
    TirButtonBase::resizeEvent(event);
    placeGem();
}

void SessionsAddDiscipline::paintEvent(QPaintEvent *)
{
    const TirButtonStyle style = buttonStyle();
    QPainter painter(this);
    paintBox(painter, style);
    const qreal left = _gem->geometry().right() + 1 + kAddGap;
    const QRectF content(left, 0, std::max(0.0, width() - style.padding.right() - left), height());
    painter.setFont(style.font);
    painter.setPen(style.foregroundAt(states()));
    const QString shown = QFontMetricsF(style.font).elidedText(text(), Qt::ElideRight, content.width());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The view icons ---------------------------------------------------------------------------------

SessionsViewIcon::SessionsViewIcon(bool grid, QWidget *parent)
    : TirPaintedIcon(parent)
    , _grid(grid)
{
    setObjectName(grid ? u"sessions-view-icon-cards"_s : u"sessions-view-icon-list"_s);
}

void SessionsViewIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn at 16 px inside the button's icon square.
    const qreal drawn = std::min<qreal>(side, 16);
    painter.translate((side - drawn) / 2, (side - drawn) / 2);
    scaleToIconGrid(painter, drawn);
    painter.setPen(thinStroke(color));
    painter.setBrush(Qt::NoBrush);
    if (_grid) {
        for (const QPointF at :
             {QPointF(3.5, 3.5), QPointF(13.5, 3.5), QPointF(3.5, 13.5), QPointF(13.5, 13.5)})
            painter.drawRoundedRect(QRectF(at, QSizeF(7, 7)), 1.5, 1.5);
    } else {
        QPainterPath path;
        for (const qreal y : {6.0, 12.0, 18.0}) {
            path.addEllipse(QPointF(4.5, y), 1, 1);
            path.moveTo(9, y);
            path.lineTo(20.5, y);
        }
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace tirven
