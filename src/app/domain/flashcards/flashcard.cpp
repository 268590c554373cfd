#include "domain/flashcards/flashcard.h"

#include "base/errors.h"
#include "base/text.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "domain/flashcards/flashcard_json.h"

#include <QSet>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A document of one unstyled text run is written as that text; the empty one as "".
Json sideJson(const NoteDocument &document)
{
    const QList<NoteRun> &runs = document.runs();
    if (runs.isEmpty())
        return "";
    if (runs.size() == 1 && runs.first().isText() && runs.first().style() == NoteStyle{})
        return utf8(runs.first().text());
    return document.toJson();
}

NoteDocumentRef sideOf(const Json &value)
{
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        return text.empty() ? emptyCardSide() : NoteDocument::plain(qstr(text));
    }
    if (value.is_array())
        return NoteDocument::fromJson(value);
    throw FormatError(u"Lado do card inválido."_s);
}

void collectImageIds(const NoteDocument &document, QSet<QString> &ids)
{
    for (const NoteRun &run : document.runs()) {
        if (run.isImage())
            ids.insert(*run.imageId());
    }
}

// A list member that may be absent or null (then empty); TypeError for another kind.
const Json *optionalList(const Json &object, const char *key)
{
    const Json *value = cardjson::present(object, key);
    if (value && !value->is_array())
        throw TypeError();
    return value;
}

// A text member that is there and not empty.
bool isNonEmptyText(const Json *value)
{
    return value && value->is_string() && !value->get_ref<const std::string &>().empty();
}

// The front of a mask card: exactly one image shown, and no other text than blanks.
bool isMaskFront(const NoteDocument &front)
{
    QSet<QString> ids;
    collectImageIds(front, ids);
    if (ids.size() != 1)
        return false;
    for (const NoteRun &run : front.runs()) {
        if (run.isText() && !text::trim(run.text()).isEmpty())
            return false;
    }
    return true;
}

} // namespace

QString nameOf(CardFlag flag)
{
    switch (flag) {
    case CardFlag::critical:
        return u"critical"_s;
    case CardFlag::veryImportant:
        return u"veryImportant"_s;
    case CardFlag::important:
        return u"important"_s;
    }
    return {};
}

std::optional<CardFlag> cardFlagNamed(QStringView name)
{
    for (CardFlag flag : kCardFlags) {
        if (name == nameOf(flag))
            return flag;
    }
    return std::nullopt;
}

NoteDocumentRef emptyCardSide()
{
    static const NoteDocumentRef empty = NoteDocument::make({});
    return empty;
}

bool hasCardContent(const NoteDocument &document)
{
    for (const NoteRun &run : document.runs()) {
        if (run.isObject() || !text::trim(run.text()).isEmpty())
            return true;
    }
    return false;
}

Flashcard Flashcard::answered(const CardMemory &newMemory, const CardAnswer &answer) const
{
    Flashcard card = *this;
    card.memory = newMemory;
    card.answers.append(answer);
    card.notBefore.reset();
    return card;
}

Flashcard Flashcard::dueAt(const DateTime &time) const
{
    Flashcard card = *this;
    const DateTime t = time.toUtc();
    if (card.memory)
        card.memory->due = t;
    else
        card.notBefore = t;
    return card;
}

Flashcard Flashcard::flagged(std::optional<CardFlag> newFlag) const
{
    Flashcard card = *this;
    card.flag = newFlag;
    return card;
}

bool Flashcard::waitsAt(const DateTime &time) const
{
    return !memory && notBefore && *notBefore > time;
}

NoteImageRef Flashcard::image(QStringView imageId) const
{
    for (const NoteImageRef &record : images) {
        if (record->id == imageId)
            return record;
    }
    return nullptr;
}

