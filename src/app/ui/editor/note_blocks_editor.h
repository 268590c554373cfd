// The note editor control: the text of one NoteEditingController shown as a column of text
// fields, one per alignment segment, that behaves as one editor. There is one selection (the
// controller's); the keyboard focus follows the caret from field to field; arrows, Ctrl+Home,
// Ctrl+End, Backspace and Delete cross the edges of the fields; Ctrl+A and Shift-extension
// select across them; copy and cut take a selection that spans fields.
//
// The page that shows it owns the controller and a NoteEditorFocus, whose requestFocus() gives
// the keyboard back to the field holding the caret (toolbars, menus and dialogs call it after a
// tool was used). Used by the notes page, floating notes and the card editor.
#pragma once

#include "application/editor/note_editing_controller.h"
#include "ui/editor/note_text_field.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMouseEvent;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

class NoteSegmentController;

/** The focus scope of one editor: hands focus requests to the field that holds the caret. */
class NoteEditorFocus final {
public:
    /** The field to forward to, set by the editor that shows this scope. */
    std::function<QWidget *()> caretBlock;

    /** Focuses the caret's field, or the scope widget when there is none. */
    void requestFocus() const;
    /** The editor widget standing for the scope; set by the editor. */
    QPointer<QWidget> scope;
    /** True when the focus is anywhere inside the scope. */
    [[nodiscard]] bool hasFocus() const;
};

struct NoteBlocksEditorOptions {
    /** The fields' font (pixel size and family) and line height factor. */
    QFont font;
    qreal lineHeight = 1.6;
    /** Minimum height, in lines of `font`. */
    int minLines = 1;
    /** The field holding the caret takes the focus when first shown. */
    bool autofocus = false;
    bool readOnly = false;
    /** Shown in the first field while the document is empty. */
    QString hintText;
    /** No padding (card sides); else 12 px above the first and below the last field. */
    bool collapsed = false;
    /** objectName of the first field; the others are `blockKeyPrefix` + "-" + index. */
    QString editorKey = QStringLiteral("note-editor");
    QString blockKeyPrefix = QStringLiteral("note-block");
    /** The context menu of every field; without one, the field's own. */
    NoteTextField::ContextMenu contextMenu;
    /** The spoken name of every field. */
    QString accessibleName = QStringLiteral("Texto da anotação");
    /** The host's keys, tried before the editor's own; true when handled. */
    NoteTextField::KeyHook keys;
};

class NoteBlocksEditor final : public QWidget {
    Q_OBJECT

public:
    NoteBlocksEditor(NoteEditingController &controller, NoteEditorFocus &focus,
                     NoteBlocksEditorOptions options, QWidget *parent = nullptr);
    ~NoteBlocksEditor() override;

    /** The picture of an image run; without one images show "[Imagem]". */
    void setImageSource(NoteTextField::ImageSource source);
    /** Widgets shown over the image runs (see NoteTextField::ImageWidget). */
    void setImageWidget(NoteTextField::ImageWidget make);
    /** A double click on a formula of any block (see NoteTextField::MathOpen). */
    void setMathOpen(NoteTextField::MathOpen open);
    /** Every field asks its image widget builder again. */
    void refreshImageWidgets();
    /** The widget shown over image `imageId` in any field, or null. */
    [[nodiscard]] QWidget *imageWidget(const QString &imageId) const;
    /** Files dropped on any field. */
    void setFileDrop(NoteTextField::FileDrop drop);
    /** The field of segment `index`, or null. */
    [[nodiscard]] NoteTextField *field(qsizetype index) const;
    [[nodiscard]] qsizetype fieldCount() const { return qsizetype(_blocks.size()); }

    struct BlockHit {
        NoteTextField *field = nullptr;
        /** Vertical distance from the point to the field, 0 inside it. */
        int distance = 0;
        qsizetype index = 0;
        /** Document offset where the segment starts. */
        qsizetype start = 0;
    };
    /** The nearest field to a global point (only vertical distance counts; ties go up). */
    [[nodiscard]] std::optional<BlockHit> blockAt(const QPoint &globalPoint) const;
    /** Scrolls so that document `offset` is visible. */
    void showOffset(qsizetype offset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Block;

    void rebuild();
    void follow();
    bool blockKey(qsizetype index, QKeyEvent *event);
    std::optional<qsizetype> acrossOffset(qsizetype index, bool up) const;
    void moveCaret(qsizetype offset);
    void setExtent(qsizetype extent);
    void relayoutField(NoteTextField *field);
    QWidget *caretField() const;
    /** What the focus scope does, without reaching the scope: the page may destroy it first. */
    [[nodiscard]] bool focusInside() const;
    void focusCaret();
    /** A mouse drag that leaves its field selects across fields; true when it took the event. */
    bool dragEvent(QWidget *viewport, QMouseEvent *event);

    NoteEditingController &_controller;
    /** Null once the controller is gone (a page may destroy it before its child widgets). */
    QPointer<NoteEditingController> _controllerAlive;
    /** Shared with the focus scope, which may outlive the editor or die before it. */
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    NoteBlocksEditorOptions _options;
    std::vector<std::unique_ptr<Block>> _blocks;
    QList<NoteAlign> _aligns;
    QScrollArea *_scroll = nullptr;
    QWidget *_column = nullptr;
    QVBoxLayout *_layout = nullptr;
    ListenerId _listener = 0;
    bool _followPending = false;
    /** The field a mouse drag began in, and whether it has left that field. */
    std::optional<qsizetype> _dragBlock;
    bool _dragAcross = false;
    NoteTextField::ImageSource _images;
    NoteTextField::ImageWidget _imageWidget;
    NoteTextField::MathOpen _mathOpen;
    NoteTextField::FileDrop _fileDrop;
};

/** Copies the selection across fields as plain text, and on `cut` removes it. False with one
 *  segment, so the field's own copy or cut runs. */
bool copyNoteBlocks(NoteEditingController &controller, bool cut);
/** The context menu of a field: the field's own items, with Paste calling `paste` and, when the
 *  note has several fields, Copy and Cut taking the whole selection (`copyNoteBlocks`); after a
 *  cut `restoreFocus` gives the keyboard back. The caller shows and deletes it. */
[[nodiscard]] QMenu *noteBlocksMenu(NoteTextField &field, NoteEditingController &controller,
                                    std::function<void()> restoreFocus, std::function<void()> paste);
/** Ctrl+L, E, R, J: left, centre, right, justify; none for any other key. */
[[nodiscard]] std::optional<NoteAlign> noteAlignForKey(int key);

} // namespace tirven
