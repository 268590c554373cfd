/*
 * Turns the clipboard's HTML format into note runs and images. The byte offsets in its text header
 * cut out the selection, two marker comments are put around it, and the whole HTML is parsed so
 * that styles set by outer elements still reach the selected text. A recursive walk then collects
 * what lies between the markers, and unsupported tags there end the paste with a FormatError. The
 * coroutine runs this in a worker against a timer; both share one race object, whose cancel flag
 * is polled by the parser's allocator and by the walk.
 */
#include "data/notes/note_html_import.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/text.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_html_style.h"

#include <QCoroFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <gumbo.h>

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using HtmlImportLimits = NoteHtmlImportLimits;

const QString kPlainTextHint = u" Tente Ctrl+Shift+V para colar somente o texto."_s;

/** A refusal of pasted HTML, completed with the hint that Ctrl+Shift+V pastes plain text. */
[[noreturn]] void refuseHtml(const QString &text)
{
    throw FormatError(text + kPlainTextHint);
}

// --- the clipboard header -----------------------------------------------------------------

/** "^-?\d{1,12}$" over the trimmed value. */
std::optional<qint64> headerNumber(const QByteArray *value)
{
    if (!value)
        return std::nullopt;
    const QByteArray text = value->trimmed();
    qsizetype i = text.startsWith('-') ? 1 : 0;
    // Twelve digits fit a qint64 with room to spare, so the conversion cannot overflow.
    // "0000000105" gives 105, "-1" passes with one digit, and "-" alone has none and is refused.
    const qsizetype digits = text.size() - i;
    if (digits < 1 || digits > 12)
        return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// The header's lines by their case-sensitive key, and the offset of the first byte after them. The
// pointer that value() returns leads into the hash, so it must not be kept across an insert.
struct ClipboardHeader {
    QHash<QByteArray, QByteArray> values;
    qsizetype end = 0;

    [[nodiscard]] const QByteArray *value(const char *key) const
    {
        const auto found = values.constFind(QByteArray(key));
        return found == values.cend() ? nullptr : &*found;
    }
};

// Reads "Key:value" lines until the next line starts with '<', the size limit is reached, or the
// position equals the offset at which the header itself says the HTML begins. The offsets are
// tested after each line, because the header describes its own end.
ClipboardHeader readClipboardHeader(const QByteArray &data)
{
    ClipboardHeader header;
    const qsizetype size = data.size();
    qsizetype position = 0;
    while (position < size && position < HtmlImportLimits::maxHeaderBytes && data[position] != '<') {
        qsizetype lineEnd = position;
        while (lineEnd < size && data[lineEnd] != '\r' && data[lineEnd] != '\n')
            ++lineEnd;
        // A line that runs past the limit is refused even if it began before it, as are zero and
        // non-ASCII bytes.
        for (qsizetype i = position; i < lineEnd; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            if (i >= HtmlImportLimits::maxHeaderBytes || byte == 0 || byte > 127)
                refuseHtml(u"Cabeçalho HTML inválido."_s);
        }
        // CR LF, a lone CR and a lone LF each count as one line end. Taking CR LF as two would
        // yield an empty line, which the colon test refuses.
        qsizetype next = lineEnd;
        if (next < size && data[next] == '\r')
            ++next;
        if (next < size && data[next] == '\n')
            ++next;

        const QByteArray line = data.sliced(position, lineEnd - position);
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon (-1), an empty line and an empty key (0).
        if (colon < 1)
            refuseHtml(u"Cabeçalho HTML inválido."_s);
        const QByteArray key = line.first(colon);
        // QHash::insert would silently replace the earlier value, so a repeated offset is refused
        // before it can change the limits.
        if (header.values.contains(key))
            refuseHtml(u"Cabeçalho HTML repetido."_s);
        header.values.insert(key, line.sliced(colon + 1).trimmed());

        position = next;
        // This stop also works when the HTML does not begin with '<', for instance with a line
        // break.
        const std::optional<qint64> startHtml = headerNumber(header.value("StartHTML"));
        if (startHtml && *startHtml == position)
            break;
        const std::optional<qint64> startFragment = headerNumber(header.value("StartFragment"));
        // With StartHTML at -1 there is no HTML offset to stop at, so StartFragment marks the end
        // of the header. A missing StartHTML is an empty optional and does not equal -1.
        if (startHtml == -1 && startFragment && *startFragment == position)
            break;
    }
    header.end = position;
    return header;
}

// Decodes the bytes from `from` up to `to`. Each part is decoded strictly by itself, so an offset
// that falls in the middle of a multi-byte character is refused and does not turn into replacement
// characters.
QString decodedPart(const QByteArray &data, qsizetype from, qsizetype to)
{
    std::optional<QString> text = text::fromUtf8Strict(QByteArrayView(data).sliced(from, to - from));
    if (!text)
        refuseHtml(u"Codificação HTML inválida."_s);
    if (text->contains(QChar(0)))
        refuseHtml(u"HTML contém caractere inválido."_s);
    return std::move(*text);
}

// --- the walk -----------------------------------------------------------------------------

bool isAllowedTag(QStringView name)
{
    // html, head and body are listed because the parser creates them around every document. img is
    // missing here because visitElement lets it through separately.
    static const QSet<QString> kAllowed = {
        u"p"_s,      u"div"_s,   u"pre"_s,    u"blockquote"_s, u"h1"_s,      u"h2"_s,     u"h3"_s,
        u"h4"_s,     u"h5"_s,    u"h6"_s,     u"section"_s,    u"article"_s, u"main"_s,   u"header"_s,
        u"footer"_s, u"aside"_s, u"figure"_s, u"figcaption"_s, u"ul"_s,      u"ol"_s,     u"li"_s,
        u"html"_s,   u"head"_s,  u"body"_s,   u"span"_s,       u"b"_s,       u"strong"_s, u"i"_s,
        u"em"_s,     u"u"_s,     u"a"_s,      u"font"_s,       u"mark"_s,    u"code"_s,   u"br"_s,
        u"small"_s,  u"big"_s};
    return kAllowed.contains(name.toString());
}

// Tags whose content stands on lines of its own. Each is also in the set of allowed tags.
bool isBlockTag(QStringView name)
{
    static const QSet<QString> kBlocks = {
        u"p"_s,      u"div"_s,   u"pre"_s,    u"blockquote"_s, u"h1"_s,      u"h2"_s,   u"h3"_s,
        u"h4"_s,     u"h5"_s,    u"h6"_s,     u"section"_s,    u"article"_s, u"main"_s, u"header"_s,
        u"footer"_s, u"aside"_s, u"figure"_s, u"figcaption"_s, u"ul"_s,      u"ol"_s,   u"li"_s};
    return kBlocks.contains(name.toString());
}

QString gumboText(const char *text)
{
    return QString::fromUtf8(text);
}

NoteHtmlElement elementOf(const GumboElement &element)
{
    NoteHtmlElement out;
    if (element.tag == GUMBO_TAG_UNKNOWN) {
        // For a tag the parser has no enum value for, the name is cut from the markup itself:
        // "<o:p class=x>" narrows to "o:p". It then fails the allowed set like any other unknown
        // name.
        GumboStringPiece name = element.original_tag;
        gumbo_tag_from_original_text(&name);
        out.name = QString::fromUtf8(name.data, qsizetype(name.length)).toLower();
    } else {
        out.name = QString::fromLatin1(gumbo_normalized_tagname(element.tag));
    }
    out.attributes.reserve(qsizetype(element.attributes.length));
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
        out.attributes.append({gumboText(attribute->name), gumboText(attribute->value)});
    }
    return out;
}

