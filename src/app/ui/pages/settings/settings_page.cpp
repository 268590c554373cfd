/*
 * Builds the settings page as a column of section panels and runs the backup, wallpaper and
 * licence actions behind their buttons. Widgets, flags and callbacks live in one State object;
 * buildPanels() clears and refills the column when the chosen section changes, while a controller
 * listener rebuilds only the personalization panel. Backup and wallpaper actions are coroutines
 * that hold the page and controller through QPointer, since either may be destroyed during a wait.
 * The busy flag admits one backup action at a time, and a data revision taken at the start ties a
 * restore to the library it began on.
 */
#include "ui/pages/settings/settings_page.h"

#include "application/backup/backup_inventory.h"
#include "application/backup/study_backup_actions.h"
#include "application/study/custom_wallpaper_load.h"
#include "application/study/study_controller.h"
#include "base/errors.h"
#include "base/listenable.h"
#include "core/asset_bundle.h"
#include "core/license_registry.h"
#include "domain/settings/wallpaper_size.h"
#include "ui/kit/context_help.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/motion.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/panel.h"
#include "ui/kit/section_title.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_spinner.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/backup/backup_restore_dialog.h"
#include "ui/pages/settings/personalization_choices.h"
#include "ui/pages/update/update_section.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// What the personalization panel shows; it is made again only when one of these changes.
struct PersonalizationLook {
    // These defaults are placeholders: the page fills a look through of(), which sets all six
    // fields.
    CharacterTheme character = CharacterTheme::book;
    AppTheme appTheme = AppTheme::black;
    Wallpaper wallpaper = Wallpaper::library;
    bool sessionSmoke = true;
    bool butterflies = true;
    bool embers = true;

    // Aggregate initialization goes by position, so the values must stand in the order the fields
    // are declared. The three bools at the end would swap without a compile error.
    static PersonalizationLook of(const StudyPreferences &p)
    {
        return {p.character, p.appTheme, p.wallpaper, p.sessionSmoke, p.butterflies, p.embers};
    }
    // The defaulted comparison takes in every field, so a new one counts at once. It must also be
    // filled in of(), or it keeps its default on both sides and a change to it never rebuilds the
    // panel.
    bool operator==(const PersonalizationLook &) const = default;
};

// Title and subtitle of the session animation switch, which change with the character.
struct SmokeTexts {
    QString title;
    QString subtitle;
};

// Only the wording depends on the character: all three variants label the same sessionSmoke
// preference, so switching character keeps the on or off choice.
SmokeTexts smokeTexts(CharacterTheme character)
{
    switch (character) {
    case CharacterTheme::mage:
        return {u"Borboletas no play"_s, u"Borboletas de luz na sessão em andamento, que fogem do mouse."_s};
    case CharacterTheme::tir:
        return {u"Fogo no play"_s, u"Contorno de fogo ao redor da sessão em andamento."_s};
    case CharacterTheme::book:
        // Leaves the switch for the return below, which also gives a value outside the enumerators
        // a text, so each path returns something.
        break;
    }
    return {u"Animação ao dar play"_s, u"Névoa na sessão em andamento, que reage ao passar o mouse."_s};
}

// The key becomes the object name, by which findChild can reach the label. Wrapping is on, so long
// texts grow in height and not in width. The label has no parent until a layout takes it.
QLabel *bodyLabel(const QString &text, const QString &key, int size = 13, QRgb colour = TirColors::muted)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(size));
    setTextColor(label, QColor::fromRgba(colour));
    return label;
}

// The object name is more than a label here: refreshPersonalization() and revealSection() find
// widgets by such names, so each should stay unique within the page.
TirButton *actionButton(const QString &text, TirButtonKind kind, const QString &key)
{
    auto *button = new TirButton(text, kind);
    button->setObjectName(key);
    button->setAccessibleName(text);
    return button;
}

