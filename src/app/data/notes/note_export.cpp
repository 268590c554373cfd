/*
 * Writes a note page as one file, HTML or plain text, under a single size limit. encodeNoteExport
 * drives both forms and appends each piece through one ExportText, which counts UTF-8 bytes and
 * throws before the limit is passed. For HTML, checkExportImages must succeed before
 * addExportRuns, which relies on every shown image having its record and bytes. The head and
 * footer constants hold tags that encodeNoteExport's own pieces open or close, so they change
 * together. The suggested file name is built separately from the discipline's name and the page's
 * title.
 */
#include "data/notes/note_export.h"

#include "base/base64.h"
#include "base/errors.h"
#include "base/text.h"
#include "data/notes/note_clipboard_html.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_image_store.h"
#include "domain/notes/note_paragraph_align.h"

#include <QSet>
#include <QtEndian>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using PageExportLimits = NoteExportLimits;

// Breaks off inside an open title element, which encodeNoteExport fills and closes. The content
// policy lets nothing load but data: images and inline styles, so a script, web font or remote
// picture added to the export would be blocked.
const QString kExportHead =
    u"<!doctype html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">\n<meta name=\"viewport\" "
    u"content=\"width=device-width, initial-scale=1\">\n<meta http-equiv=\"Content-Security-Policy\" "
    u"content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action "
    u"'none'\">\n<title>"_s;

// The class names have to match those addExportRuns writes. white-space:pre-wrap on .note-text is
// what keeps the line breaks of a run, since its text is written without br tags; figures and
// formulas go back to normal so that it stays out of their layout. In print, !important is needed
// to override the colours set inline on each run.
const QString kExportStyleSheet =
    u"*{box-sizing:border-box}body{margin:0;background:#0e1219;color:#e1e2e8;font:16px/1.6 "
    u"system-ui,sans-serif}\n"
    u"main{max-width:960px;margin:24px auto;padding:28px;background:#191f29;border:1px solid "
    u"#303947;border-radius:12px}\n"
    u"header{border-bottom:1px solid #303947;padding-bottom:16px;margin-bottom:24px}header "
    u"p{margin:0;color:#a9b1c0}h1{margin:4px 0 0;font-size:24px;overflow-wrap:anywhere}\n"
    u".note-text{white-space:pre-wrap;overflow-wrap:anywhere}figure{display:inline-block;vertical-align:"
    u"middle;"
    u"max-width:100%;margin:6px 0;white-space:normal}img{display:block;max-width:100%;height:auto}figcaption{"
    u"color:#a9b1c0;font-size:13px;white-space:pre-wrap;overflow-wrap:anywhere}\n"
    u".note-math{display:inline-flex;align-items:center;vertical-align:middle;max-width:100%;padding:3px "
    u"4px;white-space:normal}.math-parts{display:inline-flex;flex-direction:column;text-align:center;min-"
    u"width:0;"
    u"overflow-wrap:anywhere;line-height:1.25}.math-top{padding:0 4px 3px}.fraction "
    u".math-top{border-bottom:1px "
    u"solid currentColor}.math-bottom{padding:3px 4px 0}.math-bracket{font-size:2.4em}\n"
    u"footer{border-top:1px solid #303947;margin-top:28px;padding-top:12px;font-size:12px;color:#a9b1c0}\n"
    u".note-math.superscript,.note-math.subscript{align-items:flex-start}.math-base,.math-script{min-width:0;"
    u"overflow-wrap:anywhere;line-height:1.25}.math-script{font-size:.7em}.superscript "
    u".math-base{padding-top:."
    u"45em}.subscript .math-script{padding-top:.643em}\n"
    u"@media(max-width:600px){main{margin:0;padding:18px;border:0;border-radius:0}}\n"
    u"@media "
    u"print{body,main{background:white;color:#111}main{margin:0;max-width:none;padding:0;border:0}header "
    u"p,figcaption,footer{color:#444}.note-run{color:inherit!important}img{break-inside:avoid}}\n"_s;

const QString kExportFooter = u"</div><footer>Cópia de leitura de uma página do Tirven. Não é um backup "
                              u"restaurável.</footer></main></body>"
                              u"</html>"_s;

[[noreturn]] void refuseExportSize()
{
    throw FormatError(u"A página excede o limite de 64 MiB. Nenhum conteúdo foi omitido."_s);
}

