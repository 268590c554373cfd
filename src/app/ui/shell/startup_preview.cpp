/*
 * Loads the book picture once at construction and paints it centred over a solid fill; if loading
 * fails, only the fill appears.
 */
#include "ui/shell/startup_preview.h"

#include "core/asset_bundle.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace tirven {

StartupPreview::StartupPreview(QWidget *parent)
    : QWidget(parent)
    , _book(AssetBundle::png(u"assets/branding/tirven-closed-book.png"_s))
{
    setObjectName(u"startup-preview"_s);
    // Qt no longer clears the widget before painting, so paintEvent must fill the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect StartupPreview::bookRect(QSize size)
{
    // In an 800 by 600 view the book starts at (358, 258).
    return {(size.width() - kBookSize) / 2, (size.height() - kBookSize) / 2, kBookSize, kBookSize};
}

void StartupPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
    if (!_book.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(bookRect(size()), _book);
    }
}

} // namespace tirven
