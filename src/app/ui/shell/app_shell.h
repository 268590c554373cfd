// The main window's frame around the six pages: the compact mini timer, the wide layout with the
// sidebar or the narrow one with the app bar and the bottom bar, the save-error banner, the
// removed-folders notice, the wallpaper and the ambient layers, and the navigation badges.
#pragma once

#include "base/clock.h"
#include "domain/settings/wallpaper_files.h"
#include "platform/file_save_picker.h"

#include <QCoroTask>
#include <QPointer>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class AccountController;
class BinaryMessenger;
class ChatController;
class NoteWindowsController;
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
    /** The host's channels (the materials panel's clipboard and drops); none: no materials panel. */
    BinaryMessenger *messenger = nullptr;
    /** The online account and its chat; none without the online service (no badge, no sign-in). */
    AccountController *account = nullptr;
    ChatController *chat = nullptr;
    /** The text scaler's factor for a font size of 1. */
    qreal textScale = 1;
    /** Reads the custom wallpaper of one revision; none reads the controller's wallpaper store. */
    std::function<QCoro::Task<std::optional<WallpaperFiles>>(QPointer<StudyController>, qint64)>
        readWallpaper;
    /** The file dialogs of the settings page (pictures, backups); none opens the system's. */
    FileOpenPicker openFile;
    FileSavePicker saveFile;
    /** Opens pages in floating windows; none: the notes page opens none. */
    NoteWindowsController *noteWindows = nullptr;
};

class AppShell final : public QWidget {
    Q_OBJECT

public:
    explicit AppShell(AppShellArgs args, QWidget *parent = nullptr);
    ~AppShell() override;

    /** Follows another study controller (the app root was given a new one). */
    void setStudy(StudyController &study);

    /** The wide layout (sidebar) is used from a window width of 900. */
    [[nodiscard]] static bool isWide(qreal width) { return width >= 900; }
    /** The sidebar's width in a window `width` wide. */
    [[nodiscard]] static int sidebarWidth(qreal width) { return width >= 1200 ? 260 : 224; }
    /** From 750 high only the sidebar's upper part scrolls; below it the whole sidebar does. */
    [[nodiscard]] static bool isTall(qreal height) { return height >= 750; }

    /** The system's text scale changed: the sidebar's art is built for it and the pages follow it
     *  in place, keeping what is typed on them (above 1.3 the art is a small menu and the session
     *  controls leave their dense form). */
    void setTextScale(qreal scale);
    [[nodiscard]] qreal textScale() const;

    /** The page shown (0 sessions … 5 settings). */
    [[nodiscard]] int pageIndex() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tirven
