// The discipline name key (two names are the same name exactly when their keys are equal), the
// lookup by it, and the colours of disciplines: the preset palette, the colour of a new discipline and the
// repair that gives equal keys one colour and different keys different colours.
#pragma once

#include "domain/disciplines/discipline.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>

namespace tirven {

/** The 23 preset colours, in the order the colour picker shows them. */
inline constexpr std::array<quint32, 23> kDisciplinePresetColors{
    0xFF73D2EA, 0xFFB597EE, 0xFFE77F4D, 0xFF96BC44, 0xFF7377E7, 0xFFE268AB, 0xFFF2C951, 0xFF31BCAC,
    0xFFEF5350, 0xFF66BB6A, 0xFFAB47BC, 0xFFFFA726, 0xFF8D6E63, 0xFF90A4AE, 0xFFF48FB1, 0xFF1E88E5,
    0xFF2E7D5B, 0xFFB84A62, 0xFF7E57C2, 0xFFC0CA33, 0xFF00897B, 0xFFBCAAA4, 0xFFFFD8A8};

/** Trimmed, lower-cased, inner white space collapsed to one blank, accents folded. */
[[nodiscard]] QString normalizeDisciplineName(QStringView name);

/** The first discipline whose name has the name key of `name`, or null. */
[[nodiscard]] DisciplineRef disciplineNamed(const QList<DisciplineRef> &disciplines, QStringView name);

/** The colours of the disciplines, in their order. */
[[nodiscard]] QList<quint32> disciplineColors(const QList<DisciplineRef> &disciplines);

/** `color` when no discipline has it, else nextDisciplineColor of the colours in use. */
[[nodiscard]] quint32 freeDisciplineColor(const QList<DisciplineRef> &disciplines, quint32 color);

/** The first preset not in `used`; past the presets, golden-angle hues until one is free. */
[[nodiscard]] quint32 nextDisciplineColor(const QSet<quint32> &used);
[[nodiscard]] quint32 nextDisciplineColor(const QList<quint32> &used);

/**
 * Disciplines of one name key share the colour of the first of them; a later key whose colour
 * an earlier key took gets the next free colour. Returns `disciplines` itself (sharing its data)
 * when nothing changed.
 */
[[nodiscard]] QList<DisciplineRef> distinctDisciplineColors(const QList<DisciplineRef> &disciplines);

} // namespace tirven
