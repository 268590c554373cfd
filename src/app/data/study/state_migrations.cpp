/*
 * Lifts the "data" object of an older state file, in place, to the layout the current decoder
 * reads. The codec's stateOf calls migrateStateData with a version it has already checked, then
 * decodes the result. The ladder runs from the oldest step to the newest, and later steps count on
 * members that earlier ones created. Lookup helpers throw on a missing or mistyped member, and the
 * page, run and material walkers hand each checked element to a step's lambda. A throw midway
 * leaves the object partly migrated, so the caller must discard it.
 */
#include "data/study/state_migrations.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A member the step reads must be there with the kind named; anything else is a type error,
// never repaired.
Json &member(Json &object, const char *key)
{
    if (!object.is_object())
        throw TypeError();
    auto found = object.find(key);
    if (found == object.end())
        throw TypeError();
    return *found;
}

Json &objectMember(Json &object, const char *key)
{
    Json &value = member(object, key);
    if (!value.is_object())
        throw TypeError();
    return value;
}

Json &arrayMember(Json &object, const char *key)
{
    Json &value = member(object, key);
    if (!value.is_array())
        throw TypeError();
    return value;
}

Json &objectElement(Json &element)
{
    if (!element.is_object())
        throw TypeError();
    return element;
}

// Steps that say "preferences must be an object" refuse anything else with their own text.
Json &preferences(Json &data)
{
    auto found = data.find("preferences");
    if (found == data.end() || !found->is_object())
        throw FormatError(u"Preferências inválidas."_s);
    return *found;
}

// The callback gets a reference into `data`, so its edits stay. Each page is checked just before
// its visit: a malformed later page throws after earlier ones were already changed.
template<class Fn>
void forEachPage(Json &data, Fn fn)
{
    for (auto &[id, notebook] : objectMember(data, "notebooks").items()) {
        (void)id;
        if (!notebook.is_array())
            throw TypeError();
        for (Json &page : notebook)
            fn(objectElement(page));
    }
}

template<class Fn>
void forEachRun(Json &page, Fn fn)
{
    for (Json &run : arrayMember(page, "document"))
        fn(objectElement(run));
}

template<class Fn>
void forEachMaterial(Json &data, Fn fn)
{
    for (Json &material : arrayMember(data, "materials"))
        fn(objectElement(material));
}

// False for a missing or non-string member too; the kind is tested first because get_ref throws on
// another kind.
bool isText(const Json &object, const char *key, std::string_view text)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() && found->get_ref<const std::string &>() == text;
}

// The run style of the oldest files, before sizes, alignment or marks existed.
Json legacyStyle()
{
    Json style = Json::object();
    style["bold"] = false;
    style["italic"] = false;
    style["underline"] = false;
    style["color"] = nullptr;
    style["highlight"] = nullptr;
    return style;
}

// Version 1 kept one plain text per discipline; it becomes a notebook of one page.
void notesToNotebooks(Json &data)
{
    // A copy, because the erase below destroys the original member.
    Json notes = objectMember(data, "notes");
    data.erase("notes");
    Json notebooks = Json::object();
    for (auto &[id, text] : notes.items()) {
        if (!text.is_string())
            throw TypeError();
        Json run = Json::object();
        run["text"] = text;
        run["style"] = legacyStyle();
        Json page = Json::object();
        page["id"] = "main";
        page["title"] = "Página 1";
        // With notes {"a": "x"}, notebook "a" gets one page whose document is a single run with
        // text "x"; an empty note still gets its page and run.
        page["document"] = Json::array({run});
        notebooks[id] = Json::array({page});
    }
    data["notebooks"] = std::move(notebooks);
}

void addImagesAndFontSize(Json &data)
{
    forEachPage(data, [](Json &page) {
        page["images"] = Json::array();
        forEachRun(page, [](Json &run) { objectMember(run, "style")["fontSize"] = 16.0; });
    });
}

// Images used to be listed beside the text; each one now sits on a line of its own at the
// end of the document, in the order of the list.
void placeImagesInText(Json &data)
{
    // All pages are checked before any is changed, since the second pass adds "imageId" runs
    // itself. A null "imageId" is let through.
    forEachPage(data, [](Json &page) {
        forEachRun(page, [](Json &run) {
            auto found = run.find("imageId");
            if (found != run.end() && !found->is_null())
                throw FormatError(u"Formato antigo contém imagem posicionada inválida."_s);
        });
    });
    forEachPage(data, [](Json &page) {
        Json style = legacyStyle();
        style["fontSize"] = 16.0;
        Json &document = arrayMember(page, "document");
        for (Json &image : arrayMember(page, "images")) {
            Json &id = member(objectElement(image), "id");
            if (!id.is_string())
                throw TypeError();
            // Images a and b after a run "abc" give "abc", newline, a, newline, newline, b,
            // newline. In an empty document the first image gets no newline before it.
            if (!document.empty())
                document.push_back(Json{{"text", "\n"}, {"style", style}});
            document.push_back(Json{{"text", "\xEF\xBF\xBC"}, {"style", style}, {"imageId", id}});
            document.push_back(Json{{"text", "\n"}, {"style", style}});
        }
    });
}

