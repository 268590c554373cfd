#include "ui/pages/sessions/session_picture_cache.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <vector>

namespace tirven {

namespace {

// Room around the box for strokes that reach past it (a pen half its width outside).
constexpr int kPictureMargin = 2;
// Enough for the washes of a dozen looks of a wide window at twice the pixel density.
constexpr qsizetype kPictureBudget = 24 * 1024 * 1024;

struct PictureEntry {
    QString look;
    QSizeF size;
    qreal ratio = 1;
    QPointF phase;
    QPainter::RenderHints hints;
    QImage image;
    quint64 used = 0;
};

struct PictureStore {
    std::vector<PictureEntry> entries;
    qsizetype bytes = 0;
    quint64 clock = 0;
};

PictureStore &pictureStore()
{
    static PictureStore store;
    return store;
}

void pictureEvictTo(PictureStore &store, qsizetype budget)
{
    while (store.bytes > budget && !store.entries.empty()) {
        auto oldest = store.entries.begin();
        for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        store.bytes -= oldest->image.sizeInBytes();
        store.entries.erase(oldest);
    }
}

} // namespace

void SessionPictureCache::paint(QPainter &painter, const QPointF &origin, const QSizeF &size,
                                const QString &look, const Draw &draw)
{
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = toDevice.m11();
    const bool copies = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster
        && toDevice.type() <= QTransform::TxScale && toDevice.m22() == ratio && ratio >= 1
        && ratio == std::round(ratio) && painter.opacity() == 1
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && !size.isEmpty();
    if (!copies) {
        painter.save();
        painter.translate(origin);
        draw(painter);
        painter.restore();
        return;
    }
    // Where a fresh paint would start, in device pixels: a whole pixel and the part of one
    // left over, which the kept picture is drawn at so that its edges cover the same pixels.
    const QPointF start = toDevice.map(origin);
    const QPoint whole(int(std::floor(start.x())), int(std::floor(start.y())));
    const QPointF phase = start - QPointF(whole);
    const QPainter::RenderHints hints = painter.renderHints();

    PictureStore &store = pictureStore();
    PictureEntry *entry = nullptr;
    for (PictureEntry &e : store.entries) {
        if (e.ratio == ratio && e.phase == phase && e.size == size && e.hints == hints && e.look == look) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        const QSize pixels(int(std::ceil(size.width() * ratio + phase.x())) + 2 * kPictureMargin,
                           int(std::ceil(size.height() * ratio + phase.y())) + 2 * kPictureMargin);
        // A picture that would crowd out most of the others is painted afresh each time.
        const bool tooLarge = qint64(pixels.width()) * pixels.height() * 4 > kPictureBudget / 4;
        QImage image = tooLarge ? QImage() : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            painter.save();
            painter.translate(origin);
            draw(painter);
            painter.restore();
            return;
        }
        image.fill(Qt::transparent);
        QPainter into(&image);
        into.setRenderHints(hints);
        into.translate(kPictureMargin + phase.x(), kPictureMargin + phase.y());
        into.scale(ratio, ratio);
        draw(into);
        into.end();
        pictureEvictTo(store, kPictureBudget - image.sizeInBytes());
        store.bytes += image.sizeInBytes();
        store.entries.push_back(PictureEntry{.look = look,
                                             .size = size,
                                             .ratio = ratio,
                                             .phase = phase,
                                             .hints = hints,
                                             .image = std::move(image)});
        entry = &store.entries.back();
    }
    entry->used = ++store.clock;
    // Drawn one device pixel for one image pixel: no scaling, a plain copy.
    painter.save();
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(whole - QPoint(kPictureMargin, kPictureMargin), entry->image);
    painter.restore();
}

int SessionPictureCache::kept()
{
    return int(pictureStore().entries.size());
}

void SessionPictureCache::clear()
{
    PictureStore &store = pictureStore();
    store.entries.clear();
    store.bytes = 0;
}

} // namespace tirven
