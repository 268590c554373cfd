// The sessions page: the heading with the queue's tools, the overview of the selected
// discipline, the block queue as cards or a list, and the side column with the notice board and
// the materials. It follows the controller itself; the shell hands it the view and the actions.
#pragma once

#include "base/clock.h"
#include "ui/pages/sessions/session_view.h"

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tirven {

class BinaryMessenger;
class SiteBlockerController;
class StudyController;
struct MaterialsPanelServices;

struct SessionsPageArgs {
    StudyController *controller = nullptr;
    /** Opens the flashcards of one discipline, given its id. */
    std::function<void(const QString &disciplineId)> openDisciplineCards;
    SiteBlockerController *siteBlocker = nullptr;
    /** Opens the planning tab of the progress page. */
    std::function<void()> openPlanning;
    SessionView view = SessionView::cards;
    /** Called with the chosen view, also when it is the current one. */
    std::function<void(SessionView)> changeView;
    /** Enters the compact mini timer for one block, given its id. */
    std::function<void(const QString &blockId)> enterCompact;
    Clock *clock = nullptr;
    /** The text scaler's factor for a font size of 1. */
    qreal textScale = 1;
    /** The host gives the page a bounded height (see `hasFixedColumns`): each column scrolls. */
    bool boundedHeight = false;
    /** The host's channels: the materials panel's clipboard and drops. */
    BinaryMessenger *messenger = nullptr;
    /** The materials panel's services; none: the system's, over `messenger`. Without either the
        side column has no materials panel. */
    std::shared_ptr<const MaterialsPanelServices> materialServices;
};

class SessionsPage final : public QWidget {
    Q_OBJECT

public:
    /** The widths of the two columns side by side. */
    struct ColumnWidths {
        qreal queue = 0;
        qreal side = 0;
        friend bool operator==(const ColumnWidths &, const ColumnWidths &) = default;
    };

    explicit SessionsPage(SessionsPageArgs args, QWidget *parent = nullptr);
    ~SessionsPage() override;

    /** The page lays out its own fixed columns in a page area of `size` at `textScale`. */
    [[nodiscard]] static bool hasFixedColumns(QSizeF size, qreal textScale);
    /** Columns of the queue in a list `width` wide: 1 in the list view, else 1 per 270 px, at most 4. */
    [[nodiscard]] static int queueColumns(qreal width, SessionView view);
    /** The width of one cell when `columns` share `width` with 12 px between them. */
    [[nodiscard]] static qreal queueCellWidth(qreal width, int columns);
    /** The queue and side columns of a page `width` wide; in the bounded layout the queue
        column includes its own padding. Unbounded pages narrower than 920 stack them. */
    [[nodiscard]] static ColumnWidths columnWidths(qreal width, bool bounded);
    /** The finished heading's text and what assistive technology reads for `count` blocks. */
    [[nodiscard]] static QString finishedHeadingText(qsizetype count);
    [[nodiscard]] static QString finishedHeadingSpoken(qsizetype count);

    void setView(SessionView view);
    void setBoundedHeight(bool bounded);
    void setTextScale(qreal textScale);

    [[nodiscard]] SessionView view() const;
    /** The width decides the layout: the columns never hold the page wide. */
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};

} // namespace tirven
