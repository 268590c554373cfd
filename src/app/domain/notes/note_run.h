// One piece of a note document: a text run, an image run (U+FFFC with an image id, default style
// but for its alignment) or a math run (U+FFFC with a formula and a full style).
// Runs have no equality of their own.
#pragma once

#include "domain/notes/note_math.h"
#include "domain/notes/note_style.h"

#include <QSharedData>
#include <QString>

#include <optional>

namespace tirven {

/** The object replacement character that image and math runs hold as their text. */
inline constexpr char16_t kObjectChar = u'\uFFFC';

class NoteRun {
public:
    /** A text run; line breaks inside it end paragraphs. */
    explicit NoteRun(QString text, NoteStyle style = {});
    /** An image run: its style is the default style with `align`. */
    [[nodiscard]] static NoteRun ofImage(QString imageId, NoteAlign align = NoteAlign::left);
    /** A math run drawn in `style`. */
    [[nodiscard]] static NoteRun ofMath(NoteMath math, NoteStyle style = {});

    [[nodiscard]] const std::optional<NoteMath> &math() const { return _object ? _object->math : kNoMath; }
    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] const NoteStyle &style() const { return _style; }
    [[nodiscard]] const std::optional<QString> &imageId() const
    {
        return _object ? _object->imageId : kNoImageId;
    }

    [[nodiscard]] bool isImage() const { return _object && _object->imageId; }
    [[nodiscard]] bool isMath() const { return _object && _object->math; }
    [[nodiscard]] bool isObject() const { return bool(_object); }
    [[nodiscard]] bool isText() const { return !_object; }

    /**
     * A copy with another style. A text run keeps its text, a math run its formula; an image run
     * keeps its id and takes only the alignment of `style`.
     */
    [[nodiscard]] NoteRun withStyle(const NoteStyle &style) const;

private:
    // What only object runs have, shared by the copies of a run: text runs, by far the most,
    // carry one empty pointer instead of an empty formula and an empty id.
    struct Object : QSharedData {
        std::optional<NoteMath> math;
        std::optional<QString> imageId;
    };

    static inline const std::optional<NoteMath> kNoMath;
    static inline const std::optional<QString> kNoImageId;

    NoteRun() = default;

    QString _text;
    NoteStyle _style;
    QExplicitlySharedDataPointer<const Object> _object;
};

} // namespace tirven

// A text, a style of plain values and a counted pointer: moved as bytes when a list grows.
Q_DECLARE_TYPEINFO(tirven::NoteRun, Q_RELOCATABLE_TYPE);
