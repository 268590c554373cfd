/*
 * Runs a top-level window whose frame, title and buttons are painted by the widget itself.
 * Geometry comes from a CaptionLayout that layout() rebuilds on each use from the current size,
 * scale and window state; it works in physical pixels while Qt's events and child geometry are
 * logical, so the methods convert between the two. Mouse events become hit codes, which mark a
 * button as hovered or pressed, trigger its action on release, or hand moves and resizes to the
 * window system. Changes of state request a repaint, and paintEvent draws the frame around the
 * content widget.
 */
#include "host/win32_window.h"

#include "base/png_reader.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QColor kActiveText(230, 228, 238);
const QColor kInactiveText(138, 137, 148);
const QColor kCloseHover(196, 43, 28);
const QColor kClosePressed(158, 36, 24);

// Adds `amount` to each channel and stops at 255, so 250 + 21 gives 255 instead of an invalid
// colour. The result is opaque.
QColor lifted(QColor color, int amount)
{
    return QColor(std::min(color.red() + amount, 255), std::min(color.green() + amount, 255),
                  std::min(color.blue() + amount, 255));
}

bool isButton(HitCode hit)
{
    return hit == HitCode::MinButton || hit == HitCode::MaxButton || hit == HitCode::Close
        || hit == HitCode::Pin;
}

// An empty set means the hit is no resize border; mousePressEvent then starts no resize.
Qt::Edges edgesOf(HitCode hit)
{
    switch (hit) {
    case HitCode::Left:
        return Qt::LeftEdge;
    case HitCode::Right:
        return Qt::RightEdge;
    case HitCode::Top:
        return Qt::TopEdge;
    case HitCode::Bottom:
        return Qt::BottomEdge;
    case HitCode::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitCode::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case HitCode::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitCode::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// Whether every pixel of `widget` is painted by itself or by a visible child covering it: what
// lies under it is never seen.
bool coveredByOpaqueView(const QWidget &widget)
{
    // An effect or a mask can leave pixels unpainted, whatever the widget's other settings
    // promise.
    if (widget.graphicsEffect() || !widget.mask().isEmpty())
        return false;
    if (widget.testAttribute(Qt::WA_OpaquePaintEvent)
        || (widget.autoFillBackground() && widget.palette().brush(widget.backgroundRole()).isOpaque()))
        return true;
    const QRect area = widget.rect();
    // One child must cover the whole area by itself; two halves side by side do not count. A false
    // answer only costs the caller a fill that the content paints over.
    for (const QWidget *child : widget.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(&widget) && !child->isWindow() && child->geometry().contains(area)
            && coveredByOpaqueView(*child))
            return true;
    }
    return false;
}

// `image` drawn at `size` with smooth sampling, as the painter would draw it scaled in place.
QImage frameScaledWordmark(const QImage &image, QSize size)
{
    // An empty size would give a null image, on which no painter can start.
    if (size.isEmpty())
        return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return out;
}

} // namespace

// Multiplies each colour channel by the tint's share of 255 and keeps alpha: 200 under a tint of
// 128 gives 200 * 128 / 255 = 100. A white tint changes nothing, and no channel can grow past its
// alpha.
QImage tintedImage(const QImage &image, QColor tint)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Premultiplied channels scale the same way as straight ones. The products are looked up:
    // the wordmark is tinted before the window's first frame.
    std::array<uchar, 256> red{}, green{}, blue{};
    for (int v = 0; v < 256; ++v) {
        red[v] = uchar(v * tint.red() / 255);
        green[v] = uchar(v * tint.green() / 255);
        blue[v] = uchar(v * tint.blue() / 255);
    }
    for (int y = 0; y < out.height(); ++y) {
        // The non-const scanLine detaches `out` if it still shares pixels with `image`, so the
        // caller's picture stays as it was.
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            if (p == 0)
                continue; // clear stays clear, and most of the wordmark is
            line[x] = qRgba(red[qRed(p)], green[qGreen(p)], blue[qBlue(p)], qAlpha(p));
        }
    }
    return out;
}

