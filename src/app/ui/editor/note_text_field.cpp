/*
 * Shows and edits one segment of a note in a QTextEdit, while the segment controller holds the
 * value that counts. pull() brings the controller's text, formats and selection into Qt's
 * document; push() carries an edit back and pulls again, and _syncing stops the field's own writes
 * from being taken for typing. _applied records the formats the document already has: followEdit()
 * moves it along with typing, and applyPieces() formats what differs from it. Images are widgets
 * laid over object characters: the layout takes its room from their size, and a queued step then
 * moves them into place.
 */
#include "ui/editor/note_text_field.h"

#include "ui/editor/note_object_painter.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_notice_host.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextObjectInterface>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using namespace note_objects;

// Swaps separators one for one, so offsets stay the same. With lineSeparators false a U+2028 is
// left in, which lets pull() see that "a", U+2028, "b" differs from the controller's "a\nb" and
// put a real paragraph break there.
QString withBreaks(QString text, bool lineSeparators)
{
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || (lineSeparators && c == QChar::LineSeparator))
            c = u'\n';
    }
    return text;
}

/** Space left after a character for a cloze bracket drawn over it. */
qreal bracketGap(const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(u'[');
}

} // namespace

NoteTextField::NoteTextField(NoteSegmentController &segment, QWidget *parent)
    : QTextEdit(parent)
    , _segment(segment)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    // Undo belongs to the shared controller (see keyPressEvent); a history kept by Qt would also
    // record the writes of pull().
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursorWidth(2);
    document()->setDocumentMargin(0);
    auto *painter = new NoteObjectPainter(this);
    // With a line height factor of 1.5, a widget 300 px tall asks for 200, and the line grows back
    // to 300. Factors below 1 count as 1, so the division can't enlarge the request. A widget that
    // is absent or already destroyed gives no size.
    painter->widgetSize = [this](const QString &id) -> std::optional<QSizeF> {
        const QPointer<QWidget> widget = _imageWidgets.value(id);
        if (!widget)
            return std::nullopt;
        // The line that holds the image grows by the line height factor below it: the image
        // asks for that much less, so that its line is exactly as tall as the widget.
        return QSizeF(widget->width(), widget->height() / std::max(_lineHeight, 1.0));
    };
    _objects = painter;
    document()->documentLayout()->registerHandler(kObjectFormat, painter);
    _listener = _segment.addListener([this] { pull(); });
    // The applied pieces must move with the text before the push that follows an edit, because
    // that push ends in a pull() that compares them with the controller's pieces.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!_syncing)
            followEdit(position, removed, added);
    });
    connect(this, &QTextEdit::textChanged, this, [this] { schedulePush(); });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        schedulePush();
        Q_EMIT caretMoved();
    });
    // Select all from a caret already at the end moves no cursor: only the selection tells.
    connect(this, &QTextEdit::selectionChanged, this, [this] { schedulePush(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this] { schedulePlacing(); });
    // The signal also comes for a change of width alone; the stored height lets just a new height
    // reach the parent layout.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (contentHeight() != _lastHeight) {
            _lastHeight = contentHeight();
            updateGeometry();
            Q_EMIT contentHeightChanged();
        }
    });
    // Comes after the connections, so that the first fill already records its height.
    pull();
}

NoteTextField::~NoteTextField()
{
    // The listener calls pull() on this object, so it has to go before the field does.
    _segment.removeListener(_listener);
}

void NoteTextField::setImageSource(ImageSource source)
{
    // The cast holds because the constructor stores a NoteObjectPainter in _objects; a handler of
    // another type there would break it.
    static_cast<NoteObjectPainter *>(_objects)->images = std::move(source);
    // Changing the source alters no text, so the document has to be told to lay out and draw its
    // objects again.
    document()->markContentsDirty(0, document()->characterCount());
}

