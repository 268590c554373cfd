/*
 * Maps each app theme to the name the preferences store and to the Portuguese label shown for it,
 * and reads a stored name back. Parsing compares with nameOf over kAppThemes, so a new theme needs
 * its case in both switches and its entry in that array.
 */
#include "domain/settings/app_theme.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(AppTheme theme)
{
    switch (theme) {
    case AppTheme::black:
        return u"black"_s;
    case AppTheme::navy:
        return u"navy"_s;
    case AppTheme::green:
        return u"green"_s;
    case AppTheme::white:
        return u"white"_s;
    }
    return {};
}

QString labelOf(AppTheme theme)
{
    switch (theme) {
    case AppTheme::black:
        return u"Black"_s;
    case AppTheme::navy:
        return u"Azul escuro"_s;
    case AppTheme::green:
        return u"Verde"_s;
    case AppTheme::white:
        return u"Branco"_s;
    }
    return {};
}

AppTheme parseAppTheme(QStringView name)
{
    for (AppTheme theme : kAppThemes) {
        if (name == nameOf(theme))
            return theme;
    }
    // An empty name ends here too, since no listed theme has an empty one.
    throw FormatError(u"Tema inválido; dados preservados."_s);
}

} // namespace tirven