Win32Window::Win32Window()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Without tracking, moves arrive only while a button is held, and neither the hover highlight
    // nor the edge cursors would work.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill every exposed pixel the
    // content does not cover.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Win32Window::~Win32Window() = default;

bool Win32Window::open(const QString &title, QPoint origin, QSize size)
{
    setWindowTitle(title);
    setGeometry(QRect(origin, size));
    winId(); // the native window, still hidden
    return onWindowCreated();
}

bool Win32Window::showFrame()
{
    showNormal();
    return true;
}

void Win32Window::destroyFrame()
{
    onWindowDestroyed();
}

// `child` must not be null. The window becomes its parent and so its owner.
void Win32Window::setContent(QWidget *child)
{
    _content = child;
    child->setParent(this);
    placeContent();
    // setParent hides a widget, so it has to be shown again.
    child->show();
    child->setFocus();
}

int Win32Window::dpi() const
{
    // 96 is a scale of 1: a ratio of 1.25 gives 120.
    return int(std::lround(96.0 * devicePixelRatioF()));
}

CaptionLayout Win32Window::layout() const
{
    const qreal dpr = devicePixelRatioF();
    // Logical size to physical pixels: 800 wide at a ratio of 1.5 gives 1200.
    const QSize physical(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    return CaptionLayout(physical, dpi(), isMaximized() || isFullScreen(), _pinStyle);
}

QRect Win32Window::contentArea() const
{
    const qreal dpr = devicePixelRatioF();
    const QRect area = layout().contentArea();
    const QRectF logical(area.x() / dpr, area.y() / dpr, area.width() / dpr, area.height() / dpr);
    // Rounds outward so that no gap opens beside the content: a physical top of 49 at 1.5 is 32.67
    // and becomes 32. The intersection keeps the result inside the window.
    return logical.toAlignedRect().intersected(rect());
}

QRectF Win32Window::captionButtonRect(HitCode button) const
{
    const qreal dpr = devicePixelRatioF();
    const QRect r = layout().buttonRect(button);
    return {r.x() / dpr, r.y() / dpr, r.width() / dpr, r.height() / dpr};
}

HitCode Win32Window::hitTest(QPointF logical) const
{
    const qreal dpr = devicePixelRatioF();
    // Floor, not truncation: a point at -0.4 maps to pixel -1, outside the window, rather than to
    // pixel 0.
    return layout().hitTest(QPoint(int(std::floor(logical.x() * dpr)), int(std::floor(logical.y() * dpr))));
}

QColor Win32Window::borderColor() const
{
    return lifted(_captionColor, 18);
}

void Win32Window::invalidateCaption()
{
    // Schedules a repaint of the whole widget; several requests before the next paint merge into
    // one.
    update();
}

void Win32Window::setCaptionColor(QColor color)
{
    if (color == _captionColor)
        return;
    _captionColor = color;
    invalidateCaption();
}

void Win32Window::setNameColor(QColor color)
{
    if (color == _nameColor)
        return;
    _nameColor = color;
    // Tints from the untouched wordmark, not from the last tinted one, or successive colours would
    // multiply into each other.
    if (!_wordmark.isNull())
        _tintedWordmark = tintedImage(_wordmark, _nameColor);
    // paintCaption compares only sizes, so without this reset it would go on drawing the old
    // colour.
    _shownWordmark = {};
    invalidateCaption();
}

void Win32Window::setPinAccent(QColor color)
{
    _pinAccent = color;
    invalidateCaption();
}

void Win32Window::setPinned(bool pinned)
{
    _pinned = pinned;
    invalidateCaption();
}

void Win32Window::enablePinButton()
{
    _pinStyle = true;
    invalidateCaption();
}

void Win32Window::loadWordmark(const QString &fileName)
{
    // Cleared first: if the file cannot be read or decoded, the caption falls back to the title
    // text rather than keeping an earlier picture.
    _wordmark = {};
    _tintedWordmark = {};
    _shownWordmark = {};
    // Decoded outright: Qt's image reader would first look through every image-format plugin.
    QFile file(fileName);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    PngReader reader(bytes);
    QImage image;
    if (reader.isValid())
        image = QImage(reader.width(), reader.height(),
                       reader.hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!image.isNull() && reader.read(image.bits(), image.bytesPerLine())) {
        _wordmark = image;
        _tintedWordmark = tintedImage(_wordmark, _nameColor);
    }
    invalidateCaption();
}

void Win32Window::placeContent()
{
    if (_content)
        _content->setGeometry(contentArea());
}

void Win32Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
    update();
}

