// The backup text: what it carries and in which order, and every refusal of the writer and the
// readers with its own message.
#include "data/backup/note_backup.h"

#include "base/base64.h"
#include "base/errors.h"
#include "base/json.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/study/future_schema_exception.h"
#include "data/study/state_file_codec.h"
#include "support/builders/backup_builders.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/failures.h"

#include <functional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// A fixed time makes two encodings of the same state equal as text, which the comparisons below
// depend on.
const DateTime kSavedAt = DateTime::utc(2026, 3, 5, 14, 7, 9);

// Writes the whole library with the fixed time. Without cards, both the card images and the card
// section are left out, the section as a null pointer, so neither is passed without the other.
QString encodeLibrary(const BackupLibrary &library, bool withCards = true)
{
    const Json section = toJson(*library.cards);
    return encodeNoteBackup(*library.state, library.noteImages,
                            withCards ? library.cardImages : BackupFileMap(), withCards ? &section : nullptr,
                            library.materials, kSavedAt);
}

// Turns the outcome of a call into text that can be compared. An exception of another type gets a
// prefix and a normal return gives its own text, so neither can pass for an expected refusal.
template<class F>
QString refusalOf(F &&run)
{
    try {
        run();
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return u"(other failure) "_s + QString::fromUtf8(error.what());
    }
    return u"(no failure)"_s;
}

// The text with `change` applied to its JSON.
QString changed(const QString &text, const std::function<void(Json &)> &change)
{
    // Going through JSON lets a test build texts that the writer itself would refuse to produce.
    Json root = parseJson(text);
    change(root);
    return toJsonText(root);
}

// Copies every file but one into a new map, keeping the order of the rest. An unknown id drops
// nothing, so callers must name a file that is present.
BackupFileMap without(BackupFileMap files, const QString &dropped)
{
    BackupFileMap kept;
    for (const auto &[id, bytes] : files) {
        if (id != dropped)
            kept.insert(id, bytes);
    }
    return kept;
}

TEST(NoteBackup, anEmptyLibraryCarriesEmptyAttachmentsAndNoCardImages)
{
    const StudyState empty;
    const QString text = encodeNoteBackup(empty, {}, {}, nullptr, {}, kSavedAt);
    EXPECT_FALSE(text.contains(u'\n'));
    const Json root = parseJson(text);
    std::vector<std::string> keys;
    for (auto it = root.begin(); it != root.end(); ++it)
        keys.push_back(it.key());
    // The order is part of the check, and it is not alphabetical, so the JSON type must keep keys
    // as they were written. A null card section leaves out both card keys, while empty note images
    // and materials are still written as empty objects.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"format", "schemaVersion", "appVersion", "savedAt", "data",
                                        "attachments", "materialAttachments"}));
    EXPECT_TRUE(root["attachments"].is_object() && root["attachments"].empty());
    EXPECT_TRUE(root["materialAttachments"].is_object() && root["materialAttachments"].empty());
    // The top level is the state file's, as the state codec writes it.
    EXPECT_EQ(toJsonText(root["data"]), toJsonText(parseJson(StateCodec::encodeAt(empty, kSavedAt))["data"]));
    // A text without card attachments reads as an empty map, not as a failure.
    EXPECT_TRUE(decodeCardAttachments(text).isEmpty());
}

TEST(NoteBackup, aLibraryComesBackWithEveryFileInReferenceOrder)
{
    const BackupLibrary library = backupLibrary();
    const QString text = encodeLibrary(library);
    const Json root = parseJson(text);

    // One entry per distinct image id, in the order the pages meet them.
    std::vector<std::string> imageOrder;
    for (auto it = root["attachments"].begin(); it != root["attachments"].end(); ++it)
        imageOrder.push_back(it.key());
    std::vector<std::string> referenced;
    // The collector walks the state's pages and gives each id once, so its list can be compared
    // directly with the keys of the written object.
    for (const NoteImageRef &image : referencedNoteImages(*library.state))
        referenced.push_back(utf8(image->id));
    EXPECT_EQ(imageOrder, referenced);
    // The first page to show an image meets img-1 before img-0, so a writer that sorted the ids
    // would fail here.
    EXPECT_EQ(referenced.front(), "img-1");
    EXPECT_EQ(referenced.at(1), "img-0");
    EXPECT_EQ(root["materialAttachments"].begin().key(), utf8(library.state->materials().first()->id));
    EXPECT_TRUE(root["flashcards"].is_object());
    EXPECT_EQ(root["attachments"]["img-0"].get<std::string>(),
              utf8(toBase64(library.noteImages.value(u"img-0"_s))));

    const DecodedBackup decoded = decodeNoteBackup(text);
    // States are compared through their encoded text. Both sides use the same save time, so a
    // difference can only come from the content.
    EXPECT_EQ(StateCodec::encodeAt(*decoded.state, kSavedAt), StateCodec::encodeAt(*library.state, kSavedAt));
    EXPECT_EQ(decoded.noteImages.size(), library.noteImages.size());
    // value() may give an empty result for an unknown id, so each file is compared by its bytes,
    // and the size check above rules out extra files.
    for (const auto &[id, bytes] : library.noteImages)
        EXPECT_EQ(decoded.noteImages.value(id), bytes) << id.toStdString();
    EXPECT_EQ(decoded.materials, library.materials);
    // Card images have a reader of their own, which runs on the same text as decodeNoteBackup().
    EXPECT_EQ(decodeCardAttachments(text), library.cardImages);
    EXPECT_EQ(flashcardsText(flashcardLibraryFromJson(root["flashcards"])), flashcardsText(*library.cards));
}

