/*
 * Writes a selection of note runs with images as version 2 of the note fragment JSON, with the
 * image bytes as Base64 attachments keyed by image id, and reads it back.
 * validateNoteImageFragment serves both directions: encoding calls it before writing, decoding
 * after rebuilding the fragment, so both keep the same rules. Decoding checks the text size, the
 * root's shape and the counts before it looks at single runs, image records and attachments. Text
 * runs are also checked by the plain fragment codec.
 */
#include "data/notes/note_image_fragment_codec.h"

#include "base/async.h"
#include "base/base64.h"
#include "base/errors.h"
#include "data/notes/note_document_codec.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_image_store.h"
#include "data/notes/note_page_codec.h"

#include <QSet>
#include <QtEndian>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using ImageLimits = NoteImageFragmentLimits;

const QString &imageFragmentCountsMessage()
{
    static const QString message =
        u"Seleção com imagens inválida ou grande demais. Use até 10 imagens e 8 MiB no conjunto."_s;
    return message;
}

// Ids depend only on the position in the image list, the first being "clip-0", so the ids used in
// the source note do not reach the copied text.
QString imageFragmentId(qsizetype position)
{
    return u"clip-"_s + QString::number(position);
}

// Accepts only a JSON integer, so 2.0 and "2" do not pass for 2. Unsigned values are compared as
// unsigned, since one above the signed range would change in the conversion. `expected` must not
// be negative.
bool imageFragmentInteger(const Json &value, qint64 expected)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() == std::uint64_t(expected);
    return value.is_number_integer() && value.get<std::int64_t>() == expected;
}

// Requires as many different ids in the runs as there are image records and files. An image shown
// by two runs counts once, while a repeated id among the records makes `listed` too small and is
// refused. That each record has its own file is checked later, through bytesOf.
void imageFragmentCheckCounts(const NoteImageFragment &fragment)
{
    const NoteDocument &runs = *fragment.runs;
    QSet<QString> shown;
    for (const NoteRun &run : runs.runs()) {
        if (run.isImage())
            shown.insert(*run.imageId());
    }
    QSet<QString> listed;
    for (const NoteImageRef &image : fragment.images)
        listed.insert(image->id);
    bool filesShown = true;
    for (const NoteImageFile &file : fragment.files)
        filesShown = filesShown && shown.contains(file.id);
    if (runs.runs().isEmpty() || runs.runs().size() > NoteFragmentLimits::maxRuns
        || runs.length() > NoteFragmentLimits::maxTextUnits || fragment.images.isEmpty()
        || fragment.images.size() > ImageLimits::maxImages || shown.size() != fragment.images.size()
        || fragment.files.size() != fragment.images.size() || listed.size() != fragment.images.size()
        || !filesShown)
        throw FormatError(imageFragmentCountsMessage());
}

// A value that cannot be decoded keeps the decoder's message; one that decodes but is not the
// canonical text of its bytes is the set's own refusal.
QByteArray imageFragmentAttachment(const QString &value)
{
    if (std::optional<QByteArray> bytes = fromBase64Strict(value))
        return *bytes;
    const auto loose =
        QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The loose reading only chooses the message; its bytes are never returned.
    if (loose && value.size() % 4 == 0)
        throw FormatError(u"Conjunto de imagens copiado inválido ou grande demais."_s);
    return parseBase64(value);
}

// Checks one run before the document is built; `total` carries the text length from run to run, so
// the limit applies to the whole selection.
void imageFragmentCheckRun(const Json &run, qsizetype &total)
{
    // The order of the tests matters: reading a missing key of a const JSON object is undefined,
    // so contains() has to come before each lookup.
    bool shaped = run.is_object() && run.contains("text") && run["text"].is_string() && run.contains("style")
        && run["style"].is_object();
    if (shaped) {
        for (const auto &[key, value] : run.items())
            shaped = shaped && (key == "text" || key == "style" || key == "math" || key == "imageId");
    }
    if (!shaped)
        throw FormatError(u"Trecho copiado inválido."_s);
    const QString text = qstr(run["text"].get<std::string>());
    total += text.size();
    if (total > NoteFragmentLimits::maxTextUnits)
        throw FormatError(u"Texto copiado grande demais."_s);
    if (!isNoteFragmentStyle(run["style"]))
        throw FormatError(u"Formatação copiada inválida."_s);
    // A text run is wrapped alone in a version 1 fragment so that the plain decoder applies its
    // own rules to it. The result is dropped, as the document is later built from all runs
    // together.
    if (!run.contains("imageId")) {
        Json alone = Json::object();
        alone["format"] = kNoteFragmentFormat;
        alone["version"] = 1;
        alone["runs"] = Json::array({run});
        (void)decodeNoteFragment(toJsonText(alone));
        return;
    }
    bool image = run["imageId"].is_string() && text == QString(QChar(kObjectChar)) && !run.contains("math");
    if (image) {
        try {
            const NoteStyle style = noteStyleFromJson(run["style"]);
            // Alignment is the one style an image run may carry: comparing with a default style of
            // the same alignment refuses a bold or coloured one.
            image = style == NoteStyle{.align = style.align};
        } catch (const Error &) {
            // An unreadable style is reported with the image message below instead of its own.
            image = false;
        }
    }
    if (!image)
        throw FormatError(u"Objeto de imagem copiado inválido."_s);
}

