/*
 * Writes a study state and its files into one JSON text and reads such a text back. Encoding
 * checks that the note images and materials are exactly those the state refers to, then adds them
 * in base64 beside the state's own keys. Decoding goes the other way: the state comes first,
 * because its references tell which attachments must be there. Card images are read separately by
 * `decodeCardAttachments`. A mismatch throws FormatError, so neither direction returns a partial
 * result.
 */
#include "data/backup/note_backup.h"

#include "base/base64.h"
#include "base/errors.h"
#include "data/notes/note_image_store.h"
#include "data/study/state_file_codec.h"
#include "domain/materials/study_material.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Collects image references without repeats, in the order first met. An image may appear on
// several pages, but its width and height must agree each time.
class BackupImageWalk {
public:
    void add(const NoteImageRef &image)
    {
        const auto found = _seen.constFind(image->id);
        if (found == _seen.cend()) {
            // The position the image is about to take in `_images`, so this has to come before the
            // append.
            _seen.insert(image->id, _images.size());
            _images.append(image);
            return;
        }
        const NoteImage &first = *_images.at(*found);
        if (first.width != image->width || first.height != image->height)
            throw FormatError(u"Referências de imagem inconsistentes."_s);
    }
    // Moves the list out, so the walk is finished after this call.
    [[nodiscard]] QList<NoteImageRef> take() { return std::move(_images); }

private:
    QList<NoteImageRef> _images;
    QHash<QString, qsizetype> _seen;
};

