// The card editor: the three rich sides of one flashcard (front, back, hint) edited with the note
// editor's fields and toolbar, the card's kind (normal, cloze, picture masks), its place, and the
// checks and writes of a save through the flashcard controller. Shown over the flashcards page or
// embedded as the card manager's side editor; it leaves only through its close callback.
#pragma once

#include "application/editor/note_editing_controller.h"
#include "application/editor/note_pens.h"
#include "application/notes/note_clipboard.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard.h"
#include "domain/notes/note_math.h"
#include "ui/editor/note_blocks_editor.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QVBoxLayout;
class QBoxLayout;

namespace tirven {

class FlashcardController;
class NoteFormatToolbar;
class NoteToolButton;
class OcclusionEditor;
class StudyController;
class TirButton;

enum class CardMode { normal, cloze, image };

/** "Cards normais", "Omissão de palavras", "Omissão de partes da imagem". */
[[nodiscard]] QString cardModeMenuText(CardMode mode);
/** "Normal", "Palavras", "Imagem". */
[[nodiscard]] QString cardModeButtonText(CardMode mode);
/** "normal", "cloze", "image". */
[[nodiscard]] QString cardModeName(CardMode mode);

struct FlashcardEditorArgs {
    /** The disciplines, the image store and the storing of pasted images. */
    StudyController *study = nullptr;
    FlashcardController *cards = nullptr;
    /** Where a new card goes. */
    CardScope scope;
    /** None: a new card. */
    FlashcardRef card;
    /** Removes the editor; called after a save and on close. */
    std::function<void()> onClose;
    bool glass = false;
    /** The note clipboard reader. */
    std::function<QCoro::Task<NoteClipboardContent>()> readClipboard;
    /** The picture of an image-mask card from a file; none when cancelled. Unset: the system's
     *  file dialog. */
    std::function<QCoro::Task<std::optional<ImportedNoteImage>>()> pickImage;
    /** The card manager's side editor. */
    bool embedded = false;
    /** The user's text scale, which the toolbar's menus follow. */
    qreal textScale = 1;
};

/**
 * Keys: "card-editor" (or "card-panel-editor" embedded), "card-editor-close", "card-editor-topic",
 * "card-editor-mode", "card-mode-<mode>", "card-editor-cloze", "card-editor-scroll",
 * "card-editor-front", "card-editor-back", "card-editor-hint" (each side's first field),
 * "card-editor-pin-<side>", "card-editor-error", "card-editor-added", "card-editor-cancel",
 * "card-editor-save-next", "card-editor-save"; the picture area of image mode: "card-occlusion-area",
 * "card-occlusion-empty", "card-occlusion-pick", "card-occlusion-count", "card-occlusion-remove",
 * "card-occlusion-replace" and the mask drawing control (see OcclusionEditor).
 */
class FlashcardEditor final : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxSideLength = 20'000;
    static constexpr qsizetype kMaskHistory = 100;

    explicit FlashcardEditor(FlashcardEditorArgs args, QWidget *parent = nullptr);
    ~FlashcardEditor() override;

