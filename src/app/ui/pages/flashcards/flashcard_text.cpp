/*
 * Lays out one side of a card in a QTextDocument and paints it, along with the pictures it needs.
 * The text is scaled once and then built run by run. Building asks the cache for each picture that
 * has a record, which may start a read. Until that read ends a blank of the final size stands in,
 * and the cache's signal then leads to another build. The last width decides both line wrapping
 * and picture sizes, so a change of width builds again too.
 */
#include "ui/pages/flashcards/flashcard_text.h"

#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qreal kNoteDefaultSize = 16;
constexpr qreal kLineHeight = 1.55;

// Left leaves the switch instead of returning, so it means "no choice made" and gives way to the
// caller's alignment.
Qt::Alignment alignmentOf(NoteAlign align, Qt::Alignment left)
{
    switch (align) {
    case NoteAlign::center:
        return Qt::AlignHCenter;
    case NoteAlign::right:
        return Qt::AlignRight;
    case NoteAlign::justify:
        return Qt::AlignJustify;
    case NoteAlign::left:
        break;
    }
    return left;
}

// The fallbacks go last, so they serve only characters that the normal families lack; the check
// keeps a family from being listed twice.
QStringList cardFamilies()
{
    QStringList families = TirFonts::families();
    for (const QString &fallback : {u"Segoe UI Symbol"_s, u"DejaVu Sans"_s}) {
        if (!families.contains(fallback))
            families.append(fallback);
    }
    return families;
}

QTextCharFormat textFormat(const NoteStyle &style)
{
    QTextCharFormat format;
    format.setFontFamilies(cardFamilies());
    QFont font = TirFonts::text(style.fontSize, style.bold ? 700 : 400);
    // The families are set on the font as well: setFont with FontPropertiesAll overwrites the font
    // properties already in the format, and the fallbacks would be lost.
    font.setFamilies(cardFamilies());
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(QColor::fromRgba(style.color.value_or(TirColors::lightInk)));
    if (style.highlight)
        format.setBackground(QColor::fromRgba(*style.highlight));
    return format;
}

// The resource, the image format and the lookup in imageSize() must all use this same name, or the
// picture is not found.
QString imageName(const QString &id)
{
    return u"card-image:"_s + id;
}

} // namespace

NoteDocumentRef scaledCardText(const NoteDocumentRef &document, qreal fontSize)
{
    // At a font size of 24 the factor is 1.5, so a run of size 20 becomes 30. A null document
    // comes back as null.
    const qreal factor = fontSize / kNoteDefaultSize;
    if (!document || factor == 1)
        return document;
    QList<NoteRun> runs;
    runs.reserve(document->runs().size());
    for (const NoteRun &run : document->runs()) {
        if (run.isImage()) {
            runs.append(run);
            continue;
        }
        NoteStyle style = run.style();
        style.fontSize *= factor;
        runs.append(run.withStyle(style));
    }
    return NoteDocument::make(std::move(runs));
}

qreal cardImageMaximum(const NoteImage &image, qreal maxWidth)
{
    // A picture of 1600 by 1200 gives 1600 * 640 / 1200, about 853, so with 900 available the
    // answer is 853. A height of zero takes 1000 instead of dividing by it.
    const qreal at640 = image.height > 0 ? qreal(image.width) * 640 / qreal(image.height) : 1000;
    return std::clamp(std::min({maxWidth, qreal(NoteImage::kMaxDisplayWidth), at640}), qreal(1),
                      qreal(NoteImage::kMaxDisplayWidth));
}

qreal cardImageClamp(qreal width, qreal maximum)
{
    // std::clamp needs its lower bound at or below the upper one. With a maximum of 80 both bounds
    // become 80, and a width of 300 gives 80.
    const qreal lower = std::min(qreal(NoteImage::kMinDisplayWidth), maximum);
    return std::clamp(width, lower, maximum);
}

// --- the pictures

CardImageCache::CardImageCache(CardImageReader reader, QObject *parent)
    : QObject(parent)
    , _reader(std::move(reader))
{
}

