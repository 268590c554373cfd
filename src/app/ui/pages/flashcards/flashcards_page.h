// The flashcards page: the heading with the daily limit of new cards, the library's load or save
// error, and one content box with the empty state, the card tree of the shown disciplines with
// the selected place's actions, or an overlay (review, card manager, editor). The page keeps view
// state only (selected place, open overlay, expansion, filter); every change of cards and topics
// goes through the flashcard controller, and a failed load leaves the library read-only.
#pragma once

#include "application/flashcards/flashcard_import_args.h"
#include "base/clock.h"
#include "base/listenable.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

class FlashcardController;
class PageHeading;
struct CardCounts;
struct CardTreeNode;
class TirIconButton;

/** A discipline of the study state as the page needs it. */
struct FlashcardsPageDiscipline {
    QString id;
    QString name;
    quint32 color = 0;
};

/** What the page reads of the study state, taken anew at each change. */
struct FlashcardsPageStudy {
    /** In the state's order. */
    QList<FlashcardsPageDiscipline> disciplines;
    /** The ids of `disciplines` in the app's alphabetical order of disciplines. */
    QList<QString> sortedIds;
    /** The disciplines with a block in the session queue. */
    QSet<QString> sessionIds;
};

/** The place the card editor works on; no card means a new card there. */
struct FlashcardsEditing {
    FlashcardRef card;
    CardScope place;
};

/** What an overlay is given: its place and how it hands control back to the page. */
struct FlashcardsOverlayArgs {
    CardScope place;
    /** The review's title: the discipline's name and the topic path. */
    QString title;
    /** Editor only: the card, none for a new one. */
    FlashcardRef card;
    std::function<void()> onClose;
    /** Review: opens the manager over it. */
    std::function<void()> onManage;
    /** Review: a new card in the place. */
    std::function<void(const CardScope &)> onAdd;
    /** Review and manager: the editor on a card in its own place. */
    std::function<void(const FlashcardRef &)> onEdit;
};

/**
 * The screens the page stacks over its tree. Each is optional: without a builder the page does
 * not open that overlay, and the action that would open it only selects its place.
 */
struct FlashcardsOverlays {
    std::function<QWidget *(FlashcardsOverlayArgs)> review;
    std::function<QWidget *(FlashcardsOverlayArgs)> manager;
    std::function<QWidget *(FlashcardsOverlayArgs)> editor;
    /** Runs the close of an editor that `editor` made, which asks before it drops unsaved text
     *  and ends with the editor's `onClose` unless the student keeps writing. */
    std::function<void(QWidget *editor)> closeEditor;
    /** Runs the close of a card manager that `manager` made, which first saves what its side
     *  editor changed and ends with the manager's `onClose` unless that save is refused. */
    std::function<void(QWidget *manager)> closeManager;
};

struct FlashcardsPageArgs {
    /** Null when the app runs without a flashcard library: the page is then empty. */
    FlashcardController *cards = nullptr;
    /** Notifies on every change of the study state; may be null. */
    ChangeNotifier *study = nullptr;
    std::function<FlashcardsPageStudy()> readStudy;
    /** The import dialog's arguments, starting at a place or at none. */
    std::function<FlashcardImportArgs(std::optional<CardScope> destination)> importArgs;
    /** The save dialog of the export; the system's when empty. */
    std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)> chooseExportFile;
    FlashcardsOverlays overlays;
    /** Runs the 60 s refresh of the counts; the system clock when null. */
    Clock *clock = nullptr;
};

class FlashcardsPage final : public QWidget {
public:
    explicit FlashcardsPage(FlashcardsPageArgs args, QWidget *parent = nullptr);
    ~FlashcardsPage() override;

    /** The load error, else the save error, else the load notice (key "flashcards-error"). */
    [[nodiscard]] QLabel *errorLabel() const { return _error; }
    /** The place the tree and the place actions work on: the selected place while its
     *  discipline is shown and its topic belongs to it, else the first shown discipline. */
    [[nodiscard]] std::optional<CardScope> place() const;
    [[nodiscard]] const std::optional<CardScope> &studying() const { return _studying; }
    [[nodiscard]] const std::optional<FlashcardsEditing> &editing() const { return _editing; }
    [[nodiscard]] bool managing() const { return _managing; }
    [[nodiscard]] const QSet<QString> &expanded() const { return _expanded; }
    [[nodiscard]] bool sessionOnly() const { return _sessionOnly; }
    /** How many times the page body was rebuilt. */
    [[nodiscard]] qint64 rebuilds() const { return _rebuilds; }
    /** "Disciplina > Assunto > Subassunto"; the discipline's name alone for a discipline. */
    [[nodiscard]] QString title(const CardScope &place) const;

