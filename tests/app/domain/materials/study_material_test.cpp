/*
 * Checks the rules a study material record must meet, the match between its bytes and its declared
 * size and extension, and the copy that changes category or name. Each refusal case starts from a
 * sound lesson or planning record and breaks one thing, so a failure points at a single rule.
 * Refusals are compared by their full message text, which also shows which check answered first
 * when several could.
 */
#include "domain/materials/study_material.h"

#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

const QString kInvalidRecord = u"Nome, tamanho ou identificador de material inválido."_s;

// The baseline for the refusal cases, so it has to pass by itself. Its size of 8 is the smallest
// accepted, since 7 is refused below.
StudyMaterial lesson()
{
    return StudyMaterial{.id = QString(32, u'a'),
                         .name = u"Aula 1.pdf"_s,
                         .extension = u"pdf"_s,
                         .disciplineId = u"d1"_s,
                         .scope = MaterialScope::discipline,
                         .size = 8,
                         .category = MaterialCategory::lesson,
                         .addedAt = DateTime::utc(2026, 3, 7, 12, 30)};
}

// A planning record needs both the missing discipline and the general category; putting back
// either one alone is refused.
StudyMaterial planning()
{
    StudyMaterial m = lesson();
    m.disciplineId.reset();
    m.scope = MaterialScope::planning;
    m.category = MaterialCategory::general;
    return m;
}

// Takes the record by value, so a change cannot leak into the next case. A record that passes
// gives "<no error>", which lets one helper serve both outcomes.
template<class Change>
QString recordError(Change change, StudyMaterial m = lesson())
{
    change(m);
    return formatErrorOf([&] { validateMaterial(m); });
}

} // namespace

// Holds the accepted edges: a name of exactly 160 units and the largest size. The control
// character U+007F passes in a name, although a tab is refused.
TEST(StudyMaterial, soundRecordsPass)
{
    EXPECT_NO_THROW(validateMaterial(lesson()));
    EXPECT_NO_THROW(validateMaterial(planning()));
    EXPECT_EQ(recordError([](StudyMaterial &m) { m.extension = u"jpeg"_s; }), u"<no error>"_s);
    EXPECT_EQ(recordError([](StudyMaterial &m) { m.extension = u"jpg"_s; }), u"<no error>"_s);
    EXPECT_EQ(recordError([](StudyMaterial &m) { m.name = QString(160, u'n'); }), u"<no error>"_s);
    EXPECT_EQ(recordError([](StudyMaterial &m) { m.name = u"a\u007Fb"_s; }), u"<no error>"_s);
    EXPECT_EQ(recordError([](StudyMaterial &m) { m.size = kMaxMaterialSize; }), u"<no error>"_s);
    EXPECT_EQ(lesson().storageName(), QString(32, u'a') + u".pdf"_s);
    EXPECT_TRUE(lesson().isPdf());
}

