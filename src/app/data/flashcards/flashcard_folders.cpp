/*
 * Adapts the real discipline folders to the small interface the flashcard store works with. Each
 * call is passed straight on, so paths, vanished disciplines and the queue stay those of the
 * shared object.
 */
#include "data/flashcards/flashcard_folders.h"

#include "data/folders/discipline_folders.h"

namespace tirven {

FlashcardFolders::~FlashcardFolders() = default;

namespace {

class RealFolders final : public FlashcardFolders {
public:
    explicit RealFolders(std::shared_ptr<DisciplineFolders> folders)
        : _folders(std::move(folders))
    {
    }

    QString root() const override { return _folders->root(); }
    QString folder(const QString &disciplineId) override { return _folders->folder(disciplineId); }
    QSet<QString> gone() const override { return _folders->gone(); }
    QCoro::Task<> guard(std::function<QCoro::Task<>()> operation) override
    {
        return _folders->guard(std::move(operation));
    }

private:
    std::shared_ptr<DisciplineFolders> _folders;
};

} // namespace

std::shared_ptr<FlashcardFolders> flashcardFoldersOf(std::shared_ptr<DisciplineFolders> folders)
{
    // No folders give no adapter, so a RealFolders made here has folders to call.
    if (!folders)
        return nullptr;
    return std::make_shared<RealFolders>(std::move(folders));
}

} // namespace tirven
