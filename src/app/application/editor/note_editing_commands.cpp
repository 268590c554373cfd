// The editing commands of NoteEditingController: everything that changes the document other
// than typing.
#include "application/editor/note_editing_controller.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "domain/notes/note_lists.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A style attribute may hold another type or no value at all; anything but a bool that is true
// counts as off.
bool isTrue(const NoteStyleValue &value)
{
    const bool *flag = std::get_if<bool>(&value);
    return flag && *flag;
}

// Alignment is the one property carried over, so clearing the formatting of text does not move its
// paragraph.
NoteStyle defaultStyle(NoteAlign align)
{
    NoteStyle style;
    style.align = align;
    return style;
}

// Compares each run with a default style that has the run's own alignment, so alignment alone does
// not count as formatting. An empty list gives true.
bool allDefault(const QList<NoteRun> &runs)
{
    return std::ranges::all_of(
        runs, [](const NoteRun &run) { return run.style() == defaultStyle(run.style().align); });
}

// Accepts a size given as a double or as an integer, so 12 and 12.0 are equal here. Other types
// give no number.
std::optional<double> numberOf(const NoteStyleValue &value)
{
    if (const double *number = std::get_if<double>(&value))
        return *number;
    if (const qint64 *number = std::get_if<qint64>(&value))
        return double(*number);
    return std::nullopt;
}

} // namespace

// Goes through setSelection, and so through setValue, which clears the pending style and script
// when the selection changes. Callers therefore run this before they read or set either of them.
void NoteEditingController::setCaretIfNone()
{
    if (!_value.selection.isValid())
        setSelection(NoteTextSelection::caret(_value.text.size()));
}

// Unlike setCaretIfNone, this leaves the stored selection alone and notifies nobody.
NoteTextSelection NoteEditingController::rangeOrEnd() const
{
    if (_value.selection.isValid())
        return _value.selection;
    return NoteTextSelection::caret(_value.text.size());
}

// For edits that change the text. The document is replaced before store notifies, so listeners
// find it matching the new text. While _applying is set, a listener that calls setValue only has
// its value stored; without the flag it would be diffed as typing and recorded as another step.
// The caller must have called remember before.
void NoteEditingController::applyDocument(NoteDocumentRef document, NoteTextSelection selection)
{
    _applying = true;
    _document = std::move(document);
    refreshSearch();
    store(NoteTextValue{_document->text(), selection, {}});
    _applying = false;
    notifyChanged();
}

// For edits that leave the text as it is. The stored value is then equal and store would stay
// silent, so listeners are notified directly; search matches keep their offsets and need no
// refresh.
void NoteEditingController::restyle(NoteDocumentRef document)
{
    _document = std::move(document);
    notifyListeners();
    notifyChanged();
}

// A mixed selection is switched on first: with one bold and one plain run, the first call makes
// both bold and the second makes both plain.
void NoteEditingController::toggle(QStringView attribute)
{
    const NoteTextSelection &selection = _value.selection;
    if (selection.isValid() && !selection.isCollapsed()) {
        const QList<NoteRun> runs = _document->slice(selection.start(), selection.end());
        const bool all = std::ranges::all_of(
            runs, [&](const NoteRun &run) { return isTrue(run.style().attribute(attribute)); });
        applyAttribute(attribute, !all);
        return;
    }
    applyAttribute(attribute, !isTrue(currentStyle().attribute(attribute)));
}

void NoteEditingController::applyAttribute(QStringView attribute, const NoteStyleValue &value)
{
    // A wrong size is refused before the caret, the undo history or the document is touched.
    if (attribute == u"fontSize") {
        const std::optional<double> size = numberOf(value);
        if (!size || !NoteStyle::isValidFontSize(*size))
            return;
    }
    setCaretIfNone();
    const NoteTextSelection selection = _value.selection;
    // With no text selected the document stays the same, so there is no undo step; the attribute
    // waits in _pendingStyle for the next text typed at the caret.
    if (selection.isCollapsed()) {
        _pendingStyle = currentStyle().withAttribute(attribute, value);
        notifyListeners();
        return;
    }
    NoteDocumentRef next = _document->format(selection.start(), selection.end(), attribute, value);
    // The undo step must be taken while _document is still the old one, so this comes before
    // restyle.
    remember();
    _pendingStyle.reset();
    restyle(std::move(next));
}

