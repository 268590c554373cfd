/*
 * Carries the study state between its domain records and JSON by two routes that must agree. The
 * document route builds or takes apart a Json tree with toJson and the FromJson functions, finding
 * members by name. The stream route writes text directly with writeStudyState and reads it back
 * with readStudyState, which expects the members in exactly the order the writer emits. Both
 * readers fill a StudyStateFields and end in StudyState::make. A change to a key or its order
 * therefore has to be made in the writer, the stream reader and the document pair together.
 */
#include "data/study/state_record_codec.h"

#include "base/errors.h"
#include "base/json_pull_reader.h"
#include "data/notes/note_page_codec.h"
#include "data/study/state_settings_codec.h"

#include <nlohmann/json.hpp>

#include <QSet>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Keeps the array's order and gives each element its own shared immutable record; a throw from
// decode discards what was gathered. The caller must pass an array: iterating a JSON object would
// silently decode its values instead.
template<class T, class F>
QList<Ref<T>> decodeList(const Json &array, F decode)
{
    QList<Ref<T>> list;
    list.reserve(static_cast<qsizetype>(array.size()));
    for (const Json &element : array)
        list.append(std::make_shared<const T>(decode(element)));
    return list;
}

// Starts from Json::array() so that an empty list is stored as [] and not as null, which the array
// checks on reading would refuse.
template<class T>
Json encodeList(const QList<Ref<T>> &list)
{
    Json array = Json::array();
    for (const Ref<T> &item : list)
        array.push_back(toJson(*item));
    return array;
}

// The records that a state holds by the thousand are written and read member by member; the
// few others go through their documents, which keeps one definition of their layout.

void writeRecord(JsonStreamWriter &w, const Discipline &discipline)
{
    // readDiscipline asks for these four keys in this same order, and toJson(const Discipline &)
    // must give the same layout.
    w.beginObject();
    w.key("id");
    w.text(discipline.id);
    w.key("name");
    w.text(discipline.name);
    w.key("color");
    w.integer(discipline.color);
    w.key("plannedMinutes");
    w.integer(discipline.plannedMinutes);
    w.endObject();
}

void writeRecord(JsonStreamWriter &w, const StudyBlock &block)
{
    w.beginObject();
    w.key("id");
    w.text(block.id);
    w.key("disciplineId");
    w.text(block.disciplineId);
    w.key("plannedMs");
    w.integer(block.plannedMs);
    w.key("spentMs");
    w.integer(block.spentMs);
    w.endObject();
}

void writeRecord(JsonStreamWriter &w, const StudyEntry &entry)
{
    w.beginObject();
    w.key("disciplineId");
    w.text(entry.disciplineId);
    w.key("startedAt");
    // Converted first so that the text does not depend on the zone the value carries: 10:00 at
    // UTC-3 is stored as 13:00 with "Z".
    w.text(entry.startedAt.toUtc().toIso());
    w.key("durationMs");
    w.integer(entry.durationMs);
    w.endObject();
}

// The fallback for records without an overload of their own, such as milestones and materials.
// Overload resolution prefers the plain functions above to this template, so disciplines, blocks
// and entries do not build a Json on the way out.
template<class T>
void writeRecord(JsonStreamWriter &w, const T &record)
{
    w.json(toJson(record));
}

template<class T>
void writeList(JsonStreamWriter &w, const QList<Ref<T>> &list)
{
    w.beginArray();
    for (const Ref<T> &item : list)
        writeRecord(w, *item);
    w.endArray();
}

// A record read through its document: the one value's text parsed on its own.
Json readDocument(JsonPullReader &reader)
{
    const QByteArrayView text = reader.raw();
    // A parse failure is turned into Unexpected so that it counts as an unfamiliar layout; the
    // caller then reads the whole text as a document and gets the exact error there.
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &) {
        throw JsonPullReader::Unexpected{};
    }
}

// The loop is driven by next(), so read must consume exactly one whole element per call, up to and
// including its closing brace.
template<class T, class F>
QList<Ref<T>> readList(JsonPullReader &reader, F read)
{
    QList<Ref<T>> list;
    reader.beginArray();
    while (reader.next())
        list.append(std::make_shared<const T>(read(reader)));
    return list;
}

// Reads the fixed layout of writeRecord without building a Json. The results of next() between
// members are dropped because the key call that follows names the only member accepted at that
// place.
Discipline readDiscipline(JsonPullReader &r)
{
    r.beginObject();
    Discipline discipline;
    (void)r.next();
    r.key("id");
    discipline.id = r.text();
    (void)r.next();
    r.key("name");
    discipline.name = r.text();
    (void)r.next();
    r.key("color");
    const qint64 color = r.integer();
    (void)r.next();
    r.key("plannedMinutes");
    discipline.plannedMinutes = r.integer();
    // A fifth member is refused here, although disciplineFromJson would ignore it; the stream
    // route takes only the exact layout.
    if (r.next())
        throw JsonPullReader::Unexpected{};
    // Checked after the closing brace, so a record with both a strange layout and a bad color is
    // reported as Unexpected first.
    discipline.color = Discipline::checkedColor(color);
    return discipline;
}