Flashcard Flashcard::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    Flashcard card;

    const Json *front = cardjson::member(object, "front");
    const Json *back = cardjson::member(object, "back");
    card.front = sideOf(front ? *front : Json());
    card.back = sideOf(back ? *back : Json());
    if (const Json *hint = cardjson::present(object, "hint"))
        card.hint = sideOf(*hint);

    QList<NoteImageRef> records;
    QSet<QString> recordIds;
    if (const Json *images = optionalList(object, "images")) {
        for (const Json &element : *images)
            records.append(makeRef<NoteImage>(NoteImage::fromJson(element)));
    }
    for (const NoteImageRef &record : records)
        recordIds.insert(record->id);
    if (recordIds.size() != records.size())
        throw FormatError(u"Imagens repetidas em um card."_s);
    QSet<QString> used;
    collectImageIds(*card.front, used);
    collectImageIds(*card.back, used);
    collectImageIds(*card.hint, used);
    for (const QString &id : std::as_const(used)) {
        if (!recordIds.contains(id))
            throw FormatError(u"Imagem de card sem descrição."_s);
    }

    const Json *group = cardjson::present(object, "group");
    if (const Json *cloze = cardjson::present(object, "cloze")) {
        const auto n = cardjson::integerOf(*cloze);
        if (!n || !isNonEmptyText(group) || !clozeNumbers(*card.front).contains(*n))
            throw FormatError(u"Lacuna inválida em um card."_s);
        card.cloze = int(*n);
    }

    if (const Json *masks = optionalList(object, "masks")) {
        QSet<int> numbers;
        for (const Json &element : *masks) {
            const CardMask mask = CardMask::fromJson(element);
            if (numbers.contains(mask.n))
                throw FormatError(u"Máscaras repetidas em um card."_s);
            numbers.insert(mask.n);
            card.masks.append(mask);
        }
    }

    if (const Json *mask = cardjson::present(object, "mask")) {
        const auto n = cardjson::integerOf(*mask);
        const bool valid = n && !card.cloze && isNonEmptyText(group)
            && std::any_of(card.masks.cbegin(), card.masks.cend(),
                           [&](const CardMask &m) { return m.n == *n; })
            && isMaskFront(*card.front);
        if (!valid)
            throw FormatError(u"Máscara inválida em um card."_s);
        card.mask = int(*n);
    } else if (!card.masks.isEmpty()) {
        throw FormatError(u"Máscaras sem pergunta em um card."_s);
    }
    if (!card.cloze && !card.mask && group)
        throw FormatError(u"Grupo sem lacuna em um card."_s);
    if (group)
        card.group = qstr(group->get_ref<const std::string &>());

    if (const Json *flag = cardjson::present(object, "flag")) {
        const auto named = flag->is_string()
            ? cardFlagNamed(qstr(flag->get_ref<const std::string &>()))
            : std::nullopt;
        if (!named)
            throw FormatError(u"Marcador inválido em um card."_s);
        card.flag = named;
    }

    const Json *memory = cardjson::present(object, "memory");
    if (const Json *notBefore = cardjson::present(object, "notBefore"); notBefore && !memory)
        card.notBefore = cardjson::timeOf(*notBefore);

    card.id = cardjson::idAt(object, "id");
    card.disciplineId = cardjson::idAt(object, "disciplineId");
    card.topicId = cardjson::optionalText(object, "topicId");

    for (const NoteImageRef &record : std::as_const(records)) {
        if (used.contains(record->id))
            card.images.append(record);
    }

    card.created = cardjson::timeAt(object, "created");
    if (memory)
        card.memory = CardMemory::fromJson(*memory);
    if (const Json *answers = optionalList(object, "answers")) {
        card.answers.reserve(qsizetype(answers->size()));
        for (const Json &element : *answers)
            card.answers.append(CardAnswer::fromJson(element));
    }
    return card;
}

Json Flashcard::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["disciplineId"] = utf8(disciplineId);
    if (topicId)
        json["topicId"] = utf8(*topicId);
    if (cloze)
        json["cloze"] = *cloze;
    if (group)
        json["group"] = utf8(*group);
    if (mask)
        json["mask"] = *mask;
    if (flag)
        json["flag"] = utf8(nameOf(*flag));
    if (notBefore && !memory)
        json["notBefore"] = notBefore->ms();
    if (!masks.isEmpty()) {
        Json list = Json::array();
        for (const CardMask &m : masks)
            list.push_back(m.toJson());
        json["masks"] = std::move(list);
    }
    json["front"] = sideJson(*front);
    json["back"] = sideJson(*back);
    if (!hint->isEmpty())
        json["hint"] = sideJson(*hint);
    if (!images.isEmpty()) {
        Json list = Json::array();
        for (const NoteImageRef &record : images)
            list.push_back(record->toJson());
        json["images"] = std::move(list);
    }
    json["created"] = created.ms();
    if (memory)
        json["memory"] = memory->toJson();
    if (!answers.isEmpty()) {
        Json list = Json::array();
        for (const CardAnswer &answer : answers)
            list.push_back(answer.toJson());
        json["answers"] = std::move(list);
    }
    return json;
}

} // namespace tirven
