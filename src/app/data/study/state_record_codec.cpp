#include "data/study/state_record_codec.h"

#include "base/errors.h"
#include "data/notes/note_page_codec.h"
#include "data/study/state_settings_codec.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

template<class T, class F>
QList<Ref<T>> decodeList(const Json &array, F decode)
{
    QList<Ref<T>> list;
    list.reserve(static_cast<qsizetype>(array.size()));
    for (const Json &element : array)
        list.append(std::make_shared<const T>(decode(element)));
    return list;
}

template<class T>
Json encodeList(const QList<Ref<T>> &list)
{
    Json array = Json::array();
    for (const Ref<T> &item : list)
        array.push_back(toJson(*item));
    return array;
}

} // namespace

Json toJson(const Discipline &discipline)
{
    Json json = Json::object();
    json["id"] = utf8(discipline.id);
    json["name"] = utf8(discipline.name);
    json["color"] = discipline.color;
    json["plannedMinutes"] = discipline.plannedMinutes;
    return json;
}

Discipline disciplineFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    Discipline discipline;
    discipline.id = textAt(object, "id");
    discipline.name = textAt(object, "name");
    const qint64 color = intAt(object, "color");
    discipline.plannedMinutes = intAt(object, "plannedMinutes");
    discipline.color = Discipline::checkedColor(color);
    return discipline;
}

Json toJson(const StudyBlock &block)
{
    Json json = Json::object();
    json["id"] = utf8(block.id);
    json["disciplineId"] = utf8(block.disciplineId);
    json["plannedMs"] = block.plannedMs;
    json["spentMs"] = block.spentMs;
    return json;
}

StudyBlock studyBlockFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    return StudyBlock{.id = textAt(object, "id"),
                      .disciplineId = textAt(object, "disciplineId"),
                      .plannedMs = intAt(object, "plannedMs"),
                      .spentMs = intAt(object, "spentMs")};
}

Json toJson(const StudyEntry &entry)
{
    Json json = Json::object();
    json["disciplineId"] = utf8(entry.disciplineId);
    json["startedAt"] = utf8(entry.startedAt.toUtc().toIso());
    json["durationMs"] = entry.durationMs;
    return json;
}

StudyEntry studyEntryFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    StudyEntry entry;
    entry.disciplineId = textAt(object, "disciplineId");
    entry.startedAt = DateTime::parseIso(textAt(object, "startedAt")).toUtc();
    entry.durationMs = intAt(object, "durationMs");
    return entry;
}

Json toJson(const Milestone &milestone)
{
    const DateTime &date = milestone.date;
    Json json = Json::object();
    json["id"] = utf8(milestone.id);
    json["title"] = utf8(milestone.title);
    json["date"] = utf8(u"%1-%2-%3"_s.arg(date.year(), 4, 10, QChar(u'0'))
                            .arg(date.month(), 2, 10, QChar(u'0'))
                            .arg(date.day(), 2, 10, QChar(u'0')));
    json["done"] = milestone.done;
    return json;
}

Milestone milestoneFromJson(const Json &object)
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

Json toJson(const StudyMaterial &material)
{
    Json json = Json::object();
    json["id"] = utf8(material.id);
    json["disciplineId"] = material.disciplineId ? Json(utf8(*material.disciplineId)) : Json(nullptr);
    json["name"] = utf8(material.name);
    json["extension"] = utf8(material.extension);
    json["size"] = material.size;
    json["category"] = utf8(nameOf(material.category));
    json["addedAt"] = utf8(material.addedAt.toUtc().toIso());
    json["scope"] = utf8(nameOf(material.scope));
    return json;
}