// Failures are remembered like successes, so an id is read once and not tried again by this cache.
CardImageCache::State CardImageCache::state(const QString &id)
{
    const auto known = _states.constFind(id);
    if (known != _states.cend())
        return *known;
    // Marked before the read starts: the read may end within the call and must overwrite this
    // entry, not be overwritten by it. The map is read again below for the same reason.
    _states.insert(id, State::loading);
    (void)read(id);
    return _states.value(id);
}

QCoro::Task<> CardImageCache::read(QString id)
{
    // The cache can be deleted while the read is suspended, so members are touched again only
    // after this pointer is checked. The id is taken by value because the coroutine may outlive
    // the caller's string.
    const QPointer<CardImageCache> self(this);
    QByteArray bytes;
    bool readable = bool(_reader);
    if (readable) {
        try {
            bytes = co_await _reader(id);
        } catch (...) {
            readable = false;
        }
    }
    if (!self)
        co_return;
    if (!readable) {
        _states.insert(id, State::unreadable);
    } else {
        // Only PNG data is decoded; bytes in another format, or none at all, give a null image and
        // count as undecodable.
        const QImage picture = QImage::fromData(bytes, "PNG");
        if (picture.isNull()) {
            _states.insert(id, State::undecodable);
        } else {
            _pictures.insert(id, picture);
            _states.insert(id, State::ready);
        }
    }
    // Sent after a failure too, so that the blank shown while loading is replaced by its message.
    Q_EMIT loaded(id);
}

// --- the text

FlashcardText::FlashcardText(NoteDocumentRef document, qreal fontSize, Qt::Alignment textAlign,
                             QList<NoteImageRef> records, CardImageCache *images, QWidget *parent)
    : QWidget(parent)
    , _document(document ? std::move(document) : NoteDocument::make({}))
    , _scaled(scaledCardText(_document, fontSize))
    , _fontSize(fontSize)
    , _textAlign(textAlign)
    , _records(std::move(records))
    , _images(images)
    , _text(std::make_unique<QTextDocument>())
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    _text->setDocumentMargin(0);
    setAccessibleName(_document->plainText().trimmed());
    if (_images) {
        // Queued: a read may end within the call that starts it, while the text is being built.
        connect(
            _images, &CardImageCache::loaded, this,
            [this](const QString &id) {
                // The cache is shared, so pictures that belong only to another side are passed
                // over.
                if (_document->imageIds().contains(id)) {
                    build();
                    updateGeometry();
                    update();
                }
            },
            Qt::QueuedConnection);
    }
    // This first build uses the initial width of 360, which gives the size hints a real layout
    // before the first resize.
    build();
}

// Defined here because the header only declares QTextDocument, and unique_ptr needs the full type
// to delete it.
FlashcardText::~FlashcardText() = default;