void Win32Window::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The active state selects the caption's text colour and the wordmark's opacity; on activation
    // the keyboard focus goes back to the content.
    if (event->type() == QEvent::ActivationChange) {
        _active = isActiveWindow();
        invalidateCaption();
        if (_active && _content)
            _content->setFocus();
    } else if (event->type() == QEvent::WindowStateChange) {
        // The layout depends on whether the window is maximized or full screen, so the content
        // area is computed anew.
        placeContent();
        update();
    }
}

void Win32Window::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Runs before the request to quit, which follows only when _quitOnClose is set.
    destroyFrame();
    if (_quitOnClose)
        QCoreApplication::quit();
}

void Win32Window::updateCursor(HitCode hit)
{
    switch (hit) {
    case HitCode::Left:
    case HitCode::Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case HitCode::Top:
    case HitCode::Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case HitCode::TopLeft:
    case HitCode::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case HitCode::TopRight:
    case HitCode::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void Win32Window::mouseMoveEvent(QMouseEvent *event)
{
    const HitCode hit = hitTest(event->position());
    if (_pressed != HitCode::Nowhere && hit != _pressed) {
        // A press dragged off its button does nothing on release.
        _pressed = HitCode::Nowhere;
        invalidateCaption();
    }
    const HitCode hovered = isButton(hit) ? hit : HitCode::Nowhere;
    // Repaints only when the pointer reaches another button or leaves one, not on every move.
    if (hovered != _hovered) {
        _hovered = hovered;
        invalidateCaption();
    }
    updateCursor(hit);
}

void Win32Window::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const HitCode hit = hitTest(event->position());
    // A press only marks the button; the action waits for the release.
    if (isButton(hit)) {
        _pressed = hit;
        invalidateCaption();
        return;
    }
    // Null until the native window exists, which open() ensures through winId().
    QWindow *window = windowHandle();
    if (!window)
        return;
    if (hit == HitCode::Caption)
        window->startSystemMove();
    else if (const Qt::Edges edges = edgesOf(hit))
        window->startSystemResize(edges);
}

void Win32Window::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const HitCode hit = hitTest(event->position());
    // Qt delivers the second press of a double click here instead of to mousePressEvent. Marking
    // the button as pressed keeps a quick second click from being lost.
    if (isButton(hit)) {
        _pressed = hit;
        invalidateCaption();
    } else if (hit == HitCode::Caption) {
        isMaximized() ? showNormal() : showMaximized();
    }
}

void Win32Window::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _pressed == HitCode::Nowhere)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the action runs, so neither closing nor resizing the window leaves a button
    // marked as pressed.
    const HitCode pressed = std::exchange(_pressed, HitCode::Nowhere);
    invalidateCaption();
    // Counts as a click only if the release is over the button that was pressed.
    if (hitTest(event->position()) != pressed)
        return;
    switch (pressed) {
    case HitCode::Pin:
        onPinClicked();
        break;
    case HitCode::Close:
        // Takes the same path through closeEvent as a close request from the system.
        close();
        break;
    case HitCode::MinButton:
        showMinimized();
        break;
    case HitCode::MaxButton:
        isMaximized() ? showNormal() : showMaximized();
        break;
    default:
        break;
    }
}

void Win32Window::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _hovered = HitCode::Nowhere;
    // Leaving the window also cancels a press, so a later release triggers nothing.
    _pressed = HitCode::Nowhere;
    invalidateCaption();
}

