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

class SiteBlockerController;
class StudyController;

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
};

class SessionsPage final : public QWidget {
    Q_OBJECT

public:
    explicit SessionsPage(SessionsPageArgs args, QWidget *parent = nullptr);
    ~SessionsPage() override;

    /** The page lays out its own fixed columns in a page area of `size` at `textScale`. */
    [[nodiscard]] static bool hasFixedColumns(QSizeF size, qreal textScale);

    void setView(SessionView view);
    void setBoundedHeight(bool bounded);
    void setTextScale(qreal textScale);

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};

} // namespace tirven
