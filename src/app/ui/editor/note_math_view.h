// Drawing of one inline formula (fraction, binomial, superscript, subscript) as a plain layout of
// text pieces in the run's style, and the one-line preview of a ready formula. Nothing is
// typeset or computed: each part is an ordinary line of text.
#pragma once

#include "domain/notes/note_document.h"
#include "domain/notes/note_math.h"
#include "domain/notes/note_style.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;

namespace tirven {

/** Where every piece of one formula goes, in the formula's own coordinates (padding included). */
struct NoteMathLayout {
    struct Piece {
        QString text;
        QRectF box;
        QFont font;
        /** Centred and wrapped inside the box (the parts of a fraction or binomial). */
        bool centred = false;
        /** Stretched to fill the box exactly (the brackets of a binomial). */
        bool stretched = false;
    };

    static constexpr qreal kLineHeight = 1.25;
    static constexpr qreal kPadding = 4;

    QSizeF size;
    QList<Piece> pieces;
    /** The bar of a fraction; none for the other kinds. */
    std::optional<QRectF> bar;
    QColor color;
    std::optional<QColor> highlight;
    /** The pixel size of the script part and how far the lowered part moves down (scripts only). */
    qreal scriptSize = 0;
    qreal shift = 0;
};

/**
 * The layout of `math` in `style`, at most about `maxWidth` wide. `onSurface` is the colour of a
 * run without its own; `textScale` is the user's text scale (1 where the page lays math out
 * unscaled).
 */
[[nodiscard]] NoteMathLayout layoutNoteMath(const NoteMath &math, const NoteStyle &style, qreal maxWidth,
                                            const QColor &onSurface, qreal textScale = 1);

/** Paints a layout with its top left corner at `origin`. */
void paintNoteMath(QPainter &painter, const NoteMathLayout &layout, QPointF origin);

/** One formula as a control sized to its content; its accessible name is the spoken formula. */
class NoteMathView final : public QWidget {
public:
    NoteMathView(NoteMath math, NoteStyle style, qreal maxWidth, QWidget *parent = nullptr);

    void setMath(NoteMath math);
    void setMaxWidth(qreal maxWidth);
    void setTextScale(qreal scale);
    [[nodiscard]] const NoteMath &math() const { return _math; }
    [[nodiscard]] NoteMathLayout currentLayout() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    NoteMath _math;
    NoteStyle _style;
    qreal _maxWidth;
    qreal _textScale = 1;
};

/**
 * A ready formula (text and math runs) as one line: text in the preview's own style, each formula
 * laid out in the width given divided by the text scale (when that is above 1).
 */
class NoteFormulaPreview final : public QWidget {
public:
    static constexpr QRgb kTextColor = 0xFFECEAF2;
    static constexpr qreal kFontSize = 16;

    explicit NoteFormulaPreview(NoteDocumentRef document, QWidget *parent = nullptr);

    void setTextScale(qreal scale);
    /** The width each formula of the line may take when the line is `width` wide. */
    [[nodiscard]] qreal mathWidthFor(qreal width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Placed {
        QString text;
        std::optional<NoteMathLayout> math;
        QRectF box;
    };
    [[nodiscard]] QList<Placed> place(qreal width, qreal *height) const;
    [[nodiscard]] QFont textFont() const;

    NoteDocumentRef _document;
    qreal _textScale = 1;
};

/** The font of every formula piece: the app's family, then the symbol fallbacks, at `pixelSize`. */
[[nodiscard]] QFont noteMathFont(const QFont &base, qreal pixelSize, bool bold, bool italic, bool underline);

} // namespace tirven