// Alignment belongs to whole paragraphs: the selection is widened to those it touches, and a bare
// caret aligns the paragraph around it.
void NoteEditingController::alignParagraphs(NoteAlign align)
{
    if (isComposing())
        return;
    setCaretIfNone();
    const NoteTextSelection selection = _value.selection;
    const NoteParagraphRange span = noteParagraphsAround(_value.text, selection.start(), selection.end());
    // An empty paragraph has no character to carry the alignment, so it is kept in the pending
    // style, where currentAlign finds it and the next typed text picks it up.
    if (span.start == span.end) {
        NoteStyle style = currentStyle();
        style.align = align;
        _pendingStyle = style;
        notifyListeners();
        return;
    }
    // Paragraphs that already have this alignment add no undo step.
    const QList<NoteRun> runs = _document->slice(span.start, span.end);
    if (std::ranges::all_of(runs, [&](const NoteRun &run) { return run.style().align == align; }))
        return;
    remember();
    _document = alignNoteParagraphs(_document, selection.start(), selection.end(), align);
    refreshSearch();
    // A style waiting at the caret still has the old alignment and would bring it back with the
    // next typed character.
    if (_pendingStyle)
        _pendingStyle->align = align;
    restyle(_document);
}

void NoteEditingController::toggleList(bool numbered)
{
    const NoteTextSelection range = rangeOrEnd();
    remember();
    NoteListEdit edit = toggleNoteList(*_document, range.start(), range.end(), numbered);
    _pendingStyle.reset();
    // The edit supplies its own selection, because list markers coming or going shift the offsets
    // of the old one.
    applyDocument(std::move(edit.document), NoteTextSelection::range(edit.selectionStart, edit.selectionEnd));
}

// Returns the text that has no form in the script, which scriptRefusalText turns into a message,
// or nothing when the call was carried out or ignored. A refusal changes nothing.
std::optional<QString> NoteEditingController::toggleScript(const NoteScript &script)
{
    if (isComposing())
        return std::nullopt;
    setCaretIfNone();
    const NoteTextSelection selection = _value.selection;
    if (selection.isCollapsed()) {
        // With a bare caret the script waits for typedScript to apply it to what is typed; asking
        // for the same script again cancels it.
        if (_pendingScript == script)
            _pendingScript.reset();
        else
            _pendingScript = script;
        notifyListeners();
        return std::nullopt;
    }
    const qsizetype s = selection.start();
    const qsizetype e = selection.end();
    const QList<NoteRun> runs = _document->slice(s, e);
    // Images and formulas have no letters to convert; the object character is returned as a marker
    // that scriptRefusalText recognises.
    if (std::ranges::any_of(runs, [](const NoteRun &run) { return run.isObject(); }))
        return QString(QChar(kObjectChar));
    const QStringView selected = QStringView(_value.text).sliced(s, e - s);
    if (std::optional<QString> missing = script.missingIn(selected))
        return missing;
    // The direction is chosen once for the whole selection, while conversion goes run by run so
    // that each run keeps its style. The old selection is set again afterwards, which relies on
    // convert and revert keeping the length of the text.
    const bool applied = script.isApplied(selected);
    QList<NoteRun> next = _document->slice(0, s);
    for (const NoteRun &run : runs)
        next.append(NoteRun(applied ? script.revert(run.text()) : script.convert(run.text()), run.style()));
    next.append(_document->slice(e, _document->length()));
    remember();
    _pendingStyle.reset();
    applyDocument(NoteDocument::make(std::move(next)), selection);
    return std::nullopt;
}

