/*
 * Shows the local profile's badge and save status on the settings page and runs the dialog that
 * edits the name, description and photo. A click or a pending request leads to openEditor and from
 * there to runEditor, a coroutine that copies the profile and data revision into a shared
 * ProfileEditor, builds the dialog around it and waits until it closes. Picking a photo and
 * applying both compare that snapshot with the controller first. Working values stay in the
 * ProfileEditor until applyEditor hands them to the controller. Listeners keep the badge and
 * status current, and the destructor takes them off again.
 */
#include "ui/pages/settings/local_profile_panel.h"

#include "application/study/study_controller.h"
#include "base/errors.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/local_profile_badge.h"
#include "ui/kit/local_profile_portrait.h"
#include "ui/kit/section_title.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/settings/profile_edit_request.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kErrorRed = 0xFFEE8383;
// Serves both as the badge's maximum width and as the width placeRow reckons with, so changing it
// also moves the point where the row turns vertical.
constexpr int kBadgeWidth = 250;
constexpr int kRowGap = 16;

// Built at the first call and returned by reference, so the pick and the apply show the same
// words.
const QString &staleText()
{
    static const QString text =
        u"O perfil ou a biblioteca mudou. Feche esta janela e abra novamente; nada foi sobrescrito."_s;
    return text;
}

// The label has no parent until a layout takes it. The accessible name is copied from the text
// here, so code that changes the text later has to set both, as refresh and refreshSaveStatus do.
QLabel *noteLabel(const QString &text, const QString &key, int size = 12, QRgb colour = TirColors::muted)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(size));
    setTextColor(label, QColor::fromRgba(colour));
    return label;
}

TirButton *editorButton(const QString &text, TirButtonKind kind, const QString &key)
{
    auto *button = new TirButton(text, kind);
    button->setObjectName(key);
    button->setAccessibleName(text);
    return button;
}

// One opening of the editor: what it started from, its working values and its controls. Shared by
// the dialog's callbacks and the photo pick, each of which may outlive the other.
struct ProfileEditor {
    // Weak pointers, because a photo pick can still be waiting when the panel or the controller is
    // destroyed.
    QPointer<LocalProfilePanel> panel;
    QPointer<StudyController> controller;
    LocalProfile profile;
    qint64 revision = 0;
    ProfilePhotoPicker pickPhoto;

    // The working photo. Empty means no photo, which applyEditor passes on as a removal; a
    // cancelled pick leaves the value as it was.
    std::optional<ProfilePhoto> photo;
    // Unset hides the error label; see refresh.
    std::optional<QString> error;
    // True while a pick is running. It locks choosing, removing and applying, so the photo cannot
    // change under an apply.
    bool preparing = false;
    // Cleared by runEditor once the dialog has gone, which tells a pick still in progress to drop
    // its result.
    bool open = true;

    // Null before the dialog is built and again once its widgets are destroyed, so code that uses
    // these checks them first.
    QPointer<QLineEdit> name;
    QPointer<QLineEdit> description;
    QPointer<LocalProfilePortrait> preview;
    QPointer<TirButton> choose;
    QPointer<TirButton> remove;
    QPointer<QLabel> errorLabel;
    QPointer<TirButton> save;

    // Still editing what it opened with: the panel on screen over the same controller, the same
    // library and the same profile. A restore that runs has not moved the revision yet, but the
    // controller drops every edit meanwhile without a word, so an apply would close as if saved.
    [[nodiscard]] bool current() const
    {
        // The order matters: the panel and the controller are tested for null before the later
        // terms use them.
        return panel && panel->isVisible() && controller && panel->controller() == controller.data()
            && !controller->isRestoring() && controller->dataRevision() == revision
            && controller->state()->profile() == profile;
    }

    // Pushes the working state to whichever controls exist. The name and description fields are
    // left out, so a refresh in the middle of editing does not touch what has been typed.
    void refresh() const
    {
        if (preview)
            preview->setPhoto(photo);
        if (choose) {
            const QString text = preparing ? u"Preparando…"_s : photo ? u"Trocar foto"_s : u"Escolher foto"_s;
            choose->setText(text);
            choose->setAccessibleName(text);
            choose->setEnabled(!preparing);
        }
        if (remove) {
            remove->setVisible(photo.has_value());
            remove->setEnabled(!preparing);
        }
        if (errorLabel) {
            errorLabel->setText(error.value_or(QString()));
            errorLabel->setAccessibleName(error.value_or(QString()));
            errorLabel->setVisible(error.has_value());
        }
        if (save)
            save->setEnabled(!preparing);
    }
};