void NoteTextField::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (_mathOpen && event->button() == Qt::LeftButton) {
        // The formula under the pointer: the object character on either side of the nearest
        // caret position, whichever the pointer lies over.
        const int at = cursorForPosition(event->position().toPoint()).position();
        for (const int position : {at, at - 1}) {
            if (position < 0)
                continue;
            QTextCursor cursor(document());
            cursor.setPosition(position);
            cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            const QTextCharFormat format = cursor.charFormat();
            if (format.objectType() != kObjectFormat || format.intProperty(kind) != kMathKind)
                continue;
            const std::optional<NoteAlignSegment> segment = _segment.segment();
            event->accept();
            // The offset handed on counts from the start of the note: position 5 in a segment that
            // starts at 40 gives 45. Without a segment the field's own position is used.
            _mathOpen((segment ? segment->start : 0) + position);
            return;
        }
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

void NoteTextField::setImageWidget(ImageWidget make)
{
    _imageWidget = std::move(make);
    refreshImageWidgets();
}

void NoteTextField::refreshImageWidgets()
{
    syncImageWidgets(true);
}

QWidget *NoteTextField::imageWidget(const QString &imageId) const
{
    return _imageWidgets.value(imageId);
}

// Keeps one widget per image id found in the text. With refresh false, widgets that exist are left
// alone and the missing ones are made; with refresh true the factory is asked again for those too
// and gets the present widget, which it may return to keep it.
void NoteTextField::syncImageWidgets(bool refresh)
{
    // Stays empty when no factory is set, so the clean-up loop below then removes every widget.
    QSet<QString> shown;
    bool changed = false;
    if (_imageWidget) {
        const qreal available = viewport()->width();
        // Remembered so that resizeEvent can tell a new width, which needs new image sizes, from a
        // new height.
        _imageWidth = viewport()->width();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.objectType() != kObjectFormat || format.intProperty(kind) != kImageKind)
                    continue;
                const QString id = format.stringProperty(imageId);
                shown.insert(id);
                QPointer<QWidget> &slot = _imageWidgets[id];
                if (slot && !refresh)
                    continue;
                // Taken before the call, since the factory may resize the widget it was given and
                // return the same pointer; the layout must hear of that as well.
                const QSize before = slot ? slot->size() : QSize();
                QWidget *next = _imageWidget(id, available, slot);
                if (next != slot) {
                    if (slot) {
                        slot->hide();
                        slot->deleteLater();
                    }
                    slot = next;
                    if (next) {
                        // Setting a parent hides a widget, hence the show() at the end. The filter
                        // goes on first, and eventFilter ignores the resize that comes with the
                        // first showing.
                        next->setParent(viewport());
                        next->installEventFilter(this);
                        next->show();
                    }
                    changed = true;
                } else if (next && next->size() != before) {
                    changed = true;
                }
            }
        }
    }
    // Widgets of runs that left the text; one may be handling its own event.
    for (auto it = _imageWidgets.begin(); it != _imageWidgets.end();) {
        // The pointer is null when the widget was destroyed elsewhere or the factory gave none;
        // such an entry is dropped, and the next sync asks for the image anew.
        if (shown.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        if (QWidget *gone = it.value()) {
            gone->hide();
            gone->deleteLater();
            changed = true;
        }
        // erase() returns the entry after the removed one, so the loop must not step forward
        // itself.
        it = _imageWidgets.erase(it);
    }
    // The layout read the old sizes through widgetSize; marking the text dirty makes it ask again.
    if (changed)
        document()->markContentsDirty(0, document()->characterCount());
    schedulePlacing();
}

// Gathers many requests into one placing. It is queued because the layout's update signal can come
// in the middle of a layout, when line positions are not yet settled. With the field as context, a
// call still waiting is dropped when the field is destroyed.
void NoteTextField::schedulePlacing()
{
    if (_imageWidgets.isEmpty() || _placePending)
        return;
    _placePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before placing, so that a layout update raised by the placing itself can
            // queue another round.
            _placePending = false;
            placeImageWidgets();
        },
        Qt::QueuedConnection);
}

