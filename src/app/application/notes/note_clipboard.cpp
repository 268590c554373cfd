/*
 * Turns a copied selection into clipboard payloads and turns the clipboard's content into
 * something a note can insert. Copying takes two steps: a prepare function builds and checks the
 * payload, and a write function hands it to the host channel. Pasting goes through
 * readNoteClipboard(), which tries the forms from richest to plainest and stops at the first one
 * present; a refusal is thrown and ends the paste. The access is passed by value, so each
 * coroutine owns its services across waits, while the messenger stays a borrowed pointer.
 */
#include "application/notes/note_clipboard.h"

#include "application/notes/note_html_paste.h"

#include "base/errors.h"
#include "data/notes/note_clipboard_html.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_image_fragment_codec.h"
#include "data/notes/note_image_store.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Counted in UTF-16 units as QString does, so a character outside the basic plane counts twice.
// Exactly 262,144 units still pass.
constexpr qsizetype kPlainPasteMaxUnits = 262'144;

// Absent text and empty text stay distinct: none means the clipboard offers no text, while an
// empty string is text of length zero.
std::optional<QString> systemPlainText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

QString systemResolveFile(const QString &path)
{
    const QFileInfo info(path);
    // The link test is needed besides isFile(), which follows a link and would accept one that
    // points to a file. A relative path is refused because it would depend on the process's
    // working folder.
    if (!info.isAbsolute() || info.isSymLink() || !info.isFile())
        throw FormatError(u"Não foi possível abrir o arquivo copiado."_s);
    return info.absoluteFilePath();
}

// Looks at the name only, ignoring case, so "FOTO.JPG" passes. The content plays no part here.
bool isNoteImagePath(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(u".png"_s) || lower.endsWith(u".jpg"_s) || lower.endsWith(u".jpeg"_s)
        || lower.endsWith(u".webp"_s);
}

} // namespace

NoteClipboardServices NoteClipboardServices::system()
{
    return {.plainText = systemPlainText,
            .importHtml = importNoteClipboardHtml,
            .resolveFile = systemResolveFile};
}

QCoro::Task<NoteDocumentRef> readNoteFragment(NoteClipboardAccess access)
{
    const NoteFragmentChannel channel(*access.messenger);
    const std::optional<QString> text = co_await channel.readFragment();
    // A null document stands for "no fragment", which lets readNoteClipboard() move on to the next
    // form; a fragment that fails to parse throws instead.
    if (!text)
        co_return NoteDocumentRef();
    co_return co_await parseNoteFragment(*text);
}

QCoro::Task<std::optional<NoteImageFragment>> readNoteImagesFragment(NoteClipboardAccess access)
{
    const NoteFragmentChannel channel(*access.messenger);
    const std::optional<QString> text = co_await channel.readImagesFragment();
    if (!text)
        co_return std::nullopt;
    co_return co_await parseNoteImageFragment(*text);
}

QCoro::Task<NoteSelectionCopy> prepareNoteSelectionCopy(NoteDocumentRef copied)
{
    const QList<NoteRun> &runs = copied->runs();
    // A single formula, image or run with a non-default style makes the selection rich. An empty
    // selection has no runs and therefore counts as plain.
    const bool plainOnly = std::all_of(runs.begin(), runs.end(), [](const NoteRun &run) {
        return !run.math() && !run.imageId() && run.style() == NoteStyle{};
    });
    if (plainOnly) {
        // The prepared fragment is thrown away; the call is made for its refusals, so plain
        // selections obey the same limits as styled ones.
        QCoro::Task<QString> checking = prepareNoteFragment(copied);
        (void)co_await std::move(checking);
        co_return NoteSelectionCopy{.plainOnly = true, .payload = {.text = copied->plainText()}};
    }
    // Awaited into a named value: g++ 12 frees the payload too early when the wait sits inside
    // the braced result.
    QCoro::Task<NoteClipboardPayload> preparing = prepareNoteTextClipboard(copied);
    NoteClipboardPayload payload = co_await std::move(preparing);
    co_return NoteSelectionCopy{.payload = std::move(payload)};
}

QCoro::Task<NoteClipboardPayload> prepareNoteImageSelectionCopy(NoteImageFragment fragment)
{
    QCoro::Task<NoteClipboardPayload> preparing = prepareNoteImagesClipboard(std::move(fragment));
    NoteClipboardPayload payload = co_await std::move(preparing);
    co_return payload;
}

QCoro::Task<> writeNoteFragment(NoteClipboardAccess access, NoteClipboardPayload payload)
{
    const NoteFragmentChannel channel(*access.messenger);
    co_await channel.write(std::move(payload));
}

QCoro::Task<> writeNoteImagesFragment(NoteClipboardAccess access, NoteClipboardPayload payload)
{
    const NoteFragmentChannel channel(*access.messenger);
    co_await channel.writeImages(std::move(payload));
}

