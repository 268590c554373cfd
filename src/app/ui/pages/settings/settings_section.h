// The sections of the settings page, in the order the page and the shell's settings list show
// them; the online account's is listed only when the account is on.
#pragma once

#include <QList>
#include <QString>

namespace tirven {

enum class SettingsSection { profile, account, personalization, backup, about };

/** "profile", "account", …: the keys "settings-section-<name>" and "settings-nav-<name>". */
[[nodiscard]] QString nameOf(SettingsSection section);
[[nodiscard]] QString labelOf(SettingsSection section);

/** The sections in order; `account` only when `withAccount`. */
[[nodiscard]] QList<SettingsSection> availableSettingsSections(bool withAccount);

} // namespace tirven
