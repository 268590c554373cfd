/*
 * Maps each settings section to its key and its Portuguese label, and builds the ordered list of
 * sections to offer.
 */
#include "ui/pages/settings/settings_section.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(SettingsSection section)
{
    switch (section) {
    case SettingsSection::profile:
        return u"profile"_s;
    case SettingsSection::account:
        return u"account"_s;
    case SettingsSection::personalization:
        return u"personalization"_s;
    case SettingsSection::backup:
        return u"backup"_s;
    case SettingsSection::about:
        return u"about"_s;
    }
    // Reached only by a value outside the enumerators; with no default case above, a compiler can
    // warn when a new section lacks its name.
    return {};
}

QString labelOf(SettingsSection section)
{
    switch (section) {
    case SettingsSection::profile:
        return u"Seu perfil local"_s;
    case SettingsSection::account:
        return u"Conta Tirven"_s;
    case SettingsSection::personalization:
        return u"Personalização"_s;
    case SettingsSection::backup:
        return u"Cópia de segurança"_s;
    case SettingsSection::about:
        return u"Atualizações e licenças"_s;
    }
    return {};
}

QList<SettingsSection> availableSettingsSections(bool withAccount)
{
    QList<SettingsSection> sections{SettingsSection::profile};
    // The account goes second, as in the enum; without it the list is profile, personalization,
    // backup, about.
    if (withAccount)
        sections.append(SettingsSection::account);
    sections.append({SettingsSection::personalization, SettingsSection::backup, SettingsSection::about});
    return sections;
}

} // namespace tirven