// Takes the shared pointer by value, so the coroutine's frame keeps the editor alive across the
// wait even when the dialog closes first.
QCoro::Task<> choosePhoto(std::shared_ptr<ProfileEditor> editor)
{
    // Checked before the picture dialog opens, so the student is not asked to choose a file for an
    // editor that can no longer apply it.
    if (!editor->current()) {
        editor->error = staleText();
        editor->refresh();
        co_return;
    }
    editor->preparing = true;
    editor->error.reset();
    editor->refresh();
    std::optional<ProfilePhoto> photo;
    bool failed = false;
    try {
        // The call sits inside the try as well as the wait, so a picker that throws straight away
        // is handled like one that fails later.
        QCoro::Task<std::optional<ProfilePhoto>> picking = editor->pickPhoto();
        photo = co_await std::move(picking);
    } catch (const std::exception &) {
        // Whatever the file was, the student gets one clear message and keeps the working photo.
        failed = true;
    }
    // The dialog closed during the pick: there is nothing left to show the photo or an error in.
    if (!editor->open)
        co_return;
    // The profile or library may have moved during the wait, so it is tested again, and that
    // message wins over a failed file. A cancelled pick matches no branch and leaves photo and
    // error alone.
    if (!editor->current())
        editor->error = staleText();
    else if (failed)
        editor->error = u"Não foi possível preparar a foto. Escolha um PNG, JPEG ou WEBP estático válido."_s;
    else if (photo)
        editor->photo = std::move(photo);
    // Reached by success, failure, cancellation and a stale editor alike; without it the buttons
    // would stay disabled.
    editor->preparing = false;
    editor->refresh();
}

// Checks the snapshot, hands the working values to the controller and closes the dialog, in that
// order. When the editor is stale or a value is refused, the dialog stays open with the typed text
// in place.
void applyEditor(ProfileEditor &editor)
{
    if (editor.preparing || !editor.name || !editor.description)
        return;
    if (!editor.current()) {
        editor.error = staleText();
        editor.refresh();
        return;
    }
    try {
        // The last argument is true exactly when the working photo is empty, so clearing the photo
        // reaches the controller as an explicit request.
        editor.controller->setLocalProfile(editor.name->text(), editor.description->text(), editor.photo,
                                           !editor.photo.has_value());
    } catch (const FormatError &refused) {
        editor.error = refused.message();
        editor.refresh();
        return;
    }
    // The route is looked up from a widget inside the dialog, so the editor needs no pointer to
    // it. The result passed to pop is not read, as runEditor discards it.
    if (TirDialogRoute *route = TirDialogRoute::of(editor.name))
        route->pop(true);
}

// Lays out the dialog's content and stores its controls in the editor, where refresh finds them.
// The two fields come from the caller; the context widget supplies their look.
QWidget *editorBody(const std::shared_ptr<ProfileEditor> &editor, QLineEdit *name, QLineEdit *description,
                    QWidget *context)
{
    auto *body = new QWidget;
    body->setObjectName(u"profile-editor"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *preview = new LocalProfilePortrait(editor->photo, 32);
    preview->setObjectName(u"profile-photo-preview"_s);
    column->addWidget(preview, 0, Qt::AlignHCenter);
    editor->preview = preview;

    auto *photoRow = new QHBoxLayout;
    photoRow->setSpacing(8);
    photoRow->addStretch(1);
    TirButton *choose = editorButton(u"Escolher foto"_s, TirButtonKind::outlined, u"profile-photo-choose"_s);
    choose->setLeadingIcon(new TirLineIcon(TirLineGlyph::addPhoto));
    // With the body as context, the connection and its share of the editor go when the body is
    // destroyed. The discarded task runs on by itself.
    QObject::connect(choose, &QAbstractButton::clicked, body, [editor] {
        if (!editor->preparing)
            (void)choosePhoto(editor);
    });
    photoRow->addWidget(choose);
    editor->choose = choose;
    TirButton *remove = editorButton(u"Remover foto"_s, TirButtonKind::text, u"profile-photo-remove"_s);
    QObject::connect(remove, &QAbstractButton::clicked, body, [editor] {
        if (editor->preparing)
            return;
        // Clears the working copy; the stored photo stays until the student applies.
        editor->photo.reset();
        editor->refresh();
    });
    photoRow->addWidget(remove);
    editor->remove = remove;
    photoRow->addStretch(1);
    column->addLayout(photoRow);

    column->addWidget(noteLabel(u"Prévia com recorte central. Uma cópia pequena será salva só ao aplicar; o "
                                u"arquivo original não muda."_s,
                                u"profile-photo-note"_s));

    const KitFieldLook look = kitFieldLook(context);
    // Adds one captioned field to the column. The caption's key is derived from the field's:
    // "profile-name" gives "profile-name-label".
    const auto field = [&](QLineEdit *edit, const QString &label, const QString &hint, int limit,
                           const QString &key) {
        auto *pair = new QVBoxLayout;
        pair->setSpacing(6);
        auto *caption = noteLabel(label, key + u"-label"_s);
        caption->setWordWrap(false);
        pair->addWidget(caption);
        edit->setObjectName(key);
        edit->setAccessibleName(label);
        edit->setPlaceholderText(hint);
        // The field already holds the profile's text here, and QLineEdit cuts text longer than the
        // limit as well as stopping further typing.
        edit->setMaxLength(limit);
        edit->setFont(TirFonts::text(14));
        makeKitField(edit, look);
        caption->setBuddy(edit);
        pair->addWidget(edit);
        column->addLayout(pair);
    };
    field(name, u"Nome"_s, u"Como você quer aparecer"_s, int(LocalProfile::kMaxName), u"profile-name"_s);
    field(description, u"Descrição curta"_s, u"Ex.: Estudante"_s, int(LocalProfile::kMaxDescription),
          u"profile-description"_s);
    // "Next" on the name goes on to the description.
    QObject::connect(name, &QLineEdit::returnPressed, description,
                     [description] { description->setFocus(); });

    column->addWidget(noteLabel(u"Pode deixar os campos vazios. Isso não altera seus estudos."_s,
                                u"profile-fields-note"_s));
    // Made empty; the first refresh hides it because no error is set yet.
    auto *error = noteLabel(QString(), u"profile-edit-error"_s, 12, kErrorRed);
    column->addWidget(error);
    editor->errorLabel = error;
    return body;
}

} // namespace