void NoteTextField::placeImageWidgets()
{
    // An image fills the line that holds it, from the line's top.
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != kObjectFormat || format.intProperty(kind) != kImageKind)
                continue;
            QWidget *widget = _imageWidgets.value(format.stringProperty(imageId));
            if (!widget)
                continue;
            (void)layout->blockBoundingRect(block); // lays the block out
            const QTextLayout *lines = block.layout();
            // Line positions count from the paragraph's start: a fragment at 52 in a paragraph
            // that starts at 50 is looked up at 2.
            const int local = fragment.position() - block.position();
            const QTextLine line = lines->lineForTextPosition(local);
            if (!line.isValid())
                continue;
            const QPointF origin = lines->position();
            const qreal x = origin.x() + line.cursorToX(local);
            const qreal y = origin.y() + line.y();
            const QPoint at = QPointF(x, y).toPoint() - scrolled;
            if (widget->pos() != at)
                widget->move(at);
        }
    }
}

bool NoteTextField::eventFilter(QObject *watched, QEvent *event)
{
    // A widget that grew or shrank takes other room in the text; its first size (shown for the
    // first time) is the one the layout already used.
    if (event->type() == QEvent::Resize && watched->parent() == viewport()
        && static_cast<QResizeEvent *>(event)->oldSize().isValid()) {
        document()->markContentsDirty(0, document()->characterCount());
        schedulePlacing();
    }
    return QTextEdit::eventFilter(watched, event);
}

void NoteTextField::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Text that grows changes the field's height but not its width; the widgets then keep their
    // size and are just put in place. A new width asks the factory again, as the room it is given
    // has changed.
    if (viewport()->width() != _imageWidth && !_imageWidgets.isEmpty())
        syncImageWidgets(true);
    else
        schedulePlacing();
}

