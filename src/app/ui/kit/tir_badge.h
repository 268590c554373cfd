// A pill-shaped text badge tinted with the brand accent.
#pragma once

#include <QWidget>

class QLabel;

namespace tirven {

class TirBadge final : public QWidget {
public:
    /** `textKey` becomes the key (objectName) of the text. */
    TirBadge(const QString &text, const QString &textKey, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *_label;
};

} // namespace tirven