void Win32Window::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    // Undoes Qt's own scaling: from here one painter unit is one physical pixel, as in
    // CaptionLayout.
    painter.scale(1 / dpr, 1 / dpr);
    const CaptionLayout geometry = layout();
    const QRect client(0, 0, int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));

    // The frame around the content in the caption colour, with a one-unit outline. Only what is
    // exposed and not under an opaque content view is filled; the content paints over the rest.
    const QRegion exposed = event->region();
    QRegion frame = exposed;
    // The content's geometry and the exposed region are both logical, so they are subtracted
    // before the conversion to pixels.
    if (_content && _content->isVisibleTo(this) && coveredByOpaqueView(*_content))
        frame -= _content->geometry();
    for (const QRect &area : frame) {
        const QRectF physical(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr);
        // Aligned outward to whole pixels: a logical x of 5 and width of 3 at 1.5 span 7.5 to 12
        // and fill 7 to 12. The client rectangle cuts off any excess.
        painter.fillRect(physical.toAlignedRect() & client, _captionColor);
    }
    if (!isMaximized() && !isFullScreen()) {
        // At least one pixel, so the outline never vanishes at a small scale.
        const int line = std::max(1, scaledForDpi(1, dpi()));
        // The side lines run between the top and bottom ones: a height of 600 with 2-pixel lines
        // leaves 596. A window lower than both lines gets 0, not a negative height.
        const int side = std::max(0, client.height() - 2 * line);
        const QColor border = borderColor();
        painter.fillRect(QRect(0, 0, client.width(), line), border);
        painter.fillRect(QRect(0, client.height() - line, client.width(), line), border);
        painter.fillRect(QRect(0, line, line, side), border);
        painter.fillRect(QRect(client.width() - line, line, line, side), border);
    }
    // Converted back to logical units to compare with the exposed region; a repaint that misses
    // the band skips the caption.
    const QRectF band = QRectF(geometry.band());
    if (exposed.intersects(
            QRectF(band.x() / dpr, band.y() / dpr, band.width() / dpr, band.height() / dpr).toAlignedRect()))
        paintCaption(painter, geometry);
}

