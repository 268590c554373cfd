// The mask drawing control of the card editor: the picture of an image-mask card with its masks
// over it. A drag on the picture draws a new mask, a drag inside a mask moves it, a drag from the
// selected mask's bottom-right corner resizes it; a tap selects; Delete or Backspace removes the
// selected mask and the arrow keys nudge it. The control keeps only the selection and the gesture
// under way: every finished change goes to `onChanged` as a whole new list, and the owner hands
// the list it keeps back through `setMasks`.
#pragma once

#include "domain/flashcards/card_mask.h"
#include "domain/notes/note_image.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace tirven {

struct OcclusionEditorArgs {
    /** Reads a stored picture's bytes by id. */
    std::function<QCoro::Task<QByteArray>(QString)> read;
    NoteImageRef image;
    QList<CardMask> masks;
    std::function<void(const QList<CardMask> &)> onChanged;
    /** Key presses the control does not use itself; true when handled. */
    std::function<bool(QKeyEvent *)> onKey;
    /** The lowest number a new mask may take. */
    int firstNumber = 1;
    qreal maxHeight = 460;
};

/**
 * Keys: "card-occlusion-editor" (the control, which holds the keyboard focus),
 * "card-occlusion-canvas" (the surface over the picture that takes the pointer) and
 * "card-occlusion-mask-" + number for each drawn mask.
 */
class OcclusionEditor final : public QWidget {
public:
    enum class Drag { none, draw, move, resize };

    explicit OcclusionEditor(OcclusionEditorArgs args, QWidget *parent = nullptr);

    /** Another picture: its bytes are read again; the old one shows until they arrive. */
    void setImage(const NoteImageRef &image);
    void setMasks(const QList<CardMask> &masks);
    [[nodiscard]] const QList<CardMask> &masks() const { return _args.masks; }
    [[nodiscard]] const NoteImageRef &image() const { return _args.image; }

    /** The selected mask's number while a mask of the list has it. */
    [[nodiscard]] std::optional<int> selected() const;
    /** Removes the selected mask (reported through `onChanged`); false when none is selected. */
    bool removeSelected();
    /** The box the picture fills, in this control's coordinates. */
    [[nodiscard]] QRectF pictureBox() const;
    /** The mask as the gesture under way shapes it. */
    [[nodiscard]] const std::optional<CardMask> &draft() const { return _draft; }
    /** "loading", "ready", "unreadable" or "undecodable". */
    [[nodiscard]] QString pictureState() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The canvas's gestures, in fractions of the picture, and its pointer in its own pixels.
    void tapAt(QPointF pixel);
    void dragDown(QPointF pixel);
    void dragMove(QPointF pixel);
    void dragUp();

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Canvas;
    class MaskBox;
    enum class Picture { loading, ready, unreadable, undecodable };

    QCoro::Task<> readPicture(QString id, quint64 generation);
    [[nodiscard]] QPointF fraction(QPointF pixel) const;
    [[nodiscard]] std::optional<CardMask> maskAt(QPointF point) const;
    [[nodiscard]] bool onCorner(const CardMask &mask, QPointF pixel) const;
    [[nodiscard]] QRectF rectOf(const CardMask &mask) const;
    [[nodiscard]] bool usesKey(const QKeyEvent *event) const;
    /** Forgets the gesture under way without reporting anything. */
    void dropGesture();
    void nudge(double dx, double dy);
    void replace(const CardMask &mask);
    void place();
    void announce();

    OcclusionEditorArgs _args;
    Canvas *_canvas = nullptr;
    QList<MaskBox *> _boxes;
    std::optional<int> _selectedNumber;
    Drag _drag = Drag::none;
    QPointF _dragStart;
    std::optional<CardMask> _draft;
    std::optional<CardMask> _dragOrigin;
    QImage _picture;
    Picture _state = Picture::loading;
    QString _readId;
    quint64 _generation = 0;
};

} // namespace tirven
