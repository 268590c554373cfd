#include "application/study/card_image_reader.h"

#include "application/study/study_controller.h"
#include "base/errors.h"
#include "data/notes/note_image_store.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

std::function<QCoro::Task<QByteArray>(QString id)> cardImageReader(StudyController &study)
{
    const QPointer<StudyController> owner(&study);
    return [owner](QString id) -> QCoro::Task<QByteArray> {
        FileNoteImageStore *store = owner ? owner->imageStore() : nullptr;
        if (!store)
            throw FormatError(u"Imagem indisponível."_s);
        // A copy: the store's folder is its state, and the copy outlives a store let go meanwhile.
        const FileNoteImageStore copy = *store;
        co_return co_await copy.read(std::move(id));
    };
}

} // namespace tirven
