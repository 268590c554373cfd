/*
 * Edits one note as a column of text fields, one per run of equal alignment, over a single
 * controller that holds the text and the selection. A change in the controller reaches follow,
 * which rebuilds the fields when the runs differ and then brings the focus to the field holding
 * the selection's moving end. Keys and mouse drags that cross from one field to another are caught
 * before the field sees them and turned into offsets of the whole note. Free functions add copy,
 * cut and a context menu that work across the fields.
 */
#include "ui/editor/note_blocks_editor.h"

#include "application/editor/note_segment_controller.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/widget_colors.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

// Prefers the field with the caret. When the callback gives nothing, as after the editor or its
// controller is gone, the focus goes to the scope widget if there is one.
void NoteEditorFocus::requestFocus() const
{
    QWidget *target = caretBlock ? caretBlock() : nullptr;
    if (target && target != scope)
        target->setFocus(Qt::OtherFocusReason);
    else if (scope)
        scope->setFocus(Qt::OtherFocusReason);
}

bool NoteEditorFocus::hasFocus() const
{
    QWidget *focused = QApplication::focusWidget();
    return scope && focused && (focused == scope || scope->isAncestorOf(focused));
}

bool NoteBlocksEditor::focusInside() const
{
    QWidget *focused = QApplication::focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

void NoteBlocksEditor::focusCaret()
{
    QWidget *target = caretField();
    (target ? target : this)->setFocus(Qt::OtherFocusReason);
}

// Both pointers are plain references. The segment controller is a child of its field, so deleting
// the field frees the pair, while dropping a Block from the list frees neither.
struct NoteBlocksEditor::Block {
    NoteSegmentController *segment = nullptr;
    NoteTextField *field = nullptr;
};

namespace {

Qt::Alignment alignmentOf(NoteAlign align)
{
    switch (align) {
    case NoteAlign::center:
        return Qt::AlignHCenter;
    case NoteAlign::right:
        return Qt::AlignRight;
    case NoteAlign::justify:
        return Qt::AlignJustify;
    case NoteAlign::left:
        break;
    }
    return Qt::AlignLeading;
}

} // namespace

NoteBlocksEditor::NoteBlocksEditor(NoteEditingController &controller, NoteEditorFocus &focus,
                                   NoteBlocksEditorOptions options, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _controllerAlive(&controller)
    , _options(std::move(options))
{
    // Keeps Tab and clicks from resting on the holder itself; focusCaret can still give it the
    // focus from code when there is no field.
    setFocusPolicy(Qt::NoFocus);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"note-editor-scroll"_s);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(_scroll->verticalScrollBar());
    _column = new QWidget;
    _column->setAutoFillBackground(false);
    _layout = new QVBoxLayout(_column);
    _layout->setSpacing(0);
    const int pad = _options.collapsed ? 0 : 12;
    _layout->setContentsMargins(0, pad, 0, pad);
    // The stretch stays last because rebuild inserts each field at its own index, before it. It
    // takes the spare height, so a short note keeps its lines at the top.
    _layout->addStretch(1);
    _scroll->setWidget(_column);
    // The scroll area turns its content's background on: the lines stand on their holder instead.
    _column->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);
    focus.scope = this;
    // The callback holds its own copy of the alive flag, so it can be called after this editor is
    // destroyed and then answers null without touching `this`.
    focus.caretBlock = [this, alive = _alive]() -> QWidget * { return *alive ? caretField() : nullptr; };
    _listener = _controller.addListener([this] { follow(); });
    // The fields and their segment controllers read the controller: they go with it.
    connect(&controller, &QObject::destroyed, this, [this] {
        for (const auto &block : _blocks)
            delete block->field;
        _blocks.clear();
    });
    rebuild();
    const int line = int(std::ceil(QFontMetricsF(_options.font).height() * _options.lineHeight));
    // The 24 is the 12 of padding above and below the column. With 3 lines of 20 pixels the
    // minimum is 84, or 60 when collapsed, where the padding is 0.
    setMinimumHeight(_options.minLines * line + (_options.collapsed ? 0 : 24));
    if (_options.autofocus) {
        // Queued so that the caller can finish building and placing the editor first. The call is
        // dropped if the editor is destroyed before it runs.
        QMetaObject::invokeMethod(
            this, [this] { focusCaret(); }, Qt::QueuedConnection);
    }
}