// Gives all the paths or none: one address that is not a local file empties the list, and the drop
// is then handled as ordinary text by the callers. The list is also empty while no file handler is
// set.
QStringList NoteTextField::droppedFiles(const QMimeData *data) const
{
    QStringList paths;
    if (!_fileDrop || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

void NoteTextField::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty() && !isReadOnly()) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void NoteTextField::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test as on entry and on drop; the three have to agree, or a file accepted at the
    // edge would be refused further in.
    if (!droppedFiles(event->mimeData()).isEmpty() && !isReadOnly()) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void NoteTextField::dropEvent(QDropEvent *event)
{
    // Files go to the page, which reads the image and places it under the pointer; they never
    // arrive as their paths' text.
    const QStringList paths = droppedFiles(event->mimeData());
    if (!paths.isEmpty() && !isReadOnly()) {
        event->acceptProposedAction();
        // Given in screen coordinates, because the receiver does not share this viewport's
        // coordinates.
        _fileDrop(paths, viewport()->mapToGlobal(event->position().toPoint()));
        return;
    }
    QTextEdit::dropEvent(event);
}

// Each break is one character here as in Qt's document, so cursor positions can be used as offsets
// into this text without conversion.
QString NoteTextField::fieldText() const
{
    return withBreaks(document()->toRawText(), true);
}

// Rounded up, so that a document 40.2 px tall gets 41 and its last line is not cut; the margins
// around the viewport are added, since this is the height of the whole field.
int NoteTextField::contentHeight() const
{
    return int(std::ceil(document()->size().height())) + contentsMargins().top() + contentsMargins().bottom()
        + viewportMargins().top() + viewportMargins().bottom();
}

// Offsets out of range are brought to the nearest caret position. characterCount() includes the
// closing paragraph separator, so "abc" counts 4 and its last caret position is 3. The result is
// in the field's coordinates, which is why the viewport's position is added; offsetAt takes it off
// again.
QRect NoteTextField::caretRectAt(qsizetype offset) const
{
    QTextCursor cursor(document());
    cursor.setPosition(int(std::clamp<qsizetype>(offset, 0, document()->characterCount() - 1)));
    return cursorRect(cursor).translated(viewport()->pos());
}

qsizetype NoteTextField::offsetAt(const QPoint &point) const
{
    return cursorForPosition(point - viewport()->pos()).position();
}

bool NoteTextField::onFirstLine(qsizetype offset) const
{
    // Compares heights on screen rather than paragraphs, so a line made by wrapping counts as a
    // line of its own; onLastLine does the same from the other end.
    return caretRectAt(offset).top() <= caretRectAt(0).top();
}

bool NoteTextField::onLastLine(qsizetype offset) const
{
    return caretRectAt(offset).top() >= caretRectAt(document()->characterCount() - 1).top();
}

void NoteTextField::setLineHeight(qreal factor)
{
    _lineHeight = factor;
    // Qt reports a change of format as text removed and added again; unguarded, followEdit would
    // drop pieces for it and a push would start. The earlier value is put back rather than false,
    // so a call made during a pull leaves that pull guarded.
    const bool syncing = std::exchange(_syncing, true);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    // Qt takes a percentage here: a factor of 1.5 becomes 150.
    block.setLineHeight(factor * 100, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(block);
    _syncing = syncing;
}

// --- the controller's value into Qt's document ----------------------------------------------

void NoteTextField::pull()
{
    // Ends the circle in which an edit tells the controller, the controller tells its listeners,
    // and the field would write once more.
    if (_syncing)
        return;
    _syncing = true;
    const NoteTextValue &local = _segment.value();
    // One edit block: Qt lays the changed paragraphs out once, at its end, and a cursor moved
    // inside it measures nothing.
    QTextCursor batch(document());
    batch.beginEditBlock();
    bool changed = false;
    // Text comes first: the pieces and the selection are offsets into the controller's text and
    // fit the document once it holds the same characters.
    if (withBreaks(document()->toRawText(), false) != local.text) {
        replaceText(local.text);
        changed = true;
    }
    const QColor selection = palette().color(QPalette::Highlight);
    changed |= applyPieces(_segment.pieces(
        true,
        selection.isValid() ? selection.rgba()
                            : TirColors::withAlpha(QColor(TirColors::defaultAccent), 0.4).rgba()));
    batch.endEditBlock();
    if (local.selection.isValid()) {
        QTextCursor cursor = textCursor();
        if (cursor.anchor() != local.selection.base || cursor.position() != local.selection.extent) {
            // Base first, then the extent with the anchor kept, so a selection made backwards
            // keeps its direction: base 8 and extent 3 leave the caret at 3.
            cursor.setPosition(int(local.selection.base));
            cursor.setPosition(int(local.selection.extent), QTextCursor::KeepAnchor);
            setTextCursor(cursor);
            changed = true;
        }
    }
    _syncing = false;
    // Runs after the formats are set, as images are found by the object format that applyPieces
    // gives them.
    syncImageWidgets(false);
    // Every field hears every change of the note; one that shows the same as before is not
    // painted again, and Qt repaints what its own edits (typing) touched.
    if (changed)
        viewport()->update();
}

// Replaces just the stretch between the common start and the common end, so the characters around
// it keep their formats. From "abcd" to "abXd", p is 2 and q is 1: position 2 to 3 is selected and
// "X" written over it.
void NoteTextField::replaceText(const QString &text)
{
    const QString old = withBreaks(document()->toRawText(), false);
    const qsizetype n = old.size();
    const qsizetype m = text.size();
    qsizetype p = 0;
    while (p < n && p < m && old[p] == text[p])
        ++p;
    // The end may not run into the start already matched. From "aa" to "aaa", p is 2 and nothing
    // of the old text is left for q, so one "a" is inserted at 2.
    qsizetype q = 0;
    while (q < n - p && q < m - p && old[n - 1 - q] == text[m - 1 - q])
        ++q;
    QTextCursor cursor(document());
    cursor.setPosition(int(p));
    cursor.setPosition(int(n - q), QTextCursor::KeepAnchor);
    cursor.insertText(text.sliced(p, m - q - p));
    if (_lineHeight != 1.0) {
        cursor.setPosition(int(p));
        cursor.setPosition(int(p + m - q - p), QTextCursor::KeepAnchor);
        QTextBlockFormat block;
        block.setLineHeight(_lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(block);
    }
    // Pieces after the edit keep their formats; they only moved.
    const qsizetype delta = m - n;
    QList<AppliedPiece> kept;
    for (const AppliedPiece &applied : std::as_const(_applied)) {
        if (applied.piece.end <= p) {
            kept.append(applied);
        } else if (applied.piece.start >= n - q) {
            AppliedPiece movedPiece = applied;
            movedPiece.piece.start += delta;
            movedPiece.piece.end += delta;
            kept.append(movedPiece);
        }
    }
    _applied = kept;
}

// Within one document equal formats share an index, so two characters can be compared by number.
// Gives -1 where no fragment lies, as on a paragraph's separator.
int NoteTextField::formatIndexAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length())
            return fragment.charFormatIndex();
    }
    return -1;
}