NoteImageFragment imageFragmentDecode(const QString &text)
{
    // UTF-8 never takes fewer bytes than the text has UTF-16 units, so the cheap first test can
    // refuse a text without counting its bytes.
    if (text.size() > ImageLimits::maxJsonBytes || utf8Length(text) > ImageLimits::maxJsonBytes)
        throw FormatError(u"Seleção copiada grande demais."_s);
    const Json root = parseJson(QStringView(text));
    // Exactly five members, with all five names present, leaves no room for an unknown one.
    if (!root.is_object() || root.size() != 5 || !root.contains("format") || !root.contains("version")
        || !root.contains("runs") || !root.contains("images") || !root.contains("attachments")
        || !root["format"].is_string() || root["format"].get<std::string>() != kNoteFragmentFormat
        || !imageFragmentInteger(root["version"], 2) || !root["runs"].is_array() || !root["images"].is_array()
        || !root["attachments"].is_object())
        throw FormatError(u"Seleção com imagens inválida ou de versão mais recente."_s);

    const Json &runs = root["runs"];
    const Json &images = root["images"];
    const Json &attachments = root["attachments"];
    // Counts are limited before the loops below, which bounds the number of runs, records and
    // attachments they visit.
    if (runs.empty() || runs.size() > std::size_t(NoteFragmentLimits::maxRuns) || images.empty()
        || images.size() > std::size_t(ImageLimits::maxImages) || attachments.size() != images.size())
        throw FormatError(u"Seleção com imagens inválida ou grande demais."_s);

    qsizetype total = 0;
    for (const Json &run : runs)
        imageFragmentCheckRun(run, total);

    QList<NoteImageRef> records;
    for (const Json &image : images) {
        // Keys in an object are unique, so six members that all bear one of these six names means
        // that none is missing.
        bool shaped = image.is_object() && image.size() == 6;
        if (shaped) {
            for (const auto &[key, value] : image.items())
                shaped = shaped
                    && (key == "id" || key == "name" || key == "width" || key == "height" || key == "caption"
                        || key == "displayWidth");
        }
        if (!shaped)
            throw FormatError(u"Metadados de imagem copiada inválidos."_s);
        records.append(makeRef<NoteImage>(noteImageFromJson(image)));
    }

    QList<NoteImageFile> files;
    qsizetype bytesTotal = 0;
    for (const auto &[key, value] : attachments.items()) {
        if (!value.is_string())
            throw FormatError(u"Imagem copiada ausente ou grande demais."_s);
        const QString encoded = qstr(value.get<std::string>());
        // The length is limited before decoding, so an oversized attachment is refused without
        // allocating its bytes.
        if (encoded.size() > ImageLimits::maxAttachmentUnits)
            throw FormatError(u"Imagem copiada ausente ou grande demais."_s);
        QByteArray bytes = imageFragmentAttachment(encoded);
        bytesTotal += bytes.size();
        // Encoding the bytes again has to give the same text, which leaves one accepted spelling
        // for each image.
        if (bytesTotal > ImageLimits::maxImageBytes || toBase64(bytes) != encoded)
            throw FormatError(u"Conjunto de imagens copiado inválido ou grande demais."_s);
        // Files follow the order of the attachments object, which need not be that of the images;
        // validation looks them up by id.
        files.append({qstr(key), std::move(bytes)});
    }

    NoteImageFragment fragment{noteDocumentFromJson(runs), std::move(records), std::move(files)};
    validateNoteImageFragment(fragment);
    return fragment;
}

} // namespace

