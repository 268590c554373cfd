/*
 * Checks material records and their bytes, and maps the enums to stored names and Portuguese
 * labels. The record check gathers every condition into one verdict with one message. The byte
 * check runs the record check first and relies on it: once the extension is known to be one of
 * five, it can pick the content test by elimination.
 */
#include "domain/materials/study_material.h"

#include "base/errors.h"
#include "base/text.h"
#include "domain/webp_image.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

bool isMaterialId(QStringView id)
{
    if (id.size() != 32)
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        // Upper-case A to F is refused, so an id has a single spelling.
        if (!((u >= u'a' && u <= u'f') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

bool isMaterialName(const QString &name)
{
    // The length counts UTF-16 units, so a character outside the basic plane uses two of the 160.
    if (name.size() > 160 || text::trim(name).isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Refuses control characters up to 0x1F and both path separators, so a name cannot hold a
        // path.
        if (u <= 0x1F || u == u'/' || u == u'\\')
            return false;
    }
    return true;
}

bool startsWith(const QByteArray &bytes, std::initializer_list<uchar> signature)
{
    // Keeps the reads below in range when the content is shorter than the signature.
    if (bytes.size() < qsizetype(signature.size()))
        return false;
    qsizetype i = 0;
    for (uchar b : signature) {
        // The cast matters where char is signed: byte 0xFF would read as -1 and never equal 255.
        if (uchar(bytes.at(i++)) != b)
            return false;
    }
    return true;
}

} // namespace

QString nameOf(MaterialCategory category)
{
    switch (category) {
    case MaterialCategory::lesson:
        return u"lesson"_s;
    case MaterialCategory::summary:
        return u"summary"_s;
    case MaterialCategory::mock:
        return u"mock"_s;
    case MaterialCategory::general:
        return u"general"_s;
    }
    return {};
}

QString labelOf(MaterialCategory category)
{
    switch (category) {
    case MaterialCategory::lesson:
        return u"Aulas"_s;
    case MaterialCategory::summary:
        return u"Resumos"_s;
    case MaterialCategory::mock:
        return u"Simulados"_s;
    case MaterialCategory::general:
        return u"Arquivos gerais"_s;
    }
    return {};
}

QString nameOf(MaterialScope scope)
{
    switch (scope) {
    case MaterialScope::discipline:
        return u"discipline"_s;
    case MaterialScope::planning:
        return u"planning"_s;
    }
    return {};
}

bool StudyMaterial::isPdf() const
{
    return extension == u"pdf"_s;
}

StudyMaterial StudyMaterial::copyWith(std::optional<MaterialCategory> newCategory,
                                      std::optional<QString> newName) const
{
    StudyMaterial copy = *this;
    if (newCategory)
        copy.category = *newCategory;
    // An engaged but empty name still replaces the old one; validateMaterial is what refuses it.
    if (newName)
        copy.name = std::move(*newName);
    return copy;
}

void validateMaterial(const StudyMaterial &material)
{
    static const QStringList extensions{u"pdf"_s, u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s};
    // A discipline material needs a non-empty owner; a planning document must have no owner and
    // stay in the general category.
    const bool scopeOk = material.scope == MaterialScope::discipline
        ? material.disciplineId && !material.disciplineId->isEmpty()
        : !material.disciplineId && material.category == MaterialCategory::general;
    // Extensions match exactly, so "PDF" is refused. The minimum of 8 bytes equals the length of
    // the PNG signature tested below.
    const bool valid = isMaterialId(material.id) && scopeOk && extensions.contains(material.extension)
        && isMaterialName(material.name) && material.size >= 8 && material.size <= kMaxMaterialSize;
    if (!valid)
        throw FormatError(u"Nome, tamanho ou identificador de material inválido."_s);
}

void validateMaterialBytes(const StudyMaterial &material, const QByteArray &bytes)
{
    validateMaterial(material);
    if (material.size != bytes.size())
        throw FormatError(u"Material incompleto ou tamanho divergente."_s);
    const QString &extension = material.extension;
    // WebP leaves here because its check reports by throwing instead of giving a result for
    // `matches`.
    if (extension == u"webp"_s) {
        validateStaticWebP(bytes);
        return;
    }
    bool matches = false;
    if (extension == u"pdf"_s)
        matches = bytes.startsWith("%PDF-");
    else if (extension == u"png"_s)
        matches = startsWith(bytes, {137, 80, 78, 71, 13, 10, 26, 10});
    else
        matches = startsWith(bytes, {0xFF, 0xD8, 0xFF});
    // Only jpg and jpeg reach the last branch above, and they share one signature.
    if (!matches)
        throw FormatError(u"Use PDF, PNG, JPEG ou WEBP estático com conteúdo correspondente à extensão."_s);
}

} // namespace tirven
