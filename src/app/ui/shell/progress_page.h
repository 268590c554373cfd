// The progress page: its heading, the tab switch between the studied time and the planning, and
// the tab's content: the studied time (the insights page) or the planning page, each built when
// first shown.
#pragma once

#include "base/clock.h"

#include <QSpacerItem>
#include <QWidget>

#include <functional>

namespace tirven {

class AccountController;
class BinaryMessenger;
class LazySectionDeck;
class PlanningPage;
class StudyController;
class ProgressTabButton;

enum class ProgressTab { studied, planning };

class ProgressPage final : public QWidget {
public:
    /** `changeTab` receives the user's choice; the page shows the tab it is given. Without
        `messenger` (the host's channels) the planning tab has no documents panel. */
    ProgressPage(StudyController &controller, ProgressTab tab, std::function<void(ProgressTab)> changeTab,
                 Clock &clock, qreal textScale, BinaryMessenger *messenger = nullptr,
                 AccountController *account = nullptr, QWidget *parent = nullptr);

    [[nodiscard]] ProgressTab tab() const { return _tab; }
    void setTab(ProgressTab tab);
    /** The planning page, once its tab was shown. */
    [[nodiscard]] PlanningPage *planningPage() const { return _planning; }
    /** Whether the tab buttons stand side by side in a switch `width` wide (else stacked). */
    [[nodiscard]] static bool tabsSideBySide(qreal width, qreal textScale);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fit();
    /** The tab buttons' height and the gap under the switch follow the session controls' density. */
    void followDensity();
    [[nodiscard]] PlanningPage *buildPlanning();

    StudyController &_controller;
    AccountController *_account;
    Clock &_clock;
    qreal _textScale;
    BinaryMessenger *_messenger;
    ProgressTab _tab;
    std::function<void(ProgressTab)> _changeTab;
    ProgressTabButton *_studied;
    ProgressTabButton *_planningTab;
    QSpacerItem *_gap = nullptr;
    LazySectionDeck *_deck;
    PlanningPage *_planning = nullptr;
};

} // namespace tirven
