/*
 * Keeps a note's styled document and the plain text value of its field in step. setValue receives
 * typing: it drops object characters, continues lists, applies a pending script, then diffs the
 * result against the stored text and replays the difference on the document. remember saves
 * document and value as a pair before an edit, and undo and redo move such pairs between two
 * lists. The pending style and script wait for text not typed yet and are dropped when the caret
 * moves without an edit. While _applying is set, setValue only stores what it gets, so a document
 * being put in place is not taken for typing.
 */
#include "application/editor/note_editing_controller.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The second half of a UTF-16 pair; a range that starts on one would cut a character in two.
bool isLowSurrogate(QChar c)
{
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDFFF;
}

/** The replaced range [prefix, oldLength - suffix) of an edit from `old` to `next`. */
struct Diff {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

// Besides saving a scan, the selection settles which of several equal letters changed: when the
// middle "a" of "aaa" is deleted, the texts alone cannot tell, yet each letter may have its own
// style.
Diff diffTexts(const NoteTextValue &old, const NoteTextValue &next)
{
    const QString &o = old.text;
    const QString &v = next.text;
    const qsizetype n = o.size();
    const qsizetype m = v.size();
    Diff diff;
    bool hinted = false;
    // The old selection tells where typing, Backspace and Delete happened, so most edits need
    // two comparisons instead of a scan.
    if (old.selection.isValid() && next.selection.isValid()) {
        qsizetype s = old.selection.start();
        qsizetype e = old.selection.end();
        // With a bare caret and a shorter text, the caret tells the direction. From "abcd" with
        // the caret at 3 to "abd" with the caret at 2, the removed range is 2 to 3; had the caret
        // stayed in place, the range would extend after it.
        if (s == e && m < n) {
            const qsizetype removed = n - m;
            if (next.selection.extent < old.selection.extent)
                s -= removed;
            else
                e += removed;
        }
        // The selection is only a guess, as a keyboard may rewrite text elsewhere. It counts only
        // if the text on both sides matches; the bounds are tested first so that the slices stay
        // inside the strings.
        const qsizetype inserted = m - (n - (e - s));
        if (s >= 0 && e <= n && inserted >= 0 && s + inserted <= m
            && QStringView(v).first(s) == QStringView(o).first(s)
            && QStringView(v).sliced(s + inserted) == QStringView(o).sliced(e)) {
            diff = {s, n - e};
            hinted = true;
        }
    }
    if (!hinted) {
        qsizetype p = 0;
        while (p < n && p < m && o[p] == v[p])
            ++p;
        qsizetype q = 0;
        // The suffix may not overlap the prefix: from "aa" to "aaa" the prefix is 2 and the suffix
        // must stay 0, giving one letter inserted at 2.
        while (q < n - p && q < m - p && o[n - 1 - q] == v[m - 1 - q])
            ++q;
        diff = {p, q};
    }
    // Two emoji can share one half of their pair. The range is then widened by one unit so that
    // the whole character is replaced.
    if (diff.prefix > 0 && diff.prefix < n && isLowSurrogate(o[diff.prefix]))
        --diff.prefix;
    if (diff.suffix > 0 && n - diff.suffix > 0 && isLowSurrogate(o[n - diff.suffix]))
        --diff.suffix;
    return diff;
}

/** `value` with its selection and composing range inside its text: callers may hand offsets
 *  of an older, longer text. A composing range that reached outside is dropped. */
NoteTextValue withinText(NoteTextValue value)
{
    const qsizetype length = value.text.size();
    NoteTextSelection &s = value.selection;
    if (s.isValid()) {
        s.base = std::min(s.base, length);
        s.extent = std::min(s.extent, length);
    }
    const NoteTextRange &c = value.composing;
    if (c.isValid() && std::max(c.start, c.end) > length)
        value.composing = {};
    return value;
}

} // namespace

NoteEditingController::NoteEditingController(NoteDocumentRef document, OnChanged onChanged, QObject *parent)
    : ChangeNotifier(parent)
    , _document(std::move(document))
    , _onChanged(std::move(onChanged))
{
    // Set directly, so creation notifies nobody. The selection stays invalid until one is set.
    _value.text = _document->text();
}

