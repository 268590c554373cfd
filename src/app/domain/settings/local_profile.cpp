/*
 * Builds a profile from edited texts: both are checked as typed, then trimmed and stored with the
 * photo.
 */
#include "domain/settings/local_profile.h"

#include "base/errors.h"
#include "base/text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// C0 and C1 controls with DEL, the line and paragraph separators, and the bidirectional
// embeddings, overrides and isolates.
bool isForbidden(char16_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

void validateText(const QString &text, qsizetype limit)
{
    // The limit counts UTF-16 units, so an emoji stored as a surrogate pair uses two of a name's
    // 80.
    if (text.size() > limit
        || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isForbidden(c.unicode()); }))
        throw FormatError(u"Use texto curto, sem quebras de linha ou caracteres de controle."_s);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Steps over the low half of a valid pair, so that a surrogate reaching the next branch is
        // unpaired.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            throw FormatError(u"Texto do perfil inválido."_s);
        }
    }
}

} // namespace

LocalProfile LocalProfile::edit(const QString &name, const QString &description,
                                std::optional<ProfilePhoto> photo)
{
    validateText(name, kMaxName);
    validateText(description, kMaxDescription);
    return LocalProfile{
        .name = text::trim(name), .description = text::trim(description), .photo = std::move(photo)};
}

} // namespace tirven