// The licence page: the pixel book and every registered licence with the works it covers.
QCoro::Task<> showLicenses(QWidget *context)
{
    // Kept as a named local of the coroutine, so the builder stays alive until the dialog awaited
    // below has closed.
    const TirDialogRoute::Builder build = [](TirDialogRoute &route) -> QWidget * {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *book = new QLabel;
        book->setObjectName(u"licenses-book"_s);
        const QImage picture = AssetBundle::png(u"assets/branding/tirven-book-pixel.png"_s);
        // A picture that can't be loaded leaves the label empty; the fixed size below still holds
        // its place. Fast transformation takes the nearest pixel, so the pixel art keeps hard
        // edges instead of being blurred.
        if (!picture.isNull())
            book->setPixmap(
                QPixmap::fromImage(picture.scaled(60, 60, Qt::KeepAspectRatio, Qt::FastTransformation)));
        // The 84 px square is larger than the 60 px picture, which leaves 12 px of air on each
        // side.
        book->setFixedSize(84, 84);
        book->setAlignment(Qt::AlignCenter);
        column->addWidget(book, 0, Qt::AlignHCenter);
        for (const LicenseEntry &entry : LicenseRegistry::entries()) {
            auto *packages =
                bodyLabel(entry.packages.join(u", "_s), u"license-packages"_s, 14, TirColors::lightInk);
            packages->setFont(TirFonts::text(14, 600));
            column->addWidget(packages);
            // The text comes from a callable that may be unset; calling an empty one would throw,
            // so such an entry shows its packages over an empty text.
            auto *text = bodyLabel(entry.text ? entry.text() : QString(), u"license-text"_s, 12);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(text);
        }
        auto *close = actionButton(u"Fechar"_s, TirButtonKind::text, u"licenses-close"_s);
        // The route is also the context object of the connection, so the captured reference can't
        // be used after the route is destroyed.
        QObject::connect(close, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        return new TirAlertDialog(u"Avisos e licenças de terceiros"_s, body, {close}, true, 560);
    };
    co_await showTirDialog(build, context);
}

} // namespace

// Holds all that the page keeps between calls. Child widgets are plain pointers owned by Qt's
// parent tree, so whatever deletes a panel must also reset the pointers into it. The controller
// belongs to someone else and may go first, hence the QPointer.
struct SettingsPage::State {
    SettingsPage *q = nullptr;
    SettingsPageArgs args;
    QPointer<StudyController> controller;
    bool busy = false;
    // True while pickWallpaper() runs. The wallpaper dialog gets a pointer to it and can follow
    // its changes.
    ValueNotifier<bool> preparing{false};
    ListenerId listener = 0;
    // The look the current panel was made from. Empty until the first panel is built, and an empty
    // value compares unequal to any look.
    std::optional<PersonalizationLook> look;

    QVBoxLayout *panels = nullptr;
    /** The section to bring into view, until the view can reach it. */
    std::optional<SettingsSection> reveal;
    // Set once the scroll bar's signals are connected, so that further reveals don't connect them
    // again.
    bool revealFollows = false;
    // True only while placeReveal() sets the scroll bar itself, which tells its own move from one
    // made by the user.
    bool revealPlacing = false;
    /** Brings the section to reveal to the top; set by the first reveal. */
    std::function<void()> placeReveal;
    // The body inside the personalization Panel, null while that section isn't shown.
    // refreshPersonalization() swaps it for a new one.
    QWidget *personalization = nullptr;
    // The four backup buttons in reading order. Empty when the backup section isn't shown, which
    // makes the loop in setBusy() do nothing.
    QList<QAbstractButton *> backupButtons;
    TirSpinner *backupProgress = nullptr;
    QVariantAnimation *fade = nullptr;

    void build();
    void buildPanels();
    QWidget *panel(SettingsSection section);
    QWidget *personalizationPanel();
    QWidget *backupPanel();
    QWidget *aboutPanel();
    void refreshPersonalization();
    void setBusy(bool value);
    void notice(const QString &text) const;

    QCoro::Task<> saveFile();
    QCoro::Task<> exportText();
    QCoro::Task<> restoreFile();
    QCoro::Task<> restore();
    // Static because it runs across waits during which the State may be destroyed: it reaches the
    // page only through the QPointer it is given.
    static QCoro::Task<> showRestore(QPointer<SettingsPage> page, std::optional<QString> text,
                                     QPointer<StudyController> controller, qint64 revision);
};

SettingsPage::SettingsPage(SettingsPageArgs args, QWidget *parent)
    : QWidget(parent)
    , _state(std::make_unique<State>())
{
    setObjectName(u"page-settings"_s);
    // The back pointer must be set before build(), which makes the layout on q and uses it as the
    // receiver of the buttons' signals.
    _state->q = this;
    _state->args = std::move(args);
    // Read from the stored arguments, as the parameter has just been moved from.
    _state->controller = _state->args.controller;
    _state->build();
}

SettingsPage::~SettingsPage()
{
    // The listener captures the State, so it must be gone before the State is. A controller
    // destroyed earlier has turned the QPointer null, and nothing is left to remove.
    if (_state->controller)
        _state->controller->removeListener(_state->listener);
}

std::optional<SettingsSection> SettingsPage::section() const
{
    return _state->args.section;
}

bool SettingsPage::isBusy() const
{
    return _state->busy;
}

ValueNotifier<bool> &SettingsPage::preparing() const
{
    return _state->preparing;
}

void SettingsPage::State::build()
{
    auto *column = new QVBoxLayout(q);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new PageHeading(u"Configurações"_s, u"Seu espaço de estudo, com dados separados e seguros."_s));
    auto *holder = new QWidget;
    holder->setObjectName(u"settings-panels"_s);
    panels = new QVBoxLayout(holder);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(16);
    column->addWidget(holder);
    // Takes up the spare height, so short content stays at the top instead of being spread over
    // the page.
    column->addStretch(1);
    buildPanels();
    // Listening starts after the first panels exist. Without a controller the page stays static:
    // the profile section is left out and the personalization panel has no rows.
    if (controller)
        listener = controller->addListener([this] { refreshPersonalization(); });
}