NoteBlocksEditor::~NoteBlocksEditor()
{
    // Neither the controller nor the focus scope is touched here: the page that owns them may
    // have destroyed them already. The scope's caret callback sees `_alive` instead.
    *_alive = false;
    // The listener captures `this`, so it has to come off a controller that is still alive;
    // otherwise the next change would call into a destroyed editor.
    if (_controllerAlive)
        _controller.removeListener(_listener);
}

// The source is kept as well as handed out: the constructor has already built the first fields,
// and rebuild gives the kept one to those it makes later. The setters for image widgets, formulas
// and file drops work the same way.
void NoteBlocksEditor::setImageSource(NoteTextField::ImageSource source)
{
    _images = std::move(source);
    for (const auto &block : _blocks)
        block->field->setImageSource(_images);
}

void NoteBlocksEditor::setImageWidget(NoteTextField::ImageWidget make)
{
    _imageWidget = std::move(make);
    for (const auto &block : _blocks)
        block->field->setImageWidget(_imageWidget);
}

void NoteBlocksEditor::setMathOpen(NoteTextField::MathOpen open)
{
    _mathOpen = std::move(open);
    for (const auto &block : _blocks)
        block->field->setMathOpen(_mathOpen);
}

void NoteBlocksEditor::refreshImageWidgets()
{
    for (const auto &block : _blocks)
        block->field->refreshImageWidgets();
}

// Searches the fields from the top, so an image shown in two of them gives the widget of the upper
// one.
QWidget *NoteBlocksEditor::imageWidget(const QString &imageId) const
{
    for (const auto &block : _blocks) {
        if (QWidget *widget = block->field->imageWidget(imageId))
            return widget;
    }
    return nullptr;
}

void NoteBlocksEditor::setFileDrop(NoteTextField::FileDrop drop)
{
    _fileDrop = std::move(drop);
    for (const auto &block : _blocks)
        block->field->setFileDrop(_fileDrop);
}

// An index outside the list gives null, which acrossOffset relies on when it asks for the
// neighbour of the first or last field.
NoteTextField *NoteBlocksEditor::field(qsizetype index) const
{
    if (index < 0 || index >= qsizetype(_blocks.size()))
        return nullptr;
    return _blocks[size_t(index)]->field;
}

// Follows the extent, the moving end of the selection, not its base. Without a valid selection the
// first field stands in.
QWidget *NoteBlocksEditor::caretField() const
{
    if (!_controllerAlive)
        return nullptr;
    const NoteTextSelection &selection = _controller.selection();
    return field(selection.isValid() ? _controller.segmentAt(selection.extent) : 0);
}