void NoteTextField::followEdit(int position, int removed, int added)
{
    // The removed range in old positions, which the pieces still use, although the document
    // already holds the new text.
    const qsizetype end = qsizetype(position) + removed;
    const qsizetype delta = qsizetype(added) - removed;
    // Typed text took the format of the character before it when it lies in that character's
    // paragraph and has its format throughout; the piece holding that character then grows.
    bool typedInFormat = false;
    if (removed == 0 && added > 0 && position > 0) {
        const QTextBlock block = document()->findBlock(position - 1);
        const int before = formatIndexAt(position - 1);
        typedInFormat = before >= 0 && block.contains(position + added - 1);
        for (auto it = block.begin(); typedInFormat && !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() < position + added && fragment.position() + fragment.length() > position)
                typedInFormat = fragment.charFormatIndex() == before;
        }
    }
    QList<AppliedPiece> kept;
    kept.reserve(_applied.size());
    for (AppliedPiece applied : std::as_const(_applied)) {
        NoteSpanPiece &piece = applied.piece;
        // The last character of these pieces carries extra spacing, and an object's character
        // its drawing: text typed after them copies either.
        const bool spacedEnd = piece.closesCloze || applied.gapAfter;
        // Typing 2 characters at 7 turns a piece from 3 to 7 into 3 to 9. When its last character
        // carries bracket spacing, the piece stays as it is, and the new characters, covered by no
        // piece, are formatted by the next pull.
        if (typedInFormat && piece.kind == NoteSpanPiece::Kind::text && piece.start < position
            && position <= piece.end && !(spacedEnd && position == piece.end)) {
            piece.end += added;
        } else if (added == 0 && piece.start <= position && end <= piece.end
                   && piece.end - removed > piece.start && !(spacedEnd && end == piece.end)) {
            // Removal inside a piece: taking 5 to 7 out of a piece from 3 to 9 leaves 3 to 7. A
            // piece that would become empty, or that loses a spaced last character, does not come
            // here.
            piece.end -= removed;
        } else if (piece.start >= end) {
            piece.start += delta;
            piece.end += delta;
        } else if (piece.end > position) {
            // The edit cut into the piece in a way the list can't follow; without an entry, its
            // text is formatted again.
            continue;
        }
        kept.append(applied);
    }
    _applied = std::move(kept);
}

