// The description of one image placed in a note page or a flashcard; the PNG bytes live in the
// note-image store under the same id. No equality of its own: hold it as NoteImageRef.
#pragma once

#include "base/ref.h"

#include <QString>
#include <QStringView>

namespace tirven {

/** True for an image id of 1 to 80 lower-case letters, digits and hyphens. */
[[nodiscard]] bool isValidNoteImageId(QStringView id);

/** The fields of an image record as given, sizes not yet cut down to int (see NoteImage::make). */
struct NoteImageFields {
    QString id;
    QString name;
    qint64 width = 0;
    qint64 height = 0;
    QString caption;
    qint64 displayWidth = 0;
};

struct NoteImage {
    /** Logical pixels a note may show an image at. */
    static constexpr int kMinDisplayWidth = 120;
    static constexpr int kMaxDisplayWidth = 1000;
    /** The width a newly placed image is shown at. */
    static constexpr int kNewDisplayWidth = 480;

    QString id;
    /** 1 to 160 UTF-16 units: the name the image came with. */
    QString name;
    /** Pixel size of the stored PNG, 1 to 1600 each. */
    int width = 1;
    int height = 1;
    /** 0 to 500 UTF-16 units. */
    QString caption;
    /** Logical pixels, 120 to 1000. */
    int displayWidth = 120;

    /** The record with every limit checked: FormatError "Imagem de anotação inválida." for a
     *  value outside them. Every record read from a file is made here. */
    [[nodiscard]] static NoteImage make(const NoteImageFields &fields);

    /**
     * The record of an image just stored under `id`, at kNewDisplayWidth and without a caption,
     * held as the state file would give it back: made by `make`, so that it meets the rules of
     * a record read from the file (its FormatError), with its texts as they read back.
     */
    [[nodiscard]] static NoteImage placed(const QString &id, const QString &name, int width, int height);
    [[nodiscard]] static constexpr bool isValidDisplayWidth(int width)
    {
        return width >= kMinDisplayWidth && width <= kMaxDisplayWidth;
    }

    /** A copy shown at another width; unchecked (the callers keep it within 120 to 1000). */
    [[nodiscard]] NoteImage copyWith(int displayWidth) const;
};

using NoteImageRef = Ref<NoteImage>;

} // namespace tirven