/** The file's text, refused as soon as its UTF-8 form passes the limit. */
class ExportText {
public:
    // Counts before appending, so the text held stays within the limit; exactly 67,108,864 bytes
    // still pass.
    void add(const QString &piece)
    {
        _bytes += utf8Length(piece);
        if (_bytes > PageExportLimits::maxBytes)
            refuseExportSize();
        _text += piece;
    }
    [[nodiscard]] QString take() { return std::move(_text); }

private:
    QString _text;
    qsizetype _bytes = 0;
};

// CSS puts alpha last and ARGB has it first, so the value is rotated left by 8 bits: 0xFF112233
// becomes #112233ff. The padding matters when the leading digits are zero: 0x80000000 turns into
// 0x80, written as #00000080.
QString exportColor(quint32 argb)
{
    const quint32 rgba = (argb << 8) | (argb >> 24);
    return u"#"_s + QString::number(rgba, 16).rightJustified(8, u'0');
}

// Alignment is not written here because it belongs to the div around a segment, and cloze is
// dropped. An unset colour adds no rule, so the text takes the page's colour.
QString exportStyle(const NoteStyle &style)
{
    if (!NoteStyle::isValidFontSize(style.fontSize))
        throw FormatError(u"Tamanho de texto inválido na página."_s);
    QString css = u"font-size:"_s + shortestDecimal(style.fontSize) + u"px"_s;
    if (style.bold)
        css += u";font-weight:700"_s;
    if (style.italic)
        css += u";font-style:italic"_s;
    if (style.underline)
        css += u";text-decoration:underline"_s;
    if (style.color)
        css += u";color:"_s + exportColor(*style.color);
    if (style.highlight)
        css += u";background-color:"_s + exportColor(*style.highlight);
    return css;
}

const NoteImage *recordOf(const NotePage &page, QStringView id)
{
    for (const NoteImageRef &image : page.images) {
        if (image->id == id)
            return image.get();
    }
    return nullptr;
}

// Requires checkExportImages to have passed for `page` and `images`, as `record` is used without a
// null test. Names, captions, formulas and text go through escapedNoteHtml; styles, base64 and
// numbers are generated here and hold nothing to escape.
void addExportRuns(ExportText &out, const QList<NoteRun> &runs, const NotePage &page,
                   const QHash<QString, QByteArray> &images)
{
    for (const NoteRun &run : runs) {
        if (run.isImage()) {
            const NoteImage *record = recordOf(page, *run.imageId());
            out.add(u"<figure><img src=\"data:image/png;base64,"_s);
            out.add(toBase64(images.value(record->id)));
            out.add(u"\" alt=\""_s + escapedNoteHtml(record->name) + u"\" width=\""_s
                    + QString::number(record->displayWidth) + u"\">"_s);
            if (!record->caption.isEmpty())
                out.add(u"<figcaption>"_s + escapedNoteHtml(record->caption) + u"</figcaption>"_s);
            out.add(u"</figure>"_s);
        } else if (run.isMath()) {
            const NoteMath &math = *run.math();
            out.add(u"<span class=\"note-math "_s + nameOf(math.kind) + u"\" role=\"math\" aria-label=\""_s
                    + escapedNoteHtml(math.description()) + u"\" style=\""_s + exportStyle(run.style())
                    + u"\">"_s);
            const QString top = escapedNoteHtml(math.top);
            const QString bottom = escapedNoteHtml(math.bottom);
            const QString parts = u"<span class=\"math-parts\"><span class=\"math-top\">"_s + top
                + u"</span><span class=\"math-bottom\">"_s + bottom + u"</span></span>"_s;
            // The outer note-math span is still open here, so each case has to end with its
            // closing tag. Fractions and binomials stack `parts`, a binomial between brackets;
            // superscripts and subscripts write base and script side by side and leave `parts`
            // unused.
            switch (math.kind) {
            case NoteMathKind::superscript:
            case NoteMathKind::subscript:
                out.add(u"<span class=\"math-base\">"_s + top + u"</span><span class=\"math-script\">"_s
                        + bottom + u"</span></span>"_s);
                break;
            case NoteMathKind::fraction:
                out.add(parts + u"</span>"_s);
                break;
            case NoteMathKind::binomial:
                out.add(u"<span class=\"math-bracket\">(</span>"_s + parts
                        + u"<span class=\"math-bracket\">)</span></span>"_s);
                break;
            }
        } else {
            out.add(u"<span class=\"note-run\" style=\""_s + exportStyle(run.style()) + u"\">"_s
                    + escapedNoteHtml(run.text()) + u"</span>"_s);
        }
    }
}