// Throws at the first rule broken. The counts come first, because the later steps rely on a
// selection of limited size.
void validateNoteImageFragment(const NoteImageFragment &fragment)
{
    imageFragmentCheckCounts(fragment);

    QList<NoteRun> textRuns;
    for (const NoteRun &run : fragment.runs->runs()) {
        if (!run.isImage())
            textRuns.append(run);
    }
    // The text runs are encoded without the images only to have the plain codec check them. A
    // selection made of images alone has none, and the step is skipped.
    if (!textRuns.isEmpty())
        (void)encodeNoteFragment(NoteDocument::make(textRuns));

    // A temporary page is written and read back so that the page codec's checks cover the runs
    // together with their image records; the page itself is dropped.
    const NotePage page = NotePage::make(u"fragment"_s, u"Seleção"_s, fragment.runs, fragment.images);
    (void)notePageFromJson(toJson(page));

    qsizetype total = 0;
    for (const NoteImageRef &image : fragment.images) {
        if (image->name.contains(QChar(0)) || image->caption.contains(QChar(0)))
            throw FormatError(u"Metadados de imagem inválidos."_s);
        const QByteArray *bytes = fragment.bytesOf(image->id);
        if (!bytes)
            throw FormatError(u"Imagem copiada ausente."_s);
        total += bytes->size();
        if (total > ImageLimits::maxImageBytes)
            throw FormatError(u"As imagens copiadas excedem 8 MiB no conjunto."_s);
        validatePngBytes(*bytes);
        // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of its
        // header chunk, so the width is at byte 16 and the height at byte 20, both big-endian. The
        // reads need 24 bytes, which is why validatePngBytes comes first.
        if (qFromBigEndian<quint32>(bytes->constData() + 16) != quint32(image->width)
            || qFromBigEndian<quint32>(bytes->constData() + 20) != quint32(image->height))
            throw FormatError(u"Dimensões da imagem copiada inconsistentes."_s);
    }
}

QString encodeNoteImageFragment(const NoteImageFragment &fragment)
{
    validateNoteImageFragment(fragment);
    QHash<QString, QString> fragmentIds;
    // Validation has already matched runs, records and files, so each lookup in this map finds its
    // id; a miss would quietly write an empty one.
    for (qsizetype i = 0; i < fragment.images.size(); ++i)
        fragmentIds.insert(fragment.images[i]->id, imageFragmentId(i));

    Json runs = Json::array();
    for (const NoteRun &run : fragment.runs->runs()) {
        // The image run is rebuilt from its new id and alignment alone, the only things the
        // decoder accepts beside the placeholder character.
        if (run.isImage())
            runs.push_back(toJson(NoteRun::ofImage(fragmentIds.value(*run.imageId()), run.style().align)));
        else
            runs.push_back(toJson(run));
    }
    Json images = Json::array();
    for (const NoteImageRef &image : fragment.images) {
        Json json = toJson(*image);
        json["id"] = utf8(fragmentIds.value(image->id));
        images.push_back(std::move(json));
    }
    Json attachments = Json::object();
    for (const NoteImageFile &file : fragment.files)
        attachments[utf8(fragmentIds.value(file.id))] = utf8(toBase64(file.bytes));

    Json root = Json::object();
    root["format"] = kNoteFragmentFormat;
    root["version"] = 2;
    root["runs"] = std::move(runs);
    root["images"] = std::move(images);
    root["attachments"] = std::move(attachments);
    QString text = toJsonText(root);
    // The limit is the one the decoder applies, also in UTF-8 bytes, so a selection too large to
    // paste is refused when it is copied.
    if (utf8Length(text) > ImageLimits::maxJsonBytes)
        throw FormatError(u"Seleção grande demais para copiar."_s);
    return text;
}

NoteImageFragment decodeNoteImageFragment(const QString &text)
{
    try {
        return imageFragmentDecode(text);
    } catch (const FormatError &) {
        // A FormatError already has a message for the user and passes unchanged; anything else,
        // such as an exception from the JSON library, becomes the general refusal below.
        throw;
    } catch (...) {
        throw FormatError(u"Seleção com imagens inválida."_s);
    }
}

QCoro::Task<NoteImageFragment> parseNoteImageFragment(QString text)
{
    // The lambda captures nothing and gets the text as its argument, so the decoding does not
    // refer to the caller's string.
    const auto decode = [](const QString &own) { return decodeNoteImageFragment(own); };
    QCoro::Task<NoteImageFragment> decoded = runInWorker(decode, std::move(text));
    co_return co_await std::move(decoded);
}

} // namespace tirven
