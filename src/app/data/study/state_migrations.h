// The schema ladder of the state file: lifts the raw "data" object of a file written by an
// older version, one step per schema change, to the current schema before a state is built
// from it. Pure JSON to JSON; nothing here knows the state types.
#pragma once

#include "base/json.h"

namespace tirven {

/** The schema version this program writes; files above it come from a newer version. */
inline constexpr qint64 kStateSchemaVersion = 34;

/**
 * Runs, in order, every step of the ladder that applies to a file of `version` (1 to 34) on
 * `data`, the file's "data" object. A content that cannot be carried over throws FormatError
 * with the step's message; a member of the wrong kind throws TypeError. On failure `data` is
 * left half-lifted: callers work on a copy.
 */
void migrateStateData(Json &data, qint64 version);

} // namespace tirven
