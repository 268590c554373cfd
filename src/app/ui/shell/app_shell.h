// The main window's frame around the six pages: the compact mini timer, the wide layout with the
// sidebar or the narrow one with the app bar and the bottom bar, the save-error banner, the
// removed-folders notice, the wallpaper and the ambient layers, and the navigation badges.
#pragma once

#include "base/clock.h"

#include <QWidget>

#include <memory>

namespace tirven {

class CompactWindow;
class SiteBlockerController;
class StudyController;
class TitleBarColor;
class UpdateController;

struct AppShellArgs {
    StudyController *study = nullptr;
    SiteBlockerController *siteBlocker = nullptr;
    /** None in verify mode: the sidebar shows no update button. */
    UpdateController *update = nullptr;
    std::shared_ptr<const CompactWindow> compactWindow;
    std::shared_ptr<const TitleBarColor> titleBar;
    Clock *clock = nullptr;
};

class AppShell final : public QWidget {
    Q_OBJECT

public:
    explicit AppShell(AppShellArgs args, QWidget *parent = nullptr);
    ~AppShell() override;

    /** Follows another study controller (the app root was given a new one). */
    void setStudy(StudyController &study);

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tirven
