// The card manager: a table of the cards of a place, filtered by place, text and flag and sorted
// by any column, with a side pane for the chosen card when the panel is wide, marks for bulk
// work, and every action on one card or on the marked ones followed by a notice with undo. The
// table is a model over the cached rows; rows are painted only where they show.
#pragma once

#include "base/listenable.h"
#include "domain/flashcards/card_panel_rows.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedLayout;
class QTableView;
class QAbstractButton;

namespace tirven {

class FlashcardController;
class CardTableModel;
class TirButton;

/** The card editor as the side pane holds it: asked to keep or save its text before the panel
 *  moves away from its card. */
class CardPanelEditor : public QWidget {
public:
    using QWidget::QWidget;
    /** True when nothing changed or the changes were saved; false keeps the editor and its card. */
    virtual bool saveIfChanged() = 0;
};

struct CardPanelArgs {
    FlashcardController *cards = nullptr;
    /** Notifies when the disciplines may have changed; may be null. */
    ChangeNotifier *study = nullptr;
    /** The disciplines in the state's order. */
    std::function<QList<CardPanelDiscipline>()> readDisciplines;
    /** None: every discipline. */
    std::optional<CardScope> place;
    std::function<void()> onClose;
    /** The editor over the panel, in the narrow layout. */
    std::function<void(const FlashcardRef &)> onEdit;
    /** The side pane's editor of a card; `onClose` starts it over. None: no side editor. */
    std::function<CardPanelEditor *(const FlashcardRef &card, std::function<void()> onClose)> sideEditor;
    /** The cards-glass preference: the panel stands on the glass side card instead of the plain panel. */
    bool glass = false;
};

/**
 * Keys: "card-panel", "card-panel-close", "card-panel-unmark", "card-panel-count",
 * "card-panel-place", "card-panel-search", "card-panel-filter-<flag>", "card-panel-sort-<column>",
 * "card-panel-list", "card-panel-empty", "card-panel-split", "card-panel-pick",
 * "card-panel-flag-<flag>".
 */
class CardPanel final : public QWidget {
public:
    /** A body this wide or wider shows the side pane. */
    static constexpr int kWideBody = 860;

    explicit CardPanel(CardPanelArgs args, QWidget *parent = nullptr);
    ~CardPanel() override;

    [[nodiscard]] const QList<FlashcardRef> &rows() const { return _rows; }
    [[nodiscard]] const std::optional<CardScope> &place() const { return _filter.place; }
    [[nodiscard]] const std::optional<QString> &chosenId() const { return _chosenId; }
    [[nodiscard]] const QSet<QString> &marked() const { return _marked; }
    [[nodiscard]] QList<FlashcardRef> markedRows() const;
    [[nodiscard]] bool isWide() const { return _wide; }
    [[nodiscard]] qreal tableShare() const { return _tableShare; }
    [[nodiscard]] QTableView *table() const { return _table; }
    [[nodiscard]] CardPanelEditor *sideEditor() const { return _editor; }
    [[nodiscard]] QList<CardPanelPlace> places() const;

    // What the table, its headings and its menus do.

    void sortBy(CardColumn column);
    void click(const FlashcardRef &card, Qt::KeyboardModifiers modifiers);
    void choose(const FlashcardRef &card);
    void step(int delta);
    void unmark();
    /** The right-click menu's entries for the card's row. */
    [[nodiscard]] QList<std::pair<QString, QString>> menuEntries(const FlashcardRef &card) const;
    /** Runs a menu value ("edit", "move", "flag-<name>", "due", "delete") for the card's row. */
    QCoro::Task<> menuChosen(FlashcardRef card, QString value);
    /** Drags the splitter by `dx` pixels. */
    void dragSplitter(qreal dx);
    /** Leaves the manager as its close button does: the side editor saves its changes first,
     *  and a refused save keeps the manager open. */
    void close();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeading();
    QWidget *buildFilters();
    QWidget *buildTable();
    void refresh();
    void refreshPlaces();
    void refreshSide();
    void arrange();
    void arrangeColumns();
    bool letGo();
    void reload();
    bool onTableKey(QKeyEvent *event);
    void openMenu(const QPoint &viewportPos);
    void filterChanged();
    QCoro::Task<> runOne(FlashcardRef card, QString value);
    QCoro::Task<> manageMarked(FlashcardRef card, QString value);
    QCoro::Task<> move(FlashcardRef card, QList<FlashcardRef> cards);
    /** The undo of a change that left the library as it is now. */
    void offerUndo(const QString &message, std::function<void()> undo);

    CardPanelArgs _args;
    QPointer<FlashcardController> _cards;
    ListenerId _cardsListener = 0;
    ListenerId _studyListener = 0;
    QList<CardPanelDiscipline> _disciplines;
    CardPanelFilter _filter;
    CardPanelRows _cache;
    QList<FlashcardRef> _rows;
    QList<CardPanelPlace> _places;
    qreal _tableShare = 0.5;
    std::optional<QString> _chosenId;
    QSet<QString> _marked;
    std::optional<QString> _anchorId;
    bool _wide = false;
    int _rowHeight = 32;

    QLabel *_count = nullptr;
    TirButton *_unmark = nullptr;
    QComboBox *_placeBox = nullptr;
    QLineEdit *_search = nullptr;
    QList<QAbstractButton *> _flagFilters;
    QList<QAbstractButton *> _sortCells;
    QWidget *_headings = nullptr;
    QTableView *_table = nullptr;
    CardTableModel *_model = nullptr;
    QStackedLayout *_tableStack = nullptr;
    QLabel *_empty = nullptr;
    QWidget *_body = nullptr;
    QWidget *_tablePart = nullptr;
    QWidget *_split = nullptr;
    QWidget *_side = nullptr;
    QLabel *_pick = nullptr;
    QWidget *_sideCard = nullptr;
    QList<QAbstractButton *> _sideFlags;
    QPointer<CardPanelEditor> _editor;
    QString _editorCardId;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

/** Asks for the day of a card's next review, starting on its current one (today when none or
 *  past); the local midnight of the chosen day, or none. Keys "card-due-dialog",
 *  "card-due-<today|tomorrow|three|week|month>", "card-due-summary", "card-due-cancel",
 *  "card-due-save". */
[[nodiscard]] QCoro::Task<std::optional<DateTime>> askReviewDate(QWidget *context, FlashcardRef card,
                                                                 DateTime now);

} // namespace tirven
