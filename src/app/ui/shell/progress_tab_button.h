// One tab of the progress page's switch: a rounded button whose tint, border and label show
// whether it is the tab on view; the change fades in over 180 ms (at once under reduced motion).
#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace tirven {

class ProgressTabButton final : public QAbstractButton {
    Q_OBJECT

public:
    ProgressTabButton(const QString &key, const QString &label, QWidget *parent = nullptr);

    /** Checked for assistive technology; a click never unchecks it, the page decides. */
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return isChecked(); }
    /** 36 high when the session controls are compact, else 48. */
    void setCompact(bool compact);

    /** How far the look has gone towards the selected one (0…1). */
    [[nodiscard]] qreal selectedAmount() const { return _amount; }
    [[nodiscard]] QColor fillColor() const;
    [[nodiscard]] QColor borderColor() const;
    [[nodiscard]] QColor labelColor() const;
    [[nodiscard]] QFont labelFont() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { }

private:
    bool _compact = false;
    qreal _amount = 0;
    QVariantAnimation *_fade;
};

} // namespace tirven
