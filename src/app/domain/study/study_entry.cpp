/*
 * Writes an entry as a three-key JSON object and reads it back, converting the start to UTC both
 * ways.
 */
#include "domain/study/study_entry.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

namespace tirven {

Json StudyEntry::toJson() const
{
    Json json = Json::object();
    json["disciplineId"] = utf8(disciplineId);
    json["startedAt"] = utf8(startedAt.toUtc().toIso());
    json["durationMs"] = durationMs;
    return json;
}

StudyEntry StudyEntry::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    StudyEntry entry;
    entry.disciplineId = textAt(object, "disciplineId");
    entry.startedAt = DateTime::parseIso(textAt(object, "startedAt")).toUtc();
    // The sign is not tested here; StudyState::make refuses a duration of 0 or less.
    entry.durationMs = intAt(object, "durationMs");
    return entry;
}

} // namespace tirven