// Formats the pieces that have no equal in _applied and tells whether anything changed, which
// pull() uses to decide on a repaint. Both lists must be in order of their starts, as they are
// walked side by side.
bool NoteTextField::applyPieces(const QList<NoteSpanPiece> &pieces)
{
    const std::optional<NoteAlignSegment> own = _segment.segment();
    const qsizetype origin = own ? own->start : 0;
    const QString &text = _segment.value().text;
    QList<AppliedPiece> next;
    next.reserve(pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        NoteSpanPiece piece = pieces[i];
        // Pieces arrive in offsets of the note and are turned into the field's own: with an origin
        // of 40, a piece from 45 to 50 becomes 5 to 10.
        piece.start -= origin;
        piece.end -= origin;
        // The next piece's opening bracket is drawn to the left of its start, so the room for it
        // has to come from this piece's last character. After a line break the next piece begins
        // on another line, and spacing here would not help.
        const bool gap = i + 1 < pieces.size() && pieces[i + 1].opensCloze && piece.end > 0
            && text[piece.end - 1] != u'\n';
        next.append({piece, gap});
    }
    qsizetype j = 0;
    bool formatted = false;
    const QFont base = font();
    for (const AppliedPiece &applied : std::as_const(next)) {
        while (j < _applied.size() && _applied[j].piece.start < applied.piece.start)
            ++j;
        // The gap is part of the comparison: a piece that is itself unchanged is still formatted
        // again when a cloze begins or ceases to begin after it.
        if (j < _applied.size() && _applied[j] == applied)
            continue;
        formatted = true;
        const NoteSpanPiece &piece = applied.piece;
        QTextCharFormat format;
        QFont font = base;
        font.setPixelSize(int(std::lround(piece.style.fontSize)));
        font.setBold(piece.style.bold);
        font.setItalic(piece.style.italic);
        font.setUnderline(piece.underline);
        format.setFont(font, QTextCharFormat::FontPropertiesAll);
        if (piece.style.color)
            format.setForeground(QColor::fromRgba(*piece.style.color));
        if (piece.background)
            format.setBackground(QColor::fromRgba(*piece.background));
        if (piece.kind != NoteSpanPiece::Kind::text) {
            format.setObjectType(kObjectFormat);
            // Formulas sit on the middle of the line; images stand on its baseline, where the
            // widget shown over them is placed.
            if (piece.kind != NoteSpanPiece::Kind::image)
                format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            // The run is found by its start in the whole note, so the origin is added back. Runs
            // of 4, 1 and 6 characters start at 0, 4 and 5; an offset inside a run matches none,
            // and the object then gets no image or formula properties.
            const qsizetype at = piece.start + origin;
            const NoteRun *run = nullptr;
            qsizetype d = 0;
            for (const NoteRun &candidate : _segment.shared().document()->runs()) {
                if (d == at) {
                    run = &candidate;
                    break;
                }
                d += candidate.text().size();
            }
            if (run && run->isImage()) {
                format.setProperty(kind, kImageKind);
                format.setProperty(imageId, *run->imageId());
            } else if (run && run->isMath()) {
                format.setProperty(kind, kMathKind);
                format.setProperty(mathText, run->math()->plainText());
                format.setProperty(mathKind, nameOf(run->math()->kind));
                format.setProperty(mathTop, run->math()->top);
                format.setProperty(mathBottom, run->math()->bottom);
            }
        }
        QTextCursor cursor(document());
        cursor.setPosition(int(piece.start));
        cursor.setPosition(int(piece.end), QTextCursor::KeepAnchor);
        // Replaces the format instead of merging into it, so bracket spacing or an object type
        // left from an earlier piece goes away.
        cursor.setCharFormat(format);
        // Spacing goes on the last character alone. With a bracket 5 px wide it is 5, or 10 when
        // the piece closes a cloze and another opens right after it.
        if (piece.closesCloze || applied.gapAfter) {
            QTextCharFormat spaced;
            spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            spaced.setFontLetterSpacing(bracketGap(font)
                                        + (piece.closesCloze && applied.gapAfter ? bracketGap(font) : 0));
            cursor.setPosition(int(piece.end - 1));
            cursor.setPosition(int(piece.end), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(spaced);
        }
    }
    // Pieces that went away with no new one in their place leave brackets to take off.
    formatted |= next.size() != _applied.size();
    _applied = std::move(next);
    return formatted;
}

// --- Qt's document into the controller ------------------------------------------------------

void NoteTextField::schedulePush()
{
    if (_syncing)
        return;
    // One key press can raise the text, caret and selection signals in turn; a push at the first
    // could pair new text with an old caret. Inside an event the push waits for its end, outside
    // one it runs at once.
    if (_eventDepth > 0) {
        _pushPending = true;
        return;
    }
    push();
}

void NoteTextField::push()
{
    _pushPending = false;
    if (_syncing)
        return;
    const NoteTextValue &local = _segment.value();
    NoteTextValue next;
    next.text = fieldText();
    const QTextCursor cursor = textCursor();
    next.selection = NoteTextSelection::range(cursor.anchor(), cursor.position());
    // The composing range holds offsets into the old text, so it is carried over just while the
    // text is the same.
    if (next.text == local.text)
        next.composing = local.composing;
    _segment.setValue(next);
    // The controller may have changed the value it was given, and the new text may need other
    // formats; this brings both back into the field.
    pull();
}

bool NoteTextField::event(QEvent *event)
{
    // The field may be gone on return: a deferred delete, or a page closed from a context menu.
    const QPointer<NoteTextField> alive(this);
    // Events nest, as when a viewport event leads to another event of the field; counting them
    // leaves the push to the outermost one.
    ++_eventDepth;
    const bool handled = QTextEdit::event(event);
    if (!alive)
        return handled;
    --_eventDepth;
    if (_eventDepth == 0 && _pushPending)
        push();
    return handled;
}

bool NoteTextField::viewportEvent(QEvent *event)
{
    const QPointer<NoteTextField> alive(this);
    ++_eventDepth;
    const bool handled = QTextEdit::viewportEvent(event);
    if (!alive)
        return handled;
    --_eventDepth;
    if (_eventDepth == 0 && _pushPending)
        push();
    return handled;
}

void NoteTextField::keyPressEvent(QKeyEvent *event)
{
    // The hook comes before undo, redo and typing, and a key it takes goes no further.
    if (_keyHook && _keyHook(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        _segment.shared().undo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        _segment.shared().redo();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void NoteTextField::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    // The composition is part of the text, marked by the composing range, as the controller
    // expects; what the input method replaces is the composition, else the selection.
    const NoteTextValue local = _segment.value();
    // With no valid selection the input goes to the end of the text.
    qsizetype from = local.selection.isValid() ? local.selection.start() : local.text.size();
    qsizetype to = local.selection.isValid() ? local.selection.end() : local.text.size();
    if (!local.composing.isEmpty()) {
        from = std::min(local.composing.start, local.composing.end);
        to = std::max(local.composing.start, local.composing.end);
    } else if (event->replacementLength() > 0) {
        // The input method gives its start relative to the caret: with the caret at 10, a start of
        // -3 and a length of 3 replace 7 to 10. The end is counted from the clamped start, so the
        // range can't turn around.
        from = std::clamp<qsizetype>(from + event->replacementStart(), 0, local.text.size());
        to = std::clamp<qsizetype>(from + event->replacementLength(), from, local.text.size());
    }
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    qsizetype caretInPreedit = preedit.size();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            caretInPreedit = std::clamp<qsizetype>(attribute.start, 0, preedit.size());
    }
    NoteTextValue next;
    // With "abc", a composition from 1 to 2, "x" committed and "yz" still being composed, the text
    // becomes "axyzc" and the new composing range is 2 to 4. When there is no preedit, the range
    // is left unset, which ends the composition.
    next.text = local.text.first(from) + commit + preedit + local.text.sliced(to);
    const qsizetype composeStart = from + commit.size();
    next.selection = NoteTextSelection::caret(composeStart + (preedit.isEmpty() ? 0 : caretInPreedit));
    if (!preedit.isEmpty())
        next.composing = {composeStart, composeStart + preedit.size()};
    // Qt's document is not touched by this event; the text appears in it through pull().
    _segment.setValue(next);
    pull();
    event->accept();
}

void NoteTextField::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    _segment.repaint();
}

void NoteTextField::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    _segment.repaint();
}