// Empties the column and fills it with either one section or all the available ones. Used both for
// the first build and for each change of section.
void SettingsPage::State::buildPanels()
{
    while (QLayoutItem *item = panels->takeAt(0)) {
        // Deleted at once, not later: the new panels reuse the same object names, and findChild()
        // could otherwise return an old one. A layout item doesn't own its widget, so both are
        // deleted.
        delete item->widget();
        delete item;
    }
    // These pointed into the panels just deleted. They are cleared before the new panels are made
    // because a section that isn't shown won't set them again, and the listener and setBusy() test
    // them.
    personalization = nullptr;
    backupButtons.clear();
    backupProgress = nullptr;
    QList<SettingsSection> shown = availableSettingsSections(args.withAccount);
    if (args.section) {
        SettingsSection one = *args.section;
        // Asking for the account section without account support shows the profile instead.
        // args.section keeps the requested value, so section() still answers account.
        if (one == SettingsSection::account && !args.withAccount)
            one = SettingsSection::profile;
        shown = {one};
    }
    for (const SettingsSection section : shown) {
        // A section that can't be built now gives null and is skipped, leaving no empty frame in
        // the column.
        if (QWidget *made = panel(section))
            panels->addWidget(made);
    }
}

// Makes the content of one section and wraps it in a Panel. Returns null for the profile without a
// controller and for the account without a panel builder.
QWidget *SettingsPage::State::panel(SettingsSection section)
{
    QWidget *content = nullptr;
    PanelVariant variant = PanelVariant::standard;
    switch (section) {
    case SettingsSection::profile:
        if (!controller)
            return nullptr;
        content = new LocalProfilePanel(*controller, args.pickProfilePhoto, args.profileEditRequest);
        break;
    case SettingsSection::account:
        // The account's panel comes from the online feature, which this page does not include.
        if (!args.accountPanel)
            return nullptr;
        content = args.accountPanel();
        break;
    case SettingsSection::personalization:
        content = personalizationPanel();
        break;
    case SettingsSection::backup:
        content = backupPanel();
        variant = PanelVariant::ledger;
        break;
    case SettingsSection::about:
        content = aboutPanel();
        break;
    }
    auto *made = new Panel(content, 24, variant);
    // revealSection() finds its target by exactly this name, so prefix and nameOf() must match in
    // both places.
    made->setObjectName(u"settings-section-"_s + nameOf(section));
    return made;
}