QImage FlashcardText::placeholder(const QSizeF &size, const QString &text) const
{
    const qreal ratio = devicePixelRatioF();
    // The size is in logical pixels: 200 by 100 at a ratio of 1.5 makes an image of 300 by 150. At
    // least one pixel is kept, since a painter cannot open on an empty image.
    QImage image((size * ratio).toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (!text.isEmpty()) {
        QPainter p(&image);
        p.setPen(QColor::fromRgba(TirColors::muted));
        p.setFont(TirFonts::text(12));
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    return image;
}

void FlashcardText::build()
{
    _text->clear();
    _text->setTextWidth(_lastWidth);
    QTextCursor cursor(_text.get());
    NoteStyle base;
    base.fontSize = _fontSize;
    bool aligned = false;
    // Alignment and line height are set together, at most once for each paragraph. insertBlock()
    // carries the previous block's format over, so an empty line keeps the format of the paragraph
    // before it.
    const auto alignBlock = [&](NoteAlign align) {
        if (aligned)
            return;
        QTextBlockFormat block;
        block.setAlignment(alignmentOf(align, _textAlign));
        block.setLineHeight(kLineHeight * 100, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(block);
        aligned = true;
    };
    for (const NoteRun &run : _scaled->runs()) {
        if (run.isImage()) {
            alignBlock(run.style().align);
            const QString id = *run.imageId();
            const auto record = std::find_if(_records.cbegin(), _records.cend(),
                                             [&](const NoteImageRef &r) { return r && r->id == id; });
            if (record == _records.cend()) {
                cursor.insertText(u"[Imagem indisponível]"_s, textFormat(base));
                continue;
            }
            const NoteImage &image = **record;
            // A picture of 800 by 400 stored at width 500, with 360 available, is shown 360 wide
            // and 400 * 360 / 800 = 180 high.
            const qreal width = cardImageClamp(image.displayWidth, cardImageMaximum(image, _lastWidth));
            const QSizeF size(width, image.width > 0 ? image.height * width / image.width : width);
            const CardImageCache::State state =
                _images ? _images->state(id) : CardImageCache::State::unreadable;
            QImage picture;
            switch (state) {
            case CardImageCache::State::ready:
                picture = _images->picture(id);
                break;
            case CardImageCache::State::loading:
                // The blank has the final size, so the text does not move when the picture
                // arrives.
                picture = placeholder(size, {});
                break;
            case CardImageCache::State::unreadable:
                picture = placeholder(size, u"Imagem indisponível."_s);
                break;
            case CardImageCache::State::undecodable:
                picture = placeholder(size, u"Não foi possível mostrar esta imagem."_s);
                break;
            }
            // Registered before the image is inserted, so the layout finds it by name. The
            // format's width and height set the shown size, whatever the picture's pixel size.
            _text->addResource(QTextDocument::ImageResource, QUrl(imageName(id)), picture);
            QTextImageFormat format;
            format.setName(imageName(id));
            format.setWidth(size.width());
            format.setHeight(size.height());
            format.setToolTip(image.caption.isEmpty() ? image.name : image.caption);
            cursor.insertImage(format);
            continue;
        }
        const QString text = run.isMath() ? run.math()->plainText() : run.text();
        const QTextCharFormat format = textFormat(run.style());
        // Each line break starts a new block, while the first piece continues the current one, so
        // several runs can share a paragraph.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                cursor.insertBlock();
                aligned = false;
            }
            // A paragraph takes the alignment of its first run that shows something.
            if (!lines[i].isEmpty()) {
                alignBlock(run.style().align);
                cursor.insertText(lines[i], format);
            }
        }
    }
}

QString FlashcardText::shownText() const
{
    return _text->toPlainText();
}

qreal FlashcardText::shownSizeAt(qsizetype offset) const
{
    QTextCursor cursor(_text.get());
    // A cursor's charFormat() describes the character before it, hence the step of one.
    cursor.setPosition(int(offset) + 1);
    return cursor.charFormat().font().pixelSize();
}

QSizeF FlashcardText::imageSize(const QString &id) const
{
    for (QTextBlock block = _text->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && format.toImageFormat().name() == imageName(id))
                return {format.toImageFormat().width(), format.toImageFormat().height()};
        }
    }
    return {};
}

Qt::Alignment FlashcardText::paragraphAlignment(int paragraph) const
{
    return _text->findBlockByNumber(paragraph).blockFormat().alignment();
}

int FlashcardText::heightForWidth(int width) const
{
    // The document is already laid out at this width. For other widths a clone is measured, so
    // that a layout query never disturbs what is painted; pictures in the clone keep the sizes
    // fitted to the last width.
    if (qAbs(width - _lastWidth) < 0.5)
        return int(std::ceil(_text->size().height()));
    std::unique_ptr<QTextDocument> copy(_text->clone());
    copy->setTextWidth(std::max(1, width));
    return int(std::ceil(copy->size().height()));
}

QSize FlashcardText::sizeHint() const
{
    return {int(std::ceil(_text->idealWidth())), heightForWidth(int(_lastWidth))};
}

QSize FlashcardText::minimumSizeHint() const
{
    // The zero width lets a layout shrink the text freely. The height follows the current width,
    // which may not have reached the last build yet.
    return {0, heightForWidth(std::max(1, width()))};
}

void FlashcardText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const qreal available = std::max(1, width());
    // A change of height alone does not build again, so the resize that updateGeometry() may cause
    // ends here. The width is stored first because build() reads it.
    if (qAbs(available - _lastWidth) >= 0.5) {
        _lastWidth = available;
        build();
        updateGeometry();
    }
}

void FlashcardText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    _text->drawContents(&p, rect());
}

} // namespace tirven