    [[nodiscard]] NoteEditingController &front() const { return *_front; }
    [[nodiscard]] NoteEditingController &back() const { return *_back; }
    [[nodiscard]] NoteEditingController &hint() const { return *_hint; }
    [[nodiscard]] NoteEditingController *active() const { return _active; }
    [[nodiscard]] CardMode mode() const { return _mode; }
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }
    [[nodiscard]] int created() const { return _created; }
    [[nodiscard]] bool isDirty() const { return _dirty; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isWide() const { return _wide; }
    [[nodiscard]] qreal imageWidth() const { return _imageWidth; }
    /** The width an image of a side is shown at: its record's, within the room of a field. */
    [[nodiscard]] qreal shownImageWidth(const NoteImage &record) const;
    [[nodiscard]] const CardScope &place() const { return _place; }
    /** The places the chooser offers, with their labels. */
    [[nodiscard]] QList<std::pair<CardScope, QString>> places() const;
    [[nodiscard]] bool isPinned(const NoteEditingController &side) const;

    /** Saves unsaved changes; true when there were none or they were saved (the editor then
     *  closed), false when a check refused them (its message shows). */
    bool saveIfChanged();
    /** Checks and saves; `another` keeps the editor open for a new card. */
    void save(bool another);
    /** Leaves, asking first when something is unsaved. */
    QCoro::Task<> close();
    void setMode(CardMode mode);
    void markCloze();
    QCoro::Task<> paste(NoteEditingController *side);
    void choosePlace(const CardScope &place);
    void togglePin(NoteEditingController *side);
    void setActive(NoteEditingController *side);
    /** Records what a menu or dialog tool opens on. */
    void captureTool();
    /** Runs a tool's change on the recorded text, or says that the card changed meanwhile. */
    void applyTool(const std::function<void()> &change);
    QCoro::Task<> insertMath(NoteMathKind kind, std::optional<NoteMath> initial = std::nullopt);
    /** Opens the formula at `offset` of `side` in the formula dialog; its result replaces it. */
    QCoro::Task<> editMath(NoteEditingController *side, qsizetype offset);
    QCoro::Task<> insertFormula();
    void toggleEraser();
    [[nodiscard]] bool isErasing() const { return _eraser; }
    /** An eraser stroke is under way in the fields. */
    [[nodiscard]] bool isStroking() const { return _stroke; }

    // Image mode: the picture and its masks.
    [[nodiscard]] const NoteImageRef &picture() const { return _picture; }
    [[nodiscard]] const QList<CardMask> &masks() const { return _masks; }
    [[nodiscard]] qsizetype maskUndoSteps() const { return _maskHistory.size(); }
    [[nodiscard]] int firstMask() const { return _firstMask; }
    [[nodiscard]] OcclusionEditor *occlusion() const { return _occlusion; }
    QCoro::Task<> pickPicture();
    QCoro::Task<> pastePicture();
    /** Takes a whole new mask list (and a new picture when given), keeping the old pair for undo. */
    void setMasks(const QList<CardMask> &masks, std::optional<NoteImageRef> picture = std::nullopt);
    /** Removes the mask selected in the drawing control, or says to pick one first. */
    void removeMask();
    /** Puts back the picture and masks as they were before the last change. */
    void undoMasks();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Side;
    struct ToolCapture {
        NoteTextRange composing;
        NoteDocumentRef document;
        NoteTextSelection selection;
        NoteEditingController *controller = nullptr;
    };

    [[nodiscard]] Side &sideOf(const NoteEditingController *controller) const;
    NoteEditingController *makeSide(const NoteDocumentRef &document);
    void sideChanged();
    bool onKey(NoteEditingController *side, QKeyEvent *event);
    QWidget *buildField(Side &side, const QString &key, int minLines);
    void buildToolbar();
    void refresh();
    void notice(const QString &message);
    void fail(const QString &message, NoteEditingController *focus);
    void focusSide(NoteEditingController *side);
    /** The records of every image the sides may show. */
    [[nodiscard]] QList<NoteImageRef> imageRecords() const;
    /** A message when the edited card changed or went away since the editor opened it. */
    [[nodiscard]] std::optional<QString> staleCard() const;
    void followStroke(NoteEditingController *side);
    void erase(NoteEditingController *side);
    void endStroke(bool collapse);
    void saveOcclusion(bool another);
    QCoro::Task<> takePicture(bool fromClipboard);
    void usePicture(const NoteImageRef &record);
    bool onOcclusionKey(QKeyEvent *event);
    void buildPictureArea(QBoxLayout *column);
    void refreshPictureArea();
    void focusPictureArea();
    NoteEditingController *clearForNext(const QList<NoteEditingController *> &sides);
    void saved();
    /** What shows over an image run: the resizable image, or a text when its record is missing. */
    QWidget *imageWidget(const QString &id, qreal available, QWidget *existing);
    /** Every side shows its images again (a new width or new room). */
    void refreshImages();
    /** A side's image resized: its record takes the new display width. */
    void resizeImage(const QString &id, int width);
    void openModeMenu();
    bool pasteIsCurrent(NoteEditingController *side, const NoteDocumentRef &document,
                        const NoteTextSelection &selection) const;
    void restoreSelection(NoteEditingController *side, const NoteTextSelection &selection);

    FlashcardEditorArgs _args;
    QPointer<StudyController> _study;
    QPointer<FlashcardController> _cards;
    std::unique_ptr<Side> _sides[3];
    NoteEditingController *_front = nullptr;
    NoteEditingController *_back = nullptr;
    NoteEditingController *_hint = nullptr;
    NoteEditingController *_active = nullptr;
    NotePens _pens;
    QHash<QString, NoteImageRef> _images;
    QStringList _placeLabels;
    CardScope _place;
    CardMode _mode = CardMode::normal;
    NoteImageRef _picture;
    QList<CardMask> _masks;
    int _firstMask = 1;
    QList<std::pair<NoteImageRef, QList<CardMask>>> _maskHistory;
    std::optional<QString> _error;
    int _created = 0;
    QSet<const NoteEditingController *> _pinned;
    bool _dirty = false;
    bool _busy = false;
    bool _savedFlag = false;
    bool _wide = true;
    qreal _imageWidth = 480;
    bool _closing = false;
    bool _eraser = false;
    bool _stroke = false;
    bool _erasedInStroke = false;
    bool _erasing = false;
    std::optional<ToolCapture> _toolCapture;

    QVBoxLayout *_toolbarHolder = nullptr;
    NoteFormatToolbar *_toolbar = nullptr;
    QLabel *_title = nullptr;
    QComboBox *_topic = nullptr;
    QWidget *_topicBox = nullptr;
    TirButton *_modeButton = nullptr;
    QWidget *_cloze = nullptr;
    QWidget *_fieldsArea = nullptr;
    QWidget *_pictureArea = nullptr;
    QWidget *_pictureEmpty = nullptr;
    TirButton *_pick = nullptr;
    QWidget *_pictureShown = nullptr;
    OcclusionEditor *_occlusion = nullptr;
    QLabel *_maskCount = nullptr;
    TirButton *_removeMask = nullptr;
    TirButton *_replacePicture = nullptr;
    QLabel *_errorLabel = nullptr;
    QLabel *_added = nullptr;
    TirButton *_cancel = nullptr;
};

} // namespace tirven