QWidget *SettingsPage::State::personalizationPanel()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Stored before the early return, so the pointer and the panel on screen agree even when there
    // is no controller.
    personalization = body;
    if (!controller)
        return body;
    const StudyPreferences &preferences = controller->state()->preferences();
    // Recorded from the same preferences the rows are built from; the next refresh compares
    // against it to decide whether to rebuild.
    look = PersonalizationLook::of(preferences);
    column->addWidget(new SectionTitle(u"Personalização"_s, new TirLineIcon(TirLineGlyph::palette)));

    auto *character = new PersonalizationRow(u"Personagem"_s, labelOf(preferences.character),
                                             new CharacterSymbol(preferences.character, 32));
    character->setObjectName(u"open-character"_s);
    QObject::connect(character, &QAbstractButton::clicked, q,
                     [this] { (void)showCharacterChoice(q, controller); });
    column->addWidget(character);

    auto *theme = new PersonalizationRow(u"Tema da interface"_s, labelOf(preferences.appTheme),
                                         new ThemeSquare(preferences.appTheme));
    theme->setObjectName(u"open-theme"_s);
    QObject::connect(theme, &QAbstractButton::clicked, q, [this] { (void)showThemeChoice(q, controller); });
    column->addWidget(theme);

    auto *wallpaper = new PersonalizationRow(u"Papel de parede"_s, labelOf(preferences.wallpaper), nullptr);
    wallpaper->setObjectName(u"open-wallpaper"_s);
    QObject::connect(wallpaper, &QAbstractButton::clicked, q, [this] {
        // The dialog may outlive the page, so its callbacks hold a QPointer and do nothing once
        // the page is gone. The size hint is worked out at the click, for the screen the page is
        // on then.
        QPointer<SettingsPage> page(q);
        (void)showWallpaperChoice(q, controller,
                                  WallpaperChoiceArgs{
                                      .preparing = &preparing,
                                      .pick =
                                          [page] {
                                              if (page)
                                                  (void)page->pickWallpaper();
                                          },
                                      .useCustom =
                                          [page] {
                                              if (page)
                                                  (void)page->useCustomWallpaper();
                                          },
                                      .sizeHint = q->wallpaperSizeHint(),
                                  });
    });
    column->addWidget(wallpaper);

    // The notes line up with the rows' titles.
    const auto note = [](QLabel *label) {
        label->setContentsMargins(8, 0, 8, 0);
        return label;
    };
    column->addWidget(
        note(bodyLabel(u"Fundos limpos. Para trocar a cor de destaque, clique no livro ou numa arma do "
                       u"personagem, na lateral."_s,
                       u"settings-accent-hint"_s, 12)));

    const SmokeTexts smoke = smokeTexts(preferences.character);
    auto *smokeSwitch = new SettingsSwitchRow(smoke.title, smoke.subtitle, preferences.sessionSmoke);
    smokeSwitch->setObjectName(u"settings-smoke"_s);
    // The controller is tested on each toggle, because the switch can still be on screen after it
    // is destroyed.
    QObject::connect(smokeSwitch, &QAbstractButton::toggled, q, [this](bool on) {
        if (controller)
            controller->setSessionSmoke(on);
    });
    column->addWidget(smokeSwitch);
    // This switch exists only for the mage. The character is part of PersonalizationLook, so
    // choosing another one rebuilds the panel and adds or drops the row.
    if (preferences.character == CharacterTheme::mage) {
        auto *butterflies = new SettingsSwitchRow(
            u"Borboletas da Maga"_s,
            u"Borboletas de luz voando atrás das páginas, em qualquer papel de parede."_s,
            preferences.butterflies);
        butterflies->setObjectName(u"settings-butterflies"_s);
        QObject::connect(butterflies, &QAbstractButton::toggled, q, [this](bool on) {
            if (controller)
                controller->setButterflies(on);
        });
        column->addWidget(butterflies);
    }
    if (preferences.character == CharacterTheme::tir) {
        auto *embers = new SettingsSwitchRow(
            u"Brasas do Tir"_s, u"Brasas e faíscas subindo atrás das páginas, em qualquer papel de parede."_s,
            preferences.embers);
        embers->setObjectName(u"settings-embers"_s);
        QObject::connect(embers, &QAbstractButton::toggled, q, [this](bool on) {
            if (controller)
                controller->setEmbers(on);
        });
        column->addWidget(embers);
    }
    column->addWidget(
        note(bodyLabel(u"Ao terminar, o alerta sonoro está sempre ativo e repete até você confirmar."_s,
                       u"settings-session-alarm-info"_s, 12)));
    return body;
}

// Called on any change of the controller, including ones unrelated to this panel. Comparing looks
// first avoids a rebuild, and the loss of scroll or hover state, for each of those.
void SettingsPage::State::refreshPersonalization()
{
    if (!controller || !personalization)
        return;
    const PersonalizationLook next = PersonalizationLook::of(controller->state()->preferences());
    if (look == next)
        return;
    // The panel is made again in place; the control that had the focus keeps it.
    QWidget *focused = QApplication::focusWidget();
    // The object name is the only thing the old and the new control share, so focus is carried
    // over by name. It stays empty when the focus is outside this panel, which then must not take
    // it.
    const QString focusKey =
        focused && personalization->isAncestorOf(focused) ? focused->objectName() : QString();
    // Relies on the body being a direct child of the Panel made in panel(). A widget placed
    // between the two would break this cast and the replacement below.
    auto *holder = static_cast<Panel *>(personalization->parentWidget());
    auto *layout = holder->layout();
    // Saved first, because personalizationPanel() overwrites both the personalization pointer and
    // the look.
    QWidget *old = personalization;
    QWidget *made = personalizationPanel();
    // replaceWidget() hands the old layout item to the caller, so it is deleted here; the old
    // widget is not deleted with it.
    if (QLayoutItem *item = layout->replaceWidget(old, made))
        delete item;
    old->hide();
    // Deletion waits for the event loop, as this can run inside a signal sent by one of the old
    // rows, such as a toggle that changes the preference. Until then the old widgets still exist,
    // so their names are cleared to keep lookups on the new ones.
    old->deleteLater();
    old->setObjectName(QString());
    for (QWidget *child : old->findChildren<QWidget *>())
        child->setObjectName(QString());
    if (!focusKey.isEmpty()) {
        if (auto *again = made->findChild<QWidget *>(focusKey))
            again->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *SettingsPage::State::backupPanel()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    backupProgress = new TirSpinner;
    backupProgress->setObjectName(u"backup-progress"_s);
    backupProgress->setAccessibleName(u"Cópia de segurança em andamento"_s);
    // A rebuild during a running backup action takes its state from busy, so the new spinner and,
    // further down, the new buttons match the action still in progress.
    backupProgress->setVisible(busy);
    column->addWidget(
        new SectionTitle(u"Cópia de segurança"_s, new TirLineIcon(TirLineGlyph::shield), backupProgress));
    column->addWidget(bodyLabel(u"Não altera os dados do Tirven antigo."_s, u"backup-intro"_s));

    auto *buttons = new QWidget;
    auto *grid = new QHBoxLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    auto *save = actionButton(u"Salvar backup em arquivo"_s, TirButtonKind::filled, u"backup-save-file"_s);
    QObject::connect(save, &QAbstractButton::clicked, q, [this] { (void)saveFile(); });
    auto *open = actionButton(u"Restaurar de arquivo"_s, TirButtonKind::outlined, u"backup-restore-file"_s);
    QObject::connect(open, &QAbstractButton::clicked, q, [this] { (void)restoreFile(); });
    auto *copy = actionButton(u"Copiar backup JSON"_s, TirButtonKind::outlined, u"backup-copy"_s);
    QObject::connect(copy, &QAbstractButton::clicked, q, [this] { (void)exportText(); });
    auto *paste = actionButton(u"Restaurar backup"_s, TirButtonKind::text, u"backup-restore"_s);
    QObject::connect(paste, &QAbstractButton::clicked, q, [this] { (void)restore(); });
    backupButtons = {save, open, copy, paste};
    // Two rows of two: the four buttons never fit one line of a narrow page.
    auto *rows = new QVBoxLayout;
    rows->setSpacing(12);
    // Pairs the list by index: 0 and 1 (save, open) form the first row, 2 and 3 (copy, paste) the
    // second. The bound 4 must follow the list if a button is added or removed.
    for (int i = 0; i < 4; i += 2) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(backupButtons[i]);
        row->addWidget(backupButtons[i + 1]);
        row->addStretch(1);
        rows->addLayout(row);
    }
    grid->addLayout(rows);
    for (QAbstractButton *button : backupButtons)
        button->setEnabled(!busy);
    column->addWidget(buttons);
    column->addWidget(ContextHelp::backup());
    return body;
}