// UTF-16 units of UTF-8 text: every byte that starts a character counts one, a four-byte one two.
qsizetype backupUtf16Length(std::string_view utf8)
{
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of the form 10xxxxxx continue a character and count nothing. A one-byte, a
        // two-byte and a four-byte character in a row, seven bytes, give 1 + 1 + 2 = 4 units.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The bytes of one attachment value: a string of at most `limit` characters in strict base64.
QByteArray backupValueBytes(const Json &value, qsizetype limit, const QString &refusal)
{
    if (!value.is_string())
        throw FormatError(refusal);
    const auto &text = value.get_ref<const std::string &>();
    // Checked before decoding, so an oversized value is refused without allocating its bytes.
    if (backupUtf16Length(text) > limit)
        throw FormatError(refusal);
    // Base64 is ASCII; any other byte is refused by the strict reader as it is.
    return parseBase64(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

// The attachment object under `key`: absent gives null, another kind `refusal`.
const Json *backupObjectAt(const Json &root, const char *key, const QString &refusal)
{
    const auto found = root.find(key);
    if (found == root.end())
        return nullptr;
    if (!found->is_object())
        throw FormatError(refusal);
    return &*found;
}

// True when `object` has exactly the keys of `ids` (null counts as empty).
bool backupKeysMatch(const Json *object, const QSet<QString> &ids)
{
    if (!object)
        return ids.isEmpty();
    // Keys of an object are unique, so equal counts with each key found in `ids` mean the two sets
    // are the same.
    if (qsizetype(object->size()) != ids.size())
        return false;
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (!ids.contains(qstr(it.key())))
            return false;
    }
    return true;
}

Json backupAttachments(const BackupFileMap &files)
{
    Json object = Json::object();
    for (const auto &[id, bytes] : files)
        object[utf8(id)] = utf8(toBase64(bytes));
    return object;
}

// Accepts 1 to 80 characters, each a lower-case ASCII letter, a digit or a hyphen.
bool backupCardIdValid(std::string_view id)
{
    if (id.empty() || id.size() > 80)
        return false;
    for (const char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

} // namespace

QList<NoteImageRef> referencedNoteImages(const StudyState &state)
{
    BackupImageWalk walk;
    for (const auto &[disciplineId, pages] : state.notebooks()) {
        for (const NotePageRef &page : pages) {
            for (const NoteImageRef &image : page->images)
                walk.add(image);
        }
    }
    return walk.take();
}

QList<NoteImageRef> referencedCardImages(const FlashcardLibrary &library)
{
    BackupImageWalk walk;
    for (const FlashcardRef &card : library.cards) {
        for (const NoteImageRef &image : card->images())
            walk.add(image);
    }
    return walk.take();
}

// `noteImages` and `materials` must match the state exactly, with nothing missing and nothing
// extra. `cardImages` and `flashcards` are written as given, without being compared with each
// other, so their agreement is up to the caller.
QString encodeNoteBackup(const StudyState &state, const BackupFileMap &noteImages,
                         const BackupFileMap &cardImages, const Json *flashcards,
                         const BackupFileMap &materials, const DateTime &savedAt)
{
    const QList<NoteImageRef> referenced = referencedNoteImages(state);
    // Rebuilt in the order the pages refer to the images, whatever order the caller added them in.
    BackupFileMap orderedImages;
    for (const NoteImageRef &image : referenced) {
        if (!noteImages.contains(image->id))
            throw FormatError(u"Backup incompleto; nenhuma imagem foi omitida."_s);
        orderedImages.insert(image->id, noteImages.value(image->id));
    }
    // Each referenced image was found above, so a difference in size means extra images: 3
    // referenced and 4 supplied is refused.
    if (orderedImages.size() != noteImages.size())
        throw FormatError(u"Backup incompleto; nenhuma imagem foi omitida."_s);

    QSet<QString> materialIds;
    for (const StudyMaterialRef &material : state.materials())
        materialIds.insert(material->id);
    // Same reasoning as `backupKeysMatch`: equal counts and each supplied id known to the state.
    // It also ensures that `value` below finds an entry for each material.
    bool materialsMatch = materials.size() == materialIds.size();
    for (const auto &[id, bytes] : materials)
        materialsMatch = materialsMatch && materialIds.contains(id);
    if (!materialsMatch)
        throw FormatError(u"Backup incompleto; nenhum material foi omitido."_s);
    BackupFileMap orderedMaterials;
    for (const StudyMaterialRef &material : state.materials()) {
        const QByteArray bytes = materials.value(material->id);
        validateMaterialBytes(*material, bytes);
        orderedMaterials.insert(material->id, bytes);
    }

    // Adds up the base64 lengths, where 3 bytes become 4 characters, to refuse an oversized set
    // before any of it is encoded. The JSON around the files is not counted yet; the finished text
    // is measured again at the end.
    qint64 total = 0;
    for (const BackupFileMap *files : {&noteImages, &materials, &cardImages}) {
        for (const auto &[id, bytes] : *files)
            total += base64Length(bytes.size());
    }
    if (total > kMaxBackupChars)
        throw FormatError(
            u"O conjunto de arquivos excede o limite inicial do backup. Nenhum conteúdo foi omitido."_s);

    // The encoded state is parsed back into an object so that the attachments can be added as
    // further keys of the same root.
    Json root = parseJson(StateCodec::encodeAt(state, savedAt));
    root["attachments"] = backupAttachments(orderedImages);
    root["materialAttachments"] = backupAttachments(orderedMaterials);
    if (flashcards)
        root["flashcards"] = *flashcards;
    // The key is left out when there are no card images; `decodeCardAttachments` reads its absence
    // as an empty map.
    if (!cardImages.isEmpty())
        root["flashcardAttachments"] = backupAttachments(cardImages);
    QString text = toJsonText(root);
    // This second check covers what the sum above left out: the state, the cards, the ids and the
    // JSON syntax.
    if (text.size() > kMaxBackupChars)
        throw FormatError(
            u"Este backup excede o limite de 64 MB do exportador inicial. Nenhum conteúdo foi omitido."_s);
    return text;
}

DecodedBackup decodeNoteBackup(QStringView text)
{
    // Comes before any parsing, so an oversized text costs no more than this comparison.
    if (text.size() > kMaxBackupChars)
        throw FormatError(u"Backup maior que o limite inicial de 64 MB."_s);
    DecodedBackup result;
    result.state = StateCodec::decode(text);
    const QList<NoteImageRef> referenced = referencedNoteImages(*result.state);

    // The text is parsed again because the decoded state does not give access to the attachment
    // keys beside it.
    const Json root = parseJson(text);
    if (!root.is_object())
        throw FormatError(u"Backup inválido."_s);

    const Json *images = backupObjectAt(root, "attachments", u"Anexos inválidos."_s);
    QSet<QString> imageIds;
    for (const NoteImageRef &image : referenced)
        imageIds.insert(image->id);
    // Also guards the loop below: `images` can be null only when no image is referenced, and then
    // the loop does not run; otherwise each `at` finds its key.
    if (!backupKeysMatch(images, imageIds))
        throw FormatError(u"As imagens do backup estão incompletas ou não correspondem às páginas."_s);
    for (const NoteImageRef &image : referenced) {
        QByteArray bytes = backupValueBytes(images->at(utf8(image->id)), kMaxBackupImageChars,
                                            u"Imagem ausente ou grande demais no backup."_s);
        // Strict base64 can still hold something other than a picture, so the decoded bytes are
        // checked before they are kept.
        validatePngBytes(bytes);
        result.noteImages.insert(image->id, std::move(bytes));
    }

    const Json *materials = backupObjectAt(root, "materialAttachments", u"Anexos de materiais inválidos."_s);
    QSet<QString> materialIds;
    for (const StudyMaterialRef &material : result.state->materials())
        materialIds.insert(material->id);
    // As with the images, passing this check means `materials` is not null whenever the loop below
    // runs.
    if (!backupKeysMatch(materials, materialIds))
        throw FormatError(u"Os arquivos dos materiais estão incompletos ou não correspondem ao backup."_s);
    for (const StudyMaterialRef &material : result.state->materials()) {
        QByteArray bytes = backupValueBytes(materials->at(utf8(material->id)), kMaxBackupMaterialChars,
                                            u"Material ausente ou grande demais no backup."_s);
        // Checked against the material's own record, as the encoder does before writing.
        validateMaterialBytes(*material, bytes);
        result.materials.insert(material->id, std::move(bytes));
    }
    return result;
}

// Works from the text alone, so ids are checked for their form and not against a card library;
// matching them to cards is left to the caller.
BackupFileMap decodeCardAttachments(QStringView text)
{
    const Json root = parseJson(text);
    if (!root.is_object())
        throw FormatError(u"Backup inválido."_s);
    const Json *cards = backupObjectAt(root, "flashcardAttachments", u"Imagens dos cards inválidas."_s);
    BackupFileMap result;
    // No key means no card images, which is how the encoder writes an empty set.
    if (!cards)
        return result;
    const QString invalid = u"Imagem de card inválida no backup."_s;
    for (auto it = cards->begin(); it != cards->end(); ++it) {
        if (!backupCardIdValid(it.key()))
            throw FormatError(invalid);
        // A value that is not a string or is too long gets the same message as a bad id.
        QByteArray bytes = backupValueBytes(it.value(), kMaxBackupImageChars, invalid);
        validatePngBytes(bytes);
        result.insert(qstr(it.key()), std::move(bytes));
    }
    return result;
}

} // namespace tirven