// The key alone is enough to refuse, even with a null value.
void refuseMath(Json &data)
{
    forEachPage(data, [](Json &page) {
        forEachRun(page, [](Json &run) {
            if (run.contains("math"))
                throw FormatError(u"Formato antigo contém matemática estruturada inválida."_s);
        });
    });
}

// Matters for versions 12 and 13 only: up to 11, refuseMath has already refused every "math"
// member.
void refuseScriptMath(Json &data)
{
    forEachPage(data, [](Json &page) {
        forEachRun(page, [](Json &run) {
            auto math = run.find("math");
            if (math != run.end() && math->is_object()
                && (isText(*math, "kind", "superscript") || isText(*math, "kind", "subscript")))
                throw FormatError(u"Formato antigo contém expoente ou índice estruturado inválido."_s);
        });
    });
}

void refuseWebpMaterials(Json &data)
{
    forEachMaterial(data, [](Json &material) {
        if (isText(material, "extension", "webp"))
            throw FormatError(u"Formato antigo contém material WEBP inválido."_s);
    });
}

// Other theme names stay as they are. Up to version 14 the ladder has just set "black", so the
// renaming acts only on files from 15 to 30.
void renameThemes(Json &data)
{
    Json &prefs = preferences(data);
    if (isText(prefs, "appTheme", "mage"))
        prefs["appTheme"] = "white";
    else if (isText(prefs, "appTheme", "tir"))
        prefs["appTheme"] = "green";
    prefs["glassBlur"] = 0.5;
    prefs["glassTransparency"] = 1.0;
}

} // namespace

// `v` stays the file's original version throughout, so every step whose bound is at least `v`
// runs: 29 gets the last three, 34 or above none.
void migrateStateData(Json &data, qint64 v)
{
    if (!data.is_object())
        throw TypeError();
    if (v == 1)
        notesToNotebooks(data);
    if (v <= 2)
        addImagesAndFontSize(data);
    // Replaces the whole member, so only files from version 4 on must bring their own preferences.
    if (v <= 3)
        data["preferences"] = Json{{"sessionView", "list"}, {"hideGoalCountdown", false}};
    if (v <= 4)
        data["materials"] = Json::array();
    // Acts on version 5 alone, as the step above has just emptied the list for anything older.
    if (v <= 5)
        forEachMaterial(data, [](Json &material) { material["scope"] = "discipline"; });
    if (v <= 6)
        placeImagesInText(data);
    if (v <= 7)
        objectMember(data, "preferences")["sessionAlarmEnabled"] = true;
    if (v <= 8)
        data["profile"] = Json{{"name", ""}, {"description", ""}};
    if (v <= 9) {
        auto profile = data.find("profile");
        if (profile == data.end() || !profile->is_object())
            throw FormatError(u"Perfil local inválido."_s);
        (*profile)["photo"] = nullptr;
    }
    if (v <= 10)
        preferences(data)["brandTheme"] = "tirven";
    if (v <= 11)
        refuseMath(data);
    if (v <= 12)
        refuseWebpMaterials(data);
    if (v <= 13)
        refuseScriptMath(data);
    if (v <= 14)
        preferences(data)["appTheme"] = "black";
    // No step has the bound 15: stateOf repairs shared discipline colours after decoding.
    if (v <= 16)
        preferences(data)["dailyGoalMinutes"] = 30;
    if (v <= 17)
        preferences(data)["sessionSmoke"] = true;
    if (v <= 18)
        preferences(data)["restWeekdays"] = Json::array();
    if (v <= 19)
        preferences(data)["reportLines"] = false;
    if (v <= 20)
        preferences(data)["wallpaper"] = "smoke";
    if (v <= 21)
        preferences(data)["cardsGlass"] = true;
    if (v <= 23)
        preferences(data)["character"] = "book";
    if (v <= 26)
        preferences(data)["butterflies"] = true;
    if (v <= 27)
        preferences(data)["runes"] = true;
    // Files up to 27 were given "runes" just above and lose it again here; erasing an absent key
    // does nothing.
    if (v <= 28) {
        Json &prefs = preferences(data);
        prefs.erase("runes");
        prefs["embers"] = true;
    }
    if (v <= 30)
        renameThemes(data);
    // Files up to 20 were set to "smoke" above and so end with "library"; another wallpaper chosen
    // since then is kept.
    if (v <= 31) {
        Json &prefs = preferences(data);
        if (isText(prefs, "wallpaper", "smoke"))
            prefs["wallpaper"] = "library";
    }
    // renameThemes has already set this up to version 30, so the test matters for 31 to 33, where
    // an existing value is kept.
    if (v <= 33) {
        Json &prefs = preferences(data);
        if (!prefs.contains("glassTransparency"))
            prefs["glassTransparency"] = 1.0;
    }
}

} // namespace tirven
