// The rich text of notes and flashcards: an immutable list of runs, always in normal form (no
// empty run, no two neighbouring text runs of equal style, one alignment per paragraph).
// Documents have no equality of their own: hold them as NoteDocumentRef.
#pragma once

#include "base/json.h"
#include "base/ref.h"
#include "domain/note_run.h"

#include <QList>
#include <QString>

#include <mutex>

namespace tirven {

class NoteDocument;
using NoteDocumentRef = Ref<NoteDocument>;

class NoteDocument {
public:
    /**
     * Brings `runs` into normal form. FormatError "Imagem inserida inválida." when an image run
     * has an id outside ^[a-z0-9-]{1,80}$.
     */
    explicit NoteDocument(QList<NoteRun> runs = {});
    NoteDocument(const NoteDocument &) = delete;
    NoteDocument &operator=(const NoteDocument &) = delete;

    [[nodiscard]] static NoteDocumentRef make(QList<NoteRun> runs);
    /** One text run in the default style; the empty text gives the empty document. */
    [[nodiscard]] static NoteDocumentRef plain(const QString &text);

    [[nodiscard]] const QList<NoteRun> &runs() const { return _runs; }
    [[nodiscard]] bool isEmpty() const { return _runs.isEmpty(); }
    /** The run texts joined; offsets into a document are offsets into this text. */
    [[nodiscard]] const QString &text() const;

    /** Reads an array of runs and normalises it; FormatError/TypeError as the runs refuse. */
    [[nodiscard]] static NoteDocumentRef fromJson(const Json &array);
    [[nodiscard]] Json toJson() const;

private:
    QList<NoteRun> _runs;
    mutable std::once_flag _textOnce;
    mutable QString _text;
};

} // namespace tirven
