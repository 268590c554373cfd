// One image of a note page shown inside the page's text at its display width, with its caption
// under it and a small resize handle at its bottom-right corner. The handle is dragged, stepped
// with the arrow keys or with the accessibility increase and decrease actions; only the end of a
// drag or a step stores the new width, and only into the very page and document it began on.
#pragma once

#include "domain/notes/note_document.h"
#include "domain/notes/note_image.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace tirven {

class StudyController;
class TirSpinner;
class NoteImageHandle;

/** Keyed "note-image-" + image id; its handle "note-image-resize-" + image id. */
class NoteInlineImage final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kStep = 20;
    static constexpr qreal kHandleArea = 26;
    static constexpr qreal kHandleSide = 12;
    static constexpr qreal kMaxShownHeight = 640;

    NoteInlineImage(StudyController &controller, QString disciplineId, QString pageId, NoteImageRef image,
                    qreal availableWidth, QWidget *parent = nullptr);
    ~NoteInlineImage() override;

    /** The page rebuilt: a new record (a new width, caption), another page or a new width offered. */
    void rebuild(QString disciplineId, QString pageId, NoteImageRef image, qreal availableWidth);

    /** The widest the image may be shown: the offered width, 1000 and a height of 640 px. */
    [[nodiscard]] qreal maximum() const;
    /** A width brought within min(120, maximum)..maximum. */
    [[nodiscard]] qreal clampWidth(qreal width) const;
    [[nodiscard]] qreal shownWidth() const { return _shownWidth; }
    [[nodiscard]] bool isDragging() const { return _edit.has_value(); }
    [[nodiscard]] NoteImageHandle *handle() const { return _handle; }
    /** The text shown in place of the picture, if any (unreadable or undecodable image). */
    [[nodiscard]] QString failureText() const { return _failure; }
    [[nodiscard]] bool isLoaded() const { return !_loading; }

    /** Stores the width shown plus `delta` (an arrow key, an accessibility action). */
    void step(qreal delta);
    void startDrag(QPointF globalPosition);
    void updateDrag(QPointF globalPosition);
    void finishDrag();
    void cancelDrag();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class NoteImageHandle;

    /** What a drag or a step acts on, taken when it begins. */
    struct EditContext {
        QPointer<StudyController> controller;
        QString disciplineId;
        QString pageId;
        NoteDocumentRef document;
        qint64 revision = 0;
        NoteImageRef image;
    };

    [[nodiscard]] std::optional<EditContext> capture() const;
    [[nodiscard]] bool applies(const EditContext &context) const;
    void commitWidth(const EditContext &context, qreal width);
    void load();
    void relayout();
    [[nodiscard]] QSizeF pictureSize() const;

    QPointer<StudyController> _controller;
    QString _disciplineId;
    QString _pageId;
    NoteImageRef _image;
    qreal _availableWidth;

    bool _loading = true;
    QImage _picture;
    QString _failure;
    quint64 _loadGeneration = 0;

    bool _hovered = false;
    std::optional<qreal> _dragWidth;
    qreal _shownWidth = 0;
    QPointF _dragOrigin;
    qreal _dragStartWidth = 0;
    qreal _dragScale = 1;
    std::optional<EditContext> _edit;

    TirSpinner *_spinner = nullptr;
    QLabel *_caption = nullptr;
    NoteImageHandle *_handle = nullptr;
};

/** The resize handle: focusable, dragged with the mouse, stepped with the arrow keys. */
class NoteImageHandle final : public QWidget {
    Q_OBJECT

public:
    explicit NoteImageHandle(NoteInlineImage &image);

    [[nodiscard]] NoteInlineImage &image() const { return _image; }
    /** The spoken value for a width: "240 pixels de largura". */
    [[nodiscard]] static QString widthText(qreal width);
    /** Fully drawn (hovered, focused or dragging); otherwise transparent but still reacting. */
    [[nodiscard]] bool isShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    NoteInlineImage &_image;
};

} // namespace tirven