NoteEditingController::~NoteEditingController() = default;

// Runs through setValue so that moving the caret also drops the pending style and script.
void NoteEditingController::setSelection(NoteTextSelection selection)
{
    NoteTextValue next = _value;
    next.selection = selection;
    setValue(std::move(next));
}

void NoteEditingController::setValue(NoteTextValue value)
{
    value = withinText(std::move(value));
    // The document was already replaced by the method that set the flag, so the value must not be
    // diffed against it again.
    if (_applying) {
        store(std::move(value));
        return;
    }
    const bool typedObjects = dropTypedObjects(value);
    value = typedScript(continueList(std::move(value)));
    if (value.text != _value.text) {
        // Saved before the document or the value changes; each text change is an undo step of its
        // own.
        remember();
        const Diff diff = diffTexts(_value, value);
        // From "abcd" to "abXd" the prefix is 2 and the suffix 1, so old characters 2 to 3 are
        // replaced by "X".
        const qsizetype oldEnd = _value.text.size() - diff.suffix;
        const QString inserted =
            value.text.sliced(diff.prefix, value.text.size() - diff.suffix - diff.prefix);
        const NoteStyle style = _pendingStyle ? *_pendingStyle : styleBefore(diff.prefix, oldEnd);
        const NoteDocumentRef old = _document;
        NoteDocumentRef next = old->replace(diff.prefix, oldEnd, inserted, style);
        _document = keepJoinedAlign(*old, diff.prefix, oldEnd, inserted, next);
        refreshSearch();
        store(std::move(value));
        if (typedObjects)
            notifyListeners(); // the field still shows what was dropped
        notifyChanged();
        return;
    }
    if (value.selection != _value.selection) {
        _pendingStyle.reset();
        _pendingScript.reset();
    }
    store(std::move(value));
    // If all that was typed was dropped, the value equals the stored one and store stays silent,
    // so the field needs this notification to show the stored text again.
    if (typedObjects)
        notifyListeners();
}

bool NoteEditingController::dropTypedObjects(NoteTextValue &value) const
{
    const Diff diff = diffTexts(_value, value);
    const qsizetype insertedEnd = value.text.size() - diff.suffix;
    if (insertedEnd <= diff.prefix)
        return false;
    const QStringView inserted = QStringView(value.text).sliced(diff.prefix, insertedEnd - diff.prefix);
    if (!inserted.contains(QChar(kObjectChar)))
        return false;
    // Only image and formula runs may hold the object character: typed, composed or dropped in,
    // it would be an object without a record.
    QString kept = inserted.toString();
    kept.remove(QChar(kObjectChar));
    const qsizetype removed = inserted.size() - kept.size();
    // Maps an offset in the typed text to the cleaned one. With three characters inserted at 2,
    // the middle one an object, offset 4 becomes 3 and offset 5, the end, becomes 4. Negative
    // offsets mean no position and stay as they are.
    const auto moved = [&](qsizetype at) -> qsizetype {
        if (at < 0 || at <= diff.prefix)
            return at;
        if (at >= insertedEnd)
            return at - removed;
        return diff.prefix + at - diff.prefix - inserted.first(at - diff.prefix).count(QChar(kObjectChar));
    };
    value.text = value.text.first(diff.prefix) + kept + value.text.sliced(insertedEnd);
    value.selection.base = moved(value.selection.base);
    value.selection.extent = moved(value.selection.extent);
    value.composing = {moved(value.composing.start), moved(value.composing.end)};
    if (value.composing.isEmpty())
        value.composing = {};
    return true;
}

