#include "domain/flashcards/card_memory.h"

#include "base/errors.h"
#include "domain/flashcards/flashcard_json.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString &invalidMemory()
{
    static const QString message = u"Memória do card inválida."_s;
    return message;
}

// A number member when present and not null: TypeError for another kind.
std::optional<double> optionalNumber(const Json &object, const char *key)
{
    const Json *value = cardjson::present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw TypeError();
    return value->get<double>();
}

} // namespace

QString nameOf(CardPhase phase)
{
    switch (phase) {
    case CardPhase::learning:
        return u"learning"_s;
    case CardPhase::review:
        return u"review"_s;
    case CardPhase::relearning:
        return u"relearning"_s;
    }
    return {};
}

std::optional<CardPhase> cardPhaseNamed(QStringView name)
{
    for (CardPhase phase : {CardPhase::learning, CardPhase::review, CardPhase::relearning}) {
        if (name == nameOf(phase))
            return phase;
    }
    return std::nullopt;
}

QString nameOf(CardRating rating)
{
    switch (rating) {
    case CardRating::again:
        return u"again"_s;
    case CardRating::hard:
        return u"hard"_s;
    case CardRating::good:
        return u"good"_s;
    case CardRating::easy:
        return u"easy"_s;
    }
    return {};
}

CardAnswer CardAnswer::fromJson(const Json &list)
{
    if (!list.is_array() || list.size() < 2)
        throw TypeError();
    const DateTime time = cardjson::timeOf(list[0]);
    const auto index = cardjson::integerOf(list[1]);
    if (!index || *index < 0 || *index >= qint64(kCardRatings.size()))
        throw TypeError();
    return CardAnswer{.time = time, .rating = kCardRatings[std::size_t(*index)]};
}

Json CardAnswer::toJson() const
{
    return Json::array({time.ms(), static_cast<int>(rating)});
}

CardMemory CardMemory::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    CardMemory memory;
    memory.stability = optionalNumber(object, "stability");
    if (memory.stability && !(std::isfinite(*memory.stability) && *memory.stability > 0))
        throw FormatError(invalidMemory());
    memory.difficulty = optionalNumber(object, "difficulty");
    if (memory.difficulty && !std::isfinite(*memory.difficulty))
        throw FormatError(invalidMemory());
    if (const Json *interval = cardjson::member(object, "intervalDays")) {
        const auto days = cardjson::integerOf(*interval);
        if (!days || *days < 1)
            throw FormatError(invalidMemory());
        memory.intervalDays = days;
    }
    const Json *phase = cardjson::member(object, "phase");
    const auto named = phase && phase->is_string()
        ? cardPhaseNamed(qstr(phase->get_ref<const std::string &>()))
        : std::nullopt;
    if (!named)
        throw TypeError();
    memory.phase = *named;
    memory.step = cardjson::optionalInteger(object, "step");
    memory.due = cardjson::timeAt(object, "due");
    memory.last = cardjson::timeAt(object, "last");
    return memory;
}

Json CardMemory::toJson() const
{
    Json json = Json::object();
    json["phase"] = utf8(nameOf(phase));
    if (step)
        json["step"] = *step;
    if (stability)
        json["stability"] = *stability;
    if (difficulty)
        json["difficulty"] = *difficulty;
    if (intervalDays)
        json["intervalDays"] = *intervalDays;
    json["due"] = due.ms();
    json["last"] = last.ms();
    return json;
}

} // namespace tirven
