// Readers shared by the flashcard values' JSON: members that may be absent or null, integers of
// any JSON integer kind, card times and required identifiers, each failing as the card file
// format demands.
#pragma once

#include "base/date_time.h"
#include "base/json.h"

#include <QString>

#include <optional>

namespace tirven::cardjson {

/** The member, or nullptr when `object` is no object or lacks the key. */
[[nodiscard]] const Json *member(const Json &object, const char *key);
/** The member, or nullptr when it is absent or null. */
[[nodiscard]] const Json *present(const Json &object, const char *key);
/** The value as a signed 64-bit integer; none for a real, a text, … or one beyond that range. */
[[nodiscard]] std::optional<qint64> integerOf(const Json &value);
/** The integer under `key`; none when absent or of another kind. */
[[nodiscard]] std::optional<qint64> integerAt(const Json &object, const char *key);
/** An integer member that must be there; TypeError otherwise. */
[[nodiscard]] qint64 requiredInteger(const Json &object, const char *key);
/** An optional text member: none when absent or null, TypeError when not a text. */
[[nodiscard]] std::optional<QString> optionalText(const Json &object, const char *key);
/** An optional integer member: none when absent or null, TypeError when not an integer. */
[[nodiscard]] std::optional<qint64> optionalInteger(const Json &object, const char *key);

/** A card time: integer milliseconds since the epoch, read as UTC. FormatError "Data inválida
 *  nos cards." for a value that is no integer; RangeError beyond the instants we keep. */
[[nodiscard]] DateTime timeOf(const Json &value);
/** The card time under `key`; a missing one fails like any value that is no integer. */
[[nodiscard]] DateTime timeAt(const Json &object, const char *key);
/** Milliseconds since the epoch, rounded down. */
[[nodiscard]] Json timeJson(const DateTime &time);
/** A required identifier: a non-empty text, not trimmed; FormatError naming the key else. */
[[nodiscard]] QString idAt(const Json &object, const char *key);

} // namespace tirven::cardjson
