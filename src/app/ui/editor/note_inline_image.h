// One image shown inside rich text at its display width, with a small resize handle at its
// bottom-right corner: an image of a note page (its caption under it) or of a card side. The
// handle is dragged, stepped with the arrow keys or with the accessibility increase and decrease
// actions; only the end of a drag or a step hands on the new width, and only while the edit it
// began still applies (the same record in the same place).
#pragma once

#include "domain/notes/note_image.h"

#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tirven {

class StudyController;
class TirSpinner;
class NoteImageHandle;

/** One change of an image's width, opened when a drag or a step begins. */
struct NoteImageWidthEdit {
    /** Whether the change still applies: false drops a drag under way and stores nothing. */
    std::function<bool()> applies;
    /** Stores a width already within 120..1000 and other than the record's. */
    std::function<void(int)> store;
};

/** Where an inline image's bytes come from, where its new width goes and how it is keyed. */
struct NoteInlineImageSource {
    /** Reads the image's bytes by id. */
    std::function<QCoro::Task<QByteArray>(QString)> read;
    /** Opens a change of the record's width; none while it cannot be resized. */
    std::function<std::optional<NoteImageWidthEdit>(const NoteImageRef &)> edit;
    /** The control is keyed `keyPrefix` + id, its handle `keyPrefix` + "resize-" + id. */
    QString keyPrefix = QStringLiteral("note-image-");
    /** The caption is written under the picture; otherwise it only names the picture. */
    bool showsCaption = true;
    /** Shown in place of a picture whose bytes cannot be read. */
    QString unreadable;
};

/** Keyed `keyPrefix` + image id ("note-image-" on a note page); its handle `keyPrefix` +
 *  "resize-" + image id. */
class NoteInlineImage final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kStep = 20;
    static constexpr qreal kHandleArea = 26;
    static constexpr qreal kHandleSide = 12;
    static constexpr qreal kMaxShownHeight = 640;

    NoteInlineImage(NoteInlineImageSource source, NoteImageRef image, qreal availableWidth,
                    QWidget *parent = nullptr);
    /** An image of page `pageId`, whose width is stored through the study controller. */
    NoteInlineImage(StudyController &controller, QString disciplineId, QString pageId, NoteImageRef image,
                    qreal availableWidth, QWidget *parent = nullptr);
    ~NoteInlineImage() override;

    /** An image of a note page: read from the controller's store, resized on the page shown. */
    [[nodiscard]] static NoteInlineImageSource pageSource(StudyController &controller, QString disciplineId,
                                                          QString pageId);

    /** The owner rebuilt: a new record (a new width, caption) or a new width offered. */
    void rebuild(NoteImageRef image, qreal availableWidth);
    /** The same with another source (another page); a drag that no longer applies ends. */
    void rebuild(NoteInlineImageSource source, NoteImageRef image, qreal availableWidth);
    /** The page rebuilt: a new record, another page or a new width offered. */
    void rebuild(QString disciplineId, QString pageId, NoteImageRef image, qreal availableWidth);

    /** The width a record is shown at in `availableWidth`: its display width (or `wanted`) kept
     *  within min(120, most)..most, where most is the least of the offered width, 1000 and the
     *  width at which the picture is 640 px high. */
    [[nodiscard]] static qreal shownWidthFor(const NoteImage &image, qreal availableWidth,
                                             std::optional<qreal> wanted = std::nullopt);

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

    /** The edit a drag or a step acts on, opened when it begins, with the record it began on. */
    struct Edit {
        NoteImageWidthEdit edit;
        NoteImageRef image;
    };

    [[nodiscard]] std::optional<Edit> open() const;
    void commitWidth(const Edit &edit, qreal width);
    void rekey();
    void load();
    void relayout();
    [[nodiscard]] QSizeF pictureSize() const;

    NoteInlineImageSource _source;
    /** Set for an image of a note page: the page overload of `rebuild` makes its source. */
    QPointer<StudyController> _pageController;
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
    std::optional<Edit> _edit;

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
