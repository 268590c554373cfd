/*
 * Checks and builds the descriptive record of a note image; the pixels themselves are never
 * touched. Both factories end in the same check: `placed` first rewrites its texts as they would
 * read back from UTF-8, then hands them to `make`, which either returns a complete record or
 * throws. `copyWith` does not go through that check.
 */
#include "domain/notes/note_image.h"

#include "base/errors.h"
#include "base/text.h"

using namespace Qt::StringLiterals;

namespace tirven {

bool isValidNoteImageId(QStringView id)
{
    if (id.isEmpty() || id.size() > 80)
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}

NoteImage NoteImage::make(const NoteImageFields &f)
{
    // The sizes are compared while still 64-bit. A width of 4294967297 therefore fails the 1600
    // limit here, whereas the cast to int below would have turned it into an acceptable 1.
    const bool valid = isValidNoteImageId(f.id) && !f.name.isEmpty() && f.name.size() <= 160
        && f.caption.size() <= 500 && f.width >= 1 && f.width <= 1600 && f.height >= 1 && f.height <= 1600
        && f.displayWidth >= kMinDisplayWidth && f.displayWidth <= kMaxDisplayWidth;
    if (!valid)
        throw FormatError(u"Imagem de anotação inválida."_s);
    return NoteImage{.id = f.id,
                     .name = f.name,
                     .width = static_cast<int>(f.width),
                     .height = static_cast<int>(f.height),
                     .caption = f.caption,
                     .displayWidth = static_cast<int>(f.displayWidth)};
}

NoteImage NoteImage::placed(const QString &id, const QString &name, int width, int height)
{
    // The file keeps UTF-8, into which an unpaired surrogate of a name is written as "?".
    const auto asStored = [](const QString &text) { return text::fromUtf8(text.toUtf8()); };
    return make({.id = asStored(id),
                 .name = asStored(name),
                 .width = width,
                 .height = height,
                 .caption = QString(),
                 .displayWidth = kNewDisplayWidth});
}

NoteImage NoteImage::copyWith(int displayWidth) const
{
    NoteImage copy = *this;
    copy.displayWidth = displayWidth;
    return copy;
}

} // namespace tirven