// Compares the ids the document shows with the keys of `images`: equal sizes plus every key being
// shown means equal sets, so a missing image and a surplus one both refuse the export. Each shown
// id needs a record in the page as well.
void checkExportImages(const NotePage &page, const QHash<QString, QByteArray> &images)
{
    const QStringList shownList = page.document->imageIds();
    const QSet<QString> shown(shownList.begin(), shownList.end());
    bool complete = shown.size() == images.size();
    for (auto it = images.cbegin(); complete && it != images.cend(); ++it)
        complete = shown.contains(it.key());
    for (const QString &id : shownList)
        complete = complete && recordOf(page, id);
    if (!complete)
        throw FormatError(u"As imagens desta página estão incompletas. Nenhuma foi omitida."_s);

    for (const NoteImageRef &image : page.images) {
        if (!shown.contains(image->id))
            continue;
        const QByteArray bytes = images.value(image->id);
        validatePngBytes(bytes);
        // A PNG opens with an 8-byte signature, then the IHDR length and type of 4 bytes each,
        // which puts the width at offset 16 and the height at 20, both big-endian. The size test
        // comes first because the reads need 24 bytes.
        const bool sizeMatches = bytes.size() >= 24
            && qFromBigEndian<quint32>(bytes.constData() + 16) == quint32(image->width)
            && qFromBigEndian<quint32>(bytes.constData() + 20) == quint32(image->height);
        if (!sizeMatches || !NoteImage::isValidDisplayWidth(image->displayWidth))
            throw FormatError(u"Referência de imagem inválida na página."_s);
    }
}

} // namespace

QString extensionOf(NoteExportFormat format)
{
    return format == NoteExportFormat::html ? u"html"_s : u"txt"_s;
}

QString noteExportFileName(const QString &disciplineName, const QString &title, const QString &extension)
{
    QString name = disciplineName + u" - "_s + title;
    // Replacing comes before collapsing, so a tab or line break turns into a hyphen and not a
    // space. "Bio" and "Cap. 1/2" give "Bio - Cap. 1-2".
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        if (u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' || u == u'|'
            || u == u'?' || u == u'*' || u <= 0x1F || u == 0x7F)
            c = u'-';
    }
    name = text::trim(text::collapseWhiteSpace(name));
    name = text::cutAtCodePoints(name, PageExportLimits::maxNameCodePoints);
    // Runs after the cut, which can expose a new dot or space at the end. A title ending in
    // "Resumo..." would otherwise give "Resumo....txt".
    while (!name.isEmpty() && (name.endsWith(u'.') || name.endsWith(u' ')))
        name.chop(1);
    return u"Tirven-"_s + (name.isEmpty() ? u"anotacao"_s : name) + u"."_s + extension;
}

NoteExportFile encodeNoteExport(const QString &disciplineName, NoteExportFormat format,
                                const QHash<QString, QByteArray> &images, const NotePage &page)
{
    ExportText out;
    if (format == NoteExportFormat::text) {
        out.add(disciplineName);
        out.add(u"\n"_s);
        out.add(page.title);
        out.add(u"\n\n"_s);
        out.add(page.document->plainText());
    } else {
        // The text form skips this check because it does not use `images`; its body is the
        // document's plainText().
        checkExportImages(page, images);
        out.add(kExportHead);
        out.add(escapedNoteHtml(disciplineName));
        out.add(u" — "_s);
        out.add(escapedNoteHtml(page.title));
        out.add(u"</title>\n<style>\n"_s);
        out.add(kExportStyleSheet);
        out.add(u"</style></head><body><main>\n<header><p>"_s);
        out.add(escapedNoteHtml(disciplineName));
        out.add(u"</p><h1>"_s);
        out.add(escapedNoteHtml(page.title));
        out.add(u"</h1></header>\n<div class=\"note-text\">"_s);
        const NoteDocument &document = *page.document;
        const QList<NoteAlignSegment> segments = noteAlignSegments(document);
        if (segments.size() == 1 && segments.first().align == NoteAlign::left) {
            addExportRuns(out, document.runs(), page, images);
        } else {
            for (const NoteAlignSegment &segment : segments) {
                out.add(u"<div style=\"text-align:"_s + nameOf(segment.align) + u"\">"_s);
                // An empty div has no height; the br keeps the blank line visible.
                if (segment.start == segment.end)
                    out.add(u"<br>"_s);
                else
                    addExportRuns(out, document.slice(segment.start, segment.end), page, images);
                out.add(u"</div>"_s);
            }
        }
        out.add(kExportFooter);
    }
    return {.contents = out.take(),
            .name = noteExportFileName(disciplineName, page.title, extensionOf(format)),
            .format = format};
}

} // namespace tirven
