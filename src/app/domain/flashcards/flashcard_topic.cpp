#include "domain/flashcards/flashcard_topic.h"

#include "base/errors.h"
#include "base/text.h"
#include "domain/flashcards/flashcard_json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

FlashcardTopic FlashcardTopic::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    const Json *name = cardjson::member(object, "name");
    if (!name || !name->is_string()
        || text::trim(qstr(name->get_ref<const std::string &>())).isEmpty())
        throw FormatError(u"Assunto sem nome."_s);
    FlashcardTopic topic;
    topic.name = qstr(name->get_ref<const std::string &>());
    topic.id = cardjson::idAt(object, "id");
    topic.disciplineId = cardjson::idAt(object, "disciplineId");
    topic.parentId = cardjson::optionalText(object, "parentId");
    return topic;
}

Json FlashcardTopic::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["disciplineId"] = utf8(disciplineId);
    if (parentId)
        json["parentId"] = utf8(*parentId);
    json["name"] = utf8(name);
    return json;
}

} // namespace tirven
