// The JSON of the records that the state file holds under "data", and of the whole state. Reading
// checks the kinds of the members; the rules of the records and of the state as a whole are the
// domain's (Discipline::checkedColor, validateMaterial, StudyState::make), run as each part is read.
#pragma once

#include "base/json.h"
#include "domain/study/study_state.h"

namespace tirven {

class JsonPullReader;

/** {"id", "name", "color", "plannedMinutes"}. */
[[nodiscard]] Json toJson(const Discipline &discipline);
/** TypeError for a missing member or one of the wrong kind; Discipline::checkedColor's error. */
[[nodiscard]] Discipline disciplineFromJson(const Json &object);

/** {"id", "disciplineId", "plannedMs", "spentMs"}. */
[[nodiscard]] Json toJson(const StudyBlock &block);
/** TypeError for a missing member or one of the wrong kind. */
[[nodiscard]] StudyBlock studyBlockFromJson(const Json &object);

/** {"disciplineId", "startedAt" (UTC, with "Z"), "durationMs"}. */
[[nodiscard]] Json toJson(const StudyEntry &entry);
/** TypeError for a member of the wrong kind; the date parser's FormatError. */
[[nodiscard]] StudyEntry studyEntryFromJson(const Json &object);

/** {"id", "title", "date" as YYYY-MM-DD, "done"}. */
[[nodiscard]] Json toJson(const Milestone &milestone);
/** TypeError for a member of the wrong kind; the date parser's FormatError. */
[[nodiscard]] Milestone milestoneFromJson(const Json &object);

/** "addedAt" in UTC with "Z"; "disciplineId" always written (null for planning). */
[[nodiscard]] Json toJson(const StudyMaterial &material);
/** FormatError "Material de estudo inválido.", the date parser's error, or validateMaterial's. */
[[nodiscard]] StudyMaterial studyMaterialFromJson(const Json &object);

/** The object stored as "data" in the state file; keys in field order. */
[[nodiscard]] Json toJson(const StudyState &state);
/**
 * Decodes and checks a whole state. FormatError "Preferências, perfil ou materiais ausentes ou
 * inválidos." before anything else is read; the errors of the records, notes, preferences,
 * profile and materials pass through; then StudyState::make's "Dados de estudo inconsistentes.".
 * TypeError for a member of the wrong kind.
 */
[[nodiscard]] StudyState studyStateFromJson(const Json &object);

/** The text of toJson(state), written straight from the state at the writer's place. */
void writeStudyState(JsonStreamWriter &writer, const StudyState &state);
/**
 * Reads the "data" object straight from the text, when it is laid out as writeStudyState writes
 * it (the members in that order, no others). Throws JsonPullReader::Unexpected for any other
 * layout, and the records' and StudyState::make's errors for a state they refuse; either way the
 * caller learns the exact error by reading the text as a document with studyStateFromJson.
 */
[[nodiscard]] StudyState readStudyState(JsonPullReader &reader);

} // namespace tirven
