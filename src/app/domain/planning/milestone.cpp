#include "domain/planning/milestone.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

Json Milestone::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["title"] = utf8(title);
    json["date"] = utf8(u"%1-%2-%3"_s.arg(date.year(), 4, 10, QChar(u'0'))
                            .arg(date.month(), 2, 10, QChar(u'0'))
                            .arg(date.day(), 2, 10, QChar(u'0')));
    json["done"] = done;
    return json;
}

Milestone Milestone::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    Milestone milestone;
    milestone.id = textAt(object, "id");
    milestone.title = textAt(object, "title");
    milestone.date = DateTime::parseIso(textAt(object, "date"));
    milestone.done = boolAt(object, "done");
    return milestone;
}

DateTime milestoneDay(const DateTime &date)
{
    return DateTime::startOfDay(date.date());
}

} // namespace tirven