// Same scheme as readDiscipline. Only the kinds and the layout are checked here, with no range
// check on the two durations.
StudyBlock readBlock(JsonPullReader &r)
{
    r.beginObject();
    StudyBlock block;
    (void)r.next();
    r.key("id");
    block.id = r.text();
    (void)r.next();
    r.key("disciplineId");
    block.disciplineId = r.text();
    (void)r.next();
    r.key("plannedMs");
    block.plannedMs = r.integer();
    (void)r.next();
    r.key("spentMs");
    block.spentMs = r.integer();
    if (r.next())
        throw JsonPullReader::Unexpected{};
    return block;
}

StudyEntry readEntry(JsonPullReader &r)
{
    r.beginObject();
    StudyEntry entry;
    (void)r.next();
    r.key("disciplineId");
    entry.disciplineId = r.text();
    (void)r.next();
    r.key("startedAt");
    // Normalized again on reading, so an entry is held in UTC even if its text was written with
    // another offset.
    entry.startedAt = DateTime::parseIso(r.text()).toUtc();
    (void)r.next();
    r.key("durationMs");
    entry.durationMs = r.integer();
    if (r.next())
        throw JsonPullReader::Unexpected{};
    return entry;
}

} // namespace

// Must produce the same keys in the same order as the discipline overload of writeRecord, since
// both routes have to give the same text.
Json toJson(const Discipline &discipline)
{
    Json json = Json::object();
    json["id"] = utf8(discipline.id);
    json["name"] = utf8(discipline.name);
    json["color"] = discipline.color;
    json["plannedMinutes"] = discipline.plannedMinutes;
    return json;
}

// Looks members up by name, so their order is free and unknown members are ignored, unlike in
// readDiscipline.
Discipline disciplineFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    Discipline discipline;
    discipline.id = textAt(object, "id");
    discipline.name = textAt(object, "name");
    const qint64 color = intAt(object, "color");
    discipline.plannedMinutes = intAt(object, "plannedMinutes");
    // Left until plannedMinutes has been read, so a member of the wrong kind raises its TypeError
    // before the color's own rule is applied.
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

// Accepts the members in any order; the values are taken as they are, without a range check.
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
    // Only the calendar day is kept, taken from the date's own fields and zero-padded to 4, 2 and
    // 2 digits: 5 March 2025 becomes "2025-03-05".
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
    // Not converted to UTC, unlike the instants of entries and materials: a milestone is a day,
    // and a conversion could move midnight into the neighbouring one.
    milestone.date = DateTime::parseIso(textAt(object, "date"));
    milestone.done = boolAt(object, "done");
    return milestone;
}

Json toJson(const StudyMaterial &material)
{
    Json json = Json::object();
    json["id"] = utf8(material.id);
    // Both branches are wrapped in Json because the conditional operator needs one common type,
    // which a string and nullptr do not have.
    json["disciplineId"] = material.disciplineId ? Json(utf8(*material.disciplineId)) : Json(nullptr);
    json["name"] = utf8(material.name);
    json["extension"] = utf8(material.extension);
    json["size"] = material.size;
    json["category"] = utf8(nameOf(material.category));
    json["addedAt"] = utf8(material.addedAt.toUtc().toIso());
    json["scope"] = utf8(nameOf(material.scope));
    return json;
}

// Gathers the members first, without throwing, and then decides once, so that a missing member, a
// wrong kind and an unknown name all give the same message instead of a TypeError.
StudyMaterial studyMaterialFromJson(const Json &object)
{
    const auto refuse = [] { return FormatError(u"Material de estudo inválido."_s); };
    if (!object.is_object())
        throw refuse();
    // Gives null both for a missing member and for one that is not text. The pointers lead into
    // object and hold only as long as it does.
    const auto text = [&](const char *key) -> const Json * {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? &*it : nullptr;
    };

    // The stored name has to equal nameOf of some category exactly. An unknown name leaves the
    // optional empty, which the joint check below refuses; scope works the same way.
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
    // The library keeps large positive integers as unsigned, and reading one above INT64_MAX as
    // signed would wrap: 9223372036854775808 would turn negative. A number written as 10.0 is a
    // float and is refused too.
    const bool sizeIsInteger = size != object.end() && size->is_number_integer()
        && !(size->is_number_unsigned() && size->get<std::uint64_t>() > std::uint64_t(INT64_MAX));
    // A missing disciplineId counts as null, although toJson writes the member even when it is
    // null.
    const bool disciplineIdOk =
        disciplineId == object.end() || disciplineId->is_null() || disciplineId->is_string();
    // Past this point the optionals, pointers and iterators used below are known to be filled.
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
    // Runs last because it needs the complete record; the checks above cover kinds and names but
    // would let a negative size through.
    validateMaterial(material);
    return material;
}

