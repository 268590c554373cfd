// What crosses between the main engine and a floating window: the key, the snapshot's map form
// and the window's requests, each read with every member's kind checked.
#include "data/notes/floating_note_codec.h"

#include "domain/notes/note_page.h"
#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::throwsTypeError;

namespace {

// The valid snapshot the map tests start from. Its text has quotes, which need escaping once the
// document becomes JSON text, and a line break. The document's image and the entry in images share
// the id img-1, so a test can follow the picture through both members.
FloatingNoteSnapshot sampleSnapshot()
{
    const NoteImageRef image = makeRef<NoteImage>(NoteImage::placed(u"img-1"_s, u"foto.png"_s, 20, 10));
    return FloatingNoteSnapshot{
        .revision = 4,
        .document = NoteDocument::plain(u"linha \"um\"\nlinha dois"_s)->insertImage(0, 0, u"img-1"_s),
        .images = {image},
        .brand = u"moss"_s,
        .appearance = u"white"_s};
}

// Works on a copy of the map, so the good map a test keeps stays as it was. With a key already
// there the value is replaced, which is how a case spoils one member, and with a new key the map
// gains an extra one.
ValueMap withMember(Value map, const QString &key, Value value)
{
    ValueMap entries = map.toMap();
    entries.insert(key, std::move(value));
    return entries;
}

// Copies the entries over one by one and leaves out the named key, without touching the map passed
// in. A key that is not there gives an equal copy.
ValueMap withoutMember(const Value &map, const QString &key)
{
    ValueMap kept;
    for (const auto &[k, v] : map.toMap().entries()) {
        // The map's keys are Values themselves, so the text is wrapped in one before comparing.
        if (k != Value(key))
            kept.insert(k, v);
    }
    return kept;
}

} // namespace

TEST(FloatingNoteKey, isTheCompactJsonListOfBothIds)
{
    EXPECT_EQ(floatingNoteKey(u"a"_s, u"p1"_s), uR"(["a","p1"])"_s);
    EXPECT_NE(floatingNoteKey(u"a"_s, u"p1"_s), floatingNoteKey(u"a"_s, u"p2"_s));
    // Ids that would run together without the quotes stay apart, and quotes are escaped.
    EXPECT_NE(floatingNoteKey(u"a\",\"b"_s, u"c"_s), floatingNoteKey(u"a"_s, u"b\",\"c"_s));
    EXPECT_EQ(floatingNoteKey(u"x\"y"_s, u"z"_s), uR"(["x\"y","z"])"_s);
}

TEST(FloatingNoteSnapshotMap, readsBackWhatItWrites)
{
    const FloatingNoteSnapshot snapshot = sampleSnapshot();
    const Value map = floatingNoteSnapshotMap(snapshot);
    ASSERT_TRUE(map.isMap());
    // The five members are revision, document, images, brand and appearance. A new member of the
    // snapshot has to be counted here too.
    EXPECT_EQ(map.toMap().size(), 5);

    // Reading goes through a map with an unknown member added, which must be ignored and not
    // refused.
    const FloatingNoteSnapshot read = floatingNoteSnapshotFromMap(withMember(map, u"extra"_s, true));
    EXPECT_EQ(read.revision, 4);
    EXPECT_EQ(read.document->text(), snapshot.document->text());
    EXPECT_EQ(noteDocumentText(*read.document), noteDocumentText(*snapshot.document));
    // Stops the test on a wrong count, because the next lines index the first image.
    ASSERT_EQ(read.images.size(), 1);
    EXPECT_EQ(read.images[0]->id, u"img-1"_s);
    EXPECT_EQ(read.images[0]->width, 20);
    EXPECT_EQ(read.brand, u"moss"_s);
    EXPECT_EQ(read.appearance, u"white"_s);
}

