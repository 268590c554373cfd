// The small painted pieces of the materials panel: its glyphs, category tabs and file rows, and
// the pure rules of its geometry and texts.
#pragma once

#include "domain/materials/study_material.h"
#include "ui/kit/tir_painted_icon.h"

#include <QAbstractButton>
#include <QWidget>

namespace tirven {

/** 72 pixels a row, or 160 when 14-pixel text at `textScale` is larger than 20 pixels. */
[[nodiscard]] int materialRowHeight(qreal textScale);
/** The list box: n rows, held between 72 and 296 pixels. */
[[nodiscard]] int materialListHeight(qsizetype rows, int rowHeight);
/** "1024 KB" below a mebibyte (kibibytes rounded up), "1.5 MB" from there on. */
[[nodiscard]] QString materialSizeText(qint64 size);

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

/** A category tab: its label and count, underlined in the accent while selected. */
class PanelTab final : public QAbstractButton {
public:
    explicit PanelTab(QWidget *parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return _selected; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
};

/** One file: its type square, name (two lines at most) and extension · size · category. */
class PanelRow final : public QWidget {
    Q_OBJECT

public:
    PanelRow(StudyMaterialRef material, QString categoryLabel, QWidget *parent = nullptr);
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
};

} // namespace tirven
