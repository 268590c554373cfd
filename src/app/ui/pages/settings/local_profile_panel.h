// The settings' local profile panel: the name, short description and photo of the person who
// uses this computer, kept in the study state and in backups, never sent anywhere. It shows the
// profile's badge and the save status and opens the editor, one at a time. An editor remembers
// the profile and the data revision it opened with and refuses to pick or apply once either
// moved (a restore, an edit from elsewhere), so a stale editor never overwrites newer data.
#pragma once

#include "base/listenable.h"
#include "domain/settings/profile_photo.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;

namespace tirven {

class LocalProfileBadge;
class ProfileEditRequest;
class StudyController;
class TirButton;

/** Opens the picture dialog and prepares the photo; none when cancelled. */
using ProfilePhotoPicker = std::function<QCoro::Task<std::optional<ProfilePhoto>>()>;

/**
 * Keys: "local-profile-panel", "profile-edit", "profile-save-status"; in the editor
 * "profile-editor", "profile-photo-preview", "profile-photo-choose", "profile-photo-remove",
 * "profile-name", "profile-description", "profile-edit-error", "profile-cancel", "profile-save".
 */
class LocalProfilePanel final : public QWidget {
    Q_OBJECT

public:
    /** `request` may be null (nothing asks for the editor). */
    LocalProfilePanel(StudyController &controller, ProfilePhotoPicker pickPhoto, ProfileEditRequest *request,
                      QWidget *parent = nullptr);
    ~LocalProfilePanel() override;

    /** Opens the editor unless one is open already. */
    void openEditor();
    [[nodiscard]] bool isEditorOpen() const { return _editorOpen; }
    [[nodiscard]] StudyController *controller() const { return _controller; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshSaveStatus();
    void serveRequest();
    void placeRow();
    QCoro::Task<> runEditor();

    QPointer<StudyController> _controller;
    ProfilePhotoPicker _pickPhoto;
    QPointer<ProfileEditRequest> _request;
    ListenerId _listener = 0;
    ListenerId _saveListener = 0;
    ListenerId _requestListener = 0;
    bool _editorOpen = false;

    QBoxLayout *_row = nullptr;
    LocalProfileBadge *_badge = nullptr;
    TirButton *_edit = nullptr;
    QLabel *_saveStatus = nullptr;
};

} // namespace tirven