TEST(StudyMaterial, recordRulesRefuseWithOneMessage)
{
    using Change = std::function<void(StudyMaterial &)>;
    // The id with a g has the right length of 32, so only the digit check can refuse it. An empty
    // discipline id and an absent one are separate cases because the optional is set in the first
    // and unset in the second.
    const QList<std::pair<const char *, Change>> cases{
        {"upper-case id", [](StudyMaterial &m) { m.id = QString(32, u'A'); }},
        {"31 digits", [](StudyMaterial &m) { m.id = QString(31, u'a'); }},
        {"a g in the id", [](StudyMaterial &m) { m.id = QString(31, u'a') + u'g'; }},
        {"empty discipline id", [](StudyMaterial &m) { m.disciplineId = QString(); }},
        {"no discipline id", [](StudyMaterial &m) { m.disciplineId.reset(); }},
        {"capital extension", [](StudyMaterial &m) { m.extension = u"PDF"_s; }},
        {"other extension", [](StudyMaterial &m) { m.extension = u"gif"_s; }},
        {"161 units", [](StudyMaterial &m) { m.name = QString(161, u'n'); }},
        {"blank name", [](StudyMaterial &m) { m.name = u" \u3000 "_s; }},
        {"tab in the name", [](StudyMaterial &m) { m.name = u"a\tb"_s; }},
        {"backslash", [](StudyMaterial &m) { m.name = u"a\\b"_s; }},
        {"slash", [](StudyMaterial &m) { m.name = u"a/b"_s; }},
        {"7 bytes", [](StudyMaterial &m) { m.size = 7; }},
        {"20 MiB + 1", [](StudyMaterial &m) { m.size = kMaxMaterialSize + 1; }},
    };
    for (const auto &[name, change] : cases)
        EXPECT_EQ(recordError(change), kInvalidRecord) << name;
    EXPECT_EQ(recordError([](StudyMaterial &m) { m.disciplineId = u"d1"_s; }, planning()), kInvalidRecord);
    EXPECT_EQ(recordError([](StudyMaterial &m) { m.category = MaterialCategory::lesson; }, planning()),
              kInvalidRecord);
}

// The order of the checks shows in the messages: the record itself, then the byte count, then the
// content against the extension.
TEST(StudyMaterial, bytesMustMatchTheSizeAndTheExtension)
{
    const QString mismatch = u"Use PDF, PNG, JPEG ou WEBP estático com conteúdo correspondente à extensão."_s;
    const QByteArray png("\x89PNG\r\n\x1A\n", 8);
    StudyMaterial m = lesson();
    EXPECT_NO_THROW(validateMaterialBytes(m, "%PDF-1.7"));
    EXPECT_EQ(formatErrorOf([&] { validateMaterialBytes(m, "%PDF-1."); }),
              u"Material incompleto ou tamanho divergente."_s);
    EXPECT_EQ(formatErrorOf([&] { validateMaterialBytes(m, png); }), mismatch);
    m.extension = u"png"_s;
    EXPECT_NO_THROW(validateMaterialBytes(m, png));
    m.extension = u"jpg"_s;
    EXPECT_EQ(formatErrorOf([&] { validateMaterialBytes(m, png); }), mismatch);
    // The explicit length is needed because the data holds zero bytes, where a plain C string
    // would end.
    EXPECT_NO_THROW(validateMaterialBytes(m, QByteArray("\xFF\xD8\xFF\xE0\0\0\0\0", 8)));
    m.extension = u"webp"_s;
    m.size = 12;
    // The RIFF length of 4 covers just the word WEBP, so the signature and the byte count agree
    // but no image chunk follows.
    EXPECT_EQ(formatErrorOf([&] { validateMaterialBytes(m, QByteArray("RIFF\4\0\0\0WEBP", 12)); }),
              u"Imagem WEBP inválida, incompleta ou complexa demais."_s);
    // Seven bytes now match the declared size, yet the record message comes back, because 7 is
    // below the smallest allowed size.
    m.size = 7;
    EXPECT_EQ(formatErrorOf([&] { validateMaterialBytes(m, "%PDF-1."); }), kInvalidRecord);
}

// An argument left out of copyWith keeps the old value, as the call without arguments shows for
// the name.
TEST(StudyMaterial, copyWithChangesOnlyCategoryAndName)
{
    const StudyMaterial m = lesson();
    const StudyMaterial c = m.copyWith(MaterialCategory::mock, u"Simulado.pdf"_s);
    EXPECT_EQ(c.category, MaterialCategory::mock);
    EXPECT_EQ(c.name, u"Simulado.pdf"_s);
    EXPECT_EQ(c.id, m.id);
    EXPECT_EQ(c.addedAt, m.addedAt);
    EXPECT_EQ(m.copyWith().name, m.name);
    EXPECT_EQ(labelOf(MaterialCategory::general), u"Arquivos gerais"_s);
}