QWidget *SettingsPage::State::aboutPanel()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *product = new QHBoxLayout;
    product->setSpacing(12);
    auto *book = new QLabel;
    book->setObjectName(u"about-book"_s);
    book->setFixedSize(55, 55);
    const QImage picture = AssetBundle::png(u"assets/branding/tirven-book-pixel.png"_s);
    if (!picture.isNull())
        book->setPixmap(
            QPixmap::fromImage(picture.scaled(55, 55, Qt::KeepAspectRatio, Qt::FastTransformation)));
    product->addWidget(book);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = bodyLabel(u"Tirven"_s, u"about-name"_s, 20, TirColors::lightInk);
    name->setFont(TirFonts::text(20, 600));
    names->addWidget(name);
    // The version line is fixed text, not read from the build, so it has to be changed here by
    // hand.
    names->addWidget(bodyLabel(u"1.0.0 · build 343 · desenvolvimento"_s, u"about-version"_s, 12));
    product->addLayout(names, 1);
    column->addLayout(product);
    column->addWidget(new SectionTitle(u"Atualizações e licenças"_s, new TirLineIcon(TirLineGlyph::update)));
    if (args.update)
        column->addWidget(new UpdateSection(*args.update));
    auto *licenses =
        actionButton(u"Avisos e licenças de terceiros"_s, TirButtonKind::text, u"settings-licenses"_s);
    QObject::connect(licenses, &QAbstractButton::clicked, q, [this] { (void)showLicenses(q); });
    column->addWidget(licenses, 0, Qt::AlignLeft);
    return body;
}

// Switches between one section and, with no value, all of them. Setting the current value again
// returns early, so the panels aren't rebuilt and don't fade a second time.
void SettingsPage::setSection(std::optional<SettingsSection> section)
{
    State &s = *_state;
    if (s.args.section == section)
        return;
    s.args.section = section;
    s.buildPanels();
    // The new panels fade in while rising from 3 % of their height.
    const int duration = gentleDuration(260);
    auto *holder = s.panels->parentWidget();
    // A duration of zero means no animation: the new panels simply stand at full opacity with no
    // margin.
    if (duration == 0)
        return;
    auto *effect = new QGraphicsOpacityEffect(holder);
    effect->setOpacity(0);
    // Installing an effect deletes the one before it, which a fade still running has captured.
    // That fade is therefore deleted right after, before the event loop can give it another step.
    holder->setGraphicsEffect(effect);
    delete s.fade;
    s.fade = new QVariantAnimation(this);
    s.fade->setDuration(duration);
    s.fade->setStartValue(0.0);
    s.fade->setEndValue(1.0);
    s.fade->setEasingCurve(TirCurves::easeOutCubic());
    connect(s.fade, &QVariantAnimation::valueChanged, this, [holder, effect, this](const QVariant &value) {
        const qreal t = value.toReal();
        effect->setOpacity(t);
        // The top margin shrinks as the value grows: with a holder 600 px high it is 18 px at 0, 9
        // px at 0.5 and 0 at 1. The value has already been through the easing curve.
        _state->panels->setContentsMargins(0, int(std::lround((1 - t) * 0.03 * holder->height())), 0, 0);
    });
    connect(s.fade, &QVariantAnimation::finished, this, [holder, this] {
        // Removing the effect also deletes it, and the panels paint directly again.
        holder->setGraphicsEffect(nullptr);
        _state->panels->setContentsMargins(0, 0, 0, 0);
        // The panels have come to rest: a section placed while they moved is placed once more.
        if (_state->reveal && _state->placeReveal)
            _state->placeReveal();
    });
    s.fade->start();
}

