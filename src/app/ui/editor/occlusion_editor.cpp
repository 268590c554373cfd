/*
 * Shows a picture and lets rectangles be drawn, moved, resized, nudged and removed over it. Masks
 * are kept as fractions of the picture's sides, so they survive a resize; pixels appear only while
 * hit-testing and placing boxes. The canvas sorts pointer events into taps and drags, and a drag
 * shapes a draft that leaves the mask list alone until release. Edits build a new list and hand it
 * to `onChanged`; the editor's own list changes only through `setMasks`. Pictures are read
 * asynchronously, and a result overtaken by a newer read is dropped.
 */
#include "ui/editor/occlusion_editor.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// In pixels, unlike the sides and the nudge below, which are fractions of the picture: on a canvas
// 400 wide, 0.01 is 4 pixels.
constexpr qreal kCornerReach = 14;
constexpr double kMinSide = 0.01;
constexpr double kNudge = 0.01;
constexpr int kMaxNumber = 99;

} // namespace

// One mask over the picture, drawn in the accent colour with its position as its label.
class OcclusionEditor::MaskBox final : public QWidget {
public:
    explicit MaskBox(QWidget *parent)
        : QWidget(parent)
    {
        // Presses fall through to the canvas, which finds the mask itself by position; a box that
        // took the mouse would hide the gesture from it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void present(const CardMask &mask, int position, bool selected)
    {
        // The object name follows the mask's own number while the label and accessible name follow
        // the drawing position. Boxes are reused for other masks, so all of it is set again on
        // every placing.
        setObjectName(u"card-occlusion-mask-"_s + QString::number(mask.n));
        setAccessibleName(u"Máscara "_s + QString::number(position));
        _position = position;
        _selected = selected;
        update();
    }
    [[nodiscard]] int position() const { return _position; }
    [[nodiscard]] bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The handle sticks out 1 beyond the mask's right and bottom edges: the box is 1 larger.
        const QRectF mask = QRectF(rect()).adjusted(0, 0, -1, -1);
        const qreal border = _selected ? 2 : 1;
        QPainterPath path;
        // The outline is inset by half its width because a pen paints on both sides of its path;
        // this keeps the stroke inside the mask.
        path.addRoundedRect(mask.adjusted(border / 2, border / 2, -border / 2, -border / 2), 4, 4);
        const QColor accent = brandAccent(this);
        p.fillPath(path, TirColors::withAlpha(accent, 0.78));
        p.setPen(QPen(_selected ? QColor::fromRgba(TirColors::lightInk) : accent, border));
        p.drawPath(path);

        const QRectF room = mask.adjusted(4, 4, -4, -4);
        const QString label = QString::number(_position);
        QFont font = TirFonts::text(14, 800);
        const QFontMetricsF metrics(font);
        // Shrinks the label to fit, never enlarges it: with text 20 high and room for 10, the
        // scale is 0.5 and the font 7 pixels. A mask of 8 pixels or less on a side leaves no room,
        // so the scale is not positive and no label is drawn.
        const qreal scale = std::min({1.0, room.width() / std::max(1.0, metrics.horizontalAdvance(label)),
                                      room.height() / std::max(1.0, metrics.height())});
        if (scale > 0) {
            // `setPixelSize` needs a size above zero, and truncating a small scale could give 0.
            font.setPixelSize(std::max(1, int(14 * scale)));
            p.setFont(font);
            p.setPen(QColor::fromRgba(TirColors::darkInk));
            p.drawText(mask, Qt::AlignCenter, label);
        }
        if (_selected) {
            QPainterPath handle;
            // `QRect::right()` and `bottom()` are one less than the true edge, hence the + 1
            // before stepping back the handle's 12 pixels.
            handle.addRoundedRect(QRectF(rect().right() + 1 - 12, rect().bottom() + 1 - 12, 12, 12), 4, 4);
            p.fillPath(handle, QColor::fromRgba(TirColors::lightInk));
        }
    }

private:
    int _position = 0;
    bool _selected = false;
};