StudyMaterial studyMaterialFromJson(const Json &object)
{
    const auto refuse = [] { return FormatError(u"Material de estudo inválido."_s); };
    if (!object.is_object())
        throw refuse();
    const auto text = [&](const char *key) -> const Json * {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? &*it : nullptr;
    };

    std::optional<MaterialCategory> category;
    if (const Json *name = text("category")) {
        for (MaterialCategory c : kMaterialCategories) {
            if (qstr(name->get<std::string>()) == nameOf(c))
                category = c;
        }
    }
    std::optional<MaterialScope> scope;
    if (const Json *name = text("scope")) {
        for (MaterialScope s : kMaterialScopes) {
            if (qstr(name->get<std::string>()) == nameOf(s))
                scope = s;
        }
    }
    const Json *id = text("id");
    const Json *name = text("name");
    const Json *extension = text("extension");
    const Json *addedAt = text("addedAt");
    const auto size = object.find("size");
    const auto disciplineId = object.find("disciplineId");
    const bool sizeIsInteger = size != object.end() && size->is_number_integer()
        && !(size->is_number_unsigned() && size->get<std::uint64_t>() > std::uint64_t(INT64_MAX));
    const bool disciplineIdOk =
        disciplineId == object.end() || disciplineId->is_null() || disciplineId->is_string();
    if (!category || !scope || !id || !name || !extension || !addedAt || !sizeIsInteger || !disciplineIdOk)
        throw refuse();

    StudyMaterial material;
    material.id = qstr(id->get<std::string>());
    material.name = qstr(name->get<std::string>());
    material.extension = qstr(extension->get<std::string>());
    if (disciplineId != object.end() && disciplineId->is_string())
        material.disciplineId = qstr(disciplineId->get<std::string>());
    material.scope = *scope;
    material.size = size->get<std::int64_t>();
    material.category = *category;
    material.addedAt = DateTime::parseIso(qstr(addedAt->get<std::string>())).toUtc();
    validateMaterial(material);
    return material;
}

Json toJson(const StudyState &state)
{
    Json json = Json::object();
    json["disciplines"] = encodeList(state.disciplines());
    json["blocks"] = encodeList(state.blocks());
    json["entries"] = encodeList(state.entries());
    Json notebooks = Json::object();
    for (const auto &[id, pages] : state.notebooks())
        notebooks[utf8(id)] = encodeList(pages);
    json["notebooks"] = std::move(notebooks);
    json["goal"] = utf8(state.goal());
    json["goalDate"] = state.goalDate() ? Json(utf8(state.goalDate()->toIso())) : Json(nullptr);
    json["milestones"] = encodeList(state.milestones());
    json["avatar"] = utf8(state.avatar());
    json["preferences"] = toJson(state.preferences());
    json["profile"] = toJson(state.profile());
    json["materials"] = encodeList(state.materials());
    return json;
}

StudyState studyStateFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    const auto member = [&](const char *key) -> const Json * {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    const Json *preferences = member("preferences");
    const Json *materials = member("materials");
    const Json *profile = member("profile");
    if (!preferences || !preferences->is_object() || !materials || !materials->is_array() || !profile
        || !profile->is_object())
        throw FormatError(u"Preferências, perfil ou materiais ausentes ou inválidos."_s);

    StudyStateFields f;
    f.disciplines = decodeList<Discipline>(arrayAt(object, "disciplines"), &disciplineFromJson);
    f.blocks = decodeList<StudyBlock>(arrayAt(object, "blocks"), &studyBlockFromJson);
    f.entries = decodeList<StudyEntry>(arrayAt(object, "entries"), &studyEntryFromJson);
    for (const auto &[id, pages] : objectAt(object, "notebooks").items()) {
        if (!pages.is_array())
            throw TypeError();
        f.notebooks.insert(qstr(id), decodeList<NotePage>(pages, [](const Json &page) {
                               if (!page.is_object())
                                   throw TypeError();
                               return notePageFromJson(page);
                           }));
    }
    f.goal = textAt(object, "goal");
    if (const auto goalDate = object.find("goalDate"); goalDate != object.end() && !goalDate->is_null()) {
        if (!goalDate->is_string())
            throw TypeError();
        f.goalDate = DateTime::parseIso(qstr(goalDate->get<std::string>()));
    }
    f.milestones = decodeList<Milestone>(arrayAt(object, "milestones"), &milestoneFromJson);
    f.avatar = textAt(object, "avatar");
    f.profile = localProfileFromJson(*profile);
    f.preferences = studyPreferencesFromJson(*preferences);
    f.materials = decodeList<StudyMaterial>(*materials, &studyMaterialFromJson);
    return StudyState::make(std::move(f));
}

} // namespace tirven