// The keys are set in the order in which writeStudyState emits them; keep the two in step, since
// either text may be read back by readStudyState.
Json toJson(const StudyState &state)
{
    Json json = Json::object();
    json["disciplines"] = encodeList(state.disciplines());
    json["blocks"] = encodeList(state.blocks());
    json["entries"] = encodeList(state.entries());
    // Made an object up front so that a state without notebooks stores {} and not null.
    Json notebooks = Json::object();
    for (const auto &[id, pages] : state.notebooks())
        notebooks[utf8(id)] = encodeList(pages);
    json["notebooks"] = std::move(notebooks);
    json["goal"] = utf8(state.goal());
    // Written with the date as it stands, without toUtc, and read back the same way.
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
    // These three are checked before the lists are decoded, so their absence gives this message
    // even when a discipline or an entry is also faulty.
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
    // Missing and null both mean no goal date; any other kind than text is a TypeError.
    // readStudyState is stricter and needs the member to be there.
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
    // The fields are moved in whole because the rules that span several records can only be
    // checked once all of them are decoded.
    return StudyState::make(std::move(f));
}

// Emits the state piece by piece without a Json tree for the whole; only the preferences, the
// profile and the records without their own writeRecord pass through one.
void writeStudyState(JsonStreamWriter &w, const StudyState &state)
{
    w.beginObject();
    w.key("disciplines");
    writeList(w, state.disciplines());
    w.key("blocks");
    writeList(w, state.blocks());
    w.key("entries");
    writeList(w, state.entries());
    w.key("notebooks");
    w.beginObject();
    for (const auto &[id, pages] : state.notebooks()) {
        w.key(utf8(id));
        writeList(w, pages);
    }
    w.endObject();
    w.key("goal");
    w.text(state.goal());
    w.key("goalDate");
    if (state.goalDate())
        w.text(state.goalDate()->toIso());
    else
        w.null();
    w.key("milestones");
    writeList(w, state.milestones());
    w.key("avatar");
    w.text(state.avatar());
    w.key("preferences");
    w.json(toJson(state.preferences()));
    w.key("profile");
    w.json(toJson(state.profile()));
    w.key("materials");
    writeList(w, state.materials());
    w.endObject();
}

// Each member call names the next key expected, so the sequence below is the file layout itself
// and must follow writeStudyState line by line.
StudyState readStudyState(JsonPullReader &r)
{
    StudyStateFields f;
    r.beginObject();
    r.member("disciplines");
    f.disciplines = readList<Discipline>(r, &readDiscipline);
    r.member("blocks");
    f.blocks = readList<StudyBlock>(r, &readBlock);
    r.member("entries");
    f.entries = readList<StudyEntry>(r, &readEntry);
    r.member("notebooks");
    r.beginObject();
    QSet<QString> notebookIds;
    while (r.next()) {
        QString id = r.anyKey();
        // A document keeps one member per name; a repeated one is left to that reading.
        if (notebookIds.contains(id))
            throw JsonPullReader::Unexpected{};
        notebookIds.insert(id);
        f.notebooks.insert(id, readList<NotePage>(r, &readNotePage));
    }
    r.member("goal");
    f.goal = r.text();
    r.member("goalDate");
    // When no null stands here the value is still unread, and text() takes it.
    if (!r.null())
        f.goalDate = DateTime::parseIso(r.text());
    r.member("milestones");
    // Milestones go through their document, so their inner members may come in any order, and a
    // wrong kind raises milestoneFromJson's TypeError instead of Unexpected.
    f.milestones = readList<Milestone>(
        r, [](JsonPullReader &reader) { return milestoneFromJson(readDocument(reader)); });
    r.member("avatar");
    f.avatar = r.text();
    r.member("preferences");
    const Json preferences = readDocument(r);
    // Tested here because studyPreferencesFromJson would refuse with its own message, whereas
    // studyStateFromJson reports a different one for this case; Unexpected sends the caller there.
    // The profile below is handled alike.
    if (!preferences.is_object())
        throw JsonPullReader::Unexpected{};
    f.preferences = studyPreferencesFromJson(preferences);
    r.member("profile");
    const Json profile = readDocument(r);
    if (!profile.is_object())
        throw JsonPullReader::Unexpected{};
    f.profile = localProfileFromJson(profile);
    r.member("materials");
    f.materials = readList<StudyMaterial>(
        r, [](JsonPullReader &reader) { return studyMaterialFromJson(readDocument(reader)); });
    // Anything after materials means another layout, which only the document route can judge.
    if (r.next())
        throw JsonPullReader::Unexpected{};
    return StudyState::make(std::move(f));
}

} // namespace tirven
