// How one element of pasted HTML changes the style of the text inside it: its tag and its "style"
// attribute (weight, slant, underline, colours, size), its alignment, and the CSS colours read.
// Pure functions; anything a note cannot show is ignored.
#pragma once

#include "domain/notes/note_style.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace tirven {

/** An element as the HTML parser built it: lower-case local name and attributes by name. */
struct NoteHtmlElement {
    QString name;
    QList<std::pair<QString, QString>> attributes;

    /** The value of the first attribute called `name`, or none. */
    [[nodiscard]] std::optional<QString> attribute(QStringView name) const;
    /** The attribute's value, or an empty text when it is missing. */
    [[nodiscard]] QString attributeOrEmpty(QStringView name) const
    {
        return attribute(name).value_or(QString());
    }
    [[nodiscard]] bool hasAttribute(QStringView name) const { return attribute(name).has_value(); }
};

/** The longest "style" attribute that is read, in UTF-16 units. */
inline constexpr qsizetype kMaxNoteHtmlStyleUnits = 8192;

/** `style` with the element's tag and "style" attribute applied. FormatError "Estilo HTML grande
 *  demais. Use Ctrl+Shift+V." for a "style" attribute over 8,192 units. */
[[nodiscard]] NoteStyle noteHtmlStyle(const NoteHtmlElement &element, const NoteStyle &style);
/** `style` with the alignment of the "align" attribute or the last valid "text-align"
 *  declaration; `style` itself when the element gives none. */
[[nodiscard]] NoteStyle noteHtmlAlign(const NoteHtmlElement &element, const NoteStyle &style);
/** A CSS colour (the 16 basic names, "transparent", #rgb[a], #rrggbb[aa], rgb(), rgba()) as
 *  ARGB; none for anything else. */
[[nodiscard]] std::optional<quint32> noteHtmlColor(QStringView text);

/** One "property:value" piece of a "style" attribute, as the HTML readers split it. */
struct NoteCssDeclaration {
    /** Trimmed and lower-cased. */
    QString property;
    /** As written after the ":". */
    QString value;
};
/** The pieces of `style` split at ";" that split at ":" into exactly two parts. */
[[nodiscard]] QList<NoteCssDeclaration> noteCssDeclarations(QStringView style);

} // namespace tirven
