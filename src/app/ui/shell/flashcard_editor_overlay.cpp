/*
 * Supplies flashcard editors in two forms: a standalone overlay for the page, and an embedded one
 * wrapped for the card manager's side. Both factories hold the study controller weakly and look up
 * its cards when an editor is opened. The messenger is captured as a plain pointer, so it must
 * outlive the factories and the editors they make.
 */
#include "ui/shell/flashcard_editor_overlay.h"

#include "application/notes/note_clipboard.h"
#include "application/study/study_controller.h"
#include "ui/editor/flashcard_editor.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tirven {

namespace {

std::function<QCoro::Task<NoteClipboardContent>()> clipboardReader(BinaryMessenger *messenger)
{
    return [messenger]() -> QCoro::Task<NoteClipboardContent> {
        // Without a messenger a paste finds empty content instead of failing.
        if (!messenger)
            co_return NoteClipboardContent{};
        co_return co_await readNoteClipboard(NoteClipboardAccess{.messenger = messenger});
    };
}

// Holds the embedded editor for the card manager, which knows only `saveIfChanged`.
class SideEditor final : public CardPanelEditor {
public:
    explicit SideEditor(FlashcardEditor *editor)
        : _editor(editor)
    {
        setObjectName(QStringLiteral("card-panel-side-editor"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The layout makes the editor a child of this widget, so deleting the wrapper deletes the
        // editor too.
        column->addWidget(editor);
    }
    // True means the manager may go on; with the editor already gone there is nothing left to
    // save, so it must not block the close.
    bool saveIfChanged() override { return !_editor || _editor->saveIfChanged(); }

private:
    QPointer<FlashcardEditor> _editor;
};

} // namespace

std::function<QWidget *(FlashcardsOverlayArgs)>
flashcardEditorOverlay(StudyController &study, BinaryMessenger *messenger, qreal textScale)
{
    const QPointer<StudyController> owner(&study);
    return [owner, messenger, textScale](FlashcardsOverlayArgs args) -> QWidget * {
        // The glass preference is read at opening time, so a later change affects only editors
        // opened afterwards.
        return new FlashcardEditor(FlashcardEditorArgs{
            .study = owner.data(),
            .cards = owner ? owner->flashcards() : nullptr,
            .scope = args.place,
            .card = args.card,
            .onClose = std::move(args.onClose),
            .glass = owner ? owner->state()->preferences().cardsGlass : false,
            .readClipboard = clipboardReader(messenger),
            .pickImage = {},
            .embedded = false,
            .textScale = textScale,
        });
    };
}

void closeFlashcardEditor(QWidget *editor)
{
    // Null or a widget of another type is ignored, and the result of the close is not passed on.
    if (auto *e = qobject_cast<FlashcardEditor *>(editor))
        (void)e->close();
}

std::function<CardPanelEditor *(const FlashcardRef &, std::function<void()>)>
cardPanelSideEditor(StudyController &study, BinaryMessenger *messenger, qreal textScale)
{
    const QPointer<StudyController> owner(&study);
    return [owner, messenger, textScale](const FlashcardRef &card,
                                         std::function<void()> onClose) -> CardPanelEditor * {
        // The scope comes from the card itself, not from the place the manager was opened on, so
        // the editor works in the card's own discipline and topic. The card reference must not be
        // null here, as it is read at once.
        return new SideEditor(new FlashcardEditor(FlashcardEditorArgs{
            .study = owner.data(),
            .cards = owner ? owner->flashcards() : nullptr,
            .scope = CardScope{card->disciplineId, card->topicId},
            .card = card,
            .onClose = std::move(onClose),
            .glass = false,
            .readClipboard = clipboardReader(messenger),
            .pickImage = {},
            .embedded = true,
            .textScale = textScale,
        }));
    };
}

} // namespace tirven