void SettingsPage::revealSection(SettingsSection section)
{
    // With a single section shown there is nothing to scroll to.
    if (_state->args.section)
        return;
    QScrollArea *scroll = nullptr;
    // Takes the nearest scroll area above the page. A page placed outside one ignores the request.
    for (QWidget *w = parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea *>(w);
    if (!scroll)
        return;
    // A newer request replaces one still waiting; both the stored function and the signal handlers
    // read the section from here.
    _state->reveal = section;
    // The view can reach the panel only once the window's new size has reached the scroll
    // area and its content: the place is taken again as the range grows, until it is reached.
    _state->placeReveal = [this, scroll = QPointer<QScrollArea>(scroll)] {
        // Runs again on later signals, so each condition is tested anew: the request may be done
        // or dropped, the scroll area gone, or the page switched to one section.
        if (!scroll || !scroll->widget() || !_state->reveal || _state->args.section)
            return;
        QWidget *panel = findChild<QWidget *>(u"settings-section-"_s + nameOf(*_state->reveal));
        QLayoutItem *firstItem = _state->panels->itemAt(0);
        QWidget *first = firstItem ? firstItem->widget() : nullptr;
        if (!panel || !first)
            return;
        // Applies pending layout changes now, so the positions read below aren't stale.
        if (QLayout *layout = scroll->widget()->layout())
            layout->activate();
        // Where the panel comes to rest. The fade-in lowers every panel by the same margin, and
        // the margin already changed may not have reached the panels' places yet: measured from
        // the first panel, the rest place holds either way.
        QWidget *holder = _state->panels->parentWidget();
        // With the holder at 80, the first panel at 18 and the wanted one at 418, top is 80 + 418
        // - 18 = 480, the same as once the 18 px margin is gone.
        const int top = holder->mapTo(scroll->widget(), QPoint(0, 0)).y() + panel->y() - first->y();
        QScrollBar *bar = scroll->verticalScrollBar();
        _state->revealPlacing = true;
        // The bar clamps to its range: a top of 480 with a maximum of 300 stops at 300, and the
        // request stays for the next change of range. Once the maximum is 480 or more and the fade
        // has ended, it is cleared below.
        bar->setValue(top);
        _state->revealPlacing = false;
        // The range may grow in several steps as the layouts settle, and the panels above may
        // change their height while they fade in: keep following until the panel is reached
        // and the panels are at rest.
        const bool moving = _state->fade && _state->fade->state() == QAbstractAnimation::Running;
        if (top <= bar->maximum() && !moving)
            _state->reveal.reset();
    };
    const auto place = [this] {
        if (_state->placeReveal)
            _state->placeReveal();
    };
    // The handlers are connected once and serve all later requests, as they read the current state
    // when called.
    if (!_state->revealFollows) {
        _state->revealFollows = true;
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, place);
        // Once the student scrolls, their view wins: no later change of range moves it again.
        connect(scroll->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                [this] { _state->reveal.reset(); });
        // Tab onto a control scrolls it into view without any action of the bar: that view wins
        // too. A value pressed against the end is only the range shrinking under it.
        connect(scroll->verticalScrollBar(), &QAbstractSlider::valueChanged, this,
                [this, bar = scroll->verticalScrollBar()](int value) {
                    // If the range shrinks from 500 to 400 under a value of 500, the bar reports
                    // 400, equal to its new maximum, and the request is kept.
                    if (!_state->revealPlacing && value != bar->maximum())
                        _state->reveal.reset();
                });
    }
    // The first placement waits for the event loop, so that layout work already queued can run
    // before it.
    QTimer::singleShot(0, this, place);
}

QString SettingsPage::wallpaperSizeHint() const
{
    QSize display;
    // A size supplied by the arguments wins over the real screen.
    if (_state->args.displaySize) {
        display = _state->args.displaySize();
    } else if (QScreen *screen = this->screen()) {
        // Screen sizes are in logical pixels; the ratio turns them into physical ones. For
        // example, 1536 × 864 at a ratio of 1.25 gives 1920 × 1080.
        display = QSize(int(std::lround(screen->size().width() * screen->devicePixelRatio())),
                        int(std::lround(screen->size().height() * screen->devicePixelRatio())));
    }
    const WallpaperSize ideal = wallpaperIdealSize(display.width(), display.height());
    return u"Tamanho ideal: %1 × %2 px (%3), na mesma proporção da sua tela. Imagens maiores são reduzidas; "
           u"em "
           u"outra proporção, as sobras são cortadas nas bordas para cobrir a janela. PNG, JPEG ou WEBP, até 25 MB."_s
               .arg(ideal.width)
               .arg(ideal.height)
               .arg(ideal.aspect);
}