// Matches the fields to the segments by position: existing fields are kept, and fields are added
// or removed only at the end. Going from 3 segments to 2 drops the third field, whichever segment
// went away, and the first two then serve the new list. This is why the lambdas below may capture
// a fixed index.
void NoteBlocksEditor::rebuild()
{
    const QList<NoteAlignSegment> &segments = _controller.segments();
    QList<NoteAlign> aligns;
    for (const NoteAlignSegment &segment : segments)
        aligns.append(segment.align);
    // Read before any field is hidden, since hiding the focused one moves the focus away and the
    // end of this method could not tell that it had been here.
    const bool focused = focusInside();
    while (qsizetype(_blocks.size()) < segments.size()) {
        const qsizetype index = qsizetype(_blocks.size());
        auto block = std::make_unique<Block>();
        auto *segment = new NoteSegmentController(
            _controller, index,
            {.dragging = [this] { return _dragAcross; },
             .showsSharedSelection =
                 [this, index] {
                     const NoteTextField *own = field(index);
                     return focusInside() && own && !own->hasFocus();
                 },
             .shiftHeld = [] { return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); }});
        auto *field = new NoteTextField(*segment, _column);
        segment->setParent(field);
        field->setObjectName(index == 0 ? _options.editorKey
                                        : _options.blockKeyPrefix + u'-' + QString::number(index));
        field->setAccessibleName(_options.accessibleName);
        field->setFont(_options.font);
        // The fields sit on the page's surface; the theme's palette gives the text colour.
        setPaletteColor(field, QPalette::Base, Qt::transparent);
        field->setReadOnly(_options.readOnly);
        field->setImageSource(_images);
        if (_imageWidget)
            field->setImageWidget(_imageWidget);
        field->setMathOpen(_mathOpen);
        field->setFileDrop(_fileDrop);
        field->setLineHeight(_options.lineHeight);
        if (index == 0)
            field->setPlaceholderText(_options.hintText);
        field->setKeyHook([this, index](QKeyEvent *event) { return blockKey(index, event); });
        field->setContextMenu(_options.contextMenu);
        // Two filters are needed: focus events arrive at the field itself, mouse events at its
        // viewport.
        field->installEventFilter(this);
        field->viewport()->installEventFilter(this);
        connect(field, &NoteTextField::contentHeightChanged, this, [this, field] { relayoutField(field); });
        connect(field, &NoteTextField::caretMoved, this, [this, field] {
            // Only the focused field may scroll the view; a caret that moves in another field
            // would otherwise pull the page away from where the user is typing.
            if (field->hasFocus()) {
                const QRect caret = field->caretRectAt(field->textCursor().position());
                const QPoint centre = field->mapTo(_column, caret.center());
                _scroll->ensureVisible(centre.x(), centre.y(), 20, 20);
            }
        });
        _layout->insertWidget(int(index), field);
        block->segment = segment;
        block->field = field;
        _blocks.push_back(std::move(block));
        relayoutField(field);
    }
    // Fields of segments that went away; the one in use may be inside its own key handler.
    while (qsizetype(_blocks.size()) > segments.size()) {
        NoteTextField *gone = _blocks.back()->field;
        _layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
        // The block leaves the list at once, though its widget lives until the event loop deletes
        // it, so lookups by index no longer find it. Its key hook can still run, which blockKey
        // guards against by checking the index.
        _blocks.pop_back();
    }
    // A drag whose field went away gets no release.
    if (_dragBlock && *_dragBlock >= segments.size()) {
        _dragBlock.reset();
        _dragAcross = false;
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        NoteTextField *f = _blocks[size_t(i)]->field;
        // Starts from the document's present option so that only the alignment changes and the
        // other text settings stay.
        QTextOption option = f->document()->defaultTextOption();
        option.setAlignment(alignmentOf(segments[i].align));
        f->document()->setDefaultTextOption(option);
    }
    // Remembers the alignments the fields now show; follow compares against this list to decide
    // whether a rebuild is due.
    _aligns = aligns;
    if (focused)
        focusCaret();
}

// Each field is as tall as its content, so the outer area does the scrolling and not the field.
// The font's height is the lower limit, which keeps an empty field clickable.
void NoteBlocksEditor::relayoutField(NoteTextField *field)
{
    field->setFixedHeight(std::max(field->contentHeight(), QFontMetrics(_options.font).height()));
}

