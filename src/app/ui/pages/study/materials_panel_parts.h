// The small painted pieces of the materials panel: its glyphs, category tabs and file rows, and
// the pure rules of its geometry and texts.
#pragma once

#include "domain/materials/study_material.h"
#include "ui/kit/tir_painted_icon.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QRect>
#include <QWidget>

#include <utility>

namespace tirven {

/** 72 pixels a row, or 160 when 14-pixel text at `textScale` is larger than 20 pixels. */
[[nodiscard]] int materialRowHeight(qreal textScale);
/** The list box: n rows, held between 72 and 296 pixels. */
[[nodiscard]] int materialListHeight(qsizetype rows, int rowHeight);
/** "1024 KB" below a mebibyte (kibibytes rounded up), "1.5 MB" from there on. */
[[nodiscard]] QString materialSizeText(qint64 size);

/**
 * The width the header leaves for the search field: the header's width less the title's (laid
 * out on one line), the icon box and its gap in planning mode (52), the gaps (12 and 4) and the
 * toggle (48), held between 0 and 240. The field stands in the header from 150 on.
 */
[[nodiscard]] qreal materialSearchRoom(qreal headerWidth, qreal titleWidth, bool planning);
inline constexpr qreal kMinInlineSearchRoom = 150;
/** The search row under the tabs holds the field at most this wide. */
inline constexpr int kMaxRowSearchWidth = 320;

/**
 * Where the four tabs (three categories, then "all") stand in an area `width` wide, 4 apart:
 * one row when wide (width ≥ 350 and compact), "all" taking 3/9 of (width − 12) and each
 * category 2/9; else two a row, each (width − 4) / 2. 38 high when compact, 48 otherwise.
 */
[[nodiscard]] QList<QRect> materialTabRects(int width, bool compact);

/** A tab's label does not shrink below this size; past it the label is cut with an ellipsis. */
inline constexpr int kMinTabTextSize = 10;
/**
 * The largest pixel size from `pixelSize` down to kMinTabTextSize at which `text` in `font` stands
 * whole in `box`, on one line or wrapped at its spaces; 0 when it does so at none of them.
 */
[[nodiscard]] int materialTabTextSize(QFont font, const QString &text, QSize box, int pixelSize);

/**
 * The rows [first, last) a list builds when scrolled to `offset` in a box `viewport` high: those
 * on screen and one more on each side, so that the focus can move on to the next row by key.
 */
[[nodiscard]] std::pair<qsizetype, qsizetype> materialRowWindow(qsizetype count, int rowHeight, int offset,
                                                                int viewport);

class PanelGlyph final : public TirPaintedIcon {
public:
    enum class Kind { search, searchOff, close, folder, upload, pdf, image };
    explicit PanelGlyph(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return _kind; }
    void setKind(Kind kind);
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;
    static void paint(QPainter &painter, qreal side, Kind kind, const QColor &color);

private:
    Kind _kind;
};

/**
 * A category tab: its label and count, underlined in the accent while selected. The label shrinks
 * (to the size its area gives every tab) and wraps to stand whole in a narrow tab; only below the
 * smallest size is it cut, and then its tooltip reads it whole.
 */
class PanelTab final : public QAbstractButton {
public:
    explicit PanelTab(QWidget *parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return _selected; }
    void setTextScale(qreal scale);
    [[nodiscard]] QSize sizeHint() const override;

    /** Where the label is drawn. */
    [[nodiscard]] QRect textBox() const;
    /** The label's font at `pixelSize`, in the (wider) weight of the selected tab. */
    [[nodiscard]] QFont labelFont(int pixelSize) const;
    /** The size the label is drawn at; 0 until the area has placed the tab. */
    [[nodiscard]] int textSize() const { return _textSize; }
    /** Whether the label stands whole at that size (else it is cut and its tooltip reads it). */
    [[nodiscard]] bool showsWholeText() const { return _whole; }
    void setTextSize(int pixelSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
    bool _whole = true;
    int _textSize = 0;
    qreal _textScale = 1;
};

/** The area of the four tabs, laid out by materialTabRects for its width and the density. */
class PanelTabArea final : public QWidget {
public:
    explicit PanelTabArea(QWidget *parent = nullptr);

    void addTab(PanelTab *tab);
    [[nodiscard]] const QList<PanelTab *> &tabs() const { return _tabs; }
    void setTextScale(qreal scale);
    /** Whether the tabs take their compact form now (the session controls' density). */
    [[nodiscard]] bool isCompact() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    /** Places the tabs again; the panel calls it when the density may have changed. */
    void arrange();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitLabels();

    QList<PanelTab *> _tabs;
    qreal _textScale = 1;
    // What the labels' common size was last fitted to: texts and boxes, scale and font.
    QStringList _fittedTexts;
    QList<QSize> _fittedBoxes;
    qreal _fittedScale = 0;
    QFont _fittedFont;
};

/** One file: its type square, name (two lines at most) and extension · size · category. */
class PanelRow final : public QWidget {
    Q_OBJECT

public:
    PanelRow(StudyMaterialRef material, QString categoryLabel, qreal textScale = 1,
             QWidget *parent = nullptr);
    [[nodiscard]] const StudyMaterialRef &material() const { return _material; }
    [[nodiscard]] QString subtitle() const;

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    StudyMaterialRef _material;
    QString _categoryLabel;
    qreal _textScale = 1;
};

} // namespace tirven