// The surface over the picture: every pointer event on it is a tap or a drag of the control.
class OcclusionEditor::Canvas final : public QWidget {
public:
    explicit Canvas(OcclusionEditor *owner)
        : QWidget(owner)
        , _owner(owner)
    {
        setObjectName(u"card-occlusion-canvas"_s);
        setAccessibleName(u"Área de desenho das máscaras"_s);
        setCursor(Qt::CrossCursor);
    }
    /** The press under way is over: its moves and release are left alone. */
    void forget()
    {
        // Clearing only these flags is enough: without a press, later moves and the release return
        // at once, until a new left press.
        _pressed = false;
        _dragging = false;
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        _pressed = true;
        _dragging = false;
        _pressAt = event->position();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!_pressed)
            return;
        if (!_dragging) {
            // Below the platform's drag distance the press still counts as a tap, so a slightly
            // shaky click selects instead of drawing a tiny mask.
            if ((event->position() - _pressAt).manhattanLength() < QApplication::startDragDistance())
                return;
            // The drag starts where the pointer went down.
            _dragging = true;
            _owner->dragDown(_pressAt);
        }
        // Also runs for the move that started the drag, so the draft catches up with the pointer
        // at once.
        _owner->dragMove(event->position());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!_pressed || event->button() != Qt::LeftButton)
            return;
        // The flags are cleared before the owner is called, since `dragUp` can run the change
        // callback, which must find no press under way.
        _pressed = false;
        if (_dragging) {
            _dragging = false;
            _owner->dragUp();
        } else {
            _owner->tapAt(event->position());
        }
    }

private:
    OcclusionEditor *_owner;
    bool _pressed = false;
    bool _dragging = false;
    QPointF _pressAt;
};