// Shows a message for four seconds, or nothing if no notice host is found for the page.
void SettingsPage::State::notice(const QString &text) const
{
    if (TirNoticeHost *host = TirNoticeHost::of(q))
        host->showNotice(text, {}, {}, 4'000);
}

// Stores the flag and mirrors it in whatever backup controls exist now. Those built later read the
// flag in backupPanel().
void SettingsPage::State::setBusy(bool value)
{
    busy = value;
    for (QAbstractButton *button : backupButtons)
        button->setEnabled(!busy);
    if (backupProgress)
        backupProgress->setVisible(busy);
}

// Wallpaper ---------------------------------------------------------------------------------------

QCoro::Task<> SettingsPage::pickWallpaper()
{
    State &s = *_state;
    // The flag is set before the first wait, so a second pick started meanwhile ends here.
    if (s.preparing.value() || !s.args.pickWallpaper)
        co_return;
    s.preparing.setValue(true);
    QPointer<SettingsPage> page(this);
    QPointer<StudyController> controller = s.controller;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<WallpaperFiles>> picking = s.args.pickWallpaper();
        std::optional<WallpaperFiles> files = co_await std::move(picking);
        // Picking may have taken long. The files are stored only if page and controller are both
        // still there; an empty result stores nothing and gives no notice.
        if (files && page && controller && page->_state->controller == controller) {
            QCoro::Task<> storing = controller->setCustomWallpaper(std::move(*files));
            co_await std::move(storing);
        }
    } catch (const FormatError &error) {
        // A format error carries its own message for the user; other failures get the general one.
        failure = error.message();
    } catch (...) {
        failure = u"Não foi possível usar essa imagem."_s;
    }
    if (!page)
        co_return;
    // From here on the State is reached through the page pointer that was just tested, not through
    // the reference taken before the waits.
    if (failure)
        page->_state->notice(*failure);
    page->_state->preparing.setValue(false);
}

// Goes back to the stored custom image if there is one, and otherwise opens the picker. The loaded
// files serve only to show that the image can be read; selecting it is a change of preference.
QCoro::Task<> SettingsPage::useCustomWallpaper()
{
    QPointer<SettingsPage> page(this);
    QPointer<StudyController> controller = _state->controller;
    if (!controller)
        co_return;
    std::optional<WallpaperFiles> stored;
    try {
        QCoro::Task<std::optional<WallpaperFiles>> reading =
            loadCustomWallpaper(controller, controller->wallpaperRevision());
        stored = co_await std::move(reading);
    } catch (...) {
        // A failed load is treated like a missing image, so the user is led to pick a new one
        // instead of seeing an error.
        stored.reset();
    }
    if (!page || !controller || page->_state->controller != controller)
        co_return;
    if (!stored) {
        co_await page->pickWallpaper();
        co_return;
    }
    controller->setWallpaper(Wallpaper::custom);
}

// Backup ------------------------------------------------------------------------------------------

QCoro::Task<> SettingsPage::State::saveFile()
{
    if (busy || !controller || !args.backupFiles)
        co_return;
    QPointer<SettingsPage> page(q);
    QPointer<StudyController> study = controller;
    // The shared pointer is copied, so the file object outlives the page if that closes during the
    // save.
    const std::shared_ptr<const FileSelectorBackupFiles> files = args.backupFiles;
    setBusy(true);
    std::optional<QString> message;
    try {
        QCoro::Task<QString> exporting = StudyBackupActions::exportBackup(*study);
        QString text = co_await std::move(exporting);
        // A named local, so it lives until the save has ended; a temporary would be gone before
        // the task is awaited. If the page has closed, the answer is no and the existing file is
        // not replaced.
        const FileSelectorBackupFiles::OverwriteQuestion ask = [page](QString path) -> QCoro::Task<bool> {
            if (!page)
                co_return false;
            QCoro::Task<bool> asking = confirmAction(page, u"Substituir este backup?"_s,
                                                     u"Já existe um arquivo neste destino:\n%1\n\nSomente "
                                                     u"esse backup será substituído. Seus dados no "
                                                     u"aplicativo não serão apagados."_s.arg(path),
                                                     u"Substituir"_s);
            co_return co_await std::move(asking);
        };
        QCoro::Task<bool> saving = files->save(std::move(text), ask);
        // When save() gives false, message stays empty and no notice appears.
        if (co_await std::move(saving))
            message = u"Backup completo salvo em arquivo."_s;
    } catch (const std::exception &error) {
        message = u"Não foi possível salvar o backup completo.\n"_s + failureText(error);
    }
    if (!page)
        co_return;
    // After the waits the State is reached through the page again, because the this pointer may be
    // dangling by now.
    State &s = *page->_state;
    if (message)
        s.notice(*message);
    s.setBusy(false);
}

