// What the window shows while the app starts: a dark fill with the closed book in the middle.
#pragma once

#include <QImage>
#include <QWidget>

namespace tirven {

class StartupPreview final : public QWidget {
public:
    explicit StartupPreview(QWidget *parent = nullptr);

    static constexpr QRgb kBackground = 0xFF0F0F12;
    static constexpr int kBookSize = 84;

    /** Where the book is drawn in a view of `size`. */
    [[nodiscard]] static QRect bookRect(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage _book;
};

} // namespace tirven