bool NoteBlocksEditor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // Mouse events reach a field through its viewport.
        if (auto *viewport = qobject_cast<QWidget *>(watched); viewport
            && qobject_cast<NoteTextField *>(viewport->parentWidget())
            && dragEvent(viewport, static_cast<QMouseEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    if (event->type() == QEvent::FocusIn && _controller.segments().size() >= 2) {
        for (const auto &block : _blocks) {
            if (block->field == watched)
                block->segment->claimCaret();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs on each notice from the controller. A change of text alone keeps the fields; a different
// number of segments or another alignment, such as left and center becoming left and right,
// rebuilds them first.
void NoteBlocksEditor::follow()
{
    const QList<NoteAlignSegment> &segments = _controller.segments();
    bool changed = segments.size() != _aligns.size();
    for (qsizetype i = 0; !changed && i < segments.size(); ++i)
        changed = segments[i].align != _aligns[i];
    if (changed)
        rebuild();
    // Several changes before the event loop runs share one queued focus move. It looks up the
    // caret's field only when it runs, so it uses the latest selection.
    if (_followPending)
        return;
    _followPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _followPending = false;
            // A change made while the user is elsewhere, for example in a dialog, must not pull
            // the focus into the note.
            if (!focusInside())
                return;
            QWidget *target = caretField();
            if (target && !target->hasFocus())
                target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// Extends a selection over several fields. Press and release always go on to the field, which sets
// the selection's base itself; a move is swallowed only while the pointer is over a field other
// than the one where the drag began.
bool NoteBlocksEditor::dragEvent(QWidget *viewport, QMouseEvent *event)
{
    if (!_controllerAlive)
        return false;
    const QPoint global = viewport->mapToGlobal(event->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        _dragBlock.reset();
        _dragAcross = false;
        // Exactly the left button: a press while another button is held starts no drag. A distance
        // of 0 means that the point lies within the field's height, not merely nearest to it.
        if (event->buttons() == Qt::LeftButton) {
            const std::optional<BlockHit> hit = blockAt(global);
            if (hit && hit->distance == 0)
                _dragBlock = hit->index;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (_dragBlock) {
            _dragBlock.reset();
            _dragAcross = false;
            // After a drag across fields the extent may lie in a field other than the pressed one,
            // so the focus is sent to where the selection ended.
            follow();
        }
        return false;
    }
    const QList<NoteAlignSegment> &segments = _controller.segments();
    const NoteTextSelection selection = _controller.selection();
    if (!_dragBlock || !event->buttons().testFlag(Qt::LeftButton) || !selection.isValid()
        || segments.size() < 2)
        return false;
    const std::optional<BlockHit> hit = blockAt(global);
    if (!hit)
        return false;
    if (hit->index == *_dragBlock) {
        _dragAcross = false;
        return false;
    }
    _dragAcross = true;
    const NoteAlignSegment &segment = segments[hit->index];
    // The pointer may be beside or below the text, so the offset is held within the segment before
    // it becomes an offset of the note. In a segment from 12 to 30, local offset 5 gives extent
    // 17.
    const qsizetype local = std::clamp(hit->field->offsetAt(hit->field->mapFromGlobal(global)), qsizetype{0},
                                       segment.end - segment.start);
    const qsizetype extent = hit->start + local;
    // Small pointer moves over the same character change nothing, and skipping them spares the
    // controller and its listeners.
    if (extent != selection.extent) {
        _controller.setSelection(NoteTextSelection::range(selection.base, extent));
        showOffset(extent);
    }
    // The field the drag began in would otherwise select up to its own edge.
    return true;
}

void NoteBlocksEditor::moveCaret(qsizetype offset)
{
    _controller.setSelection(NoteTextSelection::caret(offset));
    focusCaret();
}

// Keeps the base and moves the other end, so the selection grows or shrinks as it does with Shift
// and an arrow key within one field.
void NoteBlocksEditor::setExtent(qsizetype extent)
{
    NoteTextSelection selection = _controller.selection();
    selection.extent = extent;
    _controller.setSelection(selection);
    focusCaret();
}

// Takes the keys whose effect crosses a field's edge; false leaves the key to the field. One
// character separates two segments: in "ab", break, "cd" they are 0 to 2 and 3 to 5, so Left at 3
// goes to 2 and Right at 2 goes to 3. While an input method is composing, everything but the
// options' own key handler stays out of the way.
bool NoteBlocksEditor::blockKey(qsizetype index, QKeyEvent *event)
{
    if (_options.keys && _options.keys(event))
        return true;
    const QList<NoteAlignSegment> &segments = _controller.segments();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const NoteTextSelection selection = _controller.selection();
    if (event->type() != QEvent::KeyPress || segments.size() < 2 || index >= segments.size()
        || (mods & (Qt::AltModifier | Qt::MetaModifier)) || !selection.isValid() || _controller.isComposing())
        return false;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool first = index == 0;
    const bool last = index == segments.size() - 1;
    const qsizetype start = segments[index].start;
    const qsizetype end = segments[index].end;
    const qsizetype extent = selection.extent;
    const qsizetype length = _controller.text().size();
    const int key = event->key();
    // Left to itself, the field would select only its own segment.
    if (ctrl && !shift && key == Qt::Key_A) {
        _controller.setSelection(NoteTextSelection::range(0, length));
        focusCaret();
        return true;
    }
    auto across = [&](bool up, bool extend) {
        const std::optional<qsizetype> target = acrossOffset(index, up);
        if (!target)
            return false;
        extend ? setExtent(*target) : moveCaret(*target);
        return true;
    };
    if (!shift) {
        if (selection.isCollapsed()) {
            if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && _options.readOnly)
                return false;
            if (key == Qt::Key_Left && !first && extent == start) {
                moveCaret(start - 1);
                return true;
            }
            if (key == Qt::Key_Backspace && !first && extent == start) {
                // The argument is the offset of the break between the two segments. With segments
                // 0 to 2 and 3 to 5, Backspace at 3 and Delete at 2 both join at 2.
                _controller.joinParagraphs(start - 1);
                focusCaret();
                return true;
            }
            if (key == Qt::Key_Right && !last && extent == end) {
                moveCaret(end + 1);
                return true;
            }
            if (key == Qt::Key_Delete && !last && extent == end) {
                _controller.joinParagraphs(end);
                focusCaret();
                return true;
            }
            if (ctrl && key == Qt::Key_Home && !first) {
                moveCaret(0);
                return true;
            }
            if (ctrl && key == Qt::Key_End && !last) {
                moveCaret(length);
                return true;
            }
            // Stands after the edge cases above, so those also apply with Ctrl held, while other
            // Ctrl keys, including Ctrl with Up or Down, stay with the field.
            if (ctrl)
                return false;
            if (key == Qt::Key_Up && !first)
                return across(true, false);
            if (key == Qt::Key_Down && !last)
                return across(false, false);
            return false;
        }
        // A range wholly inside this field is the field's own business. Past this point the
        // selection reaches into another field, and an arrow key collapses it to its near edge:
        // the start for Left and Up, the end for Right and Down.
        if (selection.start() >= start && selection.end() <= end)
            return false;
        if (key == Qt::Key_Left || key == Qt::Key_Up) {
            moveCaret(selection.start());
            return true;
        }
        if (key == Qt::Key_Right || key == Qt::Key_Down) {
            moveCaret(selection.end());
            return true;
        }
        return false;
    }
    if (ctrl && key == Qt::Key_Home && !first) {
        setExtent(0);
        return true;
    }
    if (ctrl && key == Qt::Key_End && !last) {
        setExtent(length);
        return true;
    }
    if (key == Qt::Key_Left && !first && extent == start) {
        setExtent(start - 1);
        return true;
    }
    if (key == Qt::Key_Right && !last && extent == end) {
        setExtent(end + 1);
        return true;
    }
    if (ctrl)
        return false;
    if (key == Qt::Key_Up && !first)
        return across(true, true);
    if (key == Qt::Key_Down && !last)
        return across(false, true);
    return false;
}

// Finds where Up or Down lands in the neighbouring field. Gives none unless the caret is on the
// first visual line going up or the last going down, since within wrapped text the field moves the
// caret itself.
std::optional<qsizetype> NoteBlocksEditor::acrossOffset(qsizetype index, bool up) const
{
    const NoteTextField *here = field(index);
    const NoteTextField *there = field(up ? index - 1 : index + 1);
    const QList<NoteAlignSegment> &segments = _controller.segments();
    if (!here || !there)
        return std::nullopt;
    const NoteAlignSegment &own = segments[index];
    const NoteAlignSegment &next = segments[up ? index - 1 : index + 1];
    const qsizetype local =
        std::clamp(_controller.selection().extent - own.start, qsizetype{0}, own.end - own.start);
    if (up ? !here->onFirstLine(local) : !here->onLastLine(local))
        return std::nullopt;
    const int x = here->mapToGlobal(here->caretRectAt(local).center()).x();
    // The horizontal place comes from the present caret and the height from the neighbour's
    // nearest line: its last when going up, its first when going down. The caret thus keeps its
    // column across the edge.
    const qsizetype target = up ? next.end - next.start : 0;
    const int y = there->mapToGlobal(there->caretRectAt(target).center()).y();
    const qsizetype offset = there->offsetAt(there->mapFromGlobal(QPoint(x, y)));
    return next.start + std::clamp(offset, qsizetype{0}, next.end - next.start);
}

// Finds the visible field nearest in height; the horizontal position does not count. For a field
// 40 high, a point at -6 is 6 away, one at 55 is 15 away and one at 20 is inside, at 0. Of two
// equally near, the upper wins.
std::optional<NoteBlocksEditor::BlockHit> NoteBlocksEditor::blockAt(const QPoint &globalPoint) const
{
    if (!_controllerAlive)
        return std::nullopt;
    std::optional<BlockHit> best;
    const QList<NoteAlignSegment> &segments = _controller.segments();
    // Both lengths are checked because the controller's segments can change before rebuild has
    // matched the fields to them.
    for (qsizetype i = 0; i < segments.size() && i < qsizetype(_blocks.size()); ++i) {
        NoteTextField *f = _blocks[size_t(i)]->field;
        if (!f->isVisible())
            continue;
        const int y = f->mapFromGlobal(globalPoint).y();
        const int distance = y < 0 ? -y : (y > f->height() ? y - f->height() : 0);
        if (!best || distance < best->distance)
            best = BlockHit{f, distance, i, segments[i].start};
    }
    return best;
}

void NoteBlocksEditor::showOffset(qsizetype offset)
{
    if (!_controllerAlive)
        return;
    const qsizetype index = _controller.segmentAt(offset);
    NoteTextField *f = field(index);
    if (!f)
        return;
    const QRect caret = f->caretRectAt(offset - _controller.segments()[index].start);
    const QPoint centre = f->mapTo(_column, caret.center());
    _scroll->ensureVisible(centre.x(), centre.y(), 20, 20);
}

void NoteBlocksEditor::mousePressEvent(QMouseEvent *event)
{
    // A press below the last field puts the caret at the end of the note.
    if (_controllerAlive)
        moveCaret(_controller.text().size());
    event->accept();
}

// False means a single segment, where the field's own copy is enough. True means handled, even
// with nothing selected, in which case the clipboard keeps what it had.
bool copyNoteBlocks(NoteEditingController &controller, bool cut)
{
    if (controller.segments().size() < 2)
        return false;
    const NoteTextSelection selection = controller.selection();
    if (!selection.isValid() || selection.isCollapsed())
        return true;
    QGuiApplication::clipboard()->setText(
        controller.document()->plainTextRange(selection.start(), selection.end()));
    if (cut) {
        // Text, caret and composing range go in as one value, so listeners see no selection that
        // points past the shortened text. Cutting 3 to 7 removes 4 characters and leaves the caret
        // at 3.
        NoteTextValue next = controller.value();
        next.text.remove(selection.start(), selection.end() - selection.start());
        next.selection = NoteTextSelection::caret(selection.start());
        next.composing = {};
        controller.setValue(next);
    }
    return true;
}

// Paste is replaced in each case, copy and cut only when the note has two or more segments. The
// menu may still be open when the controller goes, so the copy and cut actions check for it when
// they run.
QMenu *noteBlocksMenu(NoteTextField &field, NoteEditingController &controller,
                      std::function<void()> restoreFocus, std::function<void()> paste)
{
    QMenu *menu = field.createStandardContextMenu();
    const bool across = controller.segments().size() >= 2;
    QPointer<NoteEditingController> alive(&controller);
    // Puts a new action in the old one's place, since the old one would still run the field's own
    // command. Text, shortcut and enabled state are taken over once, as they are when the menu is
    // built. The menu hides before the command runs, so the command does not work beneath an open
    // popup.
    auto replace = [menu](QAction *old, std::function<void()> run) {
        auto *action = new QAction(old->text(), menu);
        action->setObjectName(old->objectName());
        action->setShortcut(old->shortcut());
        action->setEnabled(old->isEnabled());
        QObject::connect(action, &QAction::triggered, menu, [menu, run = std::move(run)] {
            menu->hide();
            if (run)
                run();
        });
        menu->insertAction(old, action);
        menu->removeAction(old);
    };
    // A copy of the list, because replace adds and removes actions of the menu during the loop.
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        const QString name = action->objectName();
        if (name == u"edit-paste"_s) {
            replace(action, paste);
        } else if (across && (name == u"edit-copy"_s || name == u"edit-cut"_s)) {
            const bool cut = name == u"edit-cut"_s;
            replace(action, [alive, cut, restoreFocus] {
                if (!alive)
                    return;
                copyNoteBlocks(*alive, cut);
                if (cut && restoreFocus)
                    restoreFocus();
            });
        }
    }
    return menu;
}

// Looks at the key alone, so checking the modifiers is up to the caller. Any other key gives none.
std::optional<NoteAlign> noteAlignForKey(int key)
{
    switch (key) {
    case Qt::Key_L:
        return NoteAlign::left;
    case Qt::Key_E:
        return NoteAlign::center;
    case Qt::Key_R:
        return NoteAlign::right;
    case Qt::Key_J:
        return NoteAlign::justify;
    default:
        return std::nullopt;
    }
}

} // namespace tirven
