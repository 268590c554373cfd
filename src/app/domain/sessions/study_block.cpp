#include "domain/sessions/study_block.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace tirven {

StudyBlock StudyBlock::withSpent(qint64 ms) const
{
    StudyBlock block = *this;
    block.spentMs = std::clamp(ms, qint64{0}, std::max(plannedMs, qint64{0}));
    return block;
}

StudyBlock StudyBlock::resized(QString disciplineId, qint64 plannedMs) const
{
    StudyBlock block = *this;
    block.disciplineId = std::move(disciplineId);
    block.plannedMs = plannedMs;
    return block.withSpent(spentMs);
}

Json StudyBlock::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["disciplineId"] = utf8(disciplineId);
    json["plannedMs"] = plannedMs;
    json["spentMs"] = spentMs;
    return json;
}

StudyBlock StudyBlock::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    return StudyBlock{.id = textAt(object, "id"),
                      .disciplineId = textAt(object, "disciplineId"),
                      .plannedMs = intAt(object, "plannedMs"),
                      .spentMs = intAt(object, "spentMs")};
}

} // namespace tirven