TEST(FloatingNoteSnapshotMap, refusesMembersOfTheWrongKind)
{
    // Every case changes this one good map in a single place, so a refusal can come from that
    // member alone.
    const Value good = floatingNoteSnapshotMap(sampleSnapshot());
    struct Case {
        const char *name;
        Value map;
    };
    // The document and the images are JSON held as text inside the map, so they are checked twice.
    // A ValueList is refused because it is not text, and the text "{}" because its JSON is not a
    // list. A revision of 4.0 is refused although it is whole, and bytes do not count as text.
    const Case cases[] = {
        {"not a map", Value(u"[]"_s)},
        {"no brand", withoutMember(good, u"brand"_s)},
        {"no appearance", withoutMember(good, u"appearance"_s)},
        {"revision as text", withMember(good, u"revision"_s, u"4"_s)},
        {"revision as a real", withMember(good, u"revision"_s, 4.0)},
        {"document as a list", withMember(good, u"document"_s, ValueList{})},
        {"document not a list", withMember(good, u"document"_s, u"{}"_s)},
        {"images not a list", withMember(good, u"images"_s, u"{}"_s)},
        {"an image that is no map", withMember(good, u"images"_s, u"[1]"_s)},
        {"brand as bytes", withMember(good, u"brand"_s, QByteArray("moss"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(throwsTypeError([&] { (void)floatingNoteSnapshotFromMap(c.map); }));
    }
    // The document's and the images' own rules refuse with their format errors.
    EXPECT_NE(test::formatErrorOf(
                  [&] { (void)floatingNoteSnapshotFromMap(withMember(good, u"document"_s, u"[{"_s)); }),
              u"<no error>"_s);
    // The members have the right kinds, but a width of 0 breaks the image's own rule, and that
    // message is fixed.
    EXPECT_EQ(test::formatErrorOf([&] {
                  (void)floatingNoteSnapshotFromMap(withMember(
                      good, u"images"_s,
                      uR"([{"id":"i","name":"n","width":0,"height":1,"caption":"","displayWidth":300}])"_s));
              }),
              u"Imagem de anotação inválida."_s);
}

TEST(FloatingNoteGoneMarker, isTheMapGoneTrueOnly)
{
    EXPECT_TRUE(isFloatingNoteGoneMarker(floatingNoteGoneMarker()));
    EXPECT_FALSE(isFloatingNoteGoneMarker(ValueMap{{u"gone"_s, false}}));
    // The number 1 does not count as true, so the marker needs a real boolean.
    EXPECT_FALSE(isFloatingNoteGoneMarker(ValueMap{{u"gone"_s, 1}}));
    EXPECT_FALSE(isFloatingNoteGoneMarker(floatingNoteSnapshotMap(sampleSnapshot())));
    EXPECT_FALSE(isFloatingNoteGoneMarker(Value()));
}

TEST(FloatingNoteRequests, acceptOnlyTheExactKinds)
{
    // Integers are accepted in both widths, here a qint64 and below a plain int. The document
    // stays as text in the request.
    const FloatingNoteSaveRequest save =
        floatingNoteSaveRequest(ValueMap{{u"base"_s, qint64(7)}, {u"document"_s, u"[]"_s}});
    EXPECT_EQ(save.base, 7);
    EXPECT_EQ(save.documentText, u"[]"_s);
    const FloatingNotePasteRequest paste =
        floatingNotePasteRequest(ValueMap{{u"base"_s, 2}, {u"start"_s, 1}, {u"end"_s, qint64(3)}});
    EXPECT_EQ(paste.base, 2);
    EXPECT_EQ(paste.start, 1);
    EXPECT_EQ(paste.end, 3);
    EXPECT_EQ(floatingNoteImageId(ValueMap{{u"id"_s, u"img-1"_s}}), u"img-1"_s);

    // Holds a function because the three readers return different types. Each lambda drops its
    // result, which lets one loop run them all.
    struct Case {
        const char *name;
        std::function<void()> read;
    };
    // Nothing is converted or filled in: the text "0" is not read as a number, 1.0 is not taken as
    // an integer, a missing end gets no default, and a list in the right order does not replace
    // the map.
    const Case cases[] = {
        {"save without payload", [] { (void)floatingNoteSaveRequest(Value()); }},
        {"save with a text base",
         [] {
             (void)floatingNoteSaveRequest(ValueMap{{u"base"_s, u"1"_s}, {u"document"_s, u"[]"_s}});
         }},
        {"save with a real base",
         [] {
             (void)floatingNoteSaveRequest(ValueMap{{u"base"_s, 1.0}, {u"document"_s, u"[]"_s}});
         }},
        {"save with a list document",
         [] {
             (void)floatingNoteSaveRequest(ValueMap{{u"base"_s, 1}, {u"document"_s, ValueList{}}});
         }},
        {"paste without end",
         [] {
             (void)floatingNotePasteRequest(ValueMap{{u"base"_s, 1}, {u"start"_s, 0}});
         }},
        {"paste with a text start",
         [] {
             (void)floatingNotePasteRequest(ValueMap{{u"base"_s, 1}, {u"start"_s, u"0"_s}, {u"end"_s, 0}});
         }},
        {"paste as a list",
         [] {
             (void)floatingNotePasteRequest(ValueList{1, 0, 0});
         }},
        {"image with a numeric id",
         [] {
             (void)floatingNoteImageId(ValueMap{{u"id"_s, 5}});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written out as a try block because the message is checked as well as the type. An
        // exception of another type leaves the loop and fails the test.
        try {
            c.read();
            // Records the failure without stopping, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const TypeError &error) {
            // The three readers share one message, whichever member was wrong.
            EXPECT_EQ(error.message(), kFloatingNoteMessageText);
        }
    }
}