void NoteTextField::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The pieces' formats carry the field's font: a new one (the editor sets it after the field
    // first took the note) formats every piece again.
    if (event->type() == QEvent::FontChange) {
        // An unchanged piece would otherwise be skipped, since the field's font is not part of
        // what applyPieces compares.
        _applied.clear();
        pull();
    }
}

QMimeData *NoteTextField::createMimeDataFromSelection() const
{
    // The shared selection may reach into other fields: copy all of it.
    const NoteEditingController &shared = _segment.shared();
    const NoteTextSelection &selection = shared.selection();
    // Stays empty when nothing is selected; ownership passes to the caller.
    auto *data = new QMimeData;
    if (selection.isValid() && !selection.isCollapsed())
        data->setText(shared.document()->plainTextRange(selection.start(), selection.end()));
    return data;
}

bool NoteTextField::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void NoteTextField::insertFromMimeData(const QMimeData *source)
{
    // Plain text only; an object character would be an image or formula without its record.
    QString text = source->text();
    // Measured before object characters are removed, so they count towards the limit; a text that
    // is too long is refused as a whole, not cut.
    if (text.size() > kMaxPasteLength) {
        if (TirNoticeHost *host = TirNoticeHost::of(this))
            host->showNotice(u"Texto grande demais para colar. Nada foi inserido."_s);
        return;
    }
    text.remove(QChar(kObjectChar));
    // Inserting replaces the selection, so a paste made up of nothing but object characters must
    // stop here or it would delete the selected text.
    if (!text.isEmpty())
        textCursor().insertText(text);
}

