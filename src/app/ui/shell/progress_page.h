// The progress page: its heading, the tab switch between the studied time and the planning, and
// the tab's content (the planning page; the studied-time tab is not built yet and shows nothing).
#pragma once

#include "base/clock.h"

#include <QWidget>

#include <functional>

namespace tirven {

class BinaryMessenger;
class LazySectionDeck;
class PlanningPage;
class StudyController;
class TirButton;

enum class ProgressTab { studied, planning };

class ProgressPage final : public QWidget {
public:
    /** `changeTab` receives the user's choice; the page shows the tab it is given. Without
        `messenger` (the host's channels) the planning tab has no documents panel. */
    ProgressPage(StudyController &controller, ProgressTab tab, std::function<void(ProgressTab)> changeTab,
                 Clock &clock, qreal textScale, BinaryMessenger *messenger = nullptr,
                 QWidget *parent = nullptr);

    [[nodiscard]] ProgressTab tab() const { return _tab; }
    void setTab(ProgressTab tab);
    /** The planning page, once its tab was shown. */
    [[nodiscard]] PlanningPage *planningPage() const { return _planning; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fit();
    [[nodiscard]] PlanningPage *buildPlanning();

    StudyController &_controller;
    Clock &_clock;
    qreal _textScale;
    BinaryMessenger *_messenger;
    ProgressTab _tab;
    std::function<void(ProgressTab)> _changeTab;
    TirButton *_studied;
    TirButton *_planningTab;
    LazySectionDeck *_deck;
    PlanningPage *_planning = nullptr;
};

} // namespace tirven