// The badge and the status label are made before the listeners are added, because the callbacks
// use them.
LocalProfilePanel::LocalProfilePanel(StudyController &controller, ProfilePhotoPicker pickPhoto,
                                     ProfileEditRequest *request, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _pickPhoto(std::move(pickPhoto))
    , _request(request)
{
    setObjectName(u"local-profile-panel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SectionTitle(u"Seu perfil local"_s, new TirLineIcon(TirLineGlyph::personOutline)));

    _row = new QBoxLayout(QBoxLayout::LeftToRight);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(kRowGap);
    _badge = new LocalProfileBadge(controller.state()->profile());
    _badge->setObjectName(u"profile-badge"_s);
    _badge->setMaximumWidth(kBadgeWidth);
    _row->addWidget(_badge, 1);
    _edit = new TirButton(u"Editar perfil"_s, TirButtonKind::outlined);
    _edit->setObjectName(u"profile-edit"_s);
    _edit->setAccessibleName(u"Editar perfil"_s);
    _edit->setLeadingIcon(new TirLineIcon(TirLineGlyph::edit));
    connect(_edit, &QAbstractButton::clicked, this, [this] { openEditor(); });
    _row->addWidget(_edit, 0, Qt::AlignLeft | Qt::AlignVCenter);
    _row->addStretch(1);
    column->addLayout(_row);

    auto *privacy =
        noteLabel(u"Nome, descrição e foto são opcionais. Ficam neste dispositivo e no backup, sem "
                  u"conta, cadastro ou envio pela internet."_s,
                  u"profile-privacy-note"_s);
    // Line height needs rich text. The accessible name still holds the plain sentence, which is
    // escaped so that it cannot be read as markup.
    privacy->setText(
        u"<div style=\"line-height:150%\">%1</div>"_s.arg(privacy->accessibleName().toHtmlEscaped()));
    privacy->setTextFormat(Qt::RichText);
    column->addWidget(privacy);

    _saveStatus = noteLabel(QString(), u"profile-save-status"_s, 11);
    _saveStatus->setWordWrap(false);
    column->addWidget(_saveStatus);

    _listener = controller.addListener([this] { refresh(); });
    _saveListener = controller.saveStatus().addListener([this] { refreshSaveStatus(); });
    if (_request)
        _requestListener = _request->addListener([this] { serveRequest(); });
    // The label was made empty, so it is filled now instead of waiting for the first notice.
    refreshSaveStatus();
}

// The callbacks hold a plain pointer to this panel and so must be removed before it goes. A
// controller or request that was destroyed earlier has left its pointer null and is skipped.
LocalProfilePanel::~LocalProfilePanel()
{
    if (_controller) {
        _controller->removeListener(_listener);
        _controller->saveStatus().removeListener(_saveListener);
    }
    if (_request)
        _request->removeListener(_requestListener);
}

void LocalProfilePanel::refresh()
{
    if (_controller)
        _badge->setProfile(_controller->state()->profile());
}

void LocalProfilePanel::refreshSaveStatus()
{
    if (!_controller)
        return;
    QString text;
    // Starts muted on each call, so the red of a failed save goes away with the next status.
    QRgb colour = TirColors::muted;
    switch (_controller->saveStatus().value()) {
    case StateSaveStatus::saved:
        text = u"Salvo neste dispositivo"_s;
        break;
    case StateSaveStatus::pending:
    case StateSaveStatus::saving:
        text = u"Salvando neste dispositivo…"_s;
        break;
    case StateSaveStatus::failed:
        text = u"Falha ao salvar. Faça um backup antes de fechar."_s;
        colour = kErrorRed;
        break;
    }
    _saveStatus->setText(text);
    _saveStatus->setAccessibleName(text);
    setTextColor(_saveStatus, QColor::fromRgba(colour));
}

void LocalProfilePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeRow();
    // A request made while the page was opening waits for the panel's first frame on screen.
    QTimer::singleShot(0, this, [this] { serveRequest(); });
}

void LocalProfilePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRow();
}

