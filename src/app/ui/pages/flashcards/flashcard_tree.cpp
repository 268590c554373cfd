/*
 * Turns flat lists of disciplines and topics into the visible rows of a tree, and draws each row
 * with its count pills. A depth-first walk computes the rows, with either the expanded keys or a
 * filter deciding what shows. Row widgets keep no tree state of their own: they report taps and
 * toggles through the callbacks in their arguments. A topic is moved by two wrappers: the source
 * watches its row's mouse events and sends the topic id as MIME data, and the target puts that id
 * to its accept callback before it runs the drop callback.
 */
#include "ui/pages/flashcards/flashcard_tree.h"

#include "application/flashcards/flashcard_controller.h"
#include "base/text.h"
#include "ui/kit/motion.h"
#include "ui/kit/panel.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_card_glyph.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/widget_colors.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace tirven {

// The prefixes keep a topic and a discipline with the same id apart. A topic's place also carries
// its discipline, so the topic is tested first. The expanded set must hold keys in this form.
QString CardTreeNode::key() const
{
    return place.topicId ? u"t:"_s + *place.topicId : u"d:"_s + place.disciplineId;
}

namespace {

// The walk borrows pointers to the topics, so the list they come from must outlive it. The query
// must already be folded, because it is compared with folded names.
struct TreeWalk {
    QHash<QString, QList<const FlashcardTopic *>> children;
    QSet<QString> expanded;
    QString query;

    // Top-level topics of discipline "a" are grouped under "a|", and the children of its topic "b"
    // under "a|b".
    static QString groupKey(const QString &disciplineId, const std::optional<QString> &parentId)
    {
        return disciplineId + u'|' + parentId.value_or(QString());
    }

    // Appends this place and its visible descendants to `out`, and returns whether it appended
    // anything. Without a query that is always so.
    bool visit(const QString &disciplineId, const std::optional<QString> &topicId, const QString &name,
               int depth, QList<CardTreeNode> &out) const
    {
        const QList<const FlashcardTopic *> kids = children.value(groupKey(disciplineId, topicId));
        CardTreeNode node{.place = CardScope{.disciplineId = disciplineId, .topicId = topicId},
                          .name = name,
                          .depth = depth,
                          .hasChildren = !kids.isEmpty()};
        // The children are collected aside because their rows come after this one, while whether
        // this row appears can depend on them.
        QList<CardTreeNode> sub;
        bool anyChild = false;
        // The visit stands before the `||`: the other way round, the first matching child would
        // stop its later siblings from being visited.
        for (const FlashcardTopic *kid : kids)
            anyChild = visit(disciplineId, kid->id, kid->name, depth + 1, sub) || anyChild;
        // A row stays if its own name matches or a descendant does. With the query "rim", a topic
        // "rim" stays and so do its ancestors, but its child "nefron" goes unless something below
        // that matches.
        if (!anyChild && !query.isEmpty() && !foldFlashcardName(name).contains(query))
            return false;
        // Taken before the node is moved into the list.
        const QString key = node.key();
        out.append(std::move(node));
        // A collapsed place drops the rows collected below it. A filter ignores the expanded set,
        // so that matches deep in the tree are visible.
        if (query.isEmpty() && !expanded.contains(key))
            return true;
        out.append(sub);
        return true;
    }
};

// 12 is the pills' font size, so this comes to 17.4 + 2 = 19.4, which the size hint rounds up to
// 20.
constexpr qreal kPillHeight = 12 * 1.45 + 2;
constexpr qreal kPillGap = 4;

} // namespace

QList<CardTreeNode> cardTreeRows(const QList<CardTreeDiscipline> &disciplines,
                                 const QList<FlashcardTopicRef> &topics, const QSet<QString> &expanded,
                                 const QString &filter)
{
    // Trimmed first, so a filter of spaces alone works as no filter and the expanded set applies.
    TreeWalk walk{.children = {}, .expanded = expanded, .query = foldFlashcardName(text::trim(filter))};
    // Siblings keep the order of the topic list. A topic whose parent is not in the list is never
    // reached by the walk and gets no row.
    for (const FlashcardTopicRef &topic : topics)
        walk.children[TreeWalk::groupKey(topic->disciplineId, topic->parentId)].append(topic.get());
    QList<CardTreeNode> rows;
    for (const CardTreeDiscipline &d : disciplines)
        (void)walk.visit(d.id, std::nullopt, d.name, 0, rows);
    return rows;
}

