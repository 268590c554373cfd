/*
 * Builds the clipboard forms of a copied note: its encoded fragment, its plain text and an HTML
 * text led by the byte-offset header of the Windows HTML clipboard format. The HTML body is
 * collected first, under a byte limit, because the header's offsets follow from its size. Note
 * text, image names and captions are escaped on their way into the markup. The prepare functions
 * run the encoders, in a worker for images and for large texts, and directly for small ones.
 */
#include "data/notes/note_clipboard_html.h"

#include "base/async.h"
#include "base/base64.h"
#include "base/errors.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_image_fragment_codec.h"
#include "domain/notes/note_paragraph_align.h"

#include <charconv>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using ClipboardHtmlLimits = NoteClipboardHtmlLimits;

constexpr char kHtmlPrefix[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><!--StartFragment-->";
constexpr char kHtmlSuffix[] = "<!--EndFragment--></body></html>";
// The offsets are computed from these constants, so changing the markup without them would shift
// the offsets; the build stops instead. The 1 taken off is the closing zero of the literal.
static_assert(sizeof kHtmlPrefix - 1 == ClipboardHtmlLimits::prefixBytes);
static_assert(sizeof kHtmlSuffix - 1 == ClipboardHtmlLimits::suffixBytes);

[[noreturn]] void refuseHtmlSize()
{
    throw FormatError(u"Seleção grande demais para copiar com HTML."_s);
}

/** The body under construction, refused as soon as it passes the limit. */
class HtmlBody {
public:
    void add(const QByteArray &piece)
    {
        // Compares with the room left, which is never negative since the body never passes the
        // limit: with 10 bytes left, a piece of 10 fits and one of 11 is refused before it is
        // appended.
        if (piece.size() > ClipboardHtmlLimits::maxBytes - _bytes.size())
            refuseHtmlSize();
        _bytes += piece;
    }
    void add(const char *piece) { add(QByteArray::fromRawData(piece, qsizetype(std::strlen(piece)))); }
    // The limit counts UTF-8 bytes, as the offsets do: "é" takes two.
    void add(const QString &piece) { add(piece.toUtf8()); }

    [[nodiscard]] const QByteArray &bytes() const { return _bytes; }

private:
    QByteArray _bytes;
};

/** Escaped, with CR LF and lone CR read as LF and every LF written as a line break. */
QString escapedHtmlLines(QStringView text)
{
    // Escaping comes first; done later, it would turn the inserted br tags into visible text.
    QString out = escapedNoteHtml(text);
    // The pair goes before the lone CR, or "a\r\nb" would get two line breaks instead of one.
    out.replace(u"\r\n"_s, u"\n"_s);
    out.replace(u'\r', u'\n');
    out.replace(u"\n"_s, u"<br>"_s);
    return out;
}

void addImageRun(HtmlBody &body, const NoteRun &run, const NoteImageFragment *images)
{
    const QString &id = *run.imageId();
    const QByteArray *bytes = images ? images->bytesOf(id) : nullptr;
    const NoteImage *record = nullptr;
    if (images) {
        for (const NoteImageRef &image : images->images) {
            if (image->id == id) {
                record = image.get();
                break;
            }
        }
    }
    // The fragment checks run first and refuse a run without its image; this is their backstop.
    if (!record || !bytes)
        throw FormatError(u"Imagem inserida inválida."_s);
    const QString width = QString::number(record->displayWidth);
    // The enclosing element preserves white space; this span turns that off around the image, and
    // the caption's span turns it on again for its own text.
    body.add(u"<span style=\"display:inline-block;vertical-align:middle;max-width:100%;width:"_s + width
             + u"px;white-space:normal\">"_s);
    body.add("<img src=\"data:image/png;base64,");
    // Base64 makes 4 characters of every 3 bytes, so an image of 3 MB uses 4 MB of the limit.
    body.add(toBase64(*bytes).toLatin1());
    body.add(u"\" alt=\""_s + escapedNoteHtml(record->name) + u"\" width=\""_s + width
             + u"\" style=\"display:block;max-width:100%;height:auto\">"_s);
    if (!record->caption.isEmpty()) {
        body.add("<span style=\"display:block;white-space:pre-wrap;font-size:13px\">");
        body.add(escapedHtmlLines(record->caption));
        body.add("</span>");
    }
    body.add("</span>");
}

void addRuns(HtmlBody &body, const QList<NoteRun> &runs, const NoteImageFragment *images)
{
    for (const NoteRun &run : runs) {
        if (run.isImage()) {
            addImageRun(body, run, images);
            continue;
        }
        body.add(u"<span style=\""_s + noteHtmlStyleCss(run.style()) + u"\">"_s);
        // A formula is copied as its plain text, escaped like any other run.
        body.add(escapedHtmlLines(run.isMath() ? run.math()->plainText() : run.text()));
        body.add("</span>");
    }
}

QByteArray paddedOffset(qsizetype offset)
{
    // Ten digits for small and large offsets alike, so the header's length is known before the
    // offsets are: 42 becomes 0000000042.
    return QByteArray::number(offset).rightJustified(10, '0');
}

} // namespace

