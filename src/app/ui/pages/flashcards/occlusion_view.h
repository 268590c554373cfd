// The picture of an image-mask card with every mask over its part: the asked one marked in the
// accent colour (filled with "?" on the question, an empty frame on the answer), the others
// covered on both sides. Masks are fractions of the picture, so they follow its shown size.
#pragma once

#include "domain/flashcards/card_mask.h"
#include "domain/notes/note_image.h"

#include <QPointer>
#include <QWidget>

namespace tirven {

class CardImageCache;

/** Keys: the asked mask "occlusion-asked-" + its number, the others "occlusion-cover-" + theirs. */
class OcclusionView final : public QWidget {
public:
    OcclusionView(CardImageCache *images, NoteImageRef image, QList<CardMask> masks, int asked, bool revealed,
                  qreal maxHeight, QWidget *parent = nullptr);

    /** The box the picture fills, in the view's coordinates. */
    [[nodiscard]] QRectF pictureBox() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QPointer<CardImageCache> _images;
    NoteImageRef _image;
    QList<CardMask> _masks;
    qreal _maxHeight;
    QList<QWidget *> _maskBoxes;
};

} // namespace tirven