TEST(NoteBackup, oneImageIdWithTwoSizesIsRefusedByTheCollectorsTheWriterAndTheReader)
{
    const BackupLibrary library = backupLibrary();
    // A good text to start from. The writer refuses the inconsistent state, so the reader's case
    // is made later by swapping the data inside this text.
    const QString consistent = encodeLibrary(library, false);
    // d1's first page shows img-0 too; recorded there with another width.
    StudyStateFields fields = library.state->fields();
    const Notebook pages = fields.notebooks.value(u"d1"_s);
    const NotePageRef first = pages.first();
    QList<NoteImageRef> images = first->images;
    images.last() = backupImageRecord(u"img-0"_s, 13, 12);
    Notebook changedPages = pages;
    // The page is rebuilt with its id, title and document unchanged, so the image list is the only
    // difference.
    changedPages.first() =
        makeRef<NotePage>(NotePage::make(first->id, first->title, first->document, images));
    fields.notebooks.insert(u"d1"_s, changedPages);
    // Building the state does not refuse the conflict, which leaves the check to the collectors,
    // the writer and the reader.
    const StudyState inconsistent = StudyState::make(fields);

    const QString message = u"Referências de imagem inconsistentes."_s;
    EXPECT_EQ(refusalOf([&] { (void)referencedNoteImages(inconsistent); }), message);
    EXPECT_EQ(refusalOf([&] {
                  (void)encodeNoteBackup(inconsistent, library.noteImages, {}, nullptr, library.materials,
                                         kSavedAt);
              }),
              message);
    // Only the data section is replaced. The attachments still carry the right ids, so the refusal
    // is about the two sizes and not about missing files.
    const QString text = changed(consistent, [&](Json &root) {
        root["data"] = parseJson(StateCodec::encodeAt(inconsistent, kSavedAt))["data"];
    });
    EXPECT_EQ(refusalOf([&] { (void)decodeNoteBackup(text); }), message);

    FlashcardLibrary cards = *library.cards;
    // A second card refers to card-0 with a size of 5 by 5, which conflicts with the size already
    // recorded for that id.
    cards.cards.append(backupCard(u"c-twin"_s, u"d0"_s, backupImageRecord(u"card-0"_s, 5, 5)));
    EXPECT_EQ(refusalOf([&] { (void)referencedCardImages(cards); }), message);
}

TEST(NoteBackup, theWriterRefusesMissingExtraOrWrongFiles)
{
    const BackupLibrary library = backupLibrary();
    BackupFileMap extraImage = library.noteImages;
    extraImage.insert(u"img-extra"_s, backupPng(3, 3));
    BackupFileMap extraMaterial = library.materials;
    extraMaterial.insert(QString(32, u'f'), backupPdf(64));
    BackupFileMap wrongMaterial = library.materials;
    // Inserting under an existing id replaces its file, so the set of ids stays complete and only
    // the length is wrong.
    wrongMaterial.insert(library.state->materials().first()->id, backupPdf(65));

    const QString images = u"Backup incompleto; nenhuma imagem foi omitida."_s;
    const QString materials = u"Backup incompleto; nenhum material foi omitido."_s;
    struct Case {
        const char *name;
        BackupFileMap noteImages;
        BackupFileMap materials;
        QString message;
    };
    // The files must match the references exactly: one too few and one too many give the same
    // message. Size is a separate check with its own text. No card images or card section are
    // passed, which keeps those out of the result.
    const std::vector<Case> cases{
        {"missing image", without(library.noteImages, u"img-0"_s), library.materials, images},
        {"extra image", extraImage, library.materials, images},
        {"missing material", library.noteImages,
         without(library.materials, library.state->materials().last()->id), materials},
        {"extra material", library.noteImages, extraMaterial, materials},
        {"material of another size", library.noteImages, wrongMaterial,
         u"Material incompleto ou tamanho divergente."_s},
    };
    for (const Case &c : cases) {
        const QString refusal = refusalOf([&] {
            (void)encodeNoteBackup(*library.state, c.noteImages, {}, nullptr, c.materials, kSavedAt);
        });
        EXPECT_EQ(refusal, c.message) << c.name;
    }
}

