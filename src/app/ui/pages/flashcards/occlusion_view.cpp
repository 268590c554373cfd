/*
 * Draws a picture scaled to the view's width and a height limit, and lays one child widget per
 * mask over it. The constructor creates the mask boxes once; each resize recomputes the picture's
 * box and moves them, while painting draws only the picture or a short message. Sizing, placing
 * and painting all go through the same size calculation, which keeps masks and picture aligned.
 * The image cache is shared and may be gone, so its state is read again at each paint.
 */
#include "ui/pages/flashcards/occlusion_view.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/pages/flashcards/flashcard_text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kCoverFill = 0xFF3B4150;
constexpr QRgb kCoverBorder = 0xFF8A93A6;

// One mask over the picture: a plain cover, or the asked part (filled with "?" until revealed).
class MaskBox final : public QWidget {
public:
    MaskBox(bool asked, bool revealed, QWidget *parent)
        : QWidget(parent)
        , _asked(asked)
        , _revealed(revealed)
    {
        // Mouse events go to whatever lies under the mask, as if the box were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal border = _asked ? 2 : 1;
        // The pen is centred on the path, so the box shrinks by half the border to keep the stroke
        // inside the widget: 1 for the asked mask, 0.5 for a cover.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        const QColor accent = brandAccent(this);
        if (!_asked)
            p.fillPath(path, QColor::fromRgba(kCoverFill));
        else if (!_revealed)
            p.fillPath(path, accent);
        p.setPen(QPen(_asked ? accent : QColor::fromRgba(kCoverBorder), border));
        p.drawPath(path);
        if (_asked && !_revealed) {
            // The "?" shrinks to fit a small box, keeping 4 of space around it.
            const QRectF room = QRectF(rect()).adjusted(4, 4, -4, -4);
            QFont font = TirFonts::text(16, 800);
            const QFontMetricsF metrics(font);
            // The factor never exceeds 1, so the sign only shrinks. With a line height of 20, a
            // box 18 high leaves 10 of room, which gives 0.5 and an 8 px font. A side of 8 or less
            // leaves no room, and nothing is drawn.
            const qreal scale =
                std::min({1.0, room.width() / std::max(1.0, metrics.horizontalAdvance(u"?"_s)),
                          room.height() / std::max(1.0, metrics.height())});
            if (scale > 0) {
                font.setPixelSize(std::max(1, int(16 * scale)));
                p.setFont(font);
                p.setPen(QColor::fromRgba(TirColors::darkInk));
                p.drawText(rect(), Qt::AlignCenter, u"?"_s);
            }
        }
    }

private:
    bool _asked;
    bool _revealed;
};

} // namespace

OcclusionView::OcclusionView(CardImageCache *images, NoteImageRef image, QList<CardMask> masks, int asked,
                             bool revealed, qreal maxHeight, QWidget *parent)
    : QWidget(parent)
    , _images(images)
    , _image(std::move(image))
    , _masks(std::move(masks))
    , _maxHeight(maxHeight)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    qsizetype position = 0;
    for (qsizetype i = 0; i < _masks.size(); ++i) {
        const bool isAsked = _masks[i].n == asked;
        // Counts from 1 and keeps the first match; it stays 0 when no mask has the asked number.
        // Masks that share the number are all marked as asked.
        if (isAsked && position == 0)
            position = i + 1;
        auto *box = new MaskBox(isAsked, revealed, this);
        box->setObjectName((isAsked ? u"occlusion-asked-"_s : u"occlusion-cover-"_s)
                           + QString::number(_masks[i].n));
        // Kept in the order of the masks, since placing pairs box and mask by index.
        _maskBoxes.append(box);
    }
    setAccessibleName(u"Imagem com a parte %1 de %2 %3"_s.arg(position)
                          .arg(_masks.size())
                          .arg(revealed ? u"revelada"_s : u"escondida"_s));
    if (_images) {
        // The cache reports every image it loads, so the id is compared before repainting. The
        // queued call runs from the event loop, not inside the cache's own signal.
        connect(
            _images, &CardImageCache::loaded, this,
            [this](const QString &id) {
                if (_image && id == _image->id)
                    update();
            },
            Qt::QueuedConnection);
        if (_image)
            (void)_images->state(_image->id);
    }
}

QRectF OcclusionView::pictureBox() const
{
    if (!_image)
        return {};
    const QSizeF size = occlusionPictureSize(width(), *_image, _maxHeight);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

int OcclusionView::heightForWidth(int width) const
{
    // Rounded up so that a fractional height is not cut off: 240.2 asks for 241.
    return _image ? int(std::ceil(occlusionPictureSize(width, *_image, _maxHeight).height())) : 0;
}

QSize OcclusionView::sizeHint() const
{
    // A picture 1200 wide hints 860, one 400 wide hints 400; the height then follows from that
    // width.
    const int w = _image ? int(std::min<qint64>(_image->width, 860)) : 0;
    return {w, heightForWidth(w)};
}

void OcclusionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is asked again only when the height does not suit the new width, so a settled
    // size causes no further layout pass.
    if (heightForWidth(width()) != height())
        updateGeometry();
    place();
}

void OcclusionView::place()
{
    const QRectF box = pictureBox();
    for (qsizetype i = 0; i < _masks.size(); ++i) {
        const CardMask &m = _masks[i];
        // In a picture box starting at 10 and 400 wide, a mask with left 0.25 and width 0.1 starts
        // at 110 and is 40 wide.
        const QRectF r(box.left() + m.left * box.width(), box.top() + m.top * box.height(),
                       m.width * box.width(), m.height * box.height());
        // Rounds outwards to whole pixels, so no sliver of the covered part shows at the edges.
        _maskBoxes[i]->setGeometry(r.toAlignedRect());
    }
}

void OcclusionView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = pictureBox();
    if (!_image || box.isEmpty())
        return;
    // Without a cache nothing can be loaded, so the picture counts as unreadable and the message
    // appears.
    CardImageCache::State state = _images ? _images->state(_image->id) : CardImageCache::State::unreadable;
    if (state == CardImageCache::State::ready) {
        p.drawImage(box, _images->picture(_image->id));
        return;
    }
    // Nothing is drawn while loading; the cache's signal brings the repaint. The masks are already
    // visible, being widgets of their own.
    if (state == CardImageCache::State::loading)
        return;
    p.setPen(QColor::fromRgba(TirColors::muted));
    p.setFont(TirFonts::text(12));
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
               state == CardImageCache::State::unreadable ? u"Imagem indisponível."_s
                                                          : u"Não foi possível mostrar esta imagem."_s);
}

} // namespace tirven