OcclusionEditor::OcclusionEditor(OcclusionEditorArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
{
    setObjectName(u"card-occlusion-editor"_s);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must exist before `setImage` and `setMasks`, which both place the canvas and, in the first
    // case, reset its press.
    _canvas = new Canvas(this);
    // Taken out of the arguments first, so that `setImage` sees a different picture and starts the
    // read; left in place, the ids would match and nothing would be loaded.
    const NoteImageRef image = std::exchange(_args.image, {});
    setImage(image);
    setMasks(_args.masks);
}

void OcclusionEditor::setImage(const NoteImageRef &image)
{
    // The same id with other details, such as a new size, only lays out again: the selection, the
    // gesture and the decoded picture stay.
    const bool sameId = image && _args.image && image->id == _args.image->id;
    _args.image = image;
    if (!sameId) {
        // What a gesture shaped, and the chosen mask, belong to the picture that left.
        _selectedNumber.reset();
        dropGesture();
        _readId.clear();
        if (image) {
            _readId = image->id;
            // A picture already shown stays up, with its state, until the new read ends; the
            // loading state is only for when there is nothing to draw.
            if (_picture.isNull())
                _state = Picture::loading;
            (void)readPicture(image->id, ++_generation);
        }
    }
    updateGeometry();
    place();
    update();
}

// The id is taken by value because the coroutine's frame must own it past the first suspension.
// With no reader set, nothing is awaited and the state becomes unreadable before `setImage` goes
// on.
QCoro::Task<> OcclusionEditor::readPicture(QString id, quint64 generation)
{
    const QPointer<OcclusionEditor> self(this);
    QByteArray bytes;
    bool failed = !_args.read;
    if (_args.read) {
        try {
            bytes = co_await _args.read(id);
        } catch (...) {
            failed = true;
        }
    }
    // The widget may be gone, or another read begun, by the time the bytes arrive. The pointer is
    // tested first, as `_generation` belongs to the widget.
    if (!self || generation != _generation)
        co_return;
    if (failed) {
        _picture = {};
        _state = Picture::unreadable;
    } else {
        // Bytes that arrive but are no image Qt can decode give a null image, told apart from a
        // failed read by the state.
        const QImage decoded = QImage::fromData(bytes);
        _picture = decoded;
        _state = decoded.isNull() ? Picture::undecodable : Picture::ready;
    }
    update();
}

QString OcclusionEditor::pictureState() const
{
    switch (_state) {
    case Picture::ready:
        return u"ready"_s;
    case Picture::unreadable:
        return u"unreadable"_s;
    case Picture::undecodable:
        return u"undecodable"_s;
    case Picture::loading:
        break;
    }
    return u"loading"_s;
}

void OcclusionEditor::setMasks(const QList<CardMask> &masks)
{
    // The selection is kept by number and a gesture under way goes on; `selected()` and `dragUp()`
    // check that number against the new list.
    _args.masks = masks;
    place();
    announce();
}

// `_selectedNumber` may name a mask the list does not hold, so it counts only while a mask carries
// it. If an undo brings that mask back, it is selected again.
std::optional<int> OcclusionEditor::selected() const
{
    if (!_selectedNumber)
        return std::nullopt;
    for (const CardMask &mask : _args.masks) {
        if (mask.n == *_selectedNumber)
            return _selectedNumber;
    }
    return std::nullopt;
}

bool OcclusionEditor::removeSelected()
{
    const std::optional<int> number = selected();
    if (!number)
        return false;
    _selectedNumber.reset();
    QList<CardMask> rest;
    for (const CardMask &mask : _args.masks) {
        if (mask.n != *number)
            rest.append(mask);
    }
    place();
    // The shorter list is only offered here; the mask stays in `_args.masks`, now unselected,
    // until the owner answers with `setMasks`.
    if (_args.onChanged)
        _args.onChanged(rest);
    return true;
}

QRectF OcclusionEditor::pictureBox() const
{
    if (!_args.image)
        return {};
    // Centred in the widget, so any space left over by the height limit is split evenly on both
    // sides.
    const QSizeF size = occlusionPictureSize(width(), *_args.image, _args.maxHeight);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

int OcclusionEditor::heightForWidth(int width) const
{
    // Rounded up so that a fractional height is not cut: 240.2 asks for 241.
    return _args.image ? int(std::ceil(occlusionPictureSize(width, *_args.image, _args.maxHeight).height()))
                       : 0;
}

QSize OcclusionEditor::sizeHint() const
{
    // The picture's own width, capped at 860: one 300 wide asks for 300, one 2000 wide for 860.
    const int w = _args.image ? int(std::min<qint64>(_args.image->width, 860)) : 0;
    return {w, heightForWidth(w)};
}

QSize OcclusionEditor::minimumSizeHint() const
{
    return {0, 0};
}

void OcclusionEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Asks for a new layout only while the height does not match the new width; once they agree,
    // the requests stop.
    if (heightForWidth(width()) != height())
        updateGeometry();
    place();
}

QPointF OcclusionEditor::fraction(QPointF pixel) const
{
    const QSizeF size = _canvas->size();
    // The clamp holds a drag that leaves the canvas at its edge: on 400 by 200, pixel (500, 50)
    // gives (1.0, 0.25). It divides by the canvas size, so callers turn an empty canvas away
    // first.
    return {std::clamp(pixel.x() / size.width(), 0.0, 1.0), std::clamp(pixel.y() / size.height(), 0.0, 1.0)};
}

QRectF OcclusionEditor::rectOf(const CardMask &mask) const
{
    const QSizeF size = _canvas->size();
    return {mask.left * size.width(), mask.top * size.height(), mask.width * size.width(),
            mask.height * size.height()};
}

std::optional<CardMask> OcclusionEditor::maskAt(QPointF point) const
{
    // Backwards, because later masks are drawn on top: where two overlap, the one the user sees
    // gets the hit. Edges count as inside.
    for (auto it = _args.masks.crbegin(); it != _args.masks.crend(); ++it) {
        const CardMask &m = *it;
        if (point.x() >= m.left && point.x() <= m.left + m.width && point.y() >= m.top
            && point.y() <= m.top + m.height)
            return m;
    }
    return std::nullopt;
}

bool OcclusionEditor::onCorner(const CardMask &mask, QPointF pixel) const
{
    const QPointF corner = rectOf(mask).bottomRight();
    // A circle around the corner, so a press slightly outside the mask still takes hold of it.
    return std::hypot(pixel.x() - corner.x(), pixel.y() - corner.y()) <= kCornerReach;
}

void OcclusionEditor::tapAt(QPointF pixel)
{
    if (_canvas->width() <= 0 || _canvas->height() <= 0)
        return;
    setFocus(Qt::MouseFocusReason);
    const std::optional<CardMask> hit = maskAt(fraction(pixel));
    // A tap on bare picture clears the selection.
    _selectedNumber = hit ? std::optional<int>(hit->n) : std::nullopt;
    place();
}

void OcclusionEditor::dragDown(QPointF pixel)
{
    if (_canvas->width() <= 0 || _canvas->height() <= 0)
        return;
    setFocus(Qt::MouseFocusReason);
    _dragStart = fraction(pixel);
    _dragOrigin.reset();
    std::optional<CardMask> chosen;
    if (const std::optional<int> number = selected()) {
        for (const CardMask &mask : _args.masks) {
            // Only the selected mask shows a handle, so only it can be resized. This is tried
            // before `maskAt`, so the corner wins even where another mask lies over it.
            if (mask.n == *number && onCorner(mask, pixel))
                chosen = mask;
        }
    }
    if (chosen) {
        _drag = Drag::resize;
        _dragOrigin = chosen;
    } else if (const std::optional<CardMask> hit = maskAt(_dragStart)) {
        _drag = Drag::move;
        _dragOrigin = hit;
        _selectedNumber = hit->n;
    } else {
        _drag = Drag::draw;
        _selectedNumber.reset();
    }
    // A move or resize starts from an unchanged copy, which lets `dragUp` recognise a gesture that
    // altered nothing. When drawing, the draft stays empty until the first move.
    _draft = _dragOrigin;
    place();
}

void OcclusionEditor::dragMove(QPointF pixel)
{
    if (_canvas->width() <= 0 || _canvas->height() <= 0)
        return;
    const QPointF p = fraction(pixel);
    switch (_drag) {
    case Drag::draw:
        _draft = CardMask::between(nextMaskNumber(_args.masks, _args.firstNumber - 1), _dragStart, p);
        break;
    case Drag::move:
        // Measured from the mask as it was at the press, not from the last draft, so steps do not
        // add up rounding errors.
        _draft = _dragOrigin->moved(p.x() - _dragStart.x(), p.y() - _dragStart.y());
        break;
    case Drag::resize: {
        // The sides are set rather than taken between two corners: (left + 0.01) - left may come
        // out a hair under 0.01, and a mask that small is left out when the cards are saved.
        CardMask resized = *_dragOrigin;
        // Dragging past the opposite side does not flip the mask: with left at 0.40 and the
        // pointer at 0.30, the width stays at 0.01.
        resized.width = std::max(kMinSide, p.x() - resized.left);
        resized.height = std::max(kMinSide, p.y() - resized.top);
        _draft = resized;
        break;
    }
    case Drag::none:
        return;
    }
    place();
}

void OcclusionEditor::dropGesture()
{
    // Ends the gesture on both sides, here and in the canvas; with only one reset, later moves
    // would still reach the other. The mask list is not touched.
    _drag = Drag::none;
    _draft.reset();
    _dragOrigin.reset();
    _canvas->forget();
}

void OcclusionEditor::hideEvent(QHideEvent *event)
{
    // Hidden with the button down (a save for the next card, the mode changed): the release
    // never comes, and the gesture must not show again with the control.
    dropGesture();
    place();
    QWidget::hideEvent(event);
}

void OcclusionEditor::dragUp()
{
    // All gesture state is taken out before anything else, so `place()` draws without the draft
    // and the callback finds no drag under way.
    const std::optional<CardMask> draft = std::exchange(_draft, std::nullopt);
    const std::optional<CardMask> origin = std::exchange(_dragOrigin, std::nullopt);
    const Drag drag = std::exchange(_drag, Drag::none);
    place();
    if (!draft || drag == Drag::none)
        return;
    if (drag == Drag::draw) {
        // The list may have changed since the last move (an undo with the button down): the new
        // mask takes its number from the list it joins.
        CardMask drawn = *draft;
        drawn.n = nextMaskNumber(_args.masks, _args.firstNumber - 1);
        // A mask too small to see, or past the last number, is dropped without a word.
        if (drawn.width < kMinSide || drawn.height < kMinSide || drawn.n > kMaxNumber)
            return;
        // Chosen before the list is handed over: the number matches no mask yet, and the new one
        // shows as selected once `setMasks` brings it in.
        _selectedNumber = drawn.n;
        QList<CardMask> next = _args.masks;
        next.append(drawn);
        place();
        if (_args.onChanged)
            _args.onChanged(next);
        return;
    }
    // A gesture that ends where it began reports no change.
    if (origin && *draft == *origin)
        return;
    // A mask that left the list meanwhile is not put back.
    const bool present = std::any_of(_args.masks.cbegin(), _args.masks.cend(),
                                     [&](const CardMask &mask) { return mask.n == draft->n; });
    if (present)
        replace(*draft);
}

void OcclusionEditor::replace(const CardMask &mask)
{
    // Swapped in place, so the mask keeps its position in the list, and with it its drawing order
    // and label.
    QList<CardMask> next = _args.masks;
    for (CardMask &m : next) {
        if (m.n == mask.n)
            m = mask;
    }
    if (_args.onChanged)
        _args.onChanged(next);
}

void OcclusionEditor::nudge(double dx, double dy)
{
    const std::optional<int> number = selected();
    for (const CardMask &mask : _args.masks) {
        // Needs a selection: the key handler calls this only after `usesKey`, which is false
        // without one.
        if (mask.n == *number) {
            replace(mask.moved(dx, dy));
            return;
        }
    }
}

bool OcclusionEditor::usesKey(const QKeyEvent *event) const
{
    // Without a selected mask these keys are not claimed, so Delete or an arrow goes on to `onKey`
    // and then to Qt.
    if (!selected())
        return false;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool OcclusionEditor::event(QEvent *event)
{
    // The window's shortcuts (the undo notice's Ctrl+Z among them) must not take the keys of the
    // picture: they reach the key handler first.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+V, Ctrl+Z and Ctrl+Enter are claimed with or without a selection; `keyPressEvent`
        // passes them to `onKey`, unless the selection uses the key.
        const bool ctrl = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (usesKey(key)
            || (ctrl
                && (key->key() == Qt::Key_V || key->key() == Qt::Key_Z || key->key() == Qt::Key_Return
                    || key->key() == Qt::Key_Enter))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void OcclusionEditor::keyPressEvent(QKeyEvent *event)
{
    if (usesKey(event)) {
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            removeSelected();
            break;
        case Qt::Key_Left:
            nudge(-kNudge, 0);
            break;
        case Qt::Key_Right:
            nudge(kNudge, 0);
            break;
        case Qt::Key_Up:
            nudge(0, -kNudge);
            break;
        case Qt::Key_Down:
            nudge(0, kNudge);
            break;
        default:
            break;
        }
        event->accept();
        return;
    }
    if (_args.onKey && _args.onKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OcclusionEditor::place()
{
    const QRectF box = pictureBox();
    // Comes first: `rectOf` scales by the canvas size, so the boxes below would be laid out for
    // the old size otherwise.
    _canvas->setGeometry(box.toAlignedRect());
    // Drawing order: every mask but the one under the gesture, then the draft on top.
    QList<CardMask> drawn;
    for (const CardMask &mask : _args.masks) {
        if (!_draft || mask.n != _draft->n)
            drawn.append(mask);
    }
    if (_draft)
        drawn.append(*_draft);
    // Boxes are matched to masks by index and reused, so a drag moves existing widgets instead of
    // rebuilding them at each step.
    while (_boxes.size() > drawn.size())
        delete _boxes.takeLast();
    while (_boxes.size() < drawn.size()) {
        auto *box = new MaskBox(_canvas);
        // A child created after its parent is shown stays hidden until shown explicitly.
        box->show();
        _boxes.append(box);
    }
    const std::optional<int> chosen = selected();
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const CardMask &mask = drawn[i];
        // The draft counts as selected even when its number is not in the list, as while a new
        // mask is drawn.
        const bool isSelected = (chosen && mask.n == *chosen) || (_draft && mask.n == _draft->n);
        const QRectF r = rectOf(mask);
        _boxes[i]->setGeometry(QRectF(r.topLeft(), r.size() + QSizeF(1, 1)).toAlignedRect());
        _boxes[i]->present(mask, int(i + 1), isSelected);
        // Raised one by one in drawing order, which leaves the last, the draft if there is one, on
        // top.
        _boxes[i]->raise();
    }
}

void OcclusionEditor::announce()
{
    const qsizetype n = _args.masks.size();
    setAccessibleName(u"Imagem do card com "_s + QString::number(n)
                      + (n == 1 ? u" máscara"_s : u" máscaras"_s));
}

void OcclusionEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = pictureBox();
    if (box.isEmpty())
        return;
    // Tested before the state, so an earlier picture stays visible while its successor loads. The
    // texts below appear only with nothing to draw.
    if (!_picture.isNull()) {
        p.drawImage(box, _picture);
        return;
    }
    p.setPen(QColor::fromRgba(TirColors::muted));
    p.setFont(TirFonts::text(12));
    switch (_state) {
    case Picture::loading:
        p.drawText(box, Qt::AlignCenter, u"…"_s);
        break;
    case Picture::unreadable:
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, u"Imagem indisponível."_s);
        break;
    case Picture::undecodable:
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, u"Não foi possível mostrar esta imagem."_s);
        break;
    case Picture::ready:
        break;
    }
}

} // namespace tirven
