/*
 * Gives each brand theme its stored name, its Portuguese label and its accent colour, and reads a
 * stored name back. Parsing runs nameOf over kBrandThemes, so the two directions share one
 * spelling; changing a name there makes preferences already stored under the old one fail to
 * parse.
 */
#include "domain/settings/brand_theme.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(BrandTheme theme)
{
    switch (theme) {
    case BrandTheme::tirven:
        return u"tirven"_s;
    case BrandTheme::moss:
        return u"moss"_s;
    case BrandTheme::kronos:
        return u"kronos"_s;
    case BrandTheme::silver:
        return u"silver"_s;
    case BrandTheme::crimson:
        return u"crimson"_s;
    case BrandTheme::violet:
        return u"violet"_s;
    }
    return {};
}

QString labelOf(BrandTheme theme)
{
    switch (theme) {
    case BrandTheme::tirven:
        return u"Azul-noite"_s;
    case BrandTheme::moss:
        return u"Verde musgo"_s;
    case BrandTheme::kronos:
        return u"Ouro envelhecido"_s;
    case BrandTheme::silver:
        return u"Prata"_s;
    case BrandTheme::crimson:
        return u"Vermelho rubi"_s;
    case BrandTheme::violet:
        return u"Violeta"_s;
    }
    return {};
}

// Each accent carries the alpha byte FF, fully opaque. The `tirven` accent equals kFallbackAccent,
// so a change to one needs a decision about the other.
quint32 accentOf(BrandTheme theme)
{
    switch (theme) {
    case BrandTheme::tirven:
        return 0xFF79BAFF;
    case BrandTheme::moss:
        return 0xFF8DCC59;
    case BrandTheme::kronos:
        return 0xFFF4BE43;
    case BrandTheme::silver:
        return 0xFFD0DCE9;
    case BrandTheme::crimson:
        return 0xFFFF6B75;
    case BrandTheme::violet:
        return 0xFFC58AFF;
    }
    return kFallbackAccent;
}

BrandTheme parseBrandTheme(QStringView name)
{
    for (BrandTheme theme : kBrandThemes) {
        // The comparison is case-sensitive: "Moss" is refused.
        if (name == nameOf(theme))
            return theme;
    }
    throw FormatError(u"Tema de cores inválido; dados preservados."_s);
}

} // namespace tirven