// With a button hint 140 wide, the row needs 250 + 16 + 140 = 406 px: a panel 405 wide stacks the
// two, one 406 wide keeps them side by side.
void LocalProfilePanel::placeRow()
{
    // The button goes below the badge when both do not fit side by side.
    const int needed = kBadgeWidth + kRowGap + _edit->sizeHint().width();
    const auto direction = width() < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Setting the direction only on a change spares a new layout pass on each resize.
    if (_row->direction() != direction)
        _row->setDirection(direction);
}

// Runs on a new request and shortly after the panel is shown. The conditions are tested before
// take(), so a request that cannot be served yet is not used up.
void LocalProfilePanel::serveRequest()
{
    // A request met while an editor is open stays pending for the next one.
    if (!_request || !isVisible() || _editorOpen)
        return;
    if (_request->take())
        openEditor();
}

// The discarded task is the editor's whole life: runEditor goes on by itself until the dialog
// closes.
void LocalProfilePanel::openEditor()
{
    if (_editorOpen || !_controller)
        return;
    (void)runEditor();
}

QCoro::Task<> LocalProfilePanel::runEditor()
{
    // The panel may be destroyed while the dialog is open, so its members are used after the wait
    // only if this pointer still holds.
    QPointer<LocalProfilePanel> self(this);
    auto editor = std::make_shared<ProfileEditor>();
    editor->panel = this;
    editor->controller = _controller;
    // Profile and revision are copied together before the first wait, so both describe the same
    // moment for current().
    editor->profile = _controller->state()->profile();
    editor->revision = _controller->dataRevision();
    editor->pickPhoto = _pickPhoto;
    editor->photo = editor->profile.photo;

    // Set before the coroutine first waits, so a second click or request meanwhile is turned away
    // by openEditor.
    _editorOpen = true;
    _edit->setEnabled(false);

    // The dialog's two fields belong to this opening and go only after the dialog has gone.
    auto *name = new QLineEdit(editor->profile.name);
    auto *description = new QLineEdit(editor->profile.description);
    editor->name = name;
    editor->description = description;
    const TirDialogRoute::Builder build = [editor, name, description,
                                           this](TirDialogRoute &route) -> QWidget * {
        QWidget *body = editorBody(editor, name, description, this);
        TirButton *cancel = editorButton(u"Cancelar"_s, TirButtonKind::text, u"profile-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        TirButton *save = editorButton(u"Aplicar"_s, TirButtonKind::filled, u"profile-save"_s);
        QObject::connect(save, &QAbstractButton::clicked, body, [editor] { applyEditor(*editor); });
        editor->save = save;
        // Comes after the save button is stored, so the first refresh reaches the complete set of
        // controls.
        editor->refresh();
        route.setInitialFocus(name);
        return new TirAlertDialog(u"Editar perfil local"_s, body, {cancel, save}, true, 360);
    };
    QCoro::Task<QVariant> shown = showOwnedDialog(build, this, {name, description});
    (void)co_await std::move(shown);
    // Done before the panel is checked, because a running pick shares the editor and reads this
    // flag even when the panel has gone.
    editor->open = false;
    if (!self)
        co_return;
    _editorOpen = false;
    _edit->setEnabled(true);
}

} // namespace tirven
