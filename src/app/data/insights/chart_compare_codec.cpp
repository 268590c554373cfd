/*
 * Converts the chart comparison setting to JSON and back. The two byte functions wrap the two
 * value functions, adding only parsing and serialising. Reading starts from a default setting and
 * overwrites just the fields it accepts, so damaged input costs at most the setting, while writing
 * always puts out all four keys.
 */
#include "data/insights/chart_compare_codec.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

namespace tirven {

namespace {

constexpr int kChartCompareFormat = 1;

} // namespace

ChartCompare chartCompareFromJson(const Json &value)
{
    ChartCompare compare;
    if (!value.is_object())
        return compare;
    // The format decides for the whole object: {"formato":2,"ligado":true} returns here, before
    // "ligado" is looked at, so the setting stays at its defaults.
    const auto format = value.find("formato");
    // The number 1, written as an integer or as a real.
    if (format == value.end() || !format->is_number() || format->get<double>() != kChartCompareFormat)
        return compare;
    if (const auto on = value.find("ligado"); on != value.end() && on->is_boolean())
        compare.on = on->get<bool>();
    // A string that names no known source gives `general`; a missing or non-string value leaves
    // the default untouched.
    if (const auto source = value.find("fonte"); source != value.end() && source->is_string())
        compare.source =
            compareSourceNamed(qstr(source->get_ref<const std::string &>())).value_or(CompareSource::general);
    // Entries are judged one by one: ["a",3,"b"] hides "a" and "b" and skips the 3.
    if (const auto hidden = value.find("amigosOcultos"); hidden != value.end() && hidden->is_array())
        for (const Json &code : *hidden)
            if (code.is_string())
                compare.hiddenFriends.insert(qstr(code.get_ref<const std::string &>()));
    return compare;
}

Json toJson(const ChartCompare &compare)
{
    Json hidden = Json::array();
    for (const QString &code : compare.sortedHiddenFriends())
        hidden.push_back(utf8(code));
    Json json = Json::object();
    json["formato"] = kChartCompareFormat;
    json["ligado"] = compare.on;
    json["fonte"] = utf8(compareSourceName(compare.source));
    json["amigosOcultos"] = std::move(hidden);
    return json;
}

ChartCompare chartCompareFromUtf8(const QByteArray &bytes)
{
    try {
        return chartCompareFromJson(parseJson(bytes));
    } catch (const Error &) {
        return {};
    }
}

QByteArray chartCompareUtf8(const ChartCompare &compare)
{
    return toJsonUtf8(toJson(compare));
}

} // namespace tirven
