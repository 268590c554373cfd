// The JSON of the settings that the state file keeps inside its "data": the preferences and the
// local profile. Reading refuses, with the settings' messages, what the preferences may not hold.
#pragma once

#include "base/json.h"
#include "domain/settings/local_profile.h"
#include "domain/settings/study_preferences.h"

namespace tirven {

/** The fifteen keys in field order, then "sessionAlarmEnabled": true. */
[[nodiscard]] Json toJson(const StudyPreferences &preferences);
/**
 * FormatError "Preferências inválidas; seus dados foram preservados." for a member of the wrong
 * kind or out of range; the theme, wallpaper and character messages for unknown names.
 */
[[nodiscard]] StudyPreferences studyPreferencesFromJson(const Json &object);

/** {"name", "description", "photo": the base64 text or null}. */
[[nodiscard]] Json toJson(const LocalProfile &profile);
/** FormatError "Perfil local inválido; seus dados foram preservados.", then LocalProfile::edit's
 *  and the photo's errors. */
[[nodiscard]] LocalProfile localProfileFromJson(const Json &object);

} // namespace tirven
