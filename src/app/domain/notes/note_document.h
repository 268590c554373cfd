// The rich text of notes and flashcards: an immutable list of runs, always in normal form (no
// empty run, no two neighbouring text runs of equal style, one alignment per paragraph).
// Documents have no equality of their own: hold them as NoteDocumentRef.
#pragma once

#include "base/ref.h"
#include "domain/notes/note_run.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <optional>

namespace tirven {

class NoteDocument;
using NoteDocumentRef = Ref<NoteDocument>;

class NoteDocument {
    friend class NoteDocumentBlocks;

    /** What `plain` hands its constructor: a non-empty text kept as it is. */
    struct PlainText {
        QString text;
    };

public:
    /**
     * Brings `runs` into normal form. FormatError "Imagem inserida inválida." when an image run
     * has an id outside ^[a-z0-9-]{1,80}$.
     */
    explicit NoteDocument(QList<NoteRun> runs = {});
    NoteDocument(const NoteDocument &) = delete;
    NoteDocument &operator=(const NoteDocument &) = delete;
    ~NoteDocument();

    [[nodiscard]] static NoteDocumentRef make(QList<NoteRun> runs);
    /** One text run in the default style; the empty text gives the empty document. */
    [[nodiscard]] static NoteDocumentRef plain(const QString &text);

    /** A document made by `plain` keeps only its text and lists its one run when first asked,
     *  so that a large library of plain card sides holds no list beside each text. What a walk
     *  over a whole library asks (text, emptiness, plainness, plain text, image ids) answers such
     *  a document without listing it. */
    [[nodiscard]] const QList<NoteRun> &runs() const;
    [[nodiscard]] bool isEmpty() const { return !heldAsText() && _runs.isEmpty(); }
    /** One text run in the default style (what `plain` makes of a non-empty text). */
    [[nodiscard]] bool isPlain() const;
    /** False while a plain document has not listed its runs; true for any other. */
    [[nodiscard]] bool runsListed() const
    {
        const std::uintptr_t bits = _made.load(std::memory_order_acquire);
        return !(bits & kHeldAsText) || (bits & ~kHeldAsText);
    }
    /** The run texts joined; offsets into a document are offsets into this text. */
    [[nodiscard]] const QString &text() const;

    // Reading. Offsets are UTF-16 units into text(); these never fail, they clamp or fall back.

    [[nodiscard]] qsizetype length() const { return text().size(); }
    /** The style of the run holding `offset`; the last run's at or past the end; default when
     *  empty. */
    [[nodiscard]] NoteStyle styleAt(qsizetype offset) const;
    /** The alignment that text inserted at `offset` takes; `fallback` at the end of an empty
     *  text or of one ending with a line break. */
    [[nodiscard]] NoteAlign insertionAlign(qsizetype offset, NoteAlign fallback) const;
    /** The formula of the math run starting exactly at `offset`. */
    [[nodiscard]] std::optional<NoteMath> mathAt(qsizetype offset) const;
    /** The runs overlapping [start, end): text runs cut to the range, object runs whole. */
    [[nodiscard]] QList<NoteRun> slice(qsizetype start, qsizetype end) const;
    /** Text runs as they are, formulas in their linear form, images left out. */
    [[nodiscard]] QString plainText() const;
    [[nodiscard]] QString plainTextRange(qsizetype start, qsizetype end) const;
    /** The ids the image runs show, each once, in order of first use. */
    [[nodiscard]] QStringList imageIds() const;

    // Deriving a new document. Each throws RangeError unless 0 <= start <= end <= length().

    /** The range replaced by one run of `text` in `style`, aligned as the insertion point is. An
     *  empty text deletes the range. */
    [[nodiscard]] NoteDocumentRef replace(qsizetype start, qsizetype end, const QString &text,
                                          const NoteStyle &style) const;
    /** The range replaced by pasted runs; the pasted tail joins the paragraph it lands in. */
    [[nodiscard]] NoteDocumentRef insertRuns(qsizetype start, qsizetype end,
                                             const QList<NoteRun> &runs) const;
    /** FormatError "Imagem inserida inválida." for an id outside the image id pattern. */
    [[nodiscard]] NoteDocumentRef insertImage(qsizetype start, qsizetype end, const QString &imageId) const;
    [[nodiscard]] NoteDocumentRef insertMath(qsizetype start, qsizetype end, const NoteMath &math,
                                             const NoteStyle &style) const;
    /** Without every image run showing `imageId`. */
    [[nodiscard]] NoteDocumentRef removeImage(QStringView imageId) const;
    /** Text and math runs of the range get `style.withAttribute(attribute, value)` (TypeError
     *  for a value of the wrong kind); image runs stay. */
    [[nodiscard]] NoteDocumentRef format(qsizetype start, qsizetype end, QStringView attribute,
                                         const NoteStyleValue &value) const;
    /** Text and math runs of the range get the default style, keeping their alignment. */
    [[nodiscard]] NoteDocumentRef clearFormatting(qsizetype start, qsizetype end) const;

    /** For `plain` only (its argument cannot be named elsewhere). */
    explicit NoteDocument(PlainText text);

private:
    // A plain document holds its text, any other its runs; the other form is made late, once,
    // on the heap, and `_made` points at it. Documents are read from workers (a save writes
    // them): the first to make it publishes it, a second maker drops its own. The lowest bit of
    // `_made` tells which form is held, so that a library's plain sides take 32 bytes each.
    static constexpr std::uintptr_t kHeldAsText = 1;

    [[nodiscard]] bool heldAsText() const { return _made.load(std::memory_order_relaxed) & kHeldAsText; }
    template<class T, class Make>
    const T &madeOnce(Make make) const;

    union {
        QList<NoteRun> _runs;
        QString _text;
    };
    mutable std::atomic<std::uintptr_t> _made;
};

/** The document without cloze numbers; `document` itself when no run has one. */
[[nodiscard]] NoteDocumentRef withoutCloze(const NoteDocumentRef &document);

} // namespace tirven
