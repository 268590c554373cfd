#include "domain/study/study_state.h"

#include "base/errors.h"
#include "base/text.h"

#include <QSet>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

[[noreturn]] void inconsistent()
{
    throw FormatError(u"Dados de estudo inconsistentes."_s);
}

bool isBlank(const QString &text)
{
    return text::trim(text).isEmpty();
}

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
        array.push_back(item->toJson());
    return array;
}

// The model's invariants, checked in a fixed order on a built state.
void check(const StudyState &state)
{
    QSet<QString> disciplineIds;
    disciplineIds.reserve(state.disciplines().size());
    for (const DisciplineRef &d : state.disciplines()) {
        if (disciplineIds.contains(d->id))
            inconsistent();
        disciplineIds.insert(d->id);
    }

    QSet<QString> materialIds;
    for (const StudyMaterialRef &m : state.materials()) {
        if (materialIds.contains(m->id))
            inconsistent();
        materialIds.insert(m->id);
    }
    for (const StudyMaterialRef &m : state.materials()) {
        if (m->scope == MaterialScope::discipline
            && !disciplineIds.contains(m->disciplineId.value_or(QString())))
            inconsistent();
    }

    for (const DisciplineRef &d : state.disciplines()) {
        if (d->id.isEmpty() || isBlank(d->name) || d->plannedMinutes < 0)
            inconsistent();
    }

    QSet<QString> blockIds;
    for (const StudyBlockRef &b : state.blocks()) {
        if (blockIds.contains(b->id))
            inconsistent();
        blockIds.insert(b->id);
    }
    for (const StudyBlockRef &b : state.blocks()) {
        if (!disciplineIds.contains(b->disciplineId) || b->plannedMs <= 0 || b->spentMs < 0
            || b->spentMs > b->plannedMs)
            inconsistent();
    }

    for (const StudyEntryRef &e : state.entries()) {
        if (!disciplineIds.contains(e->disciplineId) || e->durationMs <= 0)
            inconsistent();
    }

    for (const auto &[id, pages] : state.notebooks()) {
        if (!disciplineIds.contains(id) || pages.isEmpty())
            inconsistent();
        QSet<QString> pageIds;
        for (const NotePageRef &page : pages) {
            if (page->id.isEmpty() || isBlank(page->title) || pageIds.contains(page->id))
                inconsistent();
            pageIds.insert(page->id);
            QSet<QString> imageIds;
            for (const NoteImageRef &image : page->images) {
                if (imageIds.contains(image->id))
                    inconsistent();
                imageIds.insert(image->id);
            }
        }
    }

    QSet<QString> milestoneIds;
    for (const MilestoneRef &m : state.milestones()) {
        if (m->id.isEmpty() || isBlank(m->title) || milestoneIds.contains(m->id))
            inconsistent();
        milestoneIds.insert(m->id);
    }

    if (state.avatar() != u"mage"_s && state.avatar() != u"tir"_s)
        inconsistent();
}

} // namespace

NotePageRef defaultNotePage()
{
    return std::make_shared<const NotePage>(
        NotePage{.id = u"main"_s, .title = u"Página 1"_s, .document = NoteDocument::plain({})});
}

StudyState::StudyState() : StudyState(Fields{}) {}

StudyState::StudyState(Fields fields) : _f(std::move(fields))
{
    Notebooks given = std::move(_f.notebooks);
    Notebooks built;
    QSet<QString> disciplineIds;
    for (const DisciplineRef &d : _f.disciplines) {
        disciplineIds.insert(d->id);
        const Notebook *pages = given.find(d->id);
        built.insert(d->id, pages ? *pages : Notebook{defaultNotePage()});
    }
    for (const auto &[id, pages] : given) {
        if (!disciplineIds.contains(id))
            built.insert(id, pages);
    }
    _f.notebooks = std::move(built);
}

StudyState StudyState::copyWith(Changes c) const
{
    Fields f = _f;
    if (c.disciplines) f.disciplines = std::move(*c.disciplines);
    if (c.blocks) f.blocks = std::move(*c.blocks);
    if (c.entries) f.entries = std::move(*c.entries);
    if (c.notebooks) f.notebooks = std::move(*c.notebooks);
    if (c.milestones) f.milestones = std::move(*c.milestones);
    if (c.preferences) f.preferences = std::move(*c.preferences);
    if (c.profile) f.profile = std::move(*c.profile);
    if (c.materials) f.materials = std::move(*c.materials);
    return StudyState(std::move(f));
}

DisciplineRef StudyState::discipline(const QString &id) const
{
    for (const DisciplineRef &d : _f.disciplines) {
        if (d->id == id)
            return d;
    }
    return nullptr;
}

Json StudyState::toJson() const
{
    Json json = Json::object();
    json["disciplines"] = encodeList(_f.disciplines);
    json["blocks"] = encodeList(_f.blocks);
    json["entries"] = encodeList(_f.entries);
    Json notebooks = Json::object();
    for (const auto &[id, pages] : _f.notebooks)
        notebooks[utf8(id)] = encodeList(pages);
    json["notebooks"] = std::move(notebooks);
    json["goal"] = utf8(_f.goal);
    json["goalDate"] = _f.goalDate ? Json(utf8(_f.goalDate->toIso())) : Json(nullptr);
    json["milestones"] = encodeList(_f.milestones);
    json["avatar"] = utf8(_f.avatar);
    json["preferences"] = _f.preferences.toJson();
    json["profile"] = _f.profile.toJson();
    json["materials"] = encodeList(_f.materials);
    return json;
}

StudyState StudyState::fromJson(const Json &object)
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
    if (!preferences || !preferences->is_object() || !materials || !materials->is_array()
        || !profile || !profile->is_object())
        throw FormatError(u"Preferências, perfil ou materiais ausentes ou inválidos."_s);

    Fields f;
    f.disciplines = decodeList<Discipline>(arrayAt(object, "disciplines"), &Discipline::fromJson);
    f.blocks = decodeList<StudyBlock>(arrayAt(object, "blocks"), &StudyBlock::fromJson);
    f.entries = decodeList<StudyEntry>(arrayAt(object, "entries"), &StudyEntry::fromJson);
    for (const auto &[id, pages] : objectAt(object, "notebooks").items()) {
        if (!pages.is_array())
            throw TypeError();
        f.notebooks.insert(qstr(id), decodeList<NotePage>(pages, [](const Json &page) {
                               if (!page.is_object())
                                   throw TypeError();
                               return NotePage::fromJson(page);
                           }));
    }
    f.goal = textAt(object, "goal");
    if (const auto goalDate = object.find("goalDate");
        goalDate != object.end() && !goalDate->is_null()) {
        if (!goalDate->is_string())
            throw TypeError();
        f.goalDate = DateTime::parseIso(qstr(goalDate->get<std::string>()));
    }
    f.milestones = decodeList<Milestone>(arrayAt(object, "milestones"), &Milestone::fromJson);
    f.avatar = textAt(object, "avatar");
    f.profile = LocalProfile::fromJson(*profile);
    f.preferences = StudyPreferences::fromJson(*preferences);
    f.materials = decodeList<StudyMaterial>(*materials, &StudyMaterial::fromJson);

    StudyState state(std::move(f));
    check(state);
    return state;
}

} // namespace tirven