// Acts only when exactly one line break was added at a bare caret and the text on both sides is
// the same, so pasted or composed text passes through unchanged. The length test comes before the
// character at the caret is read and keeps that read in range.
NoteTextValue NoteEditingController::continueList(NoteTextValue value) const
{
    const NoteTextValue &old = _value;
    const qsizetype caret = old.selection.start();
    if (!old.selection.isValid() || !old.selection.isCollapsed() || !value.selection.isCollapsed()
        || !value.composing.isEmpty() || value.text.size() != old.text.size() + 1
        || value.text.at(caret) != u'\n'
        || QStringView(value.text).first(caret) != QStringView(old.text).first(caret)
        || QStringView(value.text).sliced(caret + 1) != QStringView(old.text).sliced(caret))
        return value;
    // A caret at 0 is handled apart because lastIndexOf takes -1 as the last character and would
    // search the whole text.
    const qsizetype paragraph = caret == 0 ? 0 : old.text.lastIndexOf(u'\n', caret - 1) + 1;
    const QStringView line = QStringView(old.text).sliced(paragraph, caret - paragraph);
    static const QRegularExpression marker(u"^(• |([0-9]{1,6})\\. )"_s);
    const QRegularExpressionMatch match = marker.match(line.toString());
    if (!match.hasMatch())
        return value;
    // Only the part of the line before the caret was matched, so this makes sure no item text
    // follows it.
    const bool atParagraphEnd = caret == old.text.size() || old.text[caret] == u'\n';
    if (match.capturedLength(0) == line.size() && atParagraphEnd) {
        // Enter on an item with no text ends the list instead of adding an item.
        NoteTextValue ended;
        ended.text = old.text.first(paragraph) + old.text.sliced(caret);
        ended.selection = NoteTextSelection::caret(paragraph);
        return ended;
    }
    // Enter after "9. x" starts the next line with "10. ". The marker allows at most six digits,
    // so the number cannot overflow; items further down keep theirs.
    QString next = u"• "_s;
    if (match.capturedLength(2) > 0)
        next = QString::number(match.captured(2).toLongLong() + 1) + u". "_s;
    value.text.insert(caret + 1, next);
    value.selection = NoteTextSelection::caret(caret + 1 + next.size());
    value.composing = {};
    return value;
}

// Converts only what took the place of the old selection. With "x2", the "2" selected and "34"
// typed over it, `typed` is 3 - 2 + 1 = 2. Deletions, and edits that reach outside the selection,
// pass unchanged. The caret is not moved, so convert has to keep the length.
NoteTextValue NoteEditingController::typedScript(NoteTextValue value) const
{
    const NoteTextValue &old = _value;
    if (!_pendingScript || !old.selection.isValid() || !value.selection.isCollapsed()
        || !value.composing.isEmpty())
        return value;
    const qsizetype s = old.selection.start();
    const qsizetype e = old.selection.end();
    const qsizetype typed = value.text.size() - old.text.size() + (e - s);
    if (typed <= 0 || !value.text.startsWith(QStringView(old.text).first(s))
        || !value.text.endsWith(QStringView(old.text).sliced(e)))
        return value;
    value.text.replace(s, typed, _pendingScript->convert(QStringView(value.text).sliced(s, typed)));
    return value;
}

// New text takes the style of the character before it, or of the first character at the start of
// the document. With a cloze from 3 to 6, typing at 4 stays in it and typing at 6 does not;
// between two clozes with different numbers the text is unmarked.
NoteStyle NoteEditingController::styleBefore(qsizetype start, qsizetype end) const
{
    NoteStyle style = _document->styleAt(start > 0 ? start - 1 : 0);
    if (style.cloze) {
        // Typing inside a cloze extends it; at either edge it makes unmarked text.
        const bool inside =
            start > 0 && end < _document->length() && _document->styleAt(end).cloze == style.cloze;
        if (!inside)
            style.cloze.reset();
    }
    return style;
}

// Silence on an equal value also ends the round trip when a listener writes back the value it was
// just given.
void NoteEditingController::store(NoteTextValue value)
{
    if (value == _value)
        return;
    _value = std::move(value);
    notifyListeners();
}

void NoteEditingController::notifyChanged()
{
    if (_onChanged)
        _onChanged(_document);
}

// Starts over with another document: history and search belong to the old text and are dropped,
// and no selection is set. _onChanged is not called.
void NoteEditingController::load(NoteDocumentRef document)
{
    ++_revision;
    _applying = true;
    _document = std::move(document);
    _pendingStyle.reset();
    _pendingScript.reset();
    _undo.clear();
    _redo.clear();
    _searchQuery.clear();
    _searchResult = {};
    _searchIndex = -1;
    store(NoteTextValue{_document->text(), {}, {}});
    _applying = false;
}

