#include "domain/notes/note_document.h"

#include "base/errors.h"
#include "domain/notes/note_image.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tirven {

// A library holds one document per card side, most of them plain: a text and one word.
static_assert(sizeof(NoteDocument) <= sizeof(QString) + sizeof(void *));

namespace {

bool isObjectText(const QString &text)
{
    return text.size() == 1 && text.at(0).unicode() == kObjectChar;
}

// Drops empty runs, checks image runs and joins neighbouring text runs of equal style.
QList<NoteRun> merged(const QList<NoteRun> &runs)
{
    // Most documents arrive merged already (one run per side of an imported card, a decoded
    // file): they share the list instead of copying it.
    bool settled = true;
    for (qsizetype i = 0; i < runs.size() && settled; ++i) {
        const NoteRun &run = runs.at(i);
        settled = !run.text().isEmpty() && !run.isImage()
            && (i == 0 || !runs.at(i - 1).isText() || !run.isText() || runs.at(i - 1).style() != run.style());
    }
    if (settled)
        return runs;
    QList<NoteRun> out;
    out.reserve(runs.size());
    for (const NoteRun &run : runs) {
        if (run.text().isEmpty())
            continue;
        if (run.isImage() && (!isValidNoteImageId(*run.imageId()) || !isObjectText(run.text())))
            throw FormatError(u"Imagem inserida inválida."_s);
        if (run.isText() && !out.isEmpty() && out.last().isText() && out.last().style() == run.style()) {
            out.last() = NoteRun(out.last().text() + run.text(), run.style());
            continue;
        }
        out.append(run);
    }
    return out;
}

NoteRun aligned(const NoteRun &run, NoteAlign align)
{
    NoteStyle style = run.style();
    style.align = align;
    return run.withStyle(style);
}

// Gives every paragraph the alignment of the run that ends it (the last paragraph: the last
// run's). Returns false, leaving `runs` untouched, when nothing needs to change.
bool alignParagraphs(QList<NoteRun> &runs)
{
    // Read through const access: `runs` may still share its data with the caller's list, and
    // only a change should detach it.
    bool allLeft = true;
    for (const NoteRun &run : std::as_const(runs))
        allLeft = allLeft && run.style().align == NoteAlign::left;
    if (allLeft || runs.isEmpty())
        return false;

    QList<NoteRun> reversed;
    reversed.reserve(runs.size() + 4);
    bool changed = false;
    NoteAlign current = runs.constLast().style().align;
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        const NoteRun &run = runs.at(i);
        const NoteAlign own = run.style().align;
        const qsizetype lastBreak = run.isText() ? run.text().lastIndexOf(u'\n') : -1;
        if (lastBreak < 0) {
            if (own != current) {
                reversed.append(aligned(run, current));
                changed = true;
            } else {
                reversed.append(run);
            }
            continue;
        }
        const qsizetype tail = run.text().size() - lastBreak - 1;
        if (tail > 0 && own != current) {
            // The text after the last break belongs to the next paragraph.
            reversed.append(aligned(NoteRun(run.text().right(tail), run.style()), current));
            reversed.append(NoteRun(run.text().left(lastBreak + 1), run.style()));
            changed = true;
        } else {
            reversed.append(run);
        }
        current = own;
    }
    if (!changed)
        return false;
    std::reverse(reversed.begin(), reversed.end());
    runs = merged(reversed);
    return true;
}

} // namespace

NoteDocument::NoteDocument(QList<NoteRun> runs)
    : _made(0)
{
    // Normalised aside first: a refusal leaves nothing built to undo.
    QList<NoteRun> normal = merged(runs);
    alignParagraphs(normal);
    new (&_runs) QList<NoteRun>(std::move(normal));
}

NoteDocument::NoteDocument(PlainText text)
    : _text(std::move(text.text))
    , _made(kHeldAsText)
{
}

NoteDocument::~NoteDocument()
{
    const std::uintptr_t bits = _made.load(std::memory_order_acquire);
    void *made = reinterpret_cast<void *>(bits & ~kHeldAsText);
    if (bits & kHeldAsText) {
        delete static_cast<QList<NoteRun> *>(made);
        _text.~QString();
    } else {
        delete static_cast<QString *>(made);
        _runs.~QList();
    }
}

template<class T, class Make>
const T &NoteDocument::madeOnce(Make make) const
{
    const std::uintptr_t bits = _made.load(std::memory_order_acquire);
    if (bits & ~kHeldAsText)
        return *reinterpret_cast<const T *>(bits & ~kHeldAsText);
    auto made = std::make_unique<T>(make());
    std::uintptr_t expected = bits & kHeldAsText;
    if (_made.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(made.get()) | expected,
                                      std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *reinterpret_cast<const T *>(expected & ~kHeldAsText);
}

NoteDocumentRef NoteDocument::make(QList<NoteRun> runs)
{
    return std::make_shared<const NoteDocument>(std::move(runs));
}

NoteDocumentRef NoteDocument::plain(const QString &text)
{
    // The list the runs would be is already in normal form: one text run, aligned left.
    if (text.isEmpty())
        return make({});
    return std::make_shared<const NoteDocument>(PlainText{text});
}

const QList<NoteRun> &NoteDocument::runs() const
{
    if (!heldAsText())
        return _runs;
    return madeOnce<QList<NoteRun>>([this] { return QList<NoteRun>{NoteRun(_text)}; });
}

bool NoteDocument::isPlain() const
{
    return heldAsText()
        || (_runs.size() == 1 && _runs.first().isText() && _runs.first().style() == NoteStyle{});
}

const QString &NoteDocument::text() const
{
    if (heldAsText())
        return _text;
    if (_runs.isEmpty()) {
        static const QString none;
        return none;
    }
    return madeOnce<QString>([this] {
        // One run's text is the whole text: shared, not copied.
        if (_runs.size() == 1)
            return _runs.first().text();
        qsizetype length = 0;
        for (const NoteRun &run : _runs)
            length += run.text().size();
        QString joined;
        joined.reserve(length);
        for (const NoteRun &run : _runs)
            joined += run.text();
        return joined;
    });
}

} // namespace tirven
