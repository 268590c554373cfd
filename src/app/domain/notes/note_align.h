// The alignment of a note paragraph; stored by name, left when absent.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tirven {

enum class NoteAlign { left, center, right, justify };

inline constexpr std::array kNoteAligns{NoteAlign::left, NoteAlign::center, NoteAlign::right,
                                        NoteAlign::justify};

[[nodiscard]] QString nameOf(NoteAlign align);
/** The alignment whose name is exactly `name`, or none. */
[[nodiscard]] std::optional<NoteAlign> noteAlignNamed(QStringView name);

} // namespace tirven