// Must run before _document or _value changes, or the step would save the new state. A new edit
// makes the redo steps invalid, and beyond kUndoLimit the oldest step is lost.
void NoteEditingController::remember()
{
    ++_revision;
    _undo.append({_document, _value});
    if (_undo.size() > kUndoLimit)
        _undo.removeFirst();
    _redo.clear();
}

void NoteEditingController::undo()
{
    restore(_undo, _redo);
}

void NoteEditingController::redo()
{
    restore(_redo, _undo);
}

// The current state goes to the other list before the step is taken, which is how undo and redo
// reverse each other.
void NoteEditingController::restore(QList<Step> &from, QList<Step> &to)
{
    if (from.isEmpty())
        return;
    ++_revision;
    _pendingScript.reset();
    to.append({_document, _value});
    Step step = from.takeLast();
    _applying = true;
    _document = std::move(step.document);
    refreshSearch();
    _pendingStyle.reset();
    // A composition saved with the step is over by now and must not be resumed.
    step.value.composing = {};
    // A step that changed only styles has the same text and selection. store is silent then, so
    // listeners are notified below to show the restored styles. The comparison has to come before
    // the value is moved away.
    const bool unchanged = step.value == _value;
    store(std::move(step.value));
    _applying = false;
    if (unchanged)
        notifyListeners();
    notifyChanged();
}

// The segments are worked out again only when the document has been replaced. The returned
// reference shows other contents once a later call rebuilds the cache.
const QList<NoteAlignSegment> &NoteEditingController::segments() const
{
    if (!same(_segmentsOf, _document)) {
        _segmentCache = noteAlignSegments(*_document);
        _segmentsOf = _document;
    }
    return _segmentCache;
}

// An offset on a border belongs to the earlier segment: with ends at 5 and 9, offset 5 gives 0 and
// offset 6 gives 1. An offset past the end gives the last segment, and an empty list gives -1.
qsizetype NoteEditingController::segmentAt(qsizetype offset) const
{
    const QList<NoteAlignSegment> &all = segments();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].end >= offset)
            return i;
    }
    return all.size() - 1;
}

// Match offsets refer to the current text, so edits that change it must call this. The current
// match goes back to the first one, or to -1 when there is none.
void NoteEditingController::refreshSearch()
{
    _searchResult =
        _searchQuery.isEmpty() ? NoteSearchResult{} : findNoteDocumentMatches(*_document, _searchQuery);
    _searchIndex = _searchResult.matches.isEmpty() ? -1 : 0;
}

void NoteEditingController::search(const QString &query)
{
    _searchQuery = query;
    refreshSearch();
    notifyListeners();
}

void NoteEditingController::selectSearchMatch(int direction)
{
    const qsizetype count = _searchResult.matches.size();
    if (count == 0 || isComposing())
        return;
    // The remainder of a negative number is negative in C++, hence the second step: with 3
    // matches, going back from 0 gives -1, then 2.
    _searchIndex = ((_searchIndex + direction) % count + count) % count;
    const NoteMatch &hit = _searchResult.matches[_searchIndex];
    setSelection(NoteTextSelection::range(hit.start, hit.end));
    // setSelection is silent if the match is already selected, yet the current index may have
    // changed.
    notifyListeners();
}

void NoteEditingController::clearSearch()
{
    _searchQuery.clear();
    _searchResult = {};
    _searchIndex = -1;
    notifyListeners();
}

// `action` continues the sentence, so it is passed in lower case and with its own final
// punctuation.
QString composingRefusalText(const QString &action)
{
    return u"Conclua a digitação antes de "_s + action;
}

QString scriptRefusalText(const NoteScript &script, const QString &refused)
{
    // The object character cannot be shown as text, so the refusal that toggleScript returns for
    // images and formulas has its own sentence.
    if (refused == QString(QChar(kObjectChar)))
        return u"Imagens e expressões não viram "_s + script.label().toLower() + u'.';
    return u"“"_s + refused + u"” não tem forma de "_s + script.label().toLower() + u'.';
}

} // namespace tirven
