// A section's title row: an optional accent icon, the text in bold and an
// optional trailing control.
#pragma once

#include <QWidget>

class QLabel;

namespace tirven {

class TirPaintedIcon;

class SectionTitle final : public QWidget {
public:
    /** Takes ownership of `icon` and `trailing` (either may be null). */
    explicit SectionTitle(const QString &text, TirPaintedIcon *icon = nullptr, QWidget *trailing = nullptr,
                          QWidget *parent = nullptr);

    [[nodiscard]] QLabel *label() const { return _label; }
    [[nodiscard]] TirPaintedIcon *icon() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_label;
    TirPaintedIcon *_icon;
};

} // namespace tirven