TEST(NoteBackup, theWriterCountsBase64SizesBeforeItEncodes)
{
    // Raw sizes of 64 Mi × 3 / 4 bytes and one byte: their base64 lengths pass the limit by 4. The
    // writer refuses them from their sizes alone (the bytes are not even PNG).
    const qsizetype half = kMaxBackupChars / 4 * 3 / 2;
    BackupFileMap cardImages;
    cardImages.insert(u"a"_s, QByteArray(half, 'a'));
    // With a limit of 64 Mi characters, half is 25,165,824 bytes, which encode to 33,554,432
    // characters. The extra byte here opens another group of four, giving 33,554,436, so the sum
    // is 67,108,868 against a limit of 67,108,864.
    cardImages.insert(u"b"_s, QByteArray(half + 1, 'b'));
    const StudyState empty;
    EXPECT_EQ(refusalOf([&] { (void)encodeNoteBackup(empty, {}, cardImages, nullptr, {}, kSavedAt); }),
              u"O conjunto de arquivos excede o limite inicial do backup. Nenhum conteúdo foi omitido."_s);
}

TEST(NoteBackup, theReaderRefusesAttachmentsThatDoNotMatchTheState)
{
    const BackupLibrary library = backupLibrary();
    const QString text = encodeLibrary(library);
    const std::string materialId = utf8(library.state->materials().first()->id);
    // One character over the limit for a single image. The refusal expected for it is about size,
    // not about base64, so the length has to be checked before decoding.
    const std::string longValue(kMaxBackupImageChars + 1, 'A');

    struct Case {
        const char *name;
        std::function<void(Json &)> change;
        QString message;
    };
    // Each row spoils one thing in an otherwise good text. A missing attachments object counts as
    // an empty one, so it fails with the same message as a missing image, while an object of the
    // wrong type has a message of its own.
    const std::vector<Case> cases{
        {"extra image", [](Json &r) { r["attachments"]["img-extra"] = r["attachments"]["img-0"]; },
         u"As imagens do backup estão incompletas ou não correspondem às páginas."_s},
        {"missing image", [](Json &r) { r["attachments"].erase("img-0"); },
         u"As imagens do backup estão incompletas ou não correspondem às páginas."_s},
        {"no attachments while pages show images", [](Json &r) { r.erase("attachments"); },
         u"As imagens do backup estão incompletas ou não correspondem às páginas."_s},
        {"attachments as a list", [](Json &r) { r["attachments"] = Json::array(); }, u"Anexos inválidos."_s},
        {"image as a number", [](Json &r) { r["attachments"]["img-0"] = 7; },
         u"Imagem ausente ou grande demais no backup."_s},
        {"image above its limit", [&](Json &r) { r["attachments"]["img-0"] = longValue; },
         u"Imagem ausente ou grande demais no backup."_s},
        {"image that is no PNG",
         [](Json &r) { r["attachments"]["img-0"] = utf8(toBase64("not a png at all")); },
         u"Imagem PNG inválida ou grande demais."_s},
        {"image that is no base64", [](Json &r) { r["attachments"]["img-0"] = "a b"; },
         u"Texto base64 inválido."_s},
        {"materials as a list", [](Json &r) { r["materialAttachments"] = Json::array(); },
         u"Anexos de materiais inválidos."_s},
        {"extra material", [](Json &r) { r["materialAttachments"][std::string(32, 'f')] = "JVBERi0="; },
         u"Os arquivos dos materiais estão incompletos ou não correspondem ao backup."_s},
        {"no materials", [](Json &r) { r.erase("materialAttachments"); },
         u"Os arquivos dos materiais estão incompletos ou não correspondem ao backup."_s},
        {"material as a list", [&](Json &r) { r["materialAttachments"][materialId] = Json::array(); },
         u"Material ausente ou grande demais no backup."_s},
        {"material of another size",
         [&](Json &r) { r["materialAttachments"][materialId] = utf8(toBase64(backupPdf(65))); },
         u"Material incompleto ou tamanho divergente."_s},
        {"another format", [](Json &r) { r["format"] = "outro"; }, u"Este arquivo não é um backup Tirven."_s},
    };
    for (const Case &c : cases) {
        // Every case starts again from the same good text, so no change carries over to the next
        // row.
        const QString changedText = changed(text, c.change);
        const QString refusal = refusalOf([&] { (void)decodeNoteBackup(changedText); });
        EXPECT_EQ(refusal, c.message) << c.name;
    }
    // A newer schema is refused by the state codec before any attachment is read.
    const QString newer = changed(text, [](Json &r) {
        r["schemaVersion"] = 35;
        // A list here would be refused as invalid attachments if it were read first, so the schema
        // exception proves the order of the two checks.
        r["attachments"] = Json::array();
    });
    EXPECT_THROW((void)decodeNoteBackup(newer), FutureSchemaException);
}

