#include "ui/shell/shell_background.h"

#include "ui/effects/live_backdrop.h"
#include "ui/kit/surfaces.h"
#include "ui/shell/shell_wallpaper.h"

#include <QPaintEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tirven {

ShellBackground::ShellBackground(QWidget *parent, LiveBackdrop &backdrop)
    : QWidget(parent)
    , _backdrop(&backdrop)
{
    setObjectName(u"app-background-layer"_s);
    setAttribute(Qt::WA_StyledBackground, false);
    parent->installEventFilter(this);
    backdrop.addSource(this,
                       {.layer = 0,
                        .paint =
                            [this](QPainter &p, const QSizeF &size) {
                                // The window's own scaled picture, made at most once per
                                // look: the capture only shrinks it.
                                ensureScaled();
                                p.setRenderHint(QPainter::SmoothPixmapTransform);
                                p.drawImage(QRectF(QPointF(0, 0), size), _scaled);
                                _capturedKey = _picture.cacheKey();
                                _capturedCanvas = surfaces(this).canvas();
                            },
                        .keep = true});
}

void ShellBackground::setPicture(const QImage &picture)
{
    if (picture.cacheKey() == _picture.cacheKey())
        return;
    _picture = picture;
    update();
}

bool ShellBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

bool ShellBackground::ensureScaled()
{
    const QColor canvas = surfaces(this).canvas();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1));
    if (!_scaled.isNull() && _scaledKey == _picture.cacheKey() && _scaledCanvas == canvas
        && _scaled.size() == pixels)
        return false;
    // The start-up may have scaled the picture to this window already, in a worker.
    if (QImage ahead = takePrefetchedShellCover(_picture, pixels, canvas); !ahead.isNull()) {
        _scaled = std::move(ahead);
        ++_scalings;
    } else {
        _scaled = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _scaled.setDevicePixelRatio(ratio);
        QPainter layer(&_scaled);
        paintLayer(layer, size());
    }
    _scaledKey = _picture.cacheKey();
    _scaledCanvas = canvas;
    return true;
}

void ShellBackground::paintEvent(QPaintEvent *event)
{
    // Only a look that the backdrop has not drawn yet is news to it (a new size it sees on its
    // own): a capture made before this paint already holds the picture painted here.
    if (ensureScaled() && _backdrop && (_capturedKey != _scaledKey || _capturedCanvas != _scaledCanvas))
        _backdrop->sourceChanged(this);
    const qreal ratio = _scaled.devicePixelRatio();
    QPainter p(this);
    p.drawImage(event->rect(), _scaled,
                QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
    // The first frame goes out without waiting for a capture; the glass shows the wallpaper's
    // blurred copy until it comes.
    if (_backdrop)
        _backdrop->releaseAfterFrame();
}

void ShellBackground::resizeEvent(QResizeEvent *)
{
    if (_backdrop)
        _backdrop->sourceChanged(this);
}

void ShellBackground::paintLayer(QPainter &p, const QSizeF &size)
{
    ++_scalings;
    paintShellCover(p, QRectF(QPointF(0, 0), size).toAlignedRect().size(), surfaces(this).canvas(), _picture);
}

} // namespace tirven
