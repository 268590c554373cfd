// The settings page's local profile panel over a study controller in memory and a fake photo
// picker: the editor's photo, texts and refusals, a library or profile that moved under an open
// editor, the sidebar's edit requests and the save status line.
#include "ui/pages/settings/local_profile_panel.h"

#include "application/backup/study_backup_actions.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "data/settings/wallpaper_store.h"
#include "platform/settings/profile_photo_import.h"
#include "support/builders/controller_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/local_profile_badge.h"
#include "ui/kit/local_profile_portrait.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/settings/profile_edit_request.h"
#include "ui/pages/settings/settings_page.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// The panel has to show this text character for character, both when it refuses to pick and when
// it refuses to apply, so a change of wording there must be made here too.
const QString kStale =
    u"O perfil ou a biblioteca mudou. Feche esta janela e abra novamente; nada foi sobrescrito."_s;

// Goes through the same conversion to ProfilePhoto on each call, so two calls with one colour and
// side are expected to compare equal; the tests rely on that to check a stored photo against a
// newly built one.
ProfilePhoto photoOf(QColor colour, int side = 8)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return profilePhotoFromImage(image);
}

// The result is written through a reference once the export finishes, so the caller's string must
// outlive the task. The returned 0 carries no meaning; it only gives Started<int> a value.
QCoro::Task<int> exportText(StudyController &controller, QString &text)
{
    text = co_await StudyBackupActions::exportBackup(controller);
    co_return 0;
}

// The text is taken by value so that the coroutine frame owns it while the restore is suspended.
// The revision is read from the controller at the moment of the call, and the callback answers
// true at once.
QCoro::Task<int> restoreText(StudyController &controller, QString text)
{
    co_await StudyBackupActions::restoreBackup(controller, std::move(text), controller.dataRevision(),
                                               [] { return true; });
    co_return 0;
}

class LocalProfilePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reduced motion is set through a free function and outlives the fixture, which is why
        // TearDown switches it back for whatever test runs next.
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(1000, 900);
    }
    void TearDown() override
    {
        // Popping only starts the close; the route objects go away later through deferred
        // deletion. The loop below pushes those DeferredDelete events through explicitly, since a
        // plain processEvents call need not deliver them.
        for (TirDialogRoute *route : window.findChildren<TirDialogRoute *>())
            route->pop();
        EXPECT_TRUE(waitFor([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.findChildren<TirDialogRoute *>().isEmpty();
        }));
        // Deleting the page here takes it out of the window's children, so the window does not
        // delete it again. A test that never called open() leaves a null pointer, which delete
        // accepts.
        delete page;
        setReducedMotion(false);
    }

    SettingsPage &open(std::optional<SettingsSection> section = SettingsSection::profile)
    {
        page = new SettingsPage(
            SettingsPageArgs{
                .controller = &controller,
                .section = section,
                .profileEditRequest = &request,
                .pickProfilePhoto = [this]() -> QCoro::Task<std::optional<ProfilePhoto>> {
                    // Counted before the delay and before any failure, so a count of 0 proves the
                    // picker was never started, not just that it gave no photo.
                    ++pickerOpenings;
                    // The wait is in fake time, so the editor stays in its preparing state until a
                    // test advances the clock. With the 500 ms steps of runUntil, two steps reach
                    // the 1000 ms.
                    co_await delay(clock, 1'000);
                    if (pickerFails)
                        throw FormatError(u"Use uma imagem PNG, JPEG ou WEBP estático com até 8 MB."_s);
                    co_return std::optional<ProfilePhoto>(picked); // a copy: co_return moves from a member
                },
            },
            &window);
        page->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
        return *page;
    }

    template<class T = QWidget>
    T *find(const QString &key) const
    {
        // The search covers the whole tree under the window, so it reaches the page and the open
        // dialogs alike. A missing name or a widget of another type gives null.
        return window.findChild<T *>(key);
    }
    bool shown(const QString &key) const
    {
        const QWidget *w = find(key);
        // Visibility is judged relative to the window: it asks whether the widget or a parent
        // below the window is hidden, not whether the window itself is on screen.
        return w && w->isVisibleTo(&window);
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // Qt ignores click() on a disabled button, so without this check a test could go on as if
        // the action had happened. An ASSERT here leaves only this helper, not the calling test.
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
    bool editorShown() const
    {
        const auto routes = window.findChildren<TirDialogRoute *>();
        return std::any_of(routes.begin(), routes.end(), [](TirDialogRoute *r) {
            // A route that is closing can still be a child of the window until its deferred
            // deletion runs, so it must not count as an open editor.
            return !r->isClosing() && r->findChild<QWidget *>(u"profile-editor"_s);
        });
    }
    void openEditor()
    {
        click(u"profile-edit"_s);
        ASSERT_TRUE(waitFor([this] { return editorShown(); }));
    }
    // Does not close anything itself: the caller first clicks save or cancel, and this waits until
    // the route objects are really gone. A refused apply leaves the route in place and the wait
    // fails.
    bool closeEditor()
    {
        return waitFor([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.findChildren<TirDialogRoute *>().isEmpty();
        });
    }
    /** Runs fake time in steps while the event loop turns, until `done`. */
    template<class Condition>
    bool runUntil(Condition done)
    {
        return waitFor(
            [&] {
                // Time moves before the condition is tested, so even a condition that already
                // holds costs one 500 ms step. Use plain waitFor where pending fake work must stay
                // pending.
                clock.advance(500);
                return done();
            },
            30'000);
    }
    void pickPhoto()
    {
        click(u"profile-photo-choose"_s);
        // Takes the choose button being enabled again as the sign that the picker has ended,
        // whether with a photo, a cancel or an error.
        ASSERT_TRUE(runUntil([this] {
            auto *choose = find<QAbstractButton>(u"profile-photo-choose"_s);
            return choose && choose->isEnabled();
        }));
    }
    QString errorText() const
    {
        const auto *label = find<QLabel>(u"profile-edit-error"_s);
        // A hidden label counts as no error even if it still holds old text, and the placeholder
        // makes a failed comparison readable.
        return label && label->isVisibleTo(&window) ? label->text() : u"(no error)"_s;
    }
    void type(const QString &key, const QString &text)
    {
        auto *field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setText(text);
    }
    // Returns a reference into the controller's current state; copy it to compare with an earlier
    // value.
    const LocalProfile &profile() const { return controller.state()->profile(); }

    TempDir dir;
    // The declaration order matters: the repository and the controller take the clock, and the
    // controller takes both stores, so these must be built first and destroyed last. The window
    // comes after the controller and the request, so it is destroyed before them.
    FakeClock clock;
    MemoryRepository repository{clock};
    FileWallpaperStore wallpapers{dir.file(u"wallpaper"_s)};
    StudyController controller{StudyController::Stores{.repository = repository, .wallpapers = &wallpapers},
                               makeRef<StudyState>(), clock};
    ProfileEditRequest request;
    QWidget window;
    SettingsPage *page = nullptr;
    // What the fake picker hands back; nullopt stands for a dialog the user cancelled.
    std::optional<ProfilePhoto> picked;
    bool pickerFails = false;
    int pickerOpenings = 0;
};

// The photo is prepared while the editor waits, then replaced, kept on a cancelled dialog and
// removed; only "Aplicar" writes, with the texts trimmed, and the badge follows.
TEST_F(LocalProfilePanelTest, theEditorWritesTheWorkingPhotoAndTextsOnlyWhenApplied)
{
    open();
    ASSERT_TRUE(shown(u"settings-section-profile"_s));
    openEditor();
    EXPECT_FALSE(find<QAbstractButton>(u"profile-edit"_s)->isEnabled());
    EXPECT_EQ(find<QAbstractButton>(u"profile-photo-choose"_s)->text(), u"Escolher foto"_s);
    EXPECT_FALSE(shown(u"profile-photo-remove"_s));
    EXPECT_TRUE(waitFor([this] { return window.focusWidget() == find(u"profile-name"_s); }));

    picked = photoOf(Qt::red);
    click(u"profile-photo-choose"_s);
    // No fake time has passed since the click, so the preparing state can be checked without a
    // race.
    EXPECT_EQ(find<QAbstractButton>(u"profile-photo-choose"_s)->text(), u"Preparando…"_s);
    EXPECT_FALSE(find<QAbstractButton>(u"profile-save"_s)->isEnabled());
    ASSERT_TRUE(runUntil([this] { return find<QAbstractButton>(u"profile-save"_s)->isEnabled(); }));
    EXPECT_EQ(find<QAbstractButton>(u"profile-photo-choose"_s)->text(), u"Trocar foto"_s);
    EXPECT_TRUE(shown(u"profile-photo-remove"_s));
    EXPECT_TRUE(find<LocalProfilePortrait>(u"profile-photo-preview"_s)->showsPhoto());
    EXPECT_EQ(profile().photo, std::nullopt) << "nothing is written before applying";

    picked = std::nullopt; // a cancelled dialog keeps the working photo
    pickPhoto();
    type(u"profile-name"_s, u"  Ana  "_s);
    type(u"profile-description"_s, u"Estudante"_s);
    click(u"profile-save"_s);
    ASSERT_TRUE(closeEditor());
    EXPECT_EQ(profile(), (LocalProfile{u"Ana"_s, u"Estudante"_s, photoOf(Qt::red)}));
    EXPECT_EQ(find<LocalProfileBadge>(u"profile-badge"_s)->nameLabel()->text(), u"Ana"_s);
    EXPECT_TRUE(find<QAbstractButton>(u"profile-edit"_s)->isEnabled());

    openEditor();
    EXPECT_EQ(find<QLineEdit>(u"profile-name"_s)->text(), u"Ana"_s);
    // Removing changes only the working photo. The apply that follows writes nullopt for it and
    // keeps the two texts loaded from the saved profile.
    click(u"profile-photo-remove"_s);
    EXPECT_FALSE(find<LocalProfilePortrait>(u"profile-photo-preview"_s)->showsPhoto());
    click(u"profile-save"_s);
    ASSERT_TRUE(closeEditor());
    EXPECT_EQ(profile(), (LocalProfile{u"Ana"_s, u"Estudante"_s, std::nullopt}));

    openEditor();
    type(u"profile-name"_s, u"Bia"_s);
    click(u"profile-cancel"_s);
    ASSERT_TRUE(closeEditor());
    EXPECT_EQ(profile().name, u"Ana"_s);
    // One opening gave the red photo and one was cancelled; removing a photo and cancelling the
    // editor open no picker.
    EXPECT_EQ(pickerOpenings, 2);
}

// What the profile rules or the photo refuse stays in the editor, which stays open; the profile
// on the controller is untouched.
TEST_F(LocalProfilePanelTest, refusalsStayInsideTheOpenEditor)
{
    controller.setLocalProfile(u"Ana"_s, QString(), photoOf(Qt::blue), false);
    // A copy, not a reference, so it still holds the old values if a refused apply were to change
    // the profile.
    const LocalProfile before = profile();
    open();
    openEditor();
    pickerFails = true;
    pickPhoto();
    // The editor shows its own fixed text, not the message of the FormatError thrown by the
    // picker. The blue photo stays as the working photo, which is why the button still offers to
    // swap it.
    EXPECT_EQ(errorText(),
              u"Não foi possível preparar a foto. Escolha um PNG, JPEG ou WEBP estático válido."_s);
    EXPECT_EQ(find<QAbstractButton>(u"profile-photo-choose"_s)->text(), u"Trocar foto"_s);

    struct Case {
        QString name;
        QString message;
    };
    const Case cases[] = {
        {u"Ana\nMaria"_s, u"Use texto curto, sem quebras de linha ou caracteres de controle."_s},
        {u"Ana \u202E"_s, u"Use texto curto, sem quebras de linha ou caracteres de controle."_s},
        {u"Ana "_s + QChar(0xD800), u"Texto do perfil inválido."_s},
    };
    for (const Case &c : cases) {
        type(u"profile-name"_s, c.name);
        click(u"profile-save"_s);
        EXPECT_EQ(errorText(), c.message);
        EXPECT_TRUE(editorShown());
        EXPECT_EQ(profile(), before);
    }
}

// A restore or an edit from elsewhere while the editor is open: picking and applying refuse, and
// the newer data stay.
TEST_F(LocalProfilePanelTest, anEditorOverMovedDataRefusesToPickOrApply)
{
    QString backup;
    // The backup is taken while the profile is still empty, so restoring it later brings back the
    // same empty name. The refusal below therefore cannot come from comparing names alone.
    Started<int> exported(exportText(controller, backup));
    ASSERT_TRUE(runUntil([&exported] { return exported.done(); }));
    open();

    openEditor();
    Started<int> restored(restoreText(controller, backup));
    ASSERT_TRUE(runUntil([&restored] { return restored.done(); }));
    type(u"profile-name"_s, u"Ana"_s);
    click(u"profile-save"_s);
    EXPECT_EQ(errorText(), kStale);
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(profile().name, QString());
    click(u"profile-cancel"_s);
    ASSERT_TRUE(closeEditor());

    // A new editor starts from the restored data, so the refusal in this half is caused by the
    // edit on the next line and not by the earlier restore.
    openEditor();
    controller.setLocalProfile(u"Outra"_s, QString(), std::nullopt, false);
    picked = photoOf(Qt::green);
    click(u"profile-photo-choose"_s);
    EXPECT_EQ(errorText(), kStale);
    // The refusal comes before the picker is opened, so the user is not asked for a photo that
    // would then be dropped.
    EXPECT_EQ(pickerOpenings, 0);
    click(u"profile-save"_s);
    // This editor was opened over an empty name; had the apply gone through, it would have
    // replaced "Outra" with that empty text.
    EXPECT_EQ(profile(), (LocalProfile{u"Outra"_s, QString(), std::nullopt}));
}

// A restore still running under an open editor (here waiting for an earlier save to land): the
// controller refuses writes meanwhile, so an apply must refuse as well instead of closing as if it
// had saved.
TEST_F(LocalProfilePanelTest, anEditorRefusesToApplyWhileARestoreRuns)
{
    QString backup;
    Started<int> exported(exportText(controller, backup));
    ASSERT_TRUE(runUntil([&exported] { return exported.done(); }));
    open();
    // Set after the export and before the goal change, so that the save started by the goal stays
    // in flight for 1000 ms of fake time. Opening the editor does not advance the clock, so the
    // restore started below still finds that save pending.
    repository.saveMs = 1'000;
    controller.setDailyGoal(60);
    openEditor();
    type(u"profile-name"_s, u"Ana"_s);
    Started<int> restored(restoreText(controller, backup));
    ASSERT_TRUE(controller.isRestoring());
    // Clicked directly, with no event processing, so the refusal has to be on screen as soon as
    // the click returns, while the restore is still waiting.
    find<QAbstractButton>(u"profile-save"_s)->click();
    EXPECT_EQ(errorText(), kStale);
    EXPECT_TRUE(editorShown());
    ASSERT_TRUE(runUntil([&restored] { return restored.done(); }));
    // Checked again after the restore has ended, so a late write of the typed name would show up
    // here.
    EXPECT_EQ(profile().name, QString());
}

// The profile changes while the picture dialog is open: the prepared photo is not taken.
TEST_F(LocalProfilePanelTest, aPhotoPreparedOverAMovedProfileIsDropped)
{
    open();
    openEditor();
    picked = photoOf(Qt::green);
    click(u"profile-photo-choose"_s);
    // The picker has already started and is waiting on its fake second, so the profile moves
    // between the start of the pick and its result.
    controller.setLocalProfile(u"Outra"_s, QString(), std::nullopt, false);
    ASSERT_TRUE(runUntil([this] { return find<QAbstractButton>(u"profile-save"_s)->isEnabled(); }));
    EXPECT_EQ(errorText(), kStale);
    EXPECT_FALSE(find<LocalProfilePortrait>(u"profile-photo-preview"_s)->showsPhoto());
}

// A request made before the page exists is served once the panel is on screen; one made while the
// editor is open stays pending, also after the editor closes, until the next notification.
TEST_F(LocalProfilePanelTest, editRequestsOpenTheEditorOnceThePanelIsOnScreen)
{
    request.ask();
    open(SettingsSection::backup);
    EXPECT_TRUE(request.pending()) << "no profile panel on screen";
    page->setSection(SettingsSection::profile);
    ASSERT_TRUE(waitFor([this] { return editorShown(); }));
    EXPECT_FALSE(request.pending());

    request.ask();
    // Gives a queued notification the chance to run, so that the request still pending afterwards
    // shows it was left alone rather than not yet seen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(request.pending());
    click(u"profile-cancel"_s);
    ASSERT_TRUE(closeEditor());
    QCoreApplication::processEvents();
    EXPECT_TRUE(request.pending());
    EXPECT_FALSE(editorShown());
    // Asking again while a request is already pending still notifies the panel, and the editor
    // opens once for both.
    request.ask();
    ASSERT_TRUE(waitFor([this] { return editorShown(); }));
    EXPECT_FALSE(request.pending());
}

TEST_F(LocalProfilePanelTest, theSaveStatusLineFollowsTheStateSaves)
{
    open();
    // Looks the label up on each call instead of keeping a pointer, so the status stays readable
    // if the panel rebuilds its widgets.
    const auto status = [this] { return find<QLabel>(u"profile-save-status"_s)->text(); };
    EXPECT_EQ(status(), u"Salvo neste dispositivo"_s);
    // The delay keeps the save in flight long enough to see the saving text, and the single
    // failure makes that same save end in the error text.
    repository.saveMs = 1'000;
    repository.failures = 1;
    controller.setLocalProfile(u"Ana"_s, QString(), std::nullopt, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(status(), u"Salvando neste dispositivo…"_s);
    ASSERT_TRUE(runUntil([&] { return status() != u"Salvando neste dispositivo…"_s; }));
    EXPECT_EQ(status(), u"Falha ao salvar. Faça um backup antes de fechar."_s);
}

} // namespace
} // namespace tirven::test
