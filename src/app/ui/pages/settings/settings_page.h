// The settings page: the local profile, personalization (character, theme, wallpaper, effects), the backup of
// all data and the about panel with updates and licences. It holds little logic: it reads the preferences
// from the study controller, opens the personalization windows, runs the wallpaper import one at a time and
// the backup actions one at a time, each with its notice.
#pragma once

#include "application/backup/backup_files.h"
#include "domain/settings/wallpaper_files.h"
#include "ui/pages/settings/local_profile_panel.h"
#include "ui/pages/settings/settings_section.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class ProfileEditRequest;
class StudyController;
class UpdateController;
template<class T>
class ValueNotifier;

struct SettingsPageArgs {
    StudyController *controller = nullptr;
    /** The one section to show (the wide layout); none shows them all, one below the other. */
    std::optional<SettingsSection> section;
    /** Whether the online account is on (its section is listed). */
    bool withAccount = false;
    /** The backup file dialogs. */
    std::shared_ptr<const FileSelectorBackupFiles> backupFiles;
    /** The sidebar's requests to open the profile editor; may be null. */
    ProfileEditRequest *profileEditRequest = nullptr;
    /** Opens the picture dialog and prepares the chosen file; none when cancelled. */
    std::function<QCoro::Task<std::optional<WallpaperFiles>>()> pickWallpaper;
    /** Opens the picture dialog and prepares the profile photo; none when cancelled. */
    ProfilePhotoPicker pickProfilePhoto;
    /** The app's update controller; none: the about panel shows no update section. */
    UpdateController *update = nullptr;
    /** The display's size in physical pixels; none reads the window's screen. */
    std::function<QSize()> displaySize;
    /** Makes the online account's panel content; none: the account section shows nothing. */
    std::function<QWidget *()> accountPanel;
};

/** Keys: "settings-section-<name>" per panel; "open-character", "open-theme", "open-wallpaper",
 *  "settings-accent-hint", "settings-smoke", "settings-butterflies", "settings-embers",
 *  "settings-session-alarm-info"; "backup-save-file", "backup-restore-file", "backup-copy",
 *  "backup-restore"; "settings-licenses". */
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(SettingsPageArgs args, QWidget *parent = nullptr);
    ~SettingsPage() override;

    /** Shows one section, cross-fading to it, or all of them. */
    void setSection(std::optional<SettingsSection> section);
    [[nodiscard]] std::optional<SettingsSection> section() const;
    /** While every section is shown, scrolls the page's view to that section's panel once the
     *  layout has settled. */
    void revealSection(SettingsSection section);

    /** True while a backup save or restore runs. */
    [[nodiscard]] bool isBusy() const;
    /** True while a wallpaper import runs. */
    [[nodiscard]] ValueNotifier<bool> &preparing() const;
    /** "Tamanho ideal: …" for the display the page is on. */
    [[nodiscard]] QString wallpaperSizeHint() const;

    /** The page's wallpaper actions (also the wallpaper window's). */
    QCoro::Task<> pickWallpaper();
    QCoro::Task<> useCustomWallpaper();

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tirven
