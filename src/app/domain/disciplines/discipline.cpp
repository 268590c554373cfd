#include "domain/disciplines/discipline.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

Json Discipline::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    json["color"] = color;
    json["plannedMinutes"] = plannedMinutes;
    return json;
}

Discipline Discipline::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    Discipline discipline;
    discipline.id = textAt(object, "id");
    discipline.name = textAt(object, "name");
    const qint64 color = intAt(object, "color");
    discipline.plannedMinutes = intAt(object, "plannedMinutes");
    // A colour is 32 bits; cutting a wider number down would change the stored colour silently.
    if (color < 0 || color > 0xFFFFFFFFLL)
        throw FormatError(u"Dados de estudo inconsistentes."_s);
    discipline.color = static_cast<quint32>(color);
    return discipline;
}

} // namespace tirven
