// The preset discipline colours as a wrapping row of 44 × 44 swatches: the current colour marked,
// the colours other disciplines use faded and disabled (the controller refuses two disciplines
// with one colour). It keeps no choice of its own: the owner sets the new selection.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

namespace tirven {

class DisciplineColorSwatch;

class DisciplineColorPicker final : public QWidget {
public:
    static constexpr int kSwatch = 44;
    static constexpr int kGap = 6;

    using Changed = std::function<void(quint32 color)>;

    /** Keys: `keyPrefix` + "-" + index; the 24th swatch "Personalizada" only for a colour
     *  outside the presets. */
    DisciplineColorPicker(QString keyPrefix, quint32 selected, QSet<quint32> used, Changed onChanged,
                          QWidget *parent = nullptr);

    /** Redraws with `color` selected. */
    void setSelected(quint32 color);
    [[nodiscard]] quint32 selected() const { return _selected; }
    [[nodiscard]] const QList<DisciplineColorSwatch *> &swatches() const { return _swatches; }

    /** The preset's name ("Azul claro" …), "Personalizada" beyond them. */
    [[nodiscard]] static QString swatchName(int index);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void place();

    QString _keyPrefix;
    quint32 _selected;
    QSet<quint32> _used;
    Changed _onChanged;
    QList<DisciplineColorSwatch *> _swatches;
};

} // namespace tirven
