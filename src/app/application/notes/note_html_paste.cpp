/*
 * Turns clipboard HTML into something a note can take in. importNoteClipboardHtml parses the bytes
 * first; text without images goes straight back as a document, while text with images passes
 * through prepareEmbeddedNoteHtml. That converts the images one after another, adds up their size
 * and has the finished fragment checked before returning it. A refusal at any step throws, so the
 * caller gets a whole fragment or none.
 */
#include "application/notes/note_html_paste.h"

#include "base/errors.h"
#include "data/notes/note_image_fragment_codec.h"
#include "platform/notes/note_image_import.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// 8 × 1024 × 1024 bytes, compared with the sum of the converted images, not with each one.
constexpr qsizetype kMaxPreparedBytes = 8'388'608;

} // namespace

QCoro::Task<NoteImageFragment> prepareEmbeddedNoteHtml(ImportedNoteHtml imported)
{
    if (imported.needsClipboardImage || imported.images.isEmpty()
        || imported.images.size() > NoteHtmlImageLimits::maxImages)
        throw FormatError(u"Seleção HTML sem imagens embutidas válidas."_s);

    NoteImageFragment fragment;
    fragment.runs = imported.document;
    qsizetype total = 0;
    for (qsizetype i = 0; i < imported.images.size(); ++i) {
        // Copies: the list is not touched again until this image is prepared.
        const QString id = imported.images[i].id;
        const int displayWidth = imported.images[i].displayWidth;
        const QString name = u"Imagem colada "_s + QString::number(i + 1) + u".png"_s;
        ImportedNoteImage image;
        try {
            QCoro::Task<ImportedNoteImage> importing = importNoteImage(imported.images[i].bytes, name);
            image = co_await std::move(importing);
        } catch (const FormatError &) {
            // A FormatError keeps its own message; other failures get the general one below.
            throw;
        } catch (...) {
            throw FormatError(u"Não foi possível preparar todas as imagens embutidas. Nada foi inserido."_s);
        }
        total += image.bytes.size();
        // Checked after each image, so conversion stops early: with 5 MiB and then 4 MiB the
        // second image throws and a third is never converted. Exactly 8 MiB passes.
        if (total > kMaxPreparedBytes)
            throw FormatError(u"As imagens preparadas excedem 8 MiB. Nada foi inserido."_s);
        fragment.images.append(
            std::make_shared<const NoteImage>(NoteImage::make({.id = id,
                                                               .name = name,
                                                               .width = image.width,
                                                               .height = image.height,
                                                               .caption = {},
                                                               .displayWidth = displayWidth})));
        // The same id goes into both lists and ties the image's description to its bytes.
        fragment.files.append({id, std::move(image.bytes)});
    }
    validateNoteImageFragment(fragment);
    co_return fragment;
}

QCoro::Task<NoteHtmlPaste> importNoteClipboardHtml(QByteArray bytes)
{
    QCoro::Task<ImportedNoteHtml> parsing = parseNoteClipboardHtml(std::move(bytes));
    ImportedNoteHtml imported = co_await std::move(parsing);
    if (!imported.images.isEmpty()) {
        QCoro::Task<NoteImageFragment> preparing = prepareEmbeddedNoteHtml(std::move(imported));
        NoteImageFragment fragment = co_await std::move(preparing);
        // The document stays empty here because the fragment's runs already hold the text.
        co_return NoteHtmlPaste{.document = {}, .imageFragment = std::move(fragment)};
    }
    co_return NoteHtmlPaste{.document = imported.document,
                            .imageFragment = std::nullopt,
                            .needsClipboardImage = imported.needsClipboardImage};
}

} // namespace tirven
