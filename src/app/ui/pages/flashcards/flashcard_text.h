// One side of a card as the review shows it: the note's rich text, read-only, scaled so that the
// note's default size of 16 becomes the size asked for, with its images at their stored widths
// and its formulas inline. Paragraphs the note leaves left-aligned take the alignment given (the
// card face centres them); centred, right and justified paragraphs keep their own.
#pragma once

#include "domain/notes/note_document.h"
#include "domain/notes/note_image.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QTextDocument;

namespace tirven {

/** The checked bytes of a stored card image by its id; fails when they cannot be read. */
using CardImageReader = std::function<QCoro::Task<QByteArray>(QString id)>;

/** The document with every text and formula run's size multiplied by `fontSize` / 16; the
 *  document itself at 16. Image runs keep their size. */
[[nodiscard]] NoteDocumentRef scaledCardText(const NoteDocumentRef &document, qreal fontSize);

/** The widest a card image may be shown: the smallest of `maxWidth`, 1000 and the width at
 *  which it is 640 high, kept within 1..1000. */
[[nodiscard]] qreal cardImageMaximum(const NoteImage &image, qreal maxWidth);
/** `width` kept between 120 (or the maximum when that is smaller) and the maximum. */
[[nodiscard]] qreal cardImageClamp(qreal width, qreal maximum);

/** The pictures of one card's images, each read once and decoded; shared by a card's sides. */
class CardImageCache final : public QObject {
    Q_OBJECT

public:
    enum class State { loading, ready, unreadable, undecodable };

    explicit CardImageCache(CardImageReader reader, QObject *parent = nullptr);

    /** The state of the picture of `id`; starts its read at the first call. */
    State state(const QString &id);
    [[nodiscard]] QImage picture(const QString &id) const { return _pictures.value(id); }

Q_SIGNALS:
    void loaded(const QString &id);

private:
    QCoro::Task<> read(QString id);

    CardImageReader _reader;
    QHash<QString, State> _states;
    QHash<QString, QImage> _pictures;
};

class FlashcardText final : public QWidget {
public:
    /** `images` may be null: every image then shows as unavailable. */
    FlashcardText(NoteDocumentRef document, qreal fontSize, Qt::Alignment textAlign,
                  QList<NoteImageRef> records, CardImageCache *images, QWidget *parent = nullptr);
    ~FlashcardText() override;

    [[nodiscard]] const NoteDocumentRef &document() const { return _document; }
    /** The plain text as it is shown (images as U+FFFC, formulas as their text). */
    [[nodiscard]] QString shownText() const;
    /** The font size at which the text at `offset` of the shown document is drawn. */
    [[nodiscard]] qreal shownSizeAt(qsizetype offset) const;
    /** The shown size of the image with `id`; an empty size when the card has no record of it. */
    [[nodiscard]] QSizeF imageSize(const QString &id) const;
    [[nodiscard]] Qt::Alignment paragraphAlignment(int paragraph) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    [[nodiscard]] QImage placeholder(const QSizeF &size, const QString &text) const;

    NoteDocumentRef _document;
    NoteDocumentRef _scaled;
    qreal _fontSize;
    Qt::Alignment _textAlign;
    QList<NoteImageRef> _records;
    QPointer<CardImageCache> _images;
    std::unique_ptr<QTextDocument> _text;
    qreal _lastWidth = 360;
};

} // namespace tirven
