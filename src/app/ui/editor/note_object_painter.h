// The text object handler of NoteTextField, private to ui/editor: in a header of its own so
// that moc sees it.
#pragma once

#include "ui/editor/note_text_field.h"

#include <QFontMetricsF>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QTextFormat>
#include <QTextObjectInterface>

namespace tirven {

namespace note_objects {

/** Properties of the object format that stands for an image or formula run. */
enum ObjectProperty { kind = QTextFormat::UserProperty + 1, imageId, mathText };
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

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        if (format.intProperty(note_objects::kind) == note_objects::kImageKind) {
            const QImage image = picture(format);
            if (!image.isNull())
                return QSizeF(image.size()) / image.devicePixelRatio();
        }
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
            const QImage image = picture(format);
            if (!image.isNull()) {
                painter->drawImage(rect, image);
                return;
            }
        }
        painter->save();
        painter->setFont(chars.font());
        if (chars.hasProperty(QTextFormat::ForegroundBrush))
            painter->setPen(chars.foreground().color());
        painter->drawText(rect, Qt::AlignCenter, label(format));
        painter->restore();
    }

private:
    QImage picture(const QTextFormat &format) const
    {
        return images ? images(format.stringProperty(note_objects::imageId)) : QImage();
    }
    static QString label(const QTextFormat &format)
    {
        return format.intProperty(note_objects::kind) == note_objects::kImageKind
            ? QStringLiteral("[Imagem]")
            : format.stringProperty(note_objects::mathText);
    }
};

} // namespace tirven
