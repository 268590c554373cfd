// The JSON form of the chart comparison setting, the whole content of "chart-compare.json":
// {"formato":1,"ligado":…,"fonte":…,"amigosOcultos":[…]}, compact, friends sorted.
#pragma once

#include "base/json.h"
#include "domain/insights/chart_compare.h"

#include <QByteArray>

namespace tirven {

/** Field by field: anything the setting does not accept falls back to its default. */
[[nodiscard]] ChartCompare chartCompareFromJson(const Json &value);
[[nodiscard]] Json toJson(const ChartCompare &compare);

/** The file's bytes: text that is no JSON (or no UTF-8) gives the default setting. */
[[nodiscard]] ChartCompare chartCompareFromUtf8(const QByteArray &bytes);
/** Compact UTF-8; an equal setting always gives the same bytes. */
[[nodiscard]] QByteArray chartCompareUtf8(const ChartCompare &compare);

} // namespace tirven