void NoteTextField::contextMenuEvent(QContextMenuEvent *event)
{
    if (!_contextMenu) {
        QTextEdit::contextMenuEvent(event);
        return;
    }
    event->accept();
    // The menu may be this field's child, and the field may be deleted while the menu runs.
    const QPointer<QMenu> menu = _contextMenu(*this);
    if (menu)
        menu->exec(event->globalPos());
    // Null when the menu has already gone, for instance with the field that owned it; deleting
    // null does nothing. No member may be used after exec(), as the field itself may be gone.
    delete menu.data();
}

// The cloze brackets are drawn over the finished text and are not characters of it, so they take
// no part in offsets or copied text.
void NoteTextField::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    for (const AppliedPiece &applied : std::as_const(_applied)) {
        const NoteSpanPiece &piece = applied.piece;
        if (!piece.opensCloze && !piece.closesCloze)
            continue;
        // Must be built from the same size, weight and slant as in applyPieces, so that the
        // bracket is as wide as the spacing left for it.
        QFont font = this->font();
        font.setPixelSize(int(std::lround(piece.style.fontSize)));
        font.setBold(piece.style.bold);
        font.setItalic(piece.style.italic);
        painter.setFont(font);
        painter.setPen(piece.style.color ? QColor::fromRgba(*piece.style.color)
                                         : palette().color(QPalette::Text));
        const qreal gap = bracketGap(font);
        auto draw = [&](qsizetype offset, QChar bracket) {
            // caretRectAt answers in the field's coordinates while the painter works in the
            // viewport's, so the shift is undone.
            const QRect caret = caretRectAt(offset).translated(-viewport()->pos());
            // The box ends at the caret: with the caret at x 50 and a gap of 5 the bracket takes
            // 45 to 50.
            const QRectF box(caret.left() - gap, caret.top(), gap, caret.height());
            if (piece.background)
                painter.fillRect(box.adjusted(-1, 0, 1, 0), QColor::fromRgba(*piece.background));
            painter.drawText(box, Qt::AlignCenter, QString(bracket));
        };
        if (piece.opensCloze)
            draw(piece.start, u'[');
        if (piece.closesCloze)
            draw(piece.end, u']');
    }
}

} // namespace tirven
