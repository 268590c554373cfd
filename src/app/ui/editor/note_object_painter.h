// The text object handler of NoteTextField, private to ui/editor: in a header of its own so
// that moc sees it.
#pragma once

#include "ui/editor/note_math_view.h"
#include "ui/editor/note_text_field.h"

#include <QFontMetricsF>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QTextFormat>
#include <QTextObjectInterface>

#include <functional>
#include <optional>

namespace tirven {

namespace note_objects {

/** Properties of the object format that stands for an image or formula run. */
enum ObjectProperty {
    kind = QTextFormat::UserProperty + 1,
    imageId,
    mathText,
    mathKind,
    mathTop,
    mathBottom
};
constexpr int kImageKind = 1;
constexpr int kMathKind = 2;

} // namespace note_objects

/** Draws the image and formula runs, each standing for its one U+FFFC of the text. */
class NoteObjectPainter final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit NoteObjectPainter(QObject *parent)
        : QObject(parent)
    {
    }

    NoteTextField::ImageSource images;
    /** The size of the widget shown over an image, when one is. */
    std::function<std::optional<QSizeF>(const QString &imageId)> widgetSize;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        if (format.intProperty(note_objects::kind) == note_objects::kImageKind) {
            if (widgetSize) {
                if (const std::optional<QSizeF> size = widgetSize(imageIdOf(format)))
                    return *size;
            }
            const QImage image = picture(format);
            if (!image.isNull())
                return QSizeF(image.size()) / image.devicePixelRatio();
        }
        if (const std::optional<NoteMath> formula = mathOf(format))
            return layoutOf(*formula, format, Qt::black).size;
        const QFontMetricsF metrics(format.toCharFormat().font());
        return {metrics.horizontalAdvance(label(format)) + 6, metrics.height()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        const QTextCharFormat chars = format.toCharFormat();
        if (chars.hasProperty(QTextFormat::BackgroundBrush))
            painter->fillRect(rect, chars.background());
        if (format.intProperty(note_objects::kind) == note_objects::kImageKind) {
            // A widget drawn over the run shows the image; the layout only keeps its room.
            if (widgetSize && widgetSize(imageIdOf(format)))
                return;
            const QImage image = picture(format);
            if (!image.isNull()) {
                painter->drawImage(rect, image);
                return;
            }
        }
        if (const std::optional<NoteMath> formula = mathOf(format)) {
            paintNoteMath(*painter, layoutOf(*formula, format, painter->pen().color()), rect.topLeft());
            return;
        }
        painter->save();
        painter->setFont(chars.font());
        if (chars.hasProperty(QTextFormat::ForegroundBrush))
            painter->setPen(chars.foreground().color());
        painter->drawText(rect, Qt::AlignCenter, label(format));
        painter->restore();
    }

    /** How wide an inline formula may grow inside the text. */
    static constexpr qreal kMathMaxWidth = 360;

private:
    static std::optional<NoteMath> mathOf(const QTextFormat &format)
    {
        if (format.intProperty(note_objects::kind) != note_objects::kMathKind)
            return std::nullopt;
        const std::optional<NoteMathKind> kind =
            noteMathKindNamed(format.stringProperty(note_objects::mathKind));
        if (!kind)
            return std::nullopt;
        return NoteMath{*kind, format.stringProperty(note_objects::mathTop),
                        format.stringProperty(note_objects::mathBottom)};
    }
    // The run's style as the field gave it to the character format.
    static NoteMathLayout layoutOf(const NoteMath &formula, const QTextFormat &format,
                                   const QColor &onSurface)
    {
        const QTextCharFormat chars = format.toCharFormat();
        const QFont font = chars.font();
        NoteStyle style;
        style.fontSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        style.bold = font.bold();
        style.italic = font.italic();
        style.underline = font.underline();
        if (chars.hasProperty(QTextFormat::ForegroundBrush))
            style.color = chars.foreground().color().rgba();
        if (chars.hasProperty(QTextFormat::BackgroundBrush))
            style.highlight = chars.background().color().rgba();
        return layoutNoteMath(formula, style, kMathMaxWidth, onSurface);
    }

    static QString imageIdOf(const QTextFormat &format)
    {
        return format.stringProperty(note_objects::imageId);
    }
    QImage picture(const QTextFormat &format) const { return images ? images(imageIdOf(format)) : QImage(); }
    static QString label(const QTextFormat &format)
    {
        return format.intProperty(note_objects::kind) == note_objects::kImageKind
            ? QStringLiteral("[Imagem]")
            : format.stringProperty(note_objects::mathText);
    }
};

} // namespace tirven
