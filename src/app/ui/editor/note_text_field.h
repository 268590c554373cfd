// The text field of one alignment segment: Qt's own rich text engine (QTextEdit) showing the
// segment's slice of a NoteEditingController. Input methods, selection, bidirectional text,
// scrolling and accessibility come from Qt; every change the user makes is read back as plain
// text, caret and composing range and handed to the segment controller, which turns it into a
// document edit. The field then takes the controller's text and styles back, so the shared
// document stays the one truth.
#pragma once

#include "application/editor/note_segment_controller.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTextEdit>

#include <functional>

class QMenu;

namespace tirven {

class NoteTextField final : public QTextEdit {
    Q_OBJECT

public:
    /** The character format type of image and formula runs. */
    static constexpr int kObjectFormat = QTextFormat::UserObject + 17;

    /** The picture of an image run by its id; a null image shows "[Imagem]". */
    using ImageSource = std::function<QImage(const QString &imageId)>;
    /**
     * A widget shown over an image run instead of its picture: `existing` (the one shown for that
     * id, or null) brought up to date or a new one, built for `availableWidth` (the field's
     * width); null draws the picture. The field owns what it returns.
     */
    using ImageWidget =
        std::function<QWidget *(const QString &imageId, qreal availableWidth, QWidget *existing)>;
    /** Local files dropped on the field, with the drop point in global coordinates. */
    using FileDrop = std::function<void(const QStringList &paths, const QPoint &globalPoint)>;
    /** A double click on a formula, with the formula's offset in the shared document. */
    using MathOpen = std::function<void(qsizetype offset)>;
    /** The block editor's keys, tried before the field's own; true when handled. */
    using KeyHook = std::function<bool(QKeyEvent *)>;
    /** Builds the field's context menu; the field shows it and deletes it. */
    using ContextMenu = std::function<QMenu *(NoteTextField &)>;
    /** The most a paste may insert at once, in UTF-16 units. */
    static constexpr qsizetype kMaxPasteLength = 1'000'000;

    NoteTextField(NoteSegmentController &segment, QWidget *parent = nullptr);
    ~NoteTextField() override;

    [[nodiscard]] NoteSegmentController &segment() const { return _segment; }
    void setImageSource(ImageSource source);
    void setImageWidget(ImageWidget make);
    /** Asks the image widget builder again for every image run (the page's records changed). */
    void refreshImageWidgets();
    /** The widget over image `imageId`, or null. */
    [[nodiscard]] QWidget *imageWidget(const QString &imageId) const;
    void setFileDrop(FileDrop drop) { _fileDrop = std::move(drop); }
    void setKeyHook(KeyHook hook) { _keyHook = std::move(hook); }
    void setMathOpen(MathOpen open) { _mathOpen = std::move(open); }
    void setContextMenu(ContextMenu menu) { _contextMenu = std::move(menu); }
    /** Line height as a factor of the font's (1.6 for notes). */
    void setLineHeight(qreal factor);
    /** The text Qt holds, in the document's form (line breaks as "\n"). */
    [[nodiscard]] QString fieldText() const;
    /** The height that shows the whole text without scrolling. */
    [[nodiscard]] int contentHeight() const;
    /** Where the field's local `offset` is drawn, in field coordinates. */
    [[nodiscard]] QRect caretRectAt(qsizetype offset) const;
    /** The local offset nearest to a point in field coordinates. */
    [[nodiscard]] qsizetype offsetAt(const QPoint &point) const;
    /** Whether the visual line holding local `offset` is the first / the last of the field. */
    [[nodiscard]] bool onFirstLine(qsizetype offset) const;
    [[nodiscard]] bool onLastLine(qsizetype offset) const;

Q_SIGNALS:
    void contentHeightChanged();
    void caretMoved();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    [[nodiscard]] QMimeData *createMimeDataFromSelection() const override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    struct AppliedPiece {
        NoteSpanPiece piece;
        /** The piece's last character leaves room for the "[" of the cloze after it. */
        bool gapAfter = false;
        friend bool operator==(const AppliedPiece &, const AppliedPiece &) = default;
    };

    void pull();
    void push();
    /** Pushes now, or once the event being handled is done (Qt edits in several steps). */
    void schedulePush();
    void replaceText(const QString &text);
    /** True when it formatted anything or a piece went away. */
    bool applyPieces(const QList<NoteSpanPiece> &pieces);
    /** Keeps the applied pieces in step with an edit Qt made itself (typing, a paste), so that
     *  only the pieces the edit touched are formatted again. */
    void followEdit(int position, int removed, int added);
    /** The index of the character format Qt holds at `position`, -1 past the text. */
    [[nodiscard]] int formatIndexAt(int position) const;
    /** Builds, refreshes (`refresh`) and drops the widgets of the image runs in the text. */
    void syncImageWidgets(bool refresh);
    /** Moves every image widget over its run, once the event being handled is done. */
    void schedulePlacing();
    void placeImageWidgets();
    [[nodiscard]] QStringList droppedFiles(const QMimeData *data) const;

    NoteSegmentController &_segment;
    ListenerId _listener = 0;
    ImageSource _imageSource;
    MathOpen _mathOpen;
    ImageWidget _imageWidget;
    FileDrop _fileDrop;
    QHash<QString, QPointer<QWidget>> _imageWidgets;
    bool _placePending = false;
    /** The width the image widgets were last built for. */
    int _imageWidth = -1;
    KeyHook _keyHook;
    ContextMenu _contextMenu;
    QObject *_objects = nullptr;
    bool _syncing = false;
    QList<AppliedPiece> _applied;
    int _eventDepth = 0;
    bool _pushPending = false;
    int _lastHeight = -1;
    qreal _lineHeight = 1.0;
};

} // namespace tirven