QCoro::Task<> SettingsPage::State::exportText()
{
    if (busy || !controller)
        co_return;
    QPointer<SettingsPage> page(q);
    QPointer<StudyController> study = controller;
    // A restore started meanwhile would replace the library the copy is being read from.
    setBusy(true);
    QString message;
    try {
        QCoro::Task<QString> exporting = StudyBackupActions::exportBackup(*study);
        const QString text = co_await std::move(exporting);
        // The clipboard belongs to the application, so the copy is made even if the page has
        // closed during the export.
        QGuiApplication::clipboard()->setText(text);
        message = u"Backup copiado. Salve o texto em um arquivo JSON particular."_s;
    } catch (const std::exception &error) {
        message = u"Não foi possível copiar o backup completo. Nenhum conteúdo foi omitido.\n"_s
            + failureText(error);
    }
    if (!page)
        co_return;
    page->_state->notice(message);
    page->_state->setBusy(false);
}

QCoro::Task<> SettingsPage::State::restoreFile()
{
    if (busy || !controller || !args.backupFiles)
        co_return;
    QPointer<SettingsPage> page(q);
    QPointer<StudyController> study = controller;
    // Taken before the file is chosen and read. If it was 7 here and an edit makes it 8 meanwhile,
    // showRestore() gives a notice and opens no dialog.
    const qint64 revision = study->dataRevision();
    const std::shared_ptr<const FileSelectorBackupFiles> files = args.backupFiles;
    setBusy(true);
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QString>> reading = files->read();
        std::optional<QString> text = co_await std::move(reading);
        // No text means there is nothing to restore: the dialog is skipped and only the busy state
        // is lifted.
        if (text && page) {
            QCoro::Task<> restoring = showRestore(page, std::move(*text), study, revision);
            co_await std::move(restoring);
        }
    } catch (const std::exception &error) {
        failure = u"Não foi possível restaurar o arquivo de backup.\n"_s + failureText(error);
    }
    if (!page)
        co_return;
    if (failure)
        page->_state->notice(*failure);
    page->_state->setBusy(false);
}

QCoro::Task<> SettingsPage::State::restore()
{
    if (busy || !controller)
        co_return;
    QPointer<SettingsPage> page(q);
    QPointer<StudyController> study = controller;
    const qint64 revision = study->dataRevision();
    setBusy(true);
    try {
        // Without a text the dialog opens with none filled in, which is the difference from
        // restoreFile().
        QCoro::Task<> restoring = showRestore(page, std::nullopt, study, revision);
        co_await std::move(restoring);
    } catch (...) {
        // The buttons are enabled again before the exception goes on; otherwise a failure would
        // leave them disabled for as long as the page is open.
        if (page)
            page->_state->setBusy(false);
        throw;
    }
    if (page)
        page->_state->setBusy(false);
}

QCoro::Task<> SettingsPage::State::showRestore(QPointer<SettingsPage> page, std::optional<QString> text,
                                               QPointer<StudyController> controller, qint64 revision)
{
    // Holds copies of both pointers and the revision, so it can be called at any later time. It
    // turns false as soon as the page or controller is gone or the library has moved on.
    const auto isCurrent = [page, controller, revision] {
        return page && controller && page->_state->controller == controller
            && controller->dataRevision() == revision;
    };
    if (!page)
        co_return;
    if (!isCurrent()) {
        page->_state->notice(u"A biblioteca mudou. Abra a restauração novamente."_s);
        co_return;
    }
    BackupRestoreDialogArgs dialog{
        .current = BackupInventory::of(*controller->state()),
        .isCurrent = isCurrent,
        .restore = [controller, revision, isCurrent](QString chosen) -> QCoro::Task<> {
            // The controller is dereferenced just below, so its loss is reported as an error here.
            // The revision and isCurrent go along, so that restoreBackup() can check them too.
            if (!controller)
                throw StateError(u"A biblioteca mudou. Abra a restauração novamente."_s);
            QCoro::Task<> restoring =
                StudyBackupActions::restoreBackup(*controller, std::move(chosen), revision, isCurrent);
            co_await std::move(restoring);
        },
        .text = std::move(text),
    };
    QCoro::Task<bool> showing = showBackupRestoreDialog(page, std::move(dialog));
    const bool restored = co_await std::move(showing);
    // The revision is left out of this check on purpose: a restore that changes it would make
    // isCurrent() false and hide the success notice.
    if (restored && page && page->_state->controller == controller)
        page->_state->notice(u"Backup restaurado."_s);
}

} // namespace tirven