QString cardPillText(qint64 count)
{
    // 9999 is still written out and 10000 becomes "9999+". The limit holds for the drawn text
    // only; the accessible name gives the full count.
    return count > 9999 ? u"9999+"_s : QString::number(count);
}

// --- count pills

CardCountPills::CardCountPills(CardCounts counts, QWidget *parent)
    : QWidget(parent)
    , _counts(counts)
{
    setObjectName(u"card-count-pills"_s);
    setAccessibleName(spoken(counts));
    // pillWidth() measures with the widget's own font, so this decides the size hint as well as
    // the drawing.
    setFont(TirFonts::text(12, 800));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString CardCountPills::spoken(const CardCounts &c)
{
    return QString::number(c.fresh) + u" novos, "_s + QString::number(c.learning) + u" aprendendo, "_s
        + QString::number(c.review) + u" para revisar"_s;
}

qreal CardCountPills::pillWidth(qint64 count) const
{
    QFont f = font();
    // Leaves 6 on each side of the text: a text 30 wide gives a pill of 42, and one 8 wide gets
    // the minimum of 24. The size hint and the painting both use this, so they stay in step.
    return std::max<qreal>(24, QFontMetricsF(f).horizontalAdvance(cardPillText(count)) + 12);
}

QSize CardCountPills::sizeHint() const
{
    const qreal w =
        pillWidth(_counts.fresh) + pillWidth(_counts.learning) + pillWidth(_counts.review) + 2 * kPillGap;
    return QSize(int(std::ceil(w)), int(std::ceil(kPillHeight)));
}

void CardCountPills::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    p.setFont(f);
    const qreal top = (height() - kPillHeight) / 2;
    qreal x = 0;
    const std::pair<qint64, QRgb> pills[] = {{_counts.fresh, CardCountColors::fresh},
                                             {_counts.learning, CardCountColors::learning},
                                             {_counts.review, CardCountColors::review}};
    for (const auto &[count, color] : pills) {
        const QRectF r(x, top, pillWidth(count), kPillHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(color));
        p.drawRoundedRect(r, kPillHeight / 2, kPillHeight / 2);
        p.setPen(QColor::fromRgba(TirColors::darkInk));
        p.drawText(r, Qt::AlignCenter, cardPillText(count));
        // QRectF's right edge is exactly x plus width, so the gap needs no correction of one pixel
        // as with QRect.
        x = r.right() + kPillGap;
    }
}

// --- row

CardTreeRow::CardTreeRow(CardTreeRowArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
{
    // Refers to the stored copy, since the parameter has been moved from.
    const CardTreeNode &node = _args.node;
    setObjectName(u"card-tree-"_s + node.key());
    setAccessibleName(node.name);
    // A selected, collapsed row with children is described as "selecionado, recolhido"; an
    // unselected row without children has an empty description.
    QString description = _args.selected ? u"selecionado"_s : QString();
    if (node.hasChildren)
        description += (description.isEmpty() ? QString() : u", "_s)
            + (_args.expanded ? u"expandido"_s : u"recolhido"_s);
    setAccessibleDescription(description);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);

    auto *line = new QHBoxLayout(this);
    // Each level moves in by 28, the width of the toggle's slot: depth 2 starts at 60.
    line->setContentsMargins(node.depth * 28 + 4, 2, 8, 2);
    line->setSpacing(0);
    auto *slot = new QWidget(this);
    // Rows without children keep the empty slot, so that glyphs of the same depth line up.
    slot->setFixedSize(28, 28);
    if (node.hasChildren) {
        auto *chevron = new TirLineIcon(TirLineGlyph::chevronRight);
        chevron->setIconSize(20);
        const qreal angle = _args.expanded ? 90 : 0;
        chevron->setMotion(QTransform().rotate(angle));
        // The row is built in its new state, so the turn runs from the opposite angle: 0 to 90
        // when expanding, 90 to 0 when collapsing. A duration of zero skips it and leaves the
        // chevron at its final angle.
        if (_args.turning && gentleDuration(160) > 0) {
            auto *turn = new QVariantAnimation(chevron);
            turn->setObjectName(u"card-tree-turn"_s);
            turn->setDuration(gentleDuration(160));
            turn->setStartValue(90 - angle);
            turn->setEndValue(angle);
            turn->setEasingCurve(QEasingCurve::OutCubic);
            connect(turn, &QVariantAnimation::valueChanged, chevron,
                    [chevron](const QVariant &v) { chevron->setMotion(QTransform().rotate(v.toReal())); });
            // Puts the chevron at the starting angle, so that it does not appear at its final one
            // first.
            chevron->setMotion(QTransform().rotate(90 - angle));
            turn->start(QAbstractAnimation::DeleteWhenStopped);
        }
        _toggle = new TirIconButton(chevron, slot);
        _toggle->setObjectName(u"card-tree-toggle-"_s + node.key());
        const QString tip = _args.expanded ? u"Recolher"_s : u"Expandir"_s;
        _toggle->setToolTip(tip);
        _toggle->setAccessibleName(tip + u' ' + node.name);
        _toggle->setFixedSize(28, 28);
        connect(_toggle, &QAbstractButton::clicked, this, [this] {
            if (_args.onToggle)
                _args.onToggle();
        });
    }
    line->addWidget(slot);
    _glyph =
        new TirCardGlyph(node.hasChildren,
                         QColor::fromRgba(_args.selected ? TirColors::lightInk : TirColors::muted), 18, this);
    line->addWidget(_glyph);
    line->addSpacing(8);
    _name = new QLabel(this);
    _name->setTextFormat(Qt::PlainText);
    _name->setFont(TirFonts::text(14, node.depth == 0 ? 600 : 500));
    setTextColor(_name, QColor::fromRgba(TirColors::lightInk));
    _name->setMinimumWidth(24);
    // The label's text width is ignored, so a long name is cut short instead of widening the row;
    // it takes the space left by the other parts.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _name->setText(node.name);
    line->addWidget(_name, 1);
    line->addSpacing(8);
    line->addWidget(new CardCountPills(_args.counts, this));
}

void CardTreeRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel centres the focus outline, one pixel wide, on whole pixels and
    // keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    // Selection wins over hover, and a selected row does not change under the pointer.
    if (_args.selected)
        fill = QColor(255, 255, 255, 26);
    else if (_hovered)
        fill = QColor::fromRgba(0x0FFFFFFF);
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 8, 8);
    }
}

void CardTreeRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The name is cut with an ellipsis to the width its label is given.
    layout()->activate();
    // Cut from the stored name, not from the label's text, so that widening the row brings the
    // hidden letters back.
    _name->setText(_name->fontMetrics().elidedText(_args.node.name, Qt::ElideRight, _name->width()));
}

void CardTreeRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _hovered = true;
    update();
}

void CardTreeRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _hovered = false;
    update();
}

void CardTreeRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    // Accepting the press makes this row the receiver of the matching release.
    event->accept();
}

void CardTreeRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs both the press and the release on this row; letting go outside it cancels. The
    // flag is cleared before the callback, and no member is touched after it.
    const bool tap =
        _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tap && _args.onTap)
        _args.onTap();
    else
        QWidget::mouseReleaseEvent(event);
}

void CardTreeRow::keyPressEvent(QKeyEvent *event)
{
    // Without a tap callback the keys go on to the base class, as any other key does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && _args.onTap) {
        _args.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- drop target

namespace {

// The layout makes the content a child of the owner, which then deletes it. With no margins the
// wrapper adds nothing to the content's size.
void holdAlone(QWidget *owner, QWidget *content)
{
    auto *box = new QVBoxLayout(owner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(content);
}

} // namespace

CardTreeDropTarget::CardTreeDropTarget(const CardTreeNode &node, QWidget *content,
                                       std::function<bool(const QString &topicId)> accepts,
                                       std::function<void(const QString &topicId)> onDrop, QWidget *parent)
    : QWidget(parent)
    , _accepts(std::move(accepts))
    , _onDrop(std::move(onDrop))
{
    setObjectName(u"cards-drop-"_s + node.key());
    setAccessibleName(node.name);
    // Without an accept callback the widget takes no part in drags at all.
    setAcceptDrops(bool(_accepts));
    holdAlone(this, content);
}

// Enter, move and drop all ask here, so they follow one rule. The id is read as UTF-8, the form
// the drag source writes.
std::optional<QString> CardTreeDropTarget::acceptable(const QMimeData *data) const
{
    if (!_accepts || !data || !data->hasFormat(QString::fromLatin1(kCardTopicMime)))
        return std::nullopt;
    QString topicId = QString::fromUtf8(data->data(QString::fromLatin1(kCardTopicMime)));
    if (!_accepts(topicId))
        return std::nullopt;
    return topicId;
}

void CardTreeDropTarget::highlight(bool on)
{
    // Repaints only when the state changes.
    if (_highlighted == on)
        return;
    _highlighted = on;
    update();
}

void CardTreeDropTarget::paintEvent(QPaintEvent *)
{
    if (!_highlighted)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(brandAccent(this), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void CardTreeDropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    const bool ok = acceptable(event->mimeData()).has_value();
    if (ok)
        event->acceptProposedAction();
    else
        event->ignore();
    highlight(ok);
}

void CardTreeDropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    // Asked again on each move, while the border stays as the enter event set it.
    if (acceptable(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CardTreeDropTarget::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    highlight(false);
}

void CardTreeDropTarget::dropEvent(QDropEvent *event)
{
    // A drop arrives in place of a leave event, so the border has to be cleared here.
    highlight(false);
    // The id is copied out because the queued call runs after the event, when its MIME data may be
    // gone. Having this target as its context, the call is dropped if the target is deleted first.
    const std::optional<QString> topicId = acceptable(event->mimeData());
    if (!topicId) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop may rebuild the page and take this target with it: run it once the event is over.
    QMetaObject::invokeMethod(
        this,
        [this, id = *topicId] {
            if (_onDrop)
                _onDrop(id);
        },
        Qt::QueuedConnection);
}

// --- drag source

CardTreeDragSource::CardTreeDragSource(const CardTreeNode &node, CardTreeRow *row, QWidget *parent)
    : QWidget(parent)
    , _topicId(node.place.topicId.value_or(QString()))
    , _name(node.name)
    , _row(row)
{
    setObjectName(u"cards-drag-"_s + node.key());
    setAccessibleName(node.name);
    holdAlone(this, row);
    // The row keeps its taps; the drag watches the same presses and moves.
    row->installEventFilter(this);
}

bool CardTreeDragSource::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _row)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        // The press is noted but not consumed, so the row still sees it and can turn it into a
        // tap.
        if (press->button() == Qt::LeftButton) {
            _pressed = true;
            _dragged = false;
            _pressAt = press->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        // A discipline has an empty topic id and so never starts a drag. With a start distance of
        // 10, a move of 6 across and 5 down counts as 11 and starts one, while 5 and 4 does not.
        if (_pressed && !_topicId.isEmpty() && (move->buttons() & Qt::LeftButton)
            && (move->position().toPoint() - _pressAt).manhattanLength()
                >= QApplication::startDragDistance()) {
            // Both flags are set before the drag, which runs its own event loop: further moves
            // must not start a second one. This object may be gone when startDrag() returns, so
            // nothing but the return follows it.
            _pressed = false;
            _dragged = true;
            startDrag();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        _pressed = false;
        // The release that ends a drag is swallowed, so the row does not take it for a tap; the
        // flag is reset at the same time.
        if (std::exchange(_dragged, false))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Blocks until the drag is over. The id travels as MIME data that the drag takes over, and the
// picture is rendered from a panel that is never shown.
void CardTreeDragSource::startDrag()
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kCardTopicMime), _topicId.toUtf8());
    // The picture held at the pointer: the topic's name in bold on a standard panel.
    auto *label = new QLabel(_name);
    label->setFont(TirFonts::text(14, 700));
    setTextColor(label, QColor::fromRgba(TirColors::lightInk));
    Panel panel(label, 24);
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.adjustSize();
    // The pixmap is made in device pixels, so the picture stays sharp on scaled screens.
    QPixmap picture(panel.size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so what the panel does not paint stays
    // transparent.
    panel.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // Handlers of dragStarted(), or the drag's event loop, may delete this source; the pointer is
    // checked after each.
    const QPointer<CardTreeDragSource> self(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    // A pixmap's width is in device pixels and the hot spot in logical ones. A panel of 200 by 40
    // at ratio 2 gives 400 by 80, whose half divided by 2 is (100, 20), the middle.
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2) / devicePixelRatioF());
    // The row left behind is drawn faded while its topic travels.
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.4);
    // The widget owns the effect from here on, and setting null at the end deletes it.
    setGraphicsEffect(fade);
    Q_EMIT dragStarted();
    if (!self)
        return;
    // When set, `_loop` runs in place of exec() and receives the finished drag.
    if (_loop)
        (void)_loop(*drag);
    else
        (void)drag->exec(Qt::MoveAction);
    if (self)
        setGraphicsEffect(nullptr);
}

} // namespace tirven
