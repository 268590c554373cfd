// The frame of the host's top-level windows: a frameless window that paints its own dark
// caption band (wordmark or title, caption buttons, optional pin) and its resize borders, and
// moves and resizes through the window system. A content child fills the rest.
#pragma once

#include "host/caption_geometry.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace tirven {

class Win32Window : public QWidget {
public:
    Win32Window();
    ~Win32Window() override;

    /** Creates the hidden native window at `origin` with `size` (logical units) and then runs
     *  `onWindowCreated`, whose result it returns. */
    bool open(const QString &title, QPoint origin, QSize size);
    /** Shows the window in its normal state. */
    bool showFrame();
    /** Runs `onWindowDestroyed` once; closing the window does it too. */
    void destroyFrame();
    void setQuitOnClose(bool quit) { _quitOnClose = quit; }

    /** Makes `child` the content: it fills `contentArea` and gets the focus. */
    void setContent(QWidget *child);
    /** The area below the caption band, inside the borders, in logical units. */
    [[nodiscard]] QRect contentArea() const;
    /** A caption button's rectangle, in logical units. */
    [[nodiscard]] QRectF captionButtonRect(HitCode button) const;

    void invalidateCaption();
    void setCaptionColor(QColor color);
    void setNameColor(QColor color);
    void setPinAccent(QColor color);
    void setPinned(bool pinned);
    void enablePinButton();
    /** Loads the wordmark image; when it cannot be read the caption shows the title. */
    void loadWordmark(const QString &fileName);

    [[nodiscard]] QColor captionColor() const { return _captionColor; }
    [[nodiscard]] QColor nameColor() const { return _nameColor; }
    [[nodiscard]] QColor borderColor() const;
    [[nodiscard]] bool hasWordmark() const { return !_wordmark.isNull(); }
    [[nodiscard]] bool isActiveFrame() const { return _active; }
    [[nodiscard]] HitCode hoveredButton() const { return _hovered; }
    [[nodiscard]] HitCode pressedButton() const { return _pressed; }
    /** The window's DPI: 96 times its device pixel ratio. */
    [[nodiscard]] int dpi() const;
    /** The caption geometry for the window's current size, DPI and state (physical pixels). */
    [[nodiscard]] CaptionLayout layout() const;
    /** What the point `logical` (window coordinates) does. */
    [[nodiscard]] HitCode hitTest(QPointF logical) const;

protected:
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() { }
    virtual void onPinClicked() { }

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeContent();
    void paintCaption(QPainter &painter, const CaptionLayout &layout);
    void paintGlyph(QPainter &painter, HitCode button, const QRect &rect, QColor color, int dpi);
    void updateCursor(HitCode hit);

    bool _quitOnClose = false;
    QPointer<QWidget> _content;
    HitCode _hovered = HitCode::Nowhere;
    HitCode _pressed = HitCode::Nowhere;
    bool _active = true;
    bool _pinStyle = false;
    bool _pinned = false;
    QColor _captionColor{24, 24, 24};
    QColor _pinAccent{230, 228, 238};
    QColor _nameColor{121, 186, 255};
    QImage _wordmark;
    QImage _tintedWordmark; // the wordmark in the name colour, made when either changes
    QImage _shownWordmark; // the tinted wordmark at the size it was last drawn
};

/** `image` with its red, green and blue multiplied by `tint`'s (alpha kept). */
[[nodiscard]] QImage tintedImage(const QImage &image, QColor tint);

} // namespace tirven
