// The model behind every rich-text field: it keeps a NoteDocument whose text is always the
// field's plain text. Each change of that text is turned into a document edit by a prefix/suffix
// diff, so styles, images, formulas, cloze marks and alignments survive typing. It also holds the
// pending style and script for the next typed text, continues lists on Enter, keeps at most 80
// undo steps and the in-page search. Used on the UI thread only.
#pragma once

#include "application/editor/note_text_value.h"
#include "base/listenable.h"
#include "domain/notes/note_document.h"
#include "domain/notes/note_paragraph_align.h"
#include "domain/notes/note_script.h"
#include "domain/notes/note_search.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tirven {

class NoteEditingController : public ChangeNotifier {
    Q_OBJECT

public:
    /** Undo steps kept; the oldest goes when one more is recorded. */
    static constexpr qsizetype kUndoLimit = 80;

    using OnChanged = std::function<void(const NoteDocumentRef &)>;

    /**
     * Shows `document` with no caret. `onChanged` is called with the new document after every
     * edit, undo and redo (never by `load`).
     */
    NoteEditingController(NoteDocumentRef document, OnChanged onChanged, QObject *parent = nullptr);
    ~NoteEditingController() override;

    [[nodiscard]] const NoteDocumentRef &document() const { return _document; }
    [[nodiscard]] const NoteTextValue &value() const { return _value; }
    [[nodiscard]] const QString &text() const { return _value.text; }
    [[nodiscard]] const NoteTextSelection &selection() const { return _value.selection; }
    [[nodiscard]] bool isComposing() const { return !_value.composing.isEmpty(); }
    /** Grows with `load`, every recorded edit, undo and redo; never goes back. */
    [[nodiscard]] quint64 revision() const { return _revision; }

    /**
     * The field's hook: every keystroke, paste, cut, caret move and composing update arrives
     * here. A change of text becomes one document edit and one undo step; a caret move alone
     * clears the pending style and script; a composing change alone clears nothing.
     */
    void setValue(NoteTextValue value);
    /** `setValue` with the same text and composing range and another selection. */
    void setSelection(NoteTextSelection selection);
    /** Shows `document` as a fresh start: no caret, no history, no search, nothing pending. */
    void load(NoteDocumentRef document);

    void undo();
    void redo();

    /** The alignment segments of the document, computed once per document instance. */
    [[nodiscard]] const QList<NoteAlignSegment> &segments() const;
    /** The first segment ending at or after `offset`, else the last one. */
    [[nodiscard]] qsizetype segmentAt(qsizetype offset) const;

    // Commands. Refusals are silent unless a text is returned for the caller to show.

    /** Flips "bold", "italic" or "underline" over the selection, or pending at a caret. */
    void toggle(QStringView attribute);
    /** Sets one style attribute; a font size outside 8..48 is ignored. */
    void applyAttribute(QStringView attribute, const NoteStyleValue &value);
    /** Aligns the paragraphs the selection touches. Not while composing. */
    void alignParagraphs(NoteAlign align);
    /** Bullet ("• ") or numbered ("1. ") markers on the touched paragraphs, or off them. */
    void toggleList(bool numbered);
    /**
     * The script form of the selection, or the pending script at a caret (a second press turns
     * it off). Not while composing. A refusal gives U+FFFC for a selection holding an image or
     * formula, or the first character the script cannot show; see `scriptRefusalText`.
     */
    std::optional<QString> toggleScript(const NoteScript &script);
    /** The default style (alignment kept) over the selection, or pending at a caret. */
    void clearFormatting();
    /** The eraser: clears the formats of the selection; records an undo step only when
     *  `record` (the first change of one stroke). True when something changed. */
    bool eraseSelection(bool record);
    /** Plain text over the selection, in the pending style or the style found there. */
    void insertSymbol(const QString &text);
    /**
     * Pasted rich text over the selection, its style then pending. Ignored whole while
     * composing, when empty, or when an image is not among `availableImageIds` or already in
     * the document.
     */
    void insertDocument(const NoteDocument &pasted, const QSet<QString> &availableImageIds = {});
    /** An image run over the selection; the caller checks that the image exists once. */
    void insertImage(const QString &imageId);
    void removeImage(const QString &imageId);
    /** A formula over the selection; with its own one-unit run selected it edits it. */
    void insertMath(const NoteMath &math);
    /** Removes the line break at `offset`; the joined paragraph keeps the upper alignment. */
    void joinParagraphs(qsizetype offset);
    /** Marks the selection (blanks at its ends left out) as a new cloze, or unmarks it when it
     *  is wholly one cloze. Gives the refusal to show, or none. */
    std::optional<QString> toggleCloze();
    /** Removes every cloze mark; true when there was one. */
    bool removeCloze();
    /** The pending style, else the style at the selection start (at 0 without a caret). */
    [[nodiscard]] NoteStyle currentStyle() const;
    [[nodiscard]] NoteAlign currentAlign() const;
    /** The script the next typed text takes, set by `toggleScript` at a caret. */
    [[nodiscard]] const std::optional<NoteScript> &pendingScript() const { return _pendingScript; }

    // In-page search (case- and accent-insensitive, at most 1000 hits).

    void search(const QString &query);
    /** Moves the current hit by `direction` (wrapping) and selects it; not while composing. */
    void selectSearchMatch(int direction = 0);
    void clearSearch();
    [[nodiscard]] const QString &searchQuery() const { return _searchQuery; }
    [[nodiscard]] const NoteSearchResult &searchResult() const { return _searchResult; }
    /** The current hit, -1 without hits. */
    [[nodiscard]] qsizetype searchIndex() const { return _searchIndex; }

private:
    struct Step {
        NoteDocumentRef document;
        NoteTextValue value;
    };

    /** Takes object characters out of the text an edit inserts; true when it found any. */
    bool dropTypedObjects(NoteTextValue &value) const;
    NoteTextValue continueList(NoteTextValue value) const;
    NoteTextValue typedScript(NoteTextValue value) const;
    NoteStyle styleBefore(qsizetype start, qsizetype end) const;
    void store(NoteTextValue value);
    void remember();
    void restore(QList<Step> &from, QList<Step> &to);
    void refreshSearch();
    /** An invalid selection becomes a caret at the text end, through the selection setter. */
    void setCaretIfNone();
    /** The selection, or a caret at the end when there is none. */
    [[nodiscard]] NoteTextSelection rangeOrEnd() const;
    /** New document and value with the given selection, under `_applying`. */
    void applyDocument(NoteDocumentRef document, NoteTextSelection selection);
    /** New document, same value. */
    void restyle(NoteDocumentRef document);
    void notifyChanged();

    NoteDocumentRef _document;
    OnChanged _onChanged;
    NoteTextValue _value;
    std::optional<NoteStyle> _pendingStyle;
    std::optional<NoteScript> _pendingScript;
    bool _applying = false;
    quint64 _revision = 0;
    QList<Step> _undo;
    QList<Step> _redo;
    QString _searchQuery;
    NoteSearchResult _searchResult;
    qsizetype _searchIndex = -1;
    mutable NoteDocumentRef _segmentsOf;
    mutable QList<NoteAlignSegment> _segmentCache;
};

/** The notice for a refused `toggleScript`: "Imagens e expressões não viram expoente." or
 *  "“q” não tem forma de índice.". */
[[nodiscard]] QString scriptRefusalText(const NoteScript &script, const QString &refused);
/** "Conclua a digitação antes de " followed by `action`: an operation refused while an input
 *  method composes. */
[[nodiscard]] QString composingRefusalText(const QString &action);

} // namespace tirven