// A missing key is accepted here because the empty state refers to no files; with pages that show
// images the same omission is refused.
TEST(NoteBackup, absentAttachmentKeysAreEmptyWhenNothingIsReferenced)
{
    const QString text = changed(encodeNoteBackup(StudyState(), {}, {}, nullptr, {}, kSavedAt), [](Json &r) {
        r.erase("attachments");
        r.erase("materialAttachments");
    });
    const DecodedBackup decoded = decodeNoteBackup(text);
    EXPECT_TRUE(decoded.noteImages.isEmpty());
    EXPECT_TRUE(decoded.materials.isEmpty());
}

TEST(NoteBackup, theReaderRefusesATextAboveTheLimitBeforeReadingIt)
{
    // The text is all spaces and so is not JSON either. Getting the size message shows that the
    // length is checked before parsing.
    const QString tooLong(kMaxBackupChars + 1, u' ');
    EXPECT_EQ(refusalOf([&] { (void)decodeNoteBackup(tooLong); }),
              u"Backup maior que o limite inicial de 64 MB."_s);
}

TEST(NoteBackup, cardImagesAreCheckedByIdLengthAndContent)
{
    const QString png = toBase64(backupPng(4, 4));
    // Builds a text that holds nothing but card attachments. The card reader accepts it without a
    // format, schema or data section, so these cases reach only its own checks.
    const auto withCards = [](Json cards) {
        Json root = Json::object();
        root["flashcardAttachments"] = std::move(cards);
        return toJsonText(root);
    };
    const QString invalid = u"Imagem de card inválida no backup."_s;
    // Two lengths on either side of the limit: this one must get past the length check, the next
    // must not.
    const QString atLimit(kMaxBackupImageChars, u'A');
    const QString aboveLimit(kMaxBackupImageChars + 1, u'A');
    struct Case {
        const char *name;
        QString text;
        QString message;
    };
    // The nested braces rely on nlohmann's rule that a list of pairs starting with strings becomes
    // an object. The list case therefore has to ask for an array explicitly.
    const std::vector<Case> cases{
        {"upper-case id", withCards({{"Card-1", utf8(png)}}), invalid},
        {"id of 81 characters", withCards({{std::string(81, 'a'), utf8(png)}}), invalid},
        {"empty id", withCards({{"", utf8(png)}}), invalid},
        {"value not a string", withCards({{"card-1", 3}}), invalid},
        {"value above its limit", withCards({{"card-1", utf8(aboveLimit)}}), invalid},
        // At the limit the length passes; the base64 reader refuses the text itself.
        {"value at its limit", withCards({{"card-1", utf8(atLimit)}}), u"Texto base64 inválido."_s},
        {"not a PNG", withCards({{"card-1", utf8(toBase64("%PDF-1.4 nada"))}}),
         u"Imagem PNG inválida ou grande demais."_s},
        {"attachments as a list", withCards(Json::array()), u"Imagens dos cards inválidas."_s},
        {"not an object", u"[1, 2]"_s, u"Backup inválido."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusalOf([&] { (void)decodeCardAttachments(c.text); }), c.message) << c.name;

    // Eighty characters is the longest id accepted; the row with 81 above is refused.
    const std::string longestId(80, 'z');
    const BackupFileMap read =
        decodeCardAttachments(withCards({{longestId, utf8(png)}, {"card-2", utf8(png)}}));
    // The assertion guards the next line, which reads the first entry and needs the map not to be
    // empty.
    ASSERT_EQ(read.size(), 2);
    // The id made of z comes first although card-2 sorts before it, so the map keeps the order of
    // the text.
    EXPECT_EQ(read.begin()->first, qstr(longestId));
    EXPECT_EQ(read.value(u"card-2"_s), backupPng(4, 4));
}

} // namespace
} // namespace tirven::test