void NoteEditingController::clearFormatting()
{
    setCaretIfNone();
    const NoteTextSelection selection = _value.selection;
    if (selection.isCollapsed()) {
        _pendingStyle = defaultStyle(currentStyle().align);
        notifyListeners();
        return;
    }
    // Text that is already plain adds no undo step.
    if (allDefault(_document->slice(selection.start(), selection.end())))
        return;
    remember();
    _pendingStyle.reset();
    restyle(_document->clearFormatting(selection.start(), selection.end()));
}

// Returns whether formatting was removed. With `record` false no step is added, so the next undo
// returns to the step recorded before and takes this change back with it.
bool NoteEditingController::eraseSelection(bool record)
{
    const NoteTextSelection selection = _value.selection;
    if (!selection.isValid() || selection.isCollapsed()
        || allDefault(_document->slice(selection.start(), selection.end())))
        return false;
    if (record)
        remember();
    _pendingStyle.reset();
    restyle(_document->clearFormatting(selection.start(), selection.end()));
    return true;
}

void NoteEditingController::insertSymbol(const QString &text)
{
    if (text.isEmpty())
        return;
    const NoteTextSelection range = rangeOrEnd();
    // The pending style is used but not reset, so text typed right after the symbol still gets it.
    const NoteStyle style = _pendingStyle ? *_pendingStyle : _document->styleAt(range.start());
    NoteDocumentRef next = _document->replace(range.start(), range.end(), text, style);
    remember();
    applyDocument(std::move(next), NoteTextSelection::caret(range.start() + text.size()));
}

void NoteEditingController::insertDocument(const NoteDocument &pasted, const QSet<QString> &availableImageIds)
{
    if (isComposing() || pasted.isEmpty())
        return;
    // An image id may occur only once in a document. One unknown or already used image refuses the
    // whole paste, even when the used one lies in the range being replaced.
    const QStringList used = _document->imageIds();
    for (const QString &id : pasted.imageIds()) {
        if (!availableImageIds.contains(id) || used.contains(id))
            return;
    }
    const NoteTextSelection range = rangeOrEnd();
    const NoteDocumentRef old = _document;
    NoteDocumentRef next = old->insertRuns(range.start(), range.end(), pasted.runs());
    next = keepJoinedAlign(*old, range.start(), range.end(), pasted.text(), next);
    remember();
    // Typing goes on in the style of the last pasted run, but with the alignment of the paragraph
    // it landed in. With 5 characters pasted at 10, `end` is 15 and the alignment is read at 14;
    // the refusal of empty documents above keeps that offset inside the pasted text.
    const qsizetype end = range.start() + pasted.length();
    NoteStyle style = pasted.runs().last().style();
    style.align = noteAlignAt(*next, end - 1);
    _pendingStyle = style;
    applyDocument(std::move(next), NoteTextSelection::caret(end));
}

void NoteEditingController::insertImage(const QString &imageId)
{
    const NoteTextSelection range = rangeOrEnd();
    NoteDocumentRef next = _document->insertImage(range.start(), range.end(), imageId);
    remember();
    // An image takes up one object character in the text, so the caret after it is one further.
    applyDocument(std::move(next), NoteTextSelection::caret(range.start() + 1));
}

void NoteEditingController::removeImage(const QString &imageId)
{
    // Adds up the lengths of the runs before the image to find where it stands, so the caret can
    // go there after the removal. An unknown id changes nothing.
    qsizetype offset = 0;
    bool found = false;
    for (const NoteRun &run : _document->runs()) {
        if (run.imageId() == imageId) {
            found = true;
            break;
        }
        offset += run.text().size();
    }
    if (!found)
        return;
    NoteDocumentRef next = _document->removeImage(imageId);
    remember();
    const qsizetype caret = std::min(offset, next->length());
    applyDocument(std::move(next), NoteTextSelection::caret(caret));
}

void NoteEditingController::insertMath(const NoteMath &math)
{
    if (isComposing())
        return;
    const NoteTextSelection range = rangeOrEnd();
    // Confirming a selected formula without changing it adds no undo step.
    if (range.end() - range.start() == 1 && _document->mathAt(range.start()) == math)
        return;
    const NoteStyle style = currentStyle();
    NoteDocumentRef next = _document->insertMath(range.start(), range.end(), math, style);
    remember();
    applyDocument(std::move(next), NoteTextSelection::caret(range.start() + 1));
}

