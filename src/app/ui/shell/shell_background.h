// The window's background: the canvas tone with the wallpaper picture over it, scaled to cover
// the window. It fills its parent whenever that is resized (the parent is laid out after the
// shell when the window shows) and is the bottom layer of the live backdrop that the glass panels
// show. The picture scaled to the window is kept: a repaint of anything above it is a plain
// copy, and the backdrop's capture is taken from it instead of scaling the picture again.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace tirven {

class LiveBackdrop;

class ShellBackground final : public QWidget {
public:
    /** Key "app-background-layer"; registers itself as layer 0 of `backdrop`. */
    ShellBackground(QWidget *parent, LiveBackdrop &backdrop);

    void setPicture(const QImage &picture);
    [[nodiscard]] const QImage &picture() const { return _picture; }
    /** How many times the picture was scaled (once per size, picture and tone, whoever shows it). */
    [[nodiscard]] int scalings() const { return _scalings; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /** Scales the picture to the window again when the size, picture or tone changed (true). */
    bool ensureScaled();
    void paintLayer(QPainter &p, const QSizeF &size);

    QPointer<LiveBackdrop> _backdrop;
    QImage _picture;
    QImage _scaled;
    qint64 _scaledKey = 0;
    QColor _scaledCanvas;
    qint64 _capturedKey = 0;
    QColor _capturedCanvas;
    int _scalings = 0;
};

} // namespace tirven
