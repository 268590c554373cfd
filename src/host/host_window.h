// The main window: the frame with its caption, the engine that runs the app library in the
// content area, and the native channels the app calls. Hidden until the engine's first frame.
#pragma once

#include "host/alarm_sound_player.h"
#include "host/attention_flasher.h"
#include "host/compact_window.h"
#include "host/crystal_avatar_window.h"
#include "host/engine_project.h"
#include "host/engine_view_controller.h"
#include "host/file_drop_hook.h"
#include "host/note_clipboard_bridge.h"
#include "host/note_window_manager.h"
#include "host/site_blocker_client.h"
#include "host/system_display.h"
#include "host/user_data_protector.h"
#include "host/win32_window.h"

#include "base/method_channel.h"

#include <functional>
#include <memory>

namespace tirven {

class HostWindow final : public Win32Window {
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    /** The engine, while the window exists. */
    [[nodiscard]] EngineViewController *engine() const { return _engine.get(); }
    /** Called each time the window has been shown at the engine's first frame. */
    void setShownObserver(std::function<void()> observer) { _shownObserver = std::move(observer); }

    /** Replaceable system services (tests). */
    void setAlarmSoundPlayer(AlarmSoundPlayer player) { _alarm = std::move(player); }
    void setAttentionFlasher(AttentionFlasher flasher) { _attention = std::move(flasher); }

    /** The desktop avatar, while the window exists. */
    [[nodiscard]] CrystalAvatarWindow *avatar() const { return _avatar.get(); }
    /** Where the avatar's place on the desktop is kept (tests point it elsewhere before creation). */
    void setAvatarPositionFile(QString path) { _avatarPositionFile = std::move(path); }

    /** Reads the system's text scale and animation setting: at creation and whenever the
     *  desktop's settings change (tests set their own before creation). */
    void setDisplayReader(std::function<PlatformDisplay()> reader) { _readDisplay = std::move(reader); }
    /** Reads the display settings again and hands a change to the app and the avatar. */
    void displaySettingsChanged();

    /** The floating note windows opened from this window's engine. */
    [[nodiscard]] NoteWindowManager &noteWindows() { return _noteWindows; }

    /** The app's answer to the close request that is being asked, from the request's end. */
    void exitAnswered(AppExitResponse answer);

protected:
    bool onWindowCreated() override;
    void onWindowDestroyed() override;
    /** Activation and minimising reach the app as lifecycle changes. */
    void changeEvent(QEvent *event) override;
    /** A close first asks the app; the window closes once the app answers exit. */
    void closeEvent(QCloseEvent *event) override;
    /** A change of the desktop's theme or fonts: the display settings are read again. */
    bool event(QEvent *event) override;

private:
    void raiseLifecycle();

    EngineProject _project;
    std::unique_ptr<EngineViewController> _engine;
    AlarmSoundPlayer _alarm = AlarmSoundPlayer::system();
    AttentionFlasher _attention;
    CompactWindow _compact{this};
    UserDataProtector _protector;
    std::unique_ptr<MethodChannel> _compactChannel;
    std::unique_ptr<MethodChannel> _titleBarChannel;
    std::unique_ptr<MethodChannel> _protectedDataChannel;
    std::unique_ptr<MethodChannel> _alarmChannel;
    std::unique_ptr<MethodChannel> _attentionChannel;
    std::unique_ptr<SystemClipboard> _clipboard;
    std::unique_ptr<MethodChannel> _noteFragmentChannel;
    std::unique_ptr<MethodChannel> _noteClipboardChannel;
    std::unique_ptr<FileDropHook> _dropHook;
    std::unique_ptr<SiteBlockerClient> _siteBlocker;
    std::unique_ptr<MethodChannel> _siteBlockerChannel;
    NoteWindowManager _noteWindows;
    QString _avatarPositionFile;
    std::function<PlatformDisplay()> _readDisplay = [] { return systemDisplay(); };
    std::unique_ptr<CrystalAvatarWindow> _avatar;
    std::unique_ptr<MethodChannel> _avatarChannel;
    std::function<void()> _shownObserver;
    bool _exitAsking = false;
    bool _exitApproved = false;
};

} // namespace tirven