void Win32Window::paintCaption(QPainter &painter, const CaptionLayout &geometry)
{
    const int windowDpi = dpi();
    const QColor text = _active ? kActiveText : kInactiveText;
    const QRect title = geometry.titleArea();

    if (!_tintedWordmark.isNull()) {
        painter.save();
        // Scaled once per size rather than smoothly on every paint.
        const QRect target = geometry.wordmarkRect(_tintedWordmark.size());
        // The cached picture is rebuilt when the target size changes, such as after a move to a
        // screen with another scale.
        if (_shownWordmark.size() != target.size())
            _shownWordmark = frameScaledWordmark(_tintedWordmark, target.size());
        painter.setOpacity(_active ? 1.0 : 0.5);
        painter.drawImage(target.topLeft(), _shownWordmark);
        painter.restore();
    } else {
        QFont font(u"Manrope"_s);
        font.setPixelSize(scaledForDpi(16, windowDpi));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(text);
        // Takes at most 255 characters of the title, then shortens them with an ellipsis to the
        // width available.
        const QString shown =
            QFontMetrics(font).elidedText(windowTitle().left(255), Qt::ElideRight, title.width());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

    for (HitCode button : geometry.buttons()) {
        const QRect rect = geometry.buttonRect(button);
        // A pressed close button gets a darker red than a hovered one; the other buttons look the
        // same in both states.
        const bool lit = button == _hovered || button == _pressed;
        if (lit) {
            if (button == HitCode::Close)
                painter.fillRect(rect, button == _pressed ? kClosePressed : kCloseHover);
            else
                painter.fillRect(rect, lifted(_captionColor, 21));
        }
        QColor glyph = text;
        if (button == HitCode::Close && lit)
            glyph = Qt::white;
        else if (button == HitCode::Pin && _pinned)
            glyph = _pinAccent;
        paintGlyph(painter, button, rect, glyph, windowDpi);
    }
}

void Win32Window::paintGlyph(QPainter &painter, HitCode button, const QRect &rect, QColor color, int dpi)
{
    // Line glyphs on a 10-unit square (13 for the pin), centred in the button.
    painter.save();
    // One design unit in pixels: 1 at 96 dpi, 1.5 at 144, where the 10-unit square measures 15
    // pixels.
    const qreal unit = dpi / 96.0;
    const qreal side = std::round((button == HitCode::Pin ? 13 : 10) * unit);
    const QPointF centre = QRectF(rect).center();
    // Whole pixels for the straight glyphs, so their lines stay crisp at any scale.
    const QRectF box(std::round(centre.x() - side / 2), std::round(centre.y() - side / 2), side, side);
    // The line is a whole number of pixels and at least one: 1.25 rounds to 1, 1.5 to 2.
    QPen pen(color, std::max<qreal>(1.0, std::round(unit)));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so insetting a shape by half the pen keeps its outer edge
    // inside the box.
    const qreal half = pen.widthF() / 2;
    switch (button) {
    case HitCode::MinButton:
        painter.fillRect(QRectF(box.left(), std::round(centre.y() - half), side, pen.widthF()), color);
        break;
    case HitCode::MaxButton:
        if (isMaximized()) {
            // Two overlapping squares for "restore". At 96 dpi, with a box from 0 to 10, the front
            // one runs from (0.5, 2.5) to (7.5, 9.5). The back one is an open path from (2.5, 2.5)
            // up to 0.5, right to 9.5, down to 7.5 and back to 7.5, leaving out the part hidden by
            // the front.
            const qreal off = std::round(2 * unit);
            const QRectF front = box.adjusted(half, off + half, -off - half, -half);
            painter.drawRect(front);
            QPainterPath back;
            back.moveTo(front.left() + off, front.top());
            back.lineTo(front.left() + off, front.top() - off);
            back.lineTo(front.right() + off, front.top() - off);
            back.lineTo(front.right() + off, front.bottom() - off);
            back.lineTo(front.right(), front.bottom() - off);
            painter.drawPath(back);
        } else {
            painter.drawRect(box.adjusted(half, half, -half, -half));
        }
        break;
    case HitCode::Close:
        // The diagonals need smoothing; the straight glyphs sit on whole pixels and do without it.
        painter.setRenderHint(QPainter::Antialiasing);
        pen.setCapStyle(Qt::RoundCap);
        // The painter holds its own copy of the pen, so the new cap counts only once the pen is
        // set again.
        painter.setPen(pen);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    case HitCode::Pin: {
        painter.setRenderHint(QPainter::Antialiasing);
        // A push pin leaning right: head, body and needle.
        painter.translate(centre);
        // Turns clockwise about the button's centre: the pin is described upright below, and its
        // head ends up at the upper right.
        painter.rotate(45);
        painter.translate(-centre);
        // At 96 dpi, 13 * 0.42 = 5.46: the head is that wide, and the body widens to twice that at
        // its base.
        const qreal w = side * 0.42;
        QPainterPath pin;
        pin.moveTo(centre.x() - w / 2, box.top());
        pin.lineTo(centre.x() + w / 2, box.top());
        pin.lineTo(centre.x() + w / 2 - unit, centre.y() - unit);
        pin.lineTo(centre.x() + w, centre.y() + 1.5 * unit);
        pin.lineTo(centre.x() - w, centre.y() + 1.5 * unit);
        pin.lineTo(centre.x() - w / 2 + unit, centre.y() - unit);
        pin.closeSubpath();
        // Pinned fills the shape; otherwise only its outline is drawn.
        if (_pinned)
            painter.setBrush(color);
        painter.drawPath(pin);
        painter.drawLine(QPointF(centre.x(), centre.y() + 1.5 * unit), QPointF(centre.x(), box.bottom()));
        break;
    }
    default:
        break;
    }
    // Drops the rotation, smoothing, pen and brush, so the next button starts from the caption's
    // own settings.
    painter.restore();
}

} // namespace tirven