// The offset must be that of a line break; others are ignored. With "ab\ncd" and offset 2 the text
// becomes "abcd" with the caret at 2. The alignment is read at the break before it goes, then
// given to the whole joined paragraph.
void NoteEditingController::joinParagraphs(qsizetype offset)
{
    if (isComposing() || offset < 0 || offset >= _value.text.size() || _value.text[offset] != u'\n')
        return;
    const NoteAlign align = noteAlignAt(*_document, offset);
    NoteDocumentRef next = _document->replace(offset, offset + 1, QString(), _document->styleAt(offset));
    next = alignNoteParagraphs(next, offset, offset, align);
    remember();
    _pendingStyle.reset();
    _pendingScript.reset();
    applyDocument(std::move(next), NoteTextSelection::caret(offset));
}

// Returns the message to show when the selection cannot become a cloze, otherwise nothing.
std::optional<QString> NoteEditingController::toggleCloze()
{
    const NoteTextSelection selection = _value.selection;
    if (!selection.isValid() || selection.isCollapsed())
        return u"Selecione as palavras da lacuna."_s;
    // Spaces at the edges stay outside the cloze: " gato " selected as 3 to 9 is marked from 4 to
    // 8.
    qsizetype start = selection.start();
    qsizetype end = selection.end();
    while (start < end && _value.text[start].isSpace())
        ++start;
    while (end > start && _value.text[end - 1].isSpace())
        --end;
    QList<NoteRun> marked;
    if (start < end) {
        for (const NoteRun &run : _document->slice(start, end)) {
            if (!run.isImage())
                marked.append(run);
        }
    }
    if (marked.isEmpty())
        return u"Imagens não viram lacuna."_s;
    // The mark is removed only when every run has the same number. A selection across clozes 2 and
    // 3, or only partly marked, gets one new number throughout.
    const std::optional<int> first = marked.first().style().cloze;
    const bool wholly =
        first && std::ranges::all_of(marked, [&](const NoteRun &run) { return run.style().cloze == first; });
    NoteStyleValue number;
    if (!wholly) {
        const int next = nextClozeNumber(*_document);
        if (next > NoteStyle::kMaxCloze)
            return u"Este card já tem lacunas demais."_s;
        number = qint64(next);
    }
    NoteDocumentRef next = _document->format(start, end, u"cloze", number);
    remember();
    _pendingStyle.reset();
    // The document is replaced first, so listeners notified by setSelection already see the mark.
    // The text is the same, so setValue records no second step. With the caret at the end of a new
    // cloze, styleBefore leaves the next typed text unmarked.
    _document = std::move(next);
    setSelection(NoteTextSelection::caret(end));
    notifyListeners();
    notifyChanged();
    return std::nullopt;
}

// When there was no cloze to remove, no step is recorded and the caller gets false.
bool NoteEditingController::removeCloze()
{
    NoteDocumentRef next = withoutCloze(_document);
    if (same(next, _document))
        return false;
    remember();
    _pendingStyle.reset();
    restyle(std::move(next));
    return true;
}

// The pending style wins, since it is what the next typed text will get. Otherwise the start of
// the selection decides, or the start of the text when there is none.
NoteStyle NoteEditingController::currentStyle() const
{
    if (_pendingStyle)
        return *_pendingStyle;
    return _document->styleAt(_value.selection.isValid() ? _value.selection.start() : 0);
}

NoteAlign NoteEditingController::currentAlign() const
{
    const QString &text = _value.text;
    const qsizetype position = _value.selection.isValid() ? _value.selection.start() : text.size();
    // An empty last paragraph, as at offset 4 of "abc\n", has no character of its own, so only the
    // pending style knows its alignment.
    if (_pendingStyle && position == text.size() && (text.isEmpty() || text.endsWith(u'\n')))
        return _pendingStyle->align;
    return noteAlignAt(*_document, position);
}

} // namespace tirven