QCoro::Task<> writeNoteClipboardImage(NoteClipboardAccess access, QByteArray png)
{
    validatePngBytes(png);
    const NoteClipboardChannel channel(*access.messenger);
    co_await channel.writeImage(std::move(png));
}

QCoro::Task<NoteClipboardContent> readPlainNoteClipboard(NoteClipboardAccess access)
{
    std::optional<QString> text = access.services.plainText ? access.services.plainText() : std::nullopt;
    if (!text)
        co_return NoteClipboardContent{};
    // The size is measured before the object characters are removed, so they count towards the
    // limit.
    if (text->size() > kPlainPasteMaxUnits)
        throw FormatError(u"Texto grande demais. Cole um trecho menor."_s);
    // Removed before the check, so that the text checked is the text returned. Text made only of
    // these characters ends up empty, skips the check and is returned as an empty string rather
    // than as none.
    text->remove(QChar(kObjectChar));
    if (!text->isEmpty()) {
        // Only the check matters: text with U+0000 or a broken pair is refused here, not later.
        const NoteDocumentRef plain = NoteDocument::plain(*text);
        (void)co_await prepareNoteFragment(plain);
    }
    co_return NoteClipboardContent{.text = std::move(text)};
}

QCoro::Task<ImportedNoteImage> readNoteImagePaths(NoteClipboardAccess access, QStringList paths)
{
    // Number and extension are checked before the disk is touched. An empty list is refused like
    // one with two files.
    if (paths.size() != 1 || !isNoteImagePath(paths.first()))
        throw FormatError(
            u"Use uma imagem PNG, JPEG ou WEBP estático por vez. PDFs vão nos Materiais de apoio."_s);
    // An unset resolver falls back to the system one, so the path is still checked before reading.
    const auto resolve = access.services.resolveFile ? access.services.resolveFile : systemResolveFile;
    QString file = resolve(paths.first());
    co_return co_await readNoteImageFile(std::move(file));
}

QCoro::Task<NoteClipboardContent> readNoteClipboard(NoteClipboardAccess access)
{
    // The fragment with images comes first because it carries the most; the later forms are not
    // even read once it is found.
    if (std::optional<NoteImageFragment> fragment = co_await readNoteImagesFragment(access))
        co_return NoteClipboardContent{.imageFragment = std::move(fragment)};
    if (NoteDocumentRef document = co_await readNoteFragment(access))
        co_return NoteClipboardContent{.document = std::move(document)};

    const NoteClipboardChannel clipboard(*access.messenger);
    // A file list settles the paste: if it is not a single image the refusal is thrown, and HTML
    // or text also on the clipboard is not used instead.
    if (std::optional<QStringList> files = co_await clipboard.readFiles()) {
        ImportedNoteImage image = co_await readNoteImagePaths(access, std::move(*files));
        co_return NoteClipboardContent{.image = std::move(image)};
    }

    // HTML that was read either answered above or is marked as a lone image without pixels.
    std::optional<quint32> markedSequence;
    if (access.services.importHtml) {
        const NoteFragmentChannel fragments(*access.messenger);
        if (std::optional<NoteClipboardHtmlBlock> block = co_await fragments.readHtml()) {
            // A copy of the service: the task it starts may outlive the access it came from.
            const auto importHtml = access.services.importHtml;
            QCoro::Task<NoteHtmlPaste> importing = importHtml(std::move(block->bytes));
            NoteHtmlPaste html = co_await std::move(importing);
            if (html.imageFragment)
                co_return NoteClipboardContent{.imageFragment = std::move(html.imageFragment)};
            // Unmarked HTML ends the paste with its document, so the image and plain-text forms
            // below are reached only without HTML or with the mark.
            if (!html.needsClipboardImage)
                co_return NoteClipboardContent{.document = std::move(html.document)};
            // The number read together with the HTML is used to ask for the image, tying both
            // reads to the same clipboard content.
            markedSequence = block->sequence;
        }
    }

    std::optional<QByteArray> bytes;
    if (markedSequence)
        bytes = co_await clipboard.readImageAtSequence(*markedSequence);
    else
        bytes = co_await clipboard.readImage();
    if (bytes) {
        // Clipboard pixels come without a file name, so the import is given a fixed one.
        ImportedNoteImage image = co_await importNoteImage(std::move(*bytes), u"Imagem colada.png"_s);
        co_return NoteClipboardContent{.image = std::move(image)};
    }
    // Marked HTML without pixels is an error. Falling through would paste the plain text where the
    // user copied an image.
    if (markedSequence)
        throw FormatError(
            u"A imagem não tem pixels disponíveis para colar. Copie a imagem ou insira um arquivo "
            u"local; endereços externos não são baixados."_s);
    co_return co_await readPlainNoteClipboard(std::move(access));
}

} // namespace tirven
