/*
 * Works out where pictures lie in device pixels and supplies blank ones to draw on. A request for
 * a transparent picture first tries one slot that a worker fills ahead of time, and makes the
 * picture on the spot when the slot does not match or is not ready. The slot is shared state
 * without a lock, so preparing, taking and forgetting must stay on one thread.
 */
#include "ui/effects/glass_pixels.h"

#include "base/async.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QSize>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tirven::glass {

namespace {

QImage makeBlank(const QSize &size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, so without the fill stray pixels would show
    // through.
    image.fill(Qt::transparent);
    return image;
}

struct PreparedBlanks {
    QSize size;
    qreal ratio = 1;
    QFuture<QList<QImage>> made;
    QList<QImage> left;
    bool taken = false; // `left` holds what the worker made
};

std::optional<PreparedBlanks> &preparedBlanks()
{
    static std::optional<PreparedBlanks> slot;
    return slot;
}

// A prepared picture of `size` at `ratio`, when one is made and left.
std::optional<QImage> takePreparedBlank(const QSize &size, qreal ratio)
{
    std::optional<PreparedBlanks> &slot = preparedBlanks();
    if (!slot || slot->size != size || slot->ratio != ratio)
        return std::nullopt;
    if (!slot->taken) {
        // Asking an unfinished future for its result would block, so the caller makes its own
        // picture instead.
        if (!slot->made.isFinished())
            return std::nullopt;
        slot->left = slot->made.result();
        // Drops the future's reference to the list; while it shared the pictures, the first
        // painting on one would copy all its pixels.
        slot->made = {};
        slot->taken = true;
    }
    if (slot->left.isEmpty()) {
        slot.reset();
        return std::nullopt;
    }
    QImage image = slot->left.takeLast();
    if (slot->left.isEmpty())
        slot.reset();
    return image;
}

} // namespace

QRectF coverOf(const QSize &picture, const QSizeF &window)
{
    if (picture.isEmpty() || window.isEmpty())
        return {};
    // The larger scale leaves no gap: a 100×50 picture in a 200×200 window scales by 4 to 400×200
    // and starts at x = -100.
    const double scale = std::max(window.width() / picture.width(), window.height() / picture.height());
    const QSizeF size = QSizeF(picture) * scale;
    return {(window.width() - size.width()) / 2, (window.height() - size.height()) / 2, size.width(),
            size.height()};
}

QImage blankImage(const QSize &size, qreal ratio)
{
    if (std::optional<QImage> prepared = takePreparedBlank(size, ratio))
        return *std::move(prepared);
    return makeBlank(size, ratio);
}

void prepareBlankImages(const QSize &size, qreal ratio, int count)
{
    forgetBlankImages();
    // Written as a negation so that a NaN ratio is refused too.
    if (size.isEmpty() || count <= 0 || !(ratio > 0))
        return;
    preparedBlanks() = PreparedBlanks{
        .size = size,
        .ratio = ratio,
        .made = QtConcurrent::run(&workerPool(),
                                  [size, ratio, count] {
                                      QList<QImage> made;
                                      for (int i = 0; i < count; ++i)
                                          made.append(makeBlank(size, ratio));
                                      return made;
                                  }),
    };
}

void forgetBlankImages()
{
    // A worker still running is neither cancelled nor waited for; its pictures are freed once it
    // ends.
    preparedBlanks().reset();
}

QImage blankAlpha(const QSize &size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_Alpha8);
    image.setDevicePixelRatio(ratio);
    image.fill(0);
    return image;
}

std::optional<QPoint> devicePlace(const QPoint &offset, qreal ratio)
{
    const QPointF place = QPointF(offset) * ratio;
    const QPoint whole = place.toPoint();
    // The tolerance absorbs floating-point error only: at ratio 1.5, offset 4 gives 6, while
    // offset 3 gives 4.5 and no place.
    if (std::abs(place.x() - whole.x()) > 1e-6 || std::abs(place.y() - whole.y()) > 1e-6)
        return std::nullopt;
    return whole;
}

} // namespace tirven::glass