QString escapedNoteHtml(QStringView text)
{
    // One pass over the input, so the ampersands of inserted entities are not escaped again: "<"
    // gives "&lt;". Quotes are covered too, which lets the result stand inside an attribute such
    // as alt.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\'':
            out += u"&#39;"_s;
            break;
        case u'/':
            out += u"&#47;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString shortestDecimal(double value)
{
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double,
    // with a point in every locale. Whole numbers come without one, so 16 becomes "16.0" below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

QString noteHtmlColorCss(quint32 argb)
{
    const quint32 alpha = argb >> 24;
    const quint32 red = (argb >> 16) & 0xFF;
    const quint32 green = (argb >> 8) & 0xFF;
    const quint32 blue = argb & 0xFF;
    // Opaque colours use the short form, with the leading zeros that number() drops put back:
    // 0xFF00AA0F gives #00aa0f. Others carry alpha as a fraction: 0x33FF0000 gives
    // rgba(255,0,0,0.2), as 51 / 255 is 0.2.
    if (alpha == 255)
        return u"#"_s + QString::number(argb & 0xFFFFFF, 16).rightJustified(6, u'0');
    return u"rgba(%1,%2,%3,%4)"_s.arg(red).arg(green).arg(blue).arg(shortestDecimal(alpha / 255.0));
}

QString noteHtmlStyleCss(const NoteStyle &style)
{
    // Weight, slant and underline are written even when off; the colours are written only when
    // set.
    QString css = u"font-size:"_s + shortestDecimal(style.fontSize) + u"px;font-weight:"_s
        + (style.bold ? u"700"_s : u"400"_s) + u";font-style:"_s + (style.italic ? u"italic"_s : u"normal"_s)
        + u";text-decoration:"_s + (style.underline ? u"underline"_s : u"none"_s);
    if (style.color)
        css += u";color:"_s + noteHtmlColorCss(*style.color);
    if (style.highlight)
        css += u";background-color:"_s + noteHtmlColorCss(*style.highlight);
    return css;
}

QByteArray encodeNoteClipboardHtml(const NoteDocument &document, const NoteImageFragment *images)
{
    HtmlBody body;
    const QList<NoteAlignSegment> segments = noteAlignSegments(document);
    // A single left-aligned segment stays inline, without a block of its own. Any other alignment,
    // or several segments, needs a div for each, since text-align works on blocks.
    if (segments.size() == 1 && segments.first().align == NoteAlign::left) {
        body.add("<span style=\"white-space:pre-wrap\">");
        addRuns(body, document.runs(), images);
        body.add("</span>");
    } else {
        for (const NoteAlignSegment &segment : segments) {
            body.add(u"<div style=\"white-space:pre-wrap;text-align:"_s + nameOf(segment.align) + u"\">"_s);
            // An empty div would have no height, so the break keeps the blank line visible.
            if (segment.start == segment.end)
                body.add("<br>");
            else
                addRuns(body, document.slice(segment.start, segment.end), images);
            body.add("</div>");
        }
    }

    // Offsets count bytes from the start of the header. The fragment lies between the two marker
    // comments: they belong to the prefix and suffix, so a body of 100 bytes puts endFragment
    // exactly 100 after startFragment.
    const qsizetype startHtml = ClipboardHtmlLimits::headerBytes;
    const qsizetype startFragment = startHtml + ClipboardHtmlLimits::prefixBytes;
    const qsizetype endFragment = startFragment + body.bytes().size();
    const qsizetype endHtml = endFragment + ClipboardHtmlLimits::suffixBytes;
    // HtmlBody counts the body alone, so one just under the limit can still fail here once header,
    // prefix and suffix are added.
    if (endHtml > ClipboardHtmlLimits::maxBytes)
        refuseHtmlSize();

    QByteArray html;
    html.reserve(endHtml);
    html += "Version:1.0\r\nStartHTML:" + paddedOffset(startHtml) + "\r\nEndHTML:" + paddedOffset(endHtml)
        + "\r\nStartFragment:" + paddedOffset(startFragment) + "\r\nEndFragment:" + paddedOffset(endFragment)
        + "\r\n";
    // startHtml was taken from the constant before the header existed; debug builds check here
    // that the two agree.
    Q_ASSERT(html.size() == ClipboardHtmlLimits::headerBytes);
    html += kHtmlPrefix;
    html += body.bytes();
    html += kHtmlSuffix;
    return html;
}

NoteClipboardPayload encodeNoteTextClipboard(const NoteDocumentRef &document)
{
    QString fragment = encodeNoteFragment(document);
    // No images are passed, so a document with an image run fails in addImageRun. The offsets
    // inside the HTML hold for its UTF-8 form, not for the units of this QString.
    return {.fragment = std::move(fragment),
            .text = document->plainText(),
            .html = QString::fromUtf8(encodeNoteClipboardHtml(*document, nullptr))};
}

QCoro::Task<NoteClipboardPayload> prepareNoteTextClipboard(NoteDocumentRef document)
{
    // Either measure is enough: a short text cut into many runs still costs a styled span for
    // each.
    if (document->length() >= NoteFragmentLimits::workerTextUnits
        || document->runs().size() >= NoteFragmentLimits::workerRuns) {
        QCoro::Task<NoteClipboardPayload> encoded = runInWorker(encodeNoteTextClipboard, std::move(document));
        co_return co_await std::move(encoded);
    }
    co_return encodeNoteTextClipboard(document);
}

NoteClipboardPayload encodeNoteImagesClipboard(const NoteImageFragment &fragment)
{
    QString encoded = encodeNoteImageFragment(fragment);
    return {.fragment = std::move(encoded),
            .text = fragment.plainText(),
            .html = QString::fromUtf8(encodeNoteClipboardHtml(*fragment.runs, &fragment))};
}

QCoro::Task<NoteClipboardPayload> prepareNoteImagesClipboard(NoteImageFragment fragment)
{
    // Goes to a worker whatever the size, as image bytes have to be encoded; the fragment is moved
    // there, not copied.
    QCoro::Task<NoteClipboardPayload> encoded = runInWorker(encodeNoteImagesClipboard, std::move(fragment));
    co_return co_await std::move(encoded);
}

} // namespace tirven