// None for a missing attribute, for text that is not wholly a number, such as "3a", and for a
// value beyond 64 bits, so callers can fall back with value_or.
std::optional<qint64> integerAttribute(const NoteHtmlElement &element, QStringView name)
{
    const std::optional<QString> value = element.attribute(name);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 number = text::trim(*value).toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// The no-break space is not among these, so it is kept as ordinary text.
bool isCollapsibleSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// normal and nowrap collapse whitespace, the other three keep it as it stands; text() knows only
// these two groups.
enum class WhiteSpace { normal, nowrap, pre, preWrap, breakSpaces };

// None for other values, such as pre-line or inherit, which visitElement treats as unsupported
// presentation.
std::optional<WhiteSpace> whiteSpaceNamed(QStringView value)
{
    if (value == u"normal")
        return WhiteSpace::normal;
    if (value == u"nowrap")
        return WhiteSpace::nowrap;
    if (value == u"pre")
        return WhiteSpace::pre;
    if (value == u"pre-wrap")
        return WhiteSpace::preWrap;
    if (value == u"break-spaces")
        return WhiteSpace::breakSpaces;
    return std::nullopt;
}

/** Turns the part of a parsed document between the two marker comments into note runs. */
class HtmlSelectionReader {
public:
    // `cancelled` may be null, and then the walk runs to its end or a limit. Otherwise the flag
    // must outlive the reader.
    HtmlSelectionReader(QString startMarker, QString endMarker, const std::atomic<bool> *cancelled)
        : _startMarker(std::move(startMarker))
        , _endMarker(std::move(endMarker))
        , _cancelled(cancelled)
    {
    }

    // started and ended stay true once their marker was met, while inside holds only between the
    // two. After a good walk the three read true, true, false.
    bool started = false;
    bool ended = false;
    bool inside = false;
    // Images in the selection whose src is no data: URL. They leave no run behind; the caller
    // decides from this count whether the paste can stand.
    int missingImages = 0;
    QList<EmbeddedNoteHtmlImage> images;

    // Visits a node and its subtree. Nodes outside the selection are visited too, since the
    // markers may lie deep among them and their styles, white-space mode and open lists carry into
    // the selection. `hidden` passes down to the children and is not cleared by them.
    void walk(const GumboNode &node, const NoteStyle &inherited, WhiteSpace mode, int depth, bool hidden)
    {
        // The node count covers the context outside the selection as well, and the depth limit
        // bounds the recursion and with it the stack.
        if (++_nodeCount > HtmlImportLimits::maxNodes || depth > HtmlImportLimits::maxDepth)
            refuseHtml(u"HTML complexo demais."_s);
        if (_cancelled && _cancelled->load(std::memory_order_relaxed))
            throw FormatError(u"O HTML demorou demais para ser lido."_s + kPlainTextHint);

        switch (node.type) {
        case GUMBO_NODE_COMMENT:
            comment(gumboText(node.v.text.text), inherited, hidden);
            return;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            if (!inside)
                return;
            if (hidden)
                refuseHtml(u"Este conteúdo não é texto básico."_s);
            text(gumboText(node.v.text.text), inherited, mode);
            return;
        case GUMBO_NODE_DOCUMENT:
            walkChildren(node.v.document.children, inherited, mode, depth, hidden);
            return;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            visitElement(node.v.element, inherited, mode, depth, hidden);
            return;
        }
    }

    // To be called once, after the walk. The last text is still in the buffer at that point and
    // would be lost without the drain.
    QList<NoteRun> finish()
    {
        drain();
        return std::move(_runs);
    }

private:
    void walkChildren(const GumboVector &children, const NoteStyle &style, WhiteSpace mode, int depth,
                      bool hidden)
    {
        for (unsigned i = 0; i < children.length; ++i)
            walk(*static_cast<const GumboNode *>(children.data[i]), style, mode, depth + 1, hidden);
    }

    // Opens and closes the selection at the two markers. The source's own comments match neither,
    // because the boundary was chosen so that it does not occur in the HTML, and they are ignored.
    void comment(const QString &data, const NoteStyle &style, bool hidden)
    {
        if (data == _startMarker) {
            // A start marker under a tag outside the allowed set, such as a table cell, refuses
            // the paste even when the selected text itself is plain.
            if (started || hidden)
                refuseHtml(u"Este conteúdo não é texto básico."_s);
            inside = true;
            started = true;
        } else if (data == _endMarker) {
            if (!inside || ended)
                refuseHtml(u"Seleção HTML inválida."_s);
            // A space just before the end marker was selected, so it is written although no text
            // follows. A pending break is dropped, or the note would gain a newline at its end.
            if (_pendingSpace && !_pendingBreak)
                append(u" "_s, _pendingSpaceStyle.value_or(style));
            _pendingBreak = false;
            _pendingSpace = false;
            _pendingSpaceStyle.reset();
            ended = true;
            inside = false;
        }
    }

    // Settles whether the element is hidden, then its style and mode, then writes what the element
    // itself adds (an image, a list marker, a newline), and only then visits the children. Style
    // and mode are worked out outside the selection too, so text selected within a pre or b
    // inherits them.
    void visitElement(const GumboElement &gumbo, const NoteStyle &inherited, WhiteSpace inheritedMode,
                      int depth, bool hidden)
    {
        const NoteHtmlElement element = elementOf(gumbo);
        const QString &name = element.name;
        const bool isImage = name == u"img";
        // Outside the selection this only marks the subtree, so a title or script in the head is
        // passed over. Inside, the same mark refuses the paste.
        if ((!isAllowedTag(name) && !isImage) || element.hasAttribute(u"hidden"))
            hidden = true;
        if (inside && hidden)
            refuseHtml(u"Imagens, tabelas ou objetos HTML não são importados aqui."_s);

        NoteStyle style = noteHtmlStyle(element, inherited);
        const bool block = isBlockTag(name);
        if (block)
            style = noteHtmlAlign(element, style);
        // Set before the style attribute is read, so a white-space declaration on the pre itself
        // still overrides it.
        WhiteSpace mode = name == u"pre" ? WhiteSpace::pre : inheritedMode;

        // One unsupported declaration is enough, and a later one does not clear it: "display:none;
        // display:block" counts as hidden.
        bool presentationHidden = false;
        if (const std::optional<QString> css = element.attribute(u"style")) {
            for (const NoteCssDeclaration &declaration : noteCssDeclarations(*css)) {
                QString value = text::trim(declaration.value).toLower();
                if (value.endsWith(u"!important"))
                    value = text::trim(QStringView(value).chopped(10));
                if (declaration.property == u"white-space") {
                    if (const std::optional<WhiteSpace> named = whiteSpaceNamed(value))
                        mode = *named;
                    else
                        presentationHidden = true;
                } else if ((declaration.property == u"display" && value == u"none")
                           || (declaration.property == u"visibility" && value != u"visible")) {
                    presentationHidden = true;
                }
            }
        }
        if (presentationHidden) {
            // Outside the selection the mark passes to the children, so a start marker further
            // down is refused by comment().
            hidden = true;
            if (inside)
                refuseHtml(u"Este conteúdo tem apresentação não suportada."_s);
        }

        if (isImage && inside)
            image(element, style);
        const bool list = name == u"ul" || name == u"ol";
        if (list) {
            // One entry per open list, none for ul, and popped after the children. It is pushed
            // outside the selection as well, so that an li selected on its own finds the list
            // around it. An ol without a readable start begins at 1.
            std::optional<qint64> counter;
            if (name == u"ol")
                counter = integerAttribute(element, u"start").value_or(1);
            _listCounters.append(counter);
        }
        // Only once something was written, so the first block adds no empty line. Nested blocks
        // set the same flag again: the two openings in "a<div><p>b" give one break.
        if (block && inside)
            _pendingBreak = _charCount > 0;
        if (inside && name == u"li") {
            // The break before the item must be written now, or it would land between the marker
            // and the item's text.
            flush(style);
            if (_listCounters.isEmpty() || !_listCounters.last()) {
                append(u"• "_s, style);
            } else {
                // value="5" numbers this item 5 and leaves the counter at 6, so the items after it
                // go on from there.
                const qint64 number = integerAttribute(element, u"value").value_or(*_listCounters.last());
                append(QString::number(number) + u". "_s, style);
                // A number at the top of the range stays there rather than wrapping around.
                _listCounters.last() = number < std::numeric_limits<qint64>::max() ? number + 1 : number;
            }
        } else if (inside && name == u"br") {
            // A space before a line break would hang at the end of the line, so it is dropped. A
            // pending block break is still written before the newline of the br itself.
            _pendingSpace = false;
            flush(style);
            append(u"\n"_s, style);
        }

        walkChildren(gumbo.children, style, mode, depth, hidden);

        // Requested even after an empty block, since flush() merges requests:
        // "<p>a</p><p></p><p>b</p>" gives "a\nb".
        if (block && inside)
            _pendingBreak = true;
        if (list)
            _listCounters.removeLast();
    }

    // Turns an inline image into a run of its own, or counts it as missing when its bytes are not
    // in the HTML. Both kinds count towards the limit.
    void image(const NoteHtmlElement &element, const NoteStyle &style)
    {
        if (missingImages + images.size() >= NoteHtmlImageLimits::maxImages)
            refuseHtml(u"Use até 10 imagens por colagem."_s);
        const QString source = element.attributeOrEmpty(u"src");
        // Taken before the image is appended, so the ids run from 0 without gaps and missing
        // images use up no number.
        const QString id = u"html-image-"_s + QString::number(images.size());
        int width = NoteHtmlImageLimits::defaultWidth;
        // Only asked for inline images: a width of 0 throws, while a linked image of width 0 is to
        // be counted as missing.
        if (text::trim(source).toLower().startsWith(u"data:"))
            width = noteHtmlImageWidth(element.attribute(u"width"), element.attributeOrEmpty(u"style"));
        std::optional<EmbeddedNoteHtmlImage> decoded = decodeEmbeddedNoteHtmlImage(source, width, id);
        if (!decoded) {
            ++missingImages;
            return;
        }
        // Tested after decoding, so a linked image with a srcset has already been counted as
        // missing and returned.
        if (element.hasAttribute(u"srcset"))
            refuseHtml(u"Imagem com fontes alternativas não suportada."_s);
        images.append(std::move(*decoded));
        appendImage(images.last(), style);
    }

    // Adds text in the given mode. When whitespace collapses, a stretch of it is only noted and
    // becomes one space once something follows, also across elements: "a \n b" gives "a b".
    void text(const QString &data, const NoteStyle &style, WhiteSpace mode)
    {
        if (mode == WhiteSpace::pre || mode == WhiteSpace::preWrap || mode == WhiteSpace::breakSpaces) {
            flush(style);
            QString kept = data;
            // Must come before the next line; replacing the lone CR first would turn CR LF into
            // two newlines.
            kept.replace(u"\r\n"_s, u"\n"_s);
            kept.replace(u'\r', u'\n');
            append(kept, style);
            return;
        }
        qsizetype i = 0;
        const qsizetype n = data.size();
        while (i < n) {
            const qsizetype from = i;
            const bool space = isCollapsibleSpace(data[i]);
            while (i < n && isCollapsibleSpace(data[i]) == space)
                ++i;
            if (space) {
                _pendingSpace = true;
                // The first blank decides the style, so in "<b>a </b> b" the single space that
                // remains is bold.
                if (!_pendingSpaceStyle)
                    _pendingSpaceStyle = style;
            } else {
                flush(style);
                append(data.sliced(from, i - from), style);
            }
        }
    }

    // Writes the separator owed before new content. A break outranks a space, and neither is
    // written at the very start or after a newline. Both requests are cleared either way, so one
    // separator is written at most.
    void flush(const NoteStyle &style)
    {
        if (_pendingBreak && _charCount > 0 && !_endsWithNewline) {
            // The newline belongs to the line it ends, so it takes the alignment of the text
            // before it: between a centred and a left paragraph it is centred.
            NoteStyle breakStyle = style;
            breakStyle.align = _lastAlign;
            append(u"\n"_s, breakStyle);
        } else if (_pendingSpace && _charCount > 0 && !_endsWithNewline) {
            append(u" "_s, _pendingSpaceStyle.value_or(style));
        }
        _pendingBreak = false;
        _pendingSpace = false;
        _pendingSpaceStyle.reset();
    }

    // Text in an equal style joins the buffer even when it comes from different elements, which
    // keeps the number of runs low. Separators and list markers pass through here too and count
    // towards the unit limit.
    void append(const QString &text, const NoteStyle &style)
    {
        if (text.isEmpty())
            return;
        _charCount += text.size();
        if (_charCount > HtmlImportLimits::maxUnits)
            refuseHtml(u"Texto grande ou complexo demais."_s);
        if (!_bufferStyle || !(*_bufferStyle == style)) {
            // drain() labels the buffer with the old style, so it must run before the new one is
            // set.
            drain();
            _bufferStyle = style;
        }
        _buffer += text;
        _endsWithNewline = text.endsWith(u'\n');
        _lastAlign = style.align;
    }

    // Closes the buffered text as one run. The style stays set, so text in the same style can go
    // on filling the empty buffer.
    void drain()
    {
        if (_buffer.isEmpty())
            return;
        if (_runs.size() >= HtmlImportLimits::maxRuns)
            refuseHtml(u"Texto complexo demais."_s);
        _runs.append(NoteRun(std::move(_buffer), *_bufferStyle));
        // A moved-from string has no guaranteed content, so the buffer is emptied explicitly.
        _buffer = QString();
    }

    // The order matters: flush() writes the separator owed before the image, drain() closes the
    // text run, and only then does the image run follow. The image counts as one unit, and the
    // limits are tested here because this run does not pass through append().
    void appendImage(const EmbeddedNoteHtmlImage &image, const NoteStyle &style)
    {
        flush(style);
        drain();
        ++_charCount;
        if (_charCount > HtmlImportLimits::maxUnits || _runs.size() >= HtmlImportLimits::maxRuns)
            refuseHtml(u"Seleção com imagens grande demais."_s);
        _runs.append(NoteRun::ofImage(image.id, style.align));
        _bufferStyle.reset();
        _endsWithNewline = false;
        _lastAlign = style.align;
    }

    QString _startMarker;
    QString _endMarker;
    const std::atomic<bool> *_cancelled;
    QList<NoteRun> _runs;
    QString _buffer;
    std::optional<NoteStyle> _bufferStyle;
    bool _endsWithNewline = false;
    qsizetype _nodeCount = 0;
    // Units written so far, with separators, list markers and one for each image. While it is
    // zero, no break or space is owed before the next text.
    qsizetype _charCount = 0;
    // Separators that are owed but not yet written; whether they appear depends on what follows.
    bool _pendingBreak = false;
    bool _pendingSpace = false;
    std::optional<NoteStyle> _pendingSpaceStyle;
    // The next number of each open list, innermost last, or none for a ul.
    QList<std::optional<qint64>> _listCounters;
    NoteAlign _lastAlign = NoteAlign::left;
};

/**
 * The parser's memory, every block linked so that a parse given up halfway leaves nothing behind.
 * The parser cannot be stopped from outside and some markup costs it far more than its size
 * (very many attributes on one tag, formatting elements cloned again and again), so every one
 * of its allocations checks the cancel flag and a budget and, when either says stop, jumps
 * back out of the parser.
 */
class GumboArena {
public:
    enum class Stop { none, cancelled, tooLarge };

    // 128 MiB over the blocks alive at one time. Freed blocks are taken off again, and the Block
    // headers are not counted.
    static constexpr std::size_t maxBytes = 134'217'728;

    // The options hold the address of this object, so an arena must stay where it was built; the
    // deleted copies ensure that.
    explicit GumboArena(const std::atomic<bool> *cancelled)
        : _cancelled(cancelled)
    {
        options = kGumboDefaultOptions;
        options.allocator = &GumboArena::allocate;
        options.deallocator = &GumboArena::deallocate;
        options.userdata = this;
    }
    // After a jump this frees everything the parser had allocated. release() moves _blocks on to
    // the next block, which ends the loop.
    ~GumboArena()
    {
        while (_blocks)
            release(_blocks);
    }
    GumboArena(const GumboArena &) = delete;
    GumboArena &operator=(const GumboArena &) = delete;

    GumboOptions options;
    // Filled by setjmp in parseInArena and a valid target only while that call is running, so
    // allocate() must not be used outside it.
    std::jmp_buf escape;
    Stop stop = Stop::none;

private:
    // The header in front of each allocation. Its alignment also makes its size a multiple of the
    // strictest one, so the memory right after it suits any ordinary type.
    struct alignas(std::max_align_t) Block {
        Block *previous;
        Block *next;
        std::size_t size;
    };

    static void *allocate(void *userdata, std::size_t size)
    {
        auto &arena = *static_cast<GumboArena *>(userdata);
        if (arena._cancelled && arena._cancelled->load(std::memory_order_relaxed))
            arena.leave(Stop::cancelled);
        // Written as a subtraction because a sum could overflow. _bytes stays at or below
        // maxBytes, since it grows only after this test, so the difference cannot wrap.
        if (size > maxBytes - arena._bytes)
            arena.leave(Stop::tooLarge);
        auto *block = static_cast<Block *>(std::malloc(sizeof(Block) + size));
        // Jumps out as well, so the parser is not handed a null pointer; the user sees the refusal
        // for HTML that is too complex.
        if (!block)
            arena.leave(Stop::tooLarge);
        *block = {.previous = nullptr, .next = arena._blocks, .size = size};
        if (arena._blocks)
            arena._blocks->previous = block;
        arena._blocks = block;
        arena._bytes += size;
        // The parser gets the memory just past the header, and deallocate() steps one Block back
        // to find the header again.
        return block + 1;
    }

    static void deallocate(void *userdata, void *pointer)
    {
        if (pointer)
            static_cast<GumboArena *>(userdata)->release(static_cast<Block *>(pointer) - 1);
    }

    // Takes the block out of the list before freeing it. With links both ways this costs the same
    // wherever it stands; a block without a previous one is the head.
    void release(Block *block)
    {
        if (block->previous)
            block->previous->next = block->next;
        else
            _blocks = block->next;
        if (block->next)
            block->next->previous = block->previous;
        _bytes -= block->size;
        std::free(block);
    }

    // The jump skips destructors, and skipping one that matters is undefined behaviour, so
    // allocate() may hold only plain locals when it calls this. `stop` is set first, because it is
    // how GumboDocument learns the reason.
    [[noreturn]] void leave(Stop why)
    {
        stop = why;
        std::longjmp(escape, 1);
    }

    const std::atomic<bool> *_cancelled;
    Block *_blocks = nullptr;
    std::size_t _bytes = 0;
};

/** The parse, or none when the arena stopped it; nothing here may need destroying. */
GumboOutput *parseInArena(GumboArena &arena, const char *html, std::size_t size)
{
    // setjmp gives 0 on the direct call and 1 when leave() jumps back here.
    if (setjmp(arena.escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(&arena.options, html, size);
}

/** The parser's output, destroyed with it. */
struct GumboDocument {
    GumboDocument(const QByteArray &utf8, const std::atomic<bool> *cancelled)
        : arena(cancelled)
        , output(parseInArena(arena, utf8.constData(), std::size_t(utf8.size())))
    {
        // A throw from this body skips the destructor below but still destroys the arena, which
        // frees the abandoned parse.
        if (arena.stop == GumboArena::Stop::cancelled)
            throw FormatError(u"O HTML demorou demais para ser lido."_s + kPlainTextHint);
        if (arena.stop == GumboArena::Stop::tooLarge)
            refuseHtml(u"HTML complexo demais."_s);
    }
    ~GumboDocument()
    {
        // Needs the same options as the parse, since their deallocator has to unlink each block
        // from the arena. The arena is still alive here, because members are destroyed after this
        // body.
        if (output)
            gumbo_destroy_output(&arena.options, output);
    }
    GumboDocument(const GumboDocument &) = delete;
    GumboDocument &operator=(const GumboDocument &) = delete;

    // Must stay declared before output, whose initialiser already parses with it.
    GumboArena arena;
    GumboOutput *output;
};

// --- the worker and its time limit ----------------------------------------------------------

/** One paste's race between its worker and its time limit; the first to settle it wins. */
struct HtmlParseRace {
    // Guards settled, timedOut, result and failure. `cancelled` is atomic instead, because the
    // worker polls it without the lock.
    std::mutex mutex;
    bool settled = false;
    bool timedOut = false;
    std::optional<ImportedNoteHtml> result;
    std::optional<QString> failure;
    std::atomic<bool> cancelled{false};
    QPromise<void> done;
};

// Runs `record` for the first caller only and under the lock, so a worker that finishes late
// cannot overwrite a timeout, nor the timer a result. finish() comes last, so the outcome is
// recorded before the waiting coroutine is woken. `record` must not take the mutex itself.
void settleRace(HtmlParseRace &race, const std::function<void()> &record)
{
    const std::scoped_lock lock(race.mutex);
    if (race.settled)
        return;
    race.settled = true;
    record();
    race.done.finish();
}

/** Tells the worker to stop when the paste that started it ends, however it ends. */
struct StopWorkerOnExit {
    // Shared ownership keeps the flag alive for a worker that is still running after the coroutine
    // has ended.
    std::shared_ptr<HtmlParseRace> race;
    ~StopWorkerOnExit() { race->cancelled.store(true); }
};

} // namespace

// Works from the outside in: header, offsets, the cut into context and selection, the parse, the
// walk, and finally the check of the fragment format. The offsets count bytes from the start of
// the data, so the cut is made before decoding. `cancelled` may be null for a call without a time
// limit.
ImportedNoteHtml decodeNoteClipboardHtml(const QByteArray &bytes, const std::atomic<bool> *cancelled)
{
    const qsizetype size = bytes.size();
    if (size < 1 || size > HtmlImportLimits::maxBytes)
        refuseHtml(u"HTML grande demais."_s);

    const ClipboardHeader header = readClipboardHeader(bytes);
    const QByteArray *version = header.value("Version");
    if (!version || (*version != "0.9" && *version != "1.0"))
        refuseHtml(u"Versão HTML inválida."_s);
    std::optional<qint64> start = headerNumber(header.value("StartHTML"));
    std::optional<qint64> end = headerNumber(header.value("EndHTML"));
    std::optional<qint64> fragmentStart = headerNumber(header.value("StartFragment"));
    std::optional<qint64> fragmentEnd = headerNumber(header.value("EndFragment"));
    if (!start || !end || !fragmentStart || !fragmentEnd)
        refuseHtml(u"Posição HTML inválida."_s);
    // Both at -1 mean that no context was given, and the fragment is then the whole HTML. If only
    // one is -1, the range check below refuses it.
    const bool wholeIsFragment = *start == -1 && *end == -1;
    if (wholeIsFragment) {
        start = fragmentStart;
        end = fragmentEnd;
    }
    // The offsets must be nested in this order, and the slices below rely on it. A header of 105
    // bytes with StartHTML 105, StartFragment 140, EndFragment 180 and EndHTML 214 passes in data
    // of 215 bytes, provided the last byte is zero.
    if (!(header.end <= *start && *start <= *fragmentStart && *fragmentStart < *fragmentEnd
          && *fragmentEnd <= *end && *end <= size && *start < *end))
        refuseHtml(u"Limites HTML inválidos."_s);

    // Zero bytes may pad the data; anything else after the HTML only as the end comment some
    // programs write after a fragment given without HTML offsets.
    const QByteArrayView trailing = QByteArrayView(bytes).sliced(*end);
    const auto isZero = [](char byte) { return byte == 0; };
    if (!std::all_of(trailing.begin(), trailing.end(), isZero)) {
        static constexpr QByteArrayView kEndComment = "<!--EndFragment-->";
        const bool endComment = wholeIsFragment && trailing.startsWith(kEndComment)
            && std::all_of(trailing.begin() + kEndComment.size(), trailing.end(), isZero);
        if (!endComment)
            refuseHtml(u"Dados após o HTML."_s);
    }

    const QByteArray *selectionStartText = header.value("StartSelection");
    const QByteArray *selectionEndText = header.value("EndSelection");
    // If one of the two is given, both must be. They narrow the fragment, and what lies between
    // its edge and the selection then moves into `before` or `after`, where it counts only as
    // context.
    if (selectionStartText || selectionEndText) {
        const std::optional<qint64> selectionStart = headerNumber(selectionStartText);
        const std::optional<qint64> selectionEnd = headerNumber(selectionEndText);
        if (!selectionStart || !selectionEnd)
            refuseHtml(u"Posição HTML inválida."_s);
        if (!(*fragmentStart <= *selectionStart && *selectionStart < *selectionEnd
              && *selectionEnd <= *fragmentEnd))
            refuseHtml(u"Seleção HTML inválida."_s);
        fragmentStart = selectionStart;
        fragmentEnd = selectionEnd;
    }

    const QString before = decodedPart(bytes, *start, *fragmentStart);
    const QString fragment = decodedPart(bytes, *fragmentStart, *fragmentEnd);
    const QString after = decodedPart(bytes, *fragmentEnd, *end);
    const qsizetype joinedLength = before.size() + fragment.size() + after.size();
    // Tags and comments begin with '<' and entities with '&', so these counts bound the parser's
    // work before it starts.
    if (before.count(u'<') + fragment.count(u'<') + after.count(u'<') > HtmlImportLimits::maxTags
        || before.count(u'&') + fragment.count(u'&') + after.count(u'&') > HtmlImportLimits::maxEntities)
        refuseHtml(u"HTML complexo demais."_s);

    // If the marker text occurred in the source, a comment there could open or close the
    // selection. Up to eight candidates are tried; for 1500 units the first is
    // "tirven-note-import-boundary-1500-0".
    QString boundary;
    for (int n = 0; n < 8 && boundary.isEmpty(); ++n) {
        const QString candidate =
            u"tirven-note-import-boundary-"_s + QString::number(joinedLength) + u"-"_s + QString::number(n);
        if (!before.contains(candidate) && !fragment.contains(candidate) && !after.contains(candidate))
            boundary = candidate;
    }
    if (boundary.isEmpty())
        refuseHtml(u"Não foi possível delimitar o HTML."_s);
    const QString startMarker = boundary + u"-start"_s;
    const QString endMarker = boundary + u"-end"_s;
    // Comments are used because they add neither text nor an element, and the parser keeps them as
    // nodes.
    const QByteArray marked =
        (before + u"<!--"_s + startMarker + u"-->"_s + fragment + u"<!--"_s + endMarker + u"-->"_s + after)
            .toUtf8();

    // The parser's pieces of original text point into `marked`, which therefore has to outlive the
    // output.
    const GumboDocument parsed(marked, cancelled);
    if (!parsed.output || !parsed.output->document)
        throw std::runtime_error("HTML parser gave no document");
    HtmlSelectionReader reader(startMarker, endMarker, cancelled);
    reader.walk(*parsed.output->document, NoteStyle{}, WhiteSpace::normal, 0, false);
    // A marker that landed within a tag or in the text of a style element does not become a
    // comment node, so the walk did not open or close the selection.
    if (!reader.started || !reader.ended || reader.inside)
        refuseHtml(u"Não foi possível delimitar o texto selecionado."_s);

    const NoteDocumentRef document = NoteDocument::make(reader.finish());
    if (reader.missingImages == 0) {
        if (!reader.images.isEmpty()) {
            // The fragment format holds no images, so only the text runs are checked. An image on
            // its own skips the check, because a fragment needs at least one run.
            QList<NoteRun> textRuns;
            for (const NoteRun &run : document->runs()) {
                if (!run.isImage())
                    textRuns.append(run);
            }
            if (!textRuns.isEmpty())
                (void)encodeNoteFragment(NoteDocument::make(textRuns));
        } else {
            (void)encodeNoteFragment(document);
        }
        return {.document = document, .needsClipboardImage = false, .images = reader.images};
    }
    // A single linked image without text is no failure: the document comes back empty with
    // needsClipboardImage set. Text next to it, or a second image, leads to the refusal below.
    if (reader.missingImages == 1 && reader.images.isEmpty() && text::trim(document->text()).isEmpty())
        return {.document = NoteDocument::plain({}), .needsClipboardImage = true, .images = {}};
    refuseHtml(u"Cole texto e imagens separadamente ao copiar de outro aplicativo."_s);
}

QCoro::Task<ImportedNoteHtml> parseNoteClipboardHtml(QByteArray bytes, Clock &clock)
{
    return parseNoteClipboardHtml(std::move(bytes), clock,
                                  [](const QByteArray &data, const std::atomic<bool> &cancelled) {
                                      return decodeNoteClipboardHtml(data, &cancelled);
                                  });
}

// Waits for whichever settles the race first, the decoder in the worker pool or the timer. A
// decoder that runs long must watch the flag it is given, since nothing else stops it. As this is
// a coroutine, its exceptions reach the caller at the co_await.
QCoro::Task<ImportedNoteHtml> parseNoteClipboardHtml(QByteArray bytes, Clock &clock, NoteHtmlDecoder decode)
{
    if (bytes.isEmpty() || bytes.size() > HtmlImportLimits::maxBytes)
        refuseHtml(u"HTML grande demais."_s);

    auto race = std::make_shared<HtmlParseRace>();
    const StopWorkerOnExit stopWorker{race};
    // Started, and its future taken, before the worker or the timer exists, so neither can finish
    // it too early.
    race->done.start();
    QFuture<void> done = race->done.future();

    // The worker owns its copy of the bytes and the race; a late answer finds it settled.
    auto work = [race, bytes = std::move(bytes), decode = std::move(decode)] {
        try {
            ImportedNoteHtml result = decode(bytes, race->cancelled);
            settleRace(*race, [&] { race->result = std::move(result); });
        } catch (const FormatError &error) {
            const QString message = error.message();
            settleRace(*race, [&] { race->failure = message; });
        } catch (...) {
            // Other exceptions must settle the race too, or the paste would wait for the time
            // limit and then report the wrong reason.
            settleRace(*race, [&] { race->failure = u"HTML inválido."_s + kPlainTextHint; });
        }
    };
    // Dropping this future neither waits for the worker nor stops it; the outcome travels through
    // the race.
    QFuture<void> worker = QtConcurrent::run(&workerPool(), std::move(work));
    Q_UNUSED(worker);
    // Runs from the moment the work is queued, so waiting for a free thread counts as well. The
    // worker is not killed: it stops when it next polls the flag.
    Timer limit = clock.singleShot(HtmlImportLimits::timeLimitMs, [race] {
        settleRace(*race, [&] {
            race->timedOut = true;
            race->cancelled.store(true);
        });
    });

    co_await done;
    limit.cancel();

    // The promise is finished while settleRace() still holds the mutex, so taking it here waits
    // until that call has let go.
    const std::scoped_lock lock(race->mutex);
    if (race->timedOut)
        refuseHtml(u"O HTML demorou demais para ser lido."_s);
    if (race->failure)
        throw FormatError(*race->failure);
    if (!race->result)
        refuseHtml(u"Não foi possível ler o HTML."_s);
    co_return std::move(*race->result);
}

} // namespace tirven