    // The page's actions, as the tree, its menus and its buttons run them.

    /** The row's place selected; the review opens when the place holds a card. */
    void study(const CardScope &place);
    void edit(const CardScope &place, FlashcardRef card = {});
    QCoro::Task<> addTopic(CardScope place);
    QCoro::Task<> renameTopic(QString topicId);
    QCoro::Task<> deleteTopic(QString topicId);
    QCoro::Task<> importCards(std::optional<CardScope> place);
    QCoro::Task<> exportCards();
    QCoro::Task<> showCards(CardScope place);
    /** Moves a dragged topic onto a row's place, with the undo notice. */
    void moveTopic(const QString &topicId, const CardScope &target, const QString &targetName);
    /** The value of a row menu's item ("study", "cards", "add-card", …). */
    void treeAction(const CardScope &place, const QString &value);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tree;
    struct TreeRow;

    [[nodiscard]] QString signature() const;
    [[nodiscard]] QList<FlashcardsPageDiscipline>
    shownDisciplines(bool sessionOnly, QList<FlashcardsPageDiscipline> *others) const;
    [[nodiscard]] std::optional<CardScope> placeFor(bool sessionOnly) const;
    void studyChanged();
    void cardsChanged();
    void open(const CardScope &place);
    /** Takes the sidebar's review request, unless an open editor must close first. */
    void takeReviewRequest();
    /** The shown overlay layer whose key starts with `keyPrefix`, or null. */
    [[nodiscard]] QWidget *overlayLayer(const QString &keyPrefix) const;
    void closeOverlays();
    void rebuild();
    void buildContent();
    QWidget *buildTree();
    TirIconButton *searchButton(bool open);
    void fillTree();
    [[nodiscard]] TreeRow buildRow(const CardTreeNode &node, const CardCounts &counts, bool selected,
                                   bool expanded);
    void orderFocus();
    /** `left`: the line of new cards left today, empty without a daily limit. */
    QWidget *buildActions(const CardScope &place, const QString &left);
    void fillOverlays();
    [[nodiscard]] static QString placeKey(const CardScope &place);
    void place(QWidget *content, bool fillsRoom);
    void arrange();
    void refreshHeading();
    [[nodiscard]] qreal room() const;
    /** The least height of the tree card `width` wide: its header, a list of a few rows and,
     *  whole, what stands under the list at that width. */
    [[nodiscard]] int treeCardFloor(int width) const;

    FlashcardsPageArgs _args;
    QPointer<FlashcardController> _cards;
    ListenerId _cardsListener = 0;
    ListenerId _studyListener = 0;
    FlashcardsPageStudy _study;

    QSet<QString> _expanded;
    // The node whose toggle was just pressed: its new row turns the chevron.
    QString _turning;
    QString _filter;
    std::optional<CardScope> _selectedPlace;
    std::optional<CardScope> _studying;
    std::optional<FlashcardsEditing> _editing;
    bool _managing = false;
    bool _filtering = false;
    bool _sessionOnly = true;
    bool _exporting = false;
    /** The review request whose close was already asked for, and of which layer. */
    quint64 _reviewAsked = 0;
    QPointer<QWidget> _reviewAskedOf;
    QString _lastSignature;
    qint64 _rebuilds = 0;
    /** What the content box shows now: "empty", "tree", "overlays" or "none". */
    QString _shown;

    PageHeading *_heading = nullptr;
    TirIconButton *_limit = nullptr;
    QLabel *_error;
    QWidget *_box;
    QVBoxLayout *_boxLayout;
    QWidget *_content = nullptr;
    bool _fillsRoom = false;
    std::unique_ptr<Tree> _tree;
    Timer _refresh;
};

} // namespace tirven
