/*
 * Builds the main window's shell and keeps it in step with the study, card, chat and account
 * controllers. A mode deck holds either the normal frame or the compact host; the frame places a
 * page deck beside a sidebar when wide, or between two bars when narrow. Controllers report
 * through listeners that lead to the refresh methods, while clicks go through the navigation
 * methods, which change the page index first and then the deck, the buttons and the effects. Pages
 * are built on demand from the stored arguments, so a change of controller or text scale must
 * update those arguments too. Coroutines that load pictures hold guarded pointers and check again
 * after each wait that their result is still wanted.
 */
#include "ui/shell/app_shell.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/online/account_controller.h"
#include "application/online/chat_controller.h"
#include "application/study/custom_wallpaper_load.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "core/asset_bundle.h"
#include "domain/settings/title_bar_tone.h"
#include "platform/sessions/compact_window.h"
#include "platform/settings/profile_photo_import.h"
#include "platform/settings/title_bar_color.h"
#include "platform/settings/wallpaper_import.h"
#include "ui/effects/ambient_beat.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/glass_blur.h"
#include "ui/effects/glass_scroll.h"
#include "ui/effects/glass_shadow.h"
#include "ui/effects/live_backdrop.h"
#include "ui/effects/moon_butterflies.h"
#include "ui/effects/tir_embers.h"
#include "ui/kit/brand_theme_shortcuts.h"
#include "ui/kit/character_scene.h"
#include "ui/kit/dialogs/system_file_open_picker.h"
#include "ui/kit/lazy_section_deck.h"
#include "ui/kit/local_profile_badge.h"
#include "ui/kit/page_area.h"
#include "ui/kit/panel.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_undo_scope.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/flashcards/flashcards_page.h"
#include "ui/pages/notes/notes_page.h"
#include "ui/pages/online/account_entry.h"
#include "ui/pages/online/account_section.h"
#include "ui/pages/online/network_page.h"
#include "ui/pages/planning/planning_page.h"
#include "ui/pages/sessions/session_compact_panel.h"
#include "ui/pages/sessions/session_style.h"
#include "ui/pages/sessions/sessions_page.h"
#include "ui/pages/settings/profile_edit_request.h"
#include "ui/pages/settings/settings_page.h"
#include "ui/pages/update/update_scroll_button.h"
#include "ui/shell/app_shell_nav.h"
#include "ui/shell/compact_mode.h"
#include "ui/shell/flashcards_page_args.h"
#include "ui/shell/progress_page.h"
#include "ui/shell/removed_folders_notice.h"
#include "ui/shell/shell_background.h"
#include "ui/shell/shell_wallpaper.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Must stay the index of the settings row in kShellPages. The sidebar loops over rows 0 to 4 and
// reaches this page through the gear; the bottom bar loops over all six rows and gives it a button
// of its own.
constexpr int kShellSettingsPage = 5;

// The short label goes on the bottom bar, the long one on the sidebar and on the name of a scroll
// area that takes focus. The key becomes part of object names: "notes" gives "nav-notes" and
// "bar-nav-notes".
struct ShellPageNames {
    TirNavGlyph glyph;
    const char16_t *shortLabel;
    const char16_t *longLabel;
    const char16_t *key;
};

// The position of a row is its page index everywhere: in the cases of buildPage(), in the button
// arrays, and in the literal 3 and 4 used for the flashcards and network badges. Moving a row
// means changing all of these together.
constexpr std::array<ShellPageNames, 6> kShellPages{{
    {TirNavGlyph::sessions, u"Sessões", u"Sessões de concentração", u"sessions"},
    {TirNavGlyph::charts, u"Gráficos", u"Gráficos", u"charts"},
    {TirNavGlyph::notes, u"Notas", u"Anotações", u"notes"},
    {TirNavGlyph::flashcards, u"Flashcards", u"Flashcards", u"flashcards"},
    {TirNavGlyph::network, u"Rede", u"Rede de estudos", u"network"},
    {TirNavGlyph::settings, u"Ajustes", u"Configurações", u"settings"},
}};

using ShellSettingsSection = SettingsSection;

// One entry of the sidebar list that replaces the page list while the settings are open. The name
// becomes the end of the button's object name, as in "settings-nav-backup".
struct ShellSectionNames {
    ShellSettingsSection section;
    const char16_t *name;
    const char16_t *label;
    TirLineGlyph icon;
};

// The order here is the order of the buttons. buildSidebar() leaves the account row out when there
// is no account controller, so a row's position is not its position in sectionButtons.
constexpr std::array<ShellSectionNames, 5> kShellSections{{
    {ShellSettingsSection::profile, u"profile", u"Seu perfil local", TirLineGlyph::personOutline},
    {ShellSettingsSection::account, u"account", u"Conta Tirven", TirLineGlyph::accountCircle},
    {ShellSettingsSection::personalization, u"personalization", u"Personalização", TirLineGlyph::palette},
    {ShellSettingsSection::backup, u"backup", u"Cópia de segurança", TirLineGlyph::shield},
    {ShellSettingsSection::about, u"about", u"Atualizações e licenças", TirLineGlyph::update},
}};

// The index goes into the table unchecked: callers must pass 0 to 5.
QString shellPageTitle(int index)
{
    return QString::fromUtf16(kShellPages[size_t(index)].longLabel);
}

// The desktop sidebar's box: a dark veil over the wallpaper and a hairline on its right edge in
// the theme's border tone. Painted rather than styled: a style sheet here would restyle every
// control inside the sidebar and wipe the colours and fonts they set on themselves.
class ShellSidebarBox final : public QWidget {
public:
    ShellSidebarBox() { setObjectName(u"desktop-sidebar"_s); }
    // applyBarTones() calls this on every resize of the shell, so an unchanged colour must not
    // cost a repaint.
    void setBorder(const QColor &color)
    {
        if (color == _border)
            return;
        _border = color;
        update();
    }
    [[nodiscard]] QColor border() const { return _border; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // An alpha of 140 out of 255 darkens the wallpaper by about 55 percent and leaves the rest
        // showing through.
        p.fillRect(rect(), QColor(0, 0, 0, 140));
        // The hairline takes the last pixel column, which buildSidebar() keeps free of children
        // with a right margin of 1.
        p.fillRect(QRect(width() - 1, 0, 1, height()), _border);
    }

private:
    QColor _border;
};

// A page inside the page deck: the sessions page fills the area when it lays out its own fixed
// columns; every other page scrolls inside the padding, with the page area told its height.
class ShellPageBody final : public QWidget {
public:
    // Takes over `page` as a child. `sessions` is given for index 0 only, where the page itself is
    // wrapped in a density widget and could not be told about its height otherwise.
    ShellPageBody(int index, QWidget *page, SessionsPage *sessions, QWidget *parent = nullptr)
        : QWidget(parent)
        , _sessions(index == 0)
        , _sessionsPage(sessions)
        , _page(page)
        , _scroll(new QScrollArea(this))
        , _area(new PageArea(this))
    {
        setObjectName(u"page-body-%1"_s.arg(index));
        // The glass panels of a page cast their shadows here, behind the page.
        GlassShadow::provideHost(this);
        _scroll->setObjectName(u"page-scroll-%1"_s.arg(index));
        // Tab goes to the controls inside, which scroll into view; the area itself shows no focus.
        // A page without controls (a long notice alone) would then never scroll from the keyboard:
        // there the area stays a Tab stop, named after the page, while it has anything to scroll.
        _scroll->setFocusPolicy(Qt::NoFocus);
        // The search runs once, as the body is built, so controls a page adds later do not change
        // whether the scroll area is a Tab stop.
        const QList<QWidget *> inside = page->findChildren<QWidget *>();
        if (std::none_of(inside.begin(), inside.end(),
                         [](const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) != 0; })) {
            _scroll->setAccessibleName(shellPageTitle(index));
            // A maximum above 0 means that the content is taller than the viewport. Once
            // everything fits again the range falls to 0 and the Tab stop goes away.
            QObject::connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, _scroll,
                             [scroll = _scroll](int, int maximum) {
                                 scroll->setFocusPolicy(maximum > 0 ? Qt::TabFocus : Qt::NoFocus);
                             });
        }
        _scroll->setFrameShape(QFrame::NoFrame);
        // The holder follows the viewport's width and grows in height with its content; with the
        // horizontal bar off, wide content has to wrap or shrink.
        _scroll->setWidgetResizable(true);
        // Glass panels on the page show the window's backdrop, which does not scroll with them.
        GlassScroll::follow(_scroll);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->viewport()->setAutoFillBackground(false);
        _holder = new QWidget;
        _holder->setAutoFillBackground(false);
        _holderLayout = new QVBoxLayout(_holder);
        _holderLayout->setContentsMargins(24, 24, 24, 24);
        _area->attach(_holder);
        // The page is placed once the body has its size (see arrange()).
        _page->setParent(this);
        _scroll->setWidget(_holder);
        // The scroll area fills what it holds; the wallpaper must show through.
        _holder->setAutoFillBackground(false);
    }
    // Before the body has its first size this only stores the values, and the first resize applies
    // them. Afterwards the page is laid out again in place, without being rebuilt.
    void setLook(int padding, qreal textScale)
    {
        _padding = padding;
        _textScale = textScale;
        arrange();
    }
    [[nodiscard]] bool direct() const { return _direct; }
    [[nodiscard]] QWidget *page() const { return _page; }
    [[nodiscard]] PageArea *area() const { return _area; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // From here on the size is a real one, so arrange() may choose between the two places for
        // the page.
        _sized = true;
        arrange();
    }
    void showEvent(QShowEvent *) override
    {
        // The flag is cleared as it is read, so a postponed layout runs once, on the first show
        // after it was held back.
        if (std::exchange(_arrangeOnShow, false))
            arrange();
    }

private:
    void arrange()
    {
        // Until the body is given its size the choice between the scroll view and the direct
        // place would be made on a provisional size; moving the page's whole tree into the
        // scroll view and back out lays out and polishes every widget in it again.
        if (!_sized)
            return;
        // A hidden body may be sent its resize while the toolkit renders the window (a fade's
        // picture) with the body's updates held off: a page moved into it then would keep its
        // updates off for good and never be painted. It is arranged once shown. Any other resize
        // of a hidden body (the one sent as it shows) arranges at once: the page inside is then
        // shown at its place and arranges its own parts once, for that size.
        if (!isVisible() && !updatesEnabled()) {
            _arrangeOnShow = true;
            return;
        }
        const QSizeF size = this->size();
        // The test uses the full body without padding, because the direct place has none. Pages
        // other than the sessions page always go into the scroll view.
        const bool direct = _sessions && SessionsPage::hasFixedColumns(size, _textScale);
        // The page changes parents only when the choice flips, or on the first pass, when
        // `_direct` is still false without having been applied. An ordinary resize skips this
        // block and only sets geometry.
        if (direct != _direct || !_arranged) {
            _arranged = true;
            _direct = direct;
            if (direct) {
                // On the very first pass the page is not in the layout yet, and removing it then
                // does nothing.
                _holderLayout->removeWidget(_page);
                _page->setParent(this);
                _scroll->hide();
            } else {
                _page->setParent(_holder);
                _holderLayout->addWidget(_page);
                _scroll->show();
            }
            // Changing a widget's parent hides it in Qt, so it has to be shown again after either
            // branch.
            _page->show();
            if (_sessionsPage)
                _sessionsPage->setBoundedHeight(direct);
        }
        // In the direct place the page fills the body edge to edge and does its own spacing. The
        // page area is not updated here, since it describes the inside of the scroll view.
        if (_direct) {
            _page->setGeometry(rect());
            return;
        }
        _holderLayout->setContentsMargins(_padding, _padding, _padding, _padding);
        _scroll->setGeometry(rect());
        // The size left inside the padding: a body of 1000 by 700 with a padding of 24 leaves 952
        // by 652. A body smaller than twice the padding gives 0 instead of a negative size.
        const QSizeF inner(std::max(0.0, size.width() - 2 * _padding),
                           std::max(0.0, size.height() - 2 * _padding));
        _area->set(inner.height(), PlanningPage::hasFixedColumns(inner, _textScale));
    }

    bool _sessions;
    QPointer<SessionsPage> _sessionsPage;
    // The density wrapper handed to the constructor, not the bare page. It is a child of this body
    // or of the holder, depending on `_direct`.
    QWidget *_page;
    QScrollArea *_scroll;
    QWidget *_holder;
    QVBoxLayout *_holderLayout;
    PageArea *_area;
    int _padding = 24;
    qreal _textScale = 1;
    // Where the page stands now. It says nothing until `_arranged` is true.
    bool _direct = false;
    bool _arranged = false;
    // Set by the first resize event and never cleared; arrange() does nothing before that.
    bool _sized = false;
    // A resize came while the body was hidden with its updates off; showEvent() makes up for it.
    bool _arrangeOnShow = false;
};

// What the title bar's tone is measured from. syncTitleBar() fills exactly one of the two: the
// encoded bytes of the student's own picture, or a built-in wallpaper.
struct ShellTitleSource {
    std::optional<Wallpaper> wallpaper;
    std::shared_ptr<const QByteArray> bytes;

    // Identity, not equality: a new picture of the same bytes is painted again.
    [[nodiscard]] bool same(const ShellTitleSource &o) const
    {
        // The shared pointers are compared, not the bytes behind them, so this stays cheap for
        // large pictures and a reloaded file counts as new.
        return wallpaper == o.wallpaper && bytes == o.bytes;
    }
};

// What the glass shows before the first capture: a small blurred copy of the wallpaper already
// decoded for the window. Sampled down without filtering and blurred at that size, it costs far
// less than a frame, where a second full-size decode would hold up the start-up on a busy machine.
QImage shellStandIn(const QImage &picture, double sigma)
{
    constexpr int kWidth = 192;
    // A picture narrower than 192 pixels keeps its width. The blur radius below shrinks by the
    // same factor: a picture 1920 wide with a sigma of 30 becomes 192 wide with a sigma of 3. The
    // picture must not be null, since its width is a divisor; offerStandIn() checks that.
    QImage small = picture.scaledToWidth(std::min(kWidth, picture.width()), Qt::FastTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // At least a pixel of blur hides the sampling's steps.
    blurAndSaturate(small, std::max(1.0, sigma * small.width() / picture.width()));
    return small;
}

} // namespace

// The controls capture a raw pointer to this state in their callbacks, so it has to outlive them.
// The member order matters as well: `args` is initialized before `clock` and `study`, which read
// it, and `clock` before `backdrop`.
struct AppShell::State {
    AppShell *q;
    // Kept for the shell's whole life, because a page may be built long after the start.
    // setStudy() and setTextScale() write their new values here, so pages built later get them.
    AppShellArgs args;
    Clock &clock;
    // Turns null by itself if the controller is destroyed first, which is why callbacks test it
    // before use.
    QPointer<StudyController> study;

    // The row of kShellPages on show. It survives resetPages(), whose new deck starts on it.
    int pageIndex = 0;
    // Remembered outside the page, so the tab can be chosen before the progress page exists and is
    // kept when that page is rebuilt.
    ProgressTab progressTab = ProgressTab::studied;
    // The page that was showing when the settings were opened; leaveSettings() goes back to it.
    // navigate() never stores the settings page itself here.
    int returnPage = 0;
    ShellSettingsSection section = ShellSettingsSection::profile;
    // The count last handed to the badges. cardsChanged() compares against it and leaves the
    // buttons alone when nothing moved; `unread` serves chatChanged() in the same way.
    int waitingCards = 0;
    int unread = 0;
    // Empty until the first arrange() that finds a frame. Code that builds pages before then
    // assumes the wide layout through value_or(true). Being empty also differs from both true and
    // false, so that first arrange() applies its layout.
    std::optional<bool> wide;
    std::optional<bool> tall;

    // Zero stands for no registration. All but the account's listener are dropped and made again
    // when the study controller changes.
    ListenerId studyListener = 0;
    ListenerId completionListener = 0;
    ListenerId removedListener = 0;
    ListenerId saveListener = 0;
    ListenerId cardsListener = 0;
    ListenerId chatListener = 0;
    // Not tied to the study controller: it is registered once and removed only by the shell's
    // destructor.
    ListenerId accountListener = 0;
    // The flashcard controller of the current study controller, set by listen() and cleared by
    // unlisten(). Until listen() has run, no waiting cards are counted.
    QPointer<FlashcardController> cards;

    std::unique_ptr<CompactMode> compact;
    ListenerId compactListener = 0;

    // The revision whose read was started last, while the next field holds the one whose read has
    // finished. With 7 requested and 6 loaded, picture 7 is still on its way and the title bar
    // waits for it.
    std::optional<qint64> requestedWallpaperRevision;
    std::optional<qint64> loadedWallpaperRevision;
    // The background is never null here, because readWallpaper() stores nothing when it fails to
    // decode. The blurred copy may be null. The bytes are the encoded file, kept for measuring the
    // title bar's tone.
    struct CustomImages {
        QImage background;
        QImage blurred;
        std::shared_ptr<const QByteArray> bytes;
    };
    std::optional<CustomImages> custom;
    // The source asked for last. paintTitleBar() compares its own source with this after its waits
    // and gives up when they differ.
    std::optional<ShellTitleSource> titleSource;
    // Built-in pictures, read once each (a missing one stays null).
    std::map<Wallpaper, QImage> assetPictures;
    // Returns a shared copy of the cached image, so repeated calls give the same cache key, which
    // offerStandIn() relies on to recognise a picture it has already blurred. A picture that
    // failed to decode is cached as null and not tried again.
    QImage assetPicture(Wallpaper wallpaper)
    {
        auto found = assetPictures.find(wallpaper);
        if (found == assetPictures.end()) {
            // The start-up may have decoded it already, in a worker.
            const QString relative = shellWallpaperAsset(wallpaper);
            // Only a null result leads to decoding here, which holds up the calling thread for
            // that time.
            QImage picture = takePrefetchedShellWallpaper(relative);
            if (picture.isNull())
                picture = AssetBundle::png(relative);
            found = assetPictures.emplace(wallpaper, std::move(picture)).first;
        }
        return found->second;
    }
    // The last accent colour sent to the title bar, without alpha. Empty at first, so the first
    // sync sends one.
    std::optional<quint32> nameColor;

    // The widget pointers from here on do not own anything: Qt's parent tree does. Those below the
    // frame stay null until buildFrame() runs, which is why the refresh methods test them.
    TirUndoScope *undoScope = nullptr;
    QWidget *root = nullptr;
    // Index 0 is the normal frame, index 1 the compact host.
    LazySectionDeck *modeDeck = nullptr;
    QWidget *frame = nullptr;
    ShellBackground *background = nullptr;
    QWidget *appBar = nullptr;
    TirButton *signIn = nullptr;
    VisitorPortrait *signInPortrait = nullptr;
    QWidget *bottomBar = nullptr;
    // One button for each of the six pages. The sidebar's array has only five, and the gear stands
    // in for the sixth.
    std::array<ShellNavButton *, 6> bottomButtons{};
    QWidget *sidebar = nullptr;
    QScrollArea *sidebarScroll = nullptr;
    QVBoxLayout *sidebarTop = nullptr;
    QVBoxLayout *sidebarOuter = nullptr;
    // The account row, gear and update button. arrange() moves it between the outer column and the
    // scrolled content as the window's height changes.
    QWidget *sidebarBottom = nullptr;
    QWidget *pagesList = nullptr;
    /** The character art above the page list, and what it was built for. */
    QWidget *artSlot = nullptr;
    QWidget *art = nullptr;
    // setTextScale() empties this to make refreshArt() build the art anew, even though the
    // character is the same.
    std::optional<CharacterTheme> artCharacter;
    QWidget *settingsList = nullptr;
    std::array<ShellNavButton *, 5> sideButtons{};
    QList<std::pair<ShellSettingsSection, ShellNavButton *>> sectionButtons;
    ShellSettingsGear *gear = nullptr;
    LocalProfileBadge *profile = nullptr;
    QLabel *saveBanner = nullptr;
    RemovedFoldersNotice *removed = nullptr;
    LazySectionDeck *pageDeck = nullptr;
    QVBoxLayout *pageColumnLayout = nullptr;
    // Holds only pages that have been shown, keyed by page index. The pointers die with the page
    // deck, so resetPages() clears the map right after deleting it.
    std::map<int, ShellPageBody *> bodies;
    QList<QPointer<SessionControlDensity>> densities;
    ProgressPage *progress = nullptr;
    // A plain pointer into the page deck, as is `progress`; both must be set to null when the deck
    // goes. `settings` is a guarded pointer and clears itself.
    SessionsPage *sessions = nullptr;
    QPointer<SettingsPage> settings;
    /** The badge's requests for the profile editor, which the settings page's panel takes. */
    ProfileEditRequest profileEditRequest;
    QWidget *compactHost = nullptr;
    SessionCompactPanel *compactPanel = nullptr;
    TirNoticeHost *notices = nullptr;
    /** What the glass panels of the pages show of the layers behind them. */
    LiveBackdrop backdrop;
    /** The effect clock of the shell's own clock when it is not the system's (tests). */
    std::unique_ptr<AmbientBeat> ownBeat;
    /** The tir character's embers, made the first time they are switched on. */
    std::unique_ptr<TirEmbers> embers;
    /** The mage character's butterflies, made the first time they are switched on. */
    std::unique_ptr<MoonButterflies> butterflies;

    State(AppShell *shell, AppShellArgs a)
        : q(shell)
        , args(std::move(a))
        , clock(args.clock ? *args.clock : systemClock())
        , study(args.study)
        , backdrop(clock)
    {
    }

    // Construction ---------------------------------------------------------------------------
    void build();
    QWidget *buildFrame();
    QWidget *buildSidebar();
    QWidget *buildPage(int index);
    SettingsPageArgs settingsPageArgs();
    void listen();
    void unlisten();
    void makePageDeck();
    /** Pages built for another controller go; the current one is built again when shown. */
    void resetPages();

    // Shell updates --------------------------------------------------------------------------
    void studyChanged();
    void cardsChanged();
    void chatChanged();
    void arrange();
    /** Shows the sidebar (wide) or the two bars (narrow), keeping the keyboard focus in place. */
    void switchBars(bool toWide);
    /** The window's theme below the shell, with the notices in the lower right corner when wide. */
    void applyNoticeTheme();
    /** The bars' and the sidebar's tones of the window's current app theme. */
    void applyBarTones();
    void refreshBanner();
    void refreshRemoved();
    void refreshNav();
    void refreshArt();
    void refreshCompact();
    void refreshEmbers();
    void refreshButterflies();
    [[nodiscard]] int computeWaitingCards() const;
    [[nodiscard]] std::optional<CardScope> waitingScope() const;

    // Navigation -----------------------------------------------------------------------------
    void dropFocus() const;
    void navigate(int target);
    void openPage(int target);
    void openFlashcards();
    void openDisciplineCards(const QString &disciplineId);
    void openPlanning();
    void openSettings(std::optional<ShellSettingsSection> section = std::nullopt);
    void showSettingsSection(ShellSettingsSection section);
    void leaveSettings();
    void setProgressTab(ProgressTab tab);

    // Window ---------------------------------------------------------------------------------
    void syncTitleBar();
    void refreshWallpaper();
    void offerStandIn(Wallpaper wallpaper, const QImage &picture);
    // The picture whose blurred copy stands in for the glass before the first capture.
    qint64 standInOf = 0;
    // Static and given a guarded pointer, because the shell may be destroyed while the coroutine
    // waits; a member would come back to a dangling `this`.
    static QCoro::Task<> paintTitleBar(QPointer<AppShell> shell, ShellTitleSource source);
    static QCoro::Task<> paintTitleName(std::shared_ptr<const TitleBarColor> bar, quint32 color);
    using WallpaperReader = decltype(AppShellArgs::readWallpaper);
    static QCoro::Task<> readWallpaper(QPointer<AppShell> shell, QPointer<StudyController> study,
                                       qint64 revision, WallpaperReader reader);
};

AppShell::AppShell(AppShellArgs args, QWidget *parent)
    : QWidget(parent)
    , _state(std::make_unique<State>(this, std::move(args)))
{
    setObjectName(u"app-shell"_s);
    // Called after `_state` is assigned, not from the state's constructor: the first
    // studyChanged() starts paintTitleBar(), which runs at once up to its first wait and may read
    // the shell's `_state`.
    _state->build();
}

// Takes things apart from the outside in: first the listeners, then the compact form, then the
// widgets. Left to QWidget's own destructor, the child widgets would be deleted only after
// `_state` is gone, while their callbacks still point into it.
AppShell::~AppShell()
{
    State &s = *_state;
    s.unlisten();
    if (s.args.account)
        s.args.account->removeListener(s.accountListener);
    if (s.compact) {
        // The listener goes before the mode does, so that nothing reported while the window gets
        // its form back reaches refreshCompact() on a shell that is closing.
        s.compact->removeListener(s.compactListener);
        // Gives the window its normal form back when it is compact.
        s.compact.reset();
    }
    // The controls call back into the state: they go before it does.
    delete s.undoScope;
    s.undoScope = nullptr;
}

int AppShell::pageIndex() const
{
    return _state->pageIndex;
}

// Moves the shell to another controller while keeping the page index, the settings section and the
// progress tab. Pages are rebuilt, so what was only on screen in them is lost. Passing the current
// controller again does nothing.
void AppShell::setStudy(StudyController &study)
{
    State &s = *_state;
    if (s.study == &study)
        return;
    // Has to come before the pointer changes, because it removes the ids from the controller that
    // gave them out.
    s.unlisten();
    s.study = &study;
    s.args.study = &study;
    // The picture and both revisions belong to the old controller. If both controllers happened to
    // stand at revision 3, a kept number would make the new picture look as if it were already
    // loaded.
    s.custom.reset();
    s.requestedWallpaperRevision.reset();
    s.loadedWallpaperRevision.reset();
    s.compact->setController(study);
    // The pages hold the old controller, so they are deleted. Before the frame exists there are
    // none, and its builder will read the new controller.
    if (s.frame)
        s.resetPages();
    // Sets `cards`, which the card count inside studyChanged() reads, so the order of these two
    // calls matters.
    s.listen();
    s.studyChanged();
}

// Scales that are not finite, zero, negative or unchanged are ignored, so the stored scale stays
// usable as a factor.
void AppShell::setTextScale(qreal scale)
{
    State &s = *_state;
    if (!std::isfinite(scale) || scale <= 0 || scale == s.args.textScale)
        return;
    s.args.textScale = scale;
    s.artCharacter.reset();
    s.refreshArt();
    if (s.frame) {
        // The pages already built stay, with whatever the student is typing on them: their layout
        // and the density of their session controls follow the new scale in place, and a page
        // built from now on is built for it.
        const bool wide = s.wide.value_or(true);
        for (auto &[index, body] : s.bodies)
            body->setLook(wide ? 24 : 16, scale);
        for (const QPointer<SessionControlDensity> &density : s.densities) {
            // Controls are dense only in the wide layout and up to a scale of 1.3: 1.3 itself
            // still counts as dense, 1.31 does not. arrange() and makePageDeck() apply the same
            // limit.
            if (density)
                density->setCompact(wide && scale <= 1.3);
        }
        s.refreshRemoved();
        s.refreshCompact();
    }
}

qreal AppShell::textScale() const
{
    return _state->args.textScale;
}

// Runs once. The controller must be there by now, since the compact mode is built on it directly.
// The root gets the backdrop and the clock's beat before any child is made, so children find them.
void AppShell::State::build()
{
    auto *outer = new QVBoxLayout(q);
    outer->setContentsMargins(0, 0, 0, 0);
    root = new QWidget;
    root->setObjectName(u"app-shell-root"_s);
    undoScope = new TirUndoScope(root, q);
    outer->addWidget(undoScope);
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    LiveBackdrop::provide(root, &backdrop);
    // Only a shell on another clock gets a beat of its own, so that its effects move with that
    // clock.
    if (&clock != &systemClock()) {
        ownBeat = std::make_unique<AmbientBeat>(clock);
        AmbientBeat::provide(root, ownBeat.get());
    }
    // The first frame goes out before any capture: the wallpaper's blurred copy stands in.
    backdrop.hold();
    background = new ShellBackground(root, backdrop);
    modeDeck = new LazySectionDeck(
        [this](int index) -> QWidget * {
            if (index == 0)
                return buildFrame();
            compactHost = new QWidget;
            compactHost->setObjectName(u"compact-host"_s);
            // refreshCompact() casts this host's layout to a vertical box, so the type of layout
            // must not change.
            new QVBoxLayout(compactHost);
            return compactHost;
        },
        0, false, false);
    modeDeck->setObjectName(u"app-mode"_s);
    rootLayout->addWidget(modeDeck);
    // The background is not in the root's layout: it lies below its siblings, and arrange() gives
    // it its geometry by hand.
    background->lower();
    notices = new TirNoticeHost(root, clock);

    compact = std::make_unique<CompactMode>(
        *study, args.compactWindow,
        CompactMode::Args{
            .isTopmost =
                [this] {
                    // The shell counts as topmost when no modal window is open, or when the modal
                    // window is the one that holds the shell.
                    const QWidget *modal = QApplication::activeModalWidget();
                    return !modal || modal == q->window();
                },
            .showNotice = [this](const QString &text) { notices->showNotice(text, {}, {}, 4'000); },
            .dropFocus = [this] { dropFocus(); }},
        clock);
    compactListener = compact->addListener([this] { refreshCompact(); });
    // By now `compact` exists, so the refreshCompact() inside studyChanged() does its work instead
    // of returning early. listen() comes first because it sets `cards` for the badge count.
    listen();
    studyChanged();
}

// Stacks the app bar, the body and the bottom bar. The sidebar and both bars are all created here;
// the first arrange() hides whichever set the width does not call for.
QWidget *AppShell::State::buildFrame()
{
    frame = new QWidget;
    frame->setObjectName(u"app-frame"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    appBar = new QWidget;
    appBar->setObjectName(u"narrow-app-bar"_s);
    appBar->setAutoFillBackground(true);
    {
        QPalette palette = appBar->palette();
        // A palette colour is used so that applyBarTones() can compare and replace it later when
        // the theme changes.
        palette.setColor(QPalette::Window, surfaces(q).inset());
        appBar->setPalette(palette);
        auto *row = new QHBoxLayout(appBar);
        row->setContentsMargins(16, 8, 16, 8);
        auto *book = new QLabel;
        book->setObjectName(u"bar-book"_s);
        book->setAccessibleName(u"Tirven"_s);
        book->setFixedSize(30, 30);
        const QImage picture = AssetBundle::png(u"assets/branding/tirven-book-pixel.png"_s);
        // Not among the assets yet: the title stands alone rather than after an empty slot.
        book->setVisible(!picture.isNull());
        // The picture is first brought to a width of 128 and then fitted into 30 by 30 with its
        // proportions kept, so one of 128 by 160 ends up 24 by 30.
        if (!picture.isNull())
            book->setPixmap(QPixmap::fromImage(picture.scaledToWidth(128, Qt::SmoothTransformation))
                                .scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(book);
        row->addSpacing(8);
        auto *title = new QLabel(u"Tirven"_s);
        title->setObjectName(u"bar-title"_s);
        QFont font = title->font();
        font.setPixelSize(16);
        title->setFont(font);
        setTextColor(title, QColor::fromRgba(TirColors::lightInk));
        row->addWidget(title, 1);
        // Without an account controller neither of these widgets is created, and refreshNav()
        // skips them because `signIn` stays null.
        if (args.account) {
            signInPortrait = new VisitorPortrait(6);
            row->addWidget(signInPortrait);
            signIn = new TirButton(u"Entrar"_s, TirButtonKind::text);
            signIn->setObjectName(u"bar-sign-in"_s);
            signIn->setAccessibleName(u"Entrar"_s);
            // The account is captured as a guarded pointer: it is not owned by the shell and may
            // go before the button does.
            QObject::connect(signIn, &QAbstractButton::clicked, q, [this, account = QPointer(args.account)] {
                if (account)
                    (void)showSignInWindow(q, *account);
            });
            row->addWidget(signIn);
        }
    }
    column->addWidget(appBar);

    auto *body = new QWidget;
    body->setObjectName(u"app-body"_s);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar = buildSidebar();
    row->addWidget(sidebar);

    auto *pageColumn = new QWidget;
    pageColumn->setObjectName(u"page-column"_s);
    auto *pages = new QVBoxLayout(pageColumn);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    saveBanner = new QLabel;
    saveBanner->setObjectName(u"save-error-banner"_s);
    saveBanner->setWordWrap(true);
    saveBanner->setContentsMargins(16, 16, 16, 16);
    setFillColor(saveBanner, QColor::fromRgb(0x532D2D));
    setTextColor(saveBanner, QColor::fromRgba(TirColors::lightInk));
    saveBanner->hide();
    pages->addWidget(saveBanner);
    // Dismissing the notice only empties the controller's list. Hiding it is left to
    // refreshRemoved(), which listens to that list, so the notice and the list cannot disagree.
    removed = new RemovedFoldersNotice({}, [this] {
        if (study)
            study->removedDisciplines().setValue({});
    });
    removed->hide();
    pages->addWidget(removed);
    // Kept so that resetPages() can put a new deck in the place of the old one, below the banner
    // and the notice.
    pageColumnLayout = pages;
    makePageDeck();
    row->addWidget(pageColumn, 1);
    column->addWidget(body, 1);

    bottomBar = new QWidget;
    bottomBar->setObjectName(u"narrow-bottom-bar"_s);
    bottomBar->setAutoFillBackground(true);
    {
        QPalette palette = bottomBar->palette();
        palette.setColor(QPalette::Window, surfaces(q).panel());
        bottomBar->setPalette(palette);
        auto *bar = new QHBoxLayout(bottomBar);
        bar->setContentsMargins(4, 0, 4, 0);
        bar->setSpacing(0);
        for (int i = 0; i < 6; ++i) {
            const ShellPageNames &names = kShellPages[size_t(i)];
            auto *button =
                new ShellNavButton(u"bar-nav-%1"_s.arg(QString::fromUtf16(names.key)), names.glyph,
                                   QString::fromUtf16(names.shortLabel), ShellNavButton::Form::column);
            QObject::connect(button, &QAbstractButton::clicked, q, [this, i] { openPage(i); });
            bottomButtons[size_t(i)] = button;
            bar->addWidget(button, 1);
        }
    }
    column->addWidget(bottomBar);
    // Comes last because it needs the frame, both bars and the sidebar to exist.
    applyBarTones();
    return frame;
}

// Each page is built when the deck asks for it and wrapped twice: the page sits in a density
// widget, which sits in a ShellPageBody. The deck starts on the current page index, so a rebuilt
// deck opens where the old one stood.
void AppShell::State::makePageDeck()
{
    pageDeck = new LazySectionDeck(
        [this](int index) -> QWidget * {
            auto *density =
                new SessionControlDensity(wide.value_or(true) && args.textScale <= 1.3, buildPage(index));
            density->setObjectName(u"session-density-%1"_s.arg(index));
            densities.append(density);
            // For index 0, `sessions` was set a moment ago by buildPage(), which ran as an
            // argument of the density widget above. The two steps cannot be swapped.
            auto *body = new ShellPageBody(index, density, index == 0 ? sessions : nullptr);
            bodies[index] = body;
            body->setLook(wide.value_or(true) ? 24 : 16, args.textScale);
            return body;
        },
        pageIndex, false, true);
    pageDeck->setObjectName(u"section-transition"_s);
    pageColumnLayout->addWidget(pageDeck, 1);
}

// Must run after args.study has changed and before studyChanged(), which reads `sessions` and
// would otherwise follow a pointer to a deleted page.
void AppShell::State::resetPages()
{
    delete pageDeck;
    bodies.clear();
    densities.clear();
    sessions = nullptr;
    progress = nullptr;
    // The compact panel was built on the old controller too. The next refreshCompact() makes a new
    // one if a block is still in compact form.
    delete compactPanel;
    compactPanel = nullptr;
    makePageDeck();
}

// The upper part scrolls and holds the art and two lists, of which one is visible at a time: the
// pages, or the settings sections. The lower part starts outside the scroll area; arrange() may
// move it in.
QWidget *AppShell::State::buildSidebar()
{
    auto *box = new ShellSidebarBox;
    sidebarOuter = new QVBoxLayout(box);
    sidebarOuter->setContentsMargins(0, 0, 1, 0);
    sidebarOuter->setSpacing(0);
    sidebarScroll = new QScrollArea;
    sidebarScroll->setObjectName(u"sidebar-scroll"_s);
    // Tab goes to the controls inside, which scroll into view; the area itself shows no focus.
    sidebarScroll->setFocusPolicy(Qt::NoFocus);
    sidebarScroll->setFrameShape(QFrame::NoFrame);
    sidebarScroll->setWidgetResizable(true);
    sidebarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarScroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    sidebarTop = new QVBoxLayout(content);
    sidebarTop->setContentsMargins(0, 12, 0, 0);
    sidebarTop->setSpacing(0);

    artSlot = new QWidget;
    artSlot->setObjectName(u"sidebar-book"_s);
    // refreshArt() finds this layout through the slot and casts it to a vertical box.
    new QVBoxLayout(artSlot);
    sidebarTop->addWidget(artSlot);
    refreshArt();

    pagesList = new QWidget;
    pagesList->setObjectName(u"sidebar-pages"_s);
    auto *pageColumn = new QVBoxLayout(pagesList);
    pageColumn->setContentsMargins(4, 0, 12, 0);
    pageColumn->setSpacing(8);
    // The five study pages only; the settings are opened from the gear.
    for (int i = 0; i < 5; ++i) {
        const ShellPageNames &names = kShellPages[size_t(i)];
        auto *button = new ShellNavButton(u"nav-%1"_s.arg(QString::fromUtf16(names.key)), names.glyph,
                                          QString::fromUtf16(names.longLabel), ShellNavButton::Form::row);
        QObject::connect(button, &QAbstractButton::clicked, q, [this, i] { openPage(i); });
        sideButtons[size_t(i)] = button;
        pageColumn->addWidget(button);
    }
    sidebarTop->addWidget(pagesList);

    settingsList = new QWidget;
    settingsList->setObjectName(u"sidebar-settings"_s);
    auto *settingsColumn = new QVBoxLayout(settingsList);
    settingsColumn->setContentsMargins(4, 0, 12, 0);
    settingsColumn->setSpacing(8);
    auto *back =
        new ShellNavButton(u"settings-back"_s, ShellBackArrow{}, u"Voltar"_s, ShellNavButton::Form::row);
    QObject::connect(back, &QAbstractButton::clicked, q, [this] { leaveSettings(); });
    settingsColumn->addWidget(back);
    for (const ShellSectionNames &names : kShellSections) {
        // Without an account the row is left out, so sectionButtons pairs each button with its
        // section instead of relying on an index.
        if (names.section == ShellSettingsSection::account && !args.account)
            continue;
        auto *button =
            new ShellNavButton(u"settings-nav-%1"_s.arg(QString::fromUtf16(names.name)), names.icon,
                               QString::fromUtf16(names.label), ShellNavButton::Form::row);
        const ShellSettingsSection section = names.section;
        QObject::connect(button, &QAbstractButton::clicked, q,
                         [this, section] { showSettingsSection(section); });
        sectionButtons.append({section, button});
        settingsColumn->addWidget(button);
    }
    settingsList->hide();
    sidebarTop->addWidget(settingsList);
    // Keeps the lists at the top. When arrange() appends the lower part to this layout it lands
    // after the stretch, and so at the bottom.
    sidebarTop->addStretch(1);
    sidebarScroll->setWidget(content);
    content->setAutoFillBackground(false);
    sidebarOuter->addWidget(sidebarScroll, 1);

    sidebarBottom = new QWidget;
    sidebarBottom->setObjectName(u"sidebar-bottom"_s);
    auto *bottom = new QVBoxLayout(sidebarBottom);
    bottom->setContentsMargins(8, 4, 8, 12);
    bottom->setSpacing(8);
    if (args.update) {
        auto *update = new UpdateScrollButton(*args.update);
        bottom->addWidget(update, 0, Qt::AlignLeft);
    }
    auto *divider = new QFrame;
    divider->setObjectName(u"sidebar-divider"_s);
    divider->setFixedHeight(1);
    setFillColor(divider, QColor(255, 255, 255, 30));
    bottom->addWidget(divider);
    auto *corner = new QHBoxLayout;
    corner->setSpacing(4);
    // A click opens the settings on the profile section first and then asks for the editor. The
    // request object lives in the state, and the settings page got its address from
    // settingsPageArgs(). Without a controller the badge starts with an empty profile.
    profile = new LocalProfileBadge(study ? study->state()->profile() : LocalProfile{}, [this] {
        openSettings(ShellSettingsSection::profile);
        profileEditRequest.ask();
    });
    profile->setObjectName(u"sidebar-profile"_s);
    corner->addWidget(new SidebarAccount(args.account, profile), 1);
    gear = new ShellSettingsGear;
    // The gear works as a switch: a second press returns to the page the settings were opened
    // from.
    QObject::connect(gear, &QAbstractButton::clicked, q, [this] {
        if (pageIndex == kShellSettingsPage)
            leaveSettings();
        else
            openSettings();
    });
    corner->addWidget(gear);
    bottom->addLayout(corner);
    sidebarOuter->addWidget(sidebarBottom);
    return box;
}

// Called by the deck's builder and hands over a page without a parent. Whatever a page needs is
// read here, at the time of building; later changes reach it through its controllers, setTab(),
// setView() or setSection().
QWidget *AppShell::State::buildPage(int index)
{
    switch (index) {
    case 0: {
        const StudyPreferences &preferences = study->state()->preferences();
        // The stored view is a name; one that is not recognised falls back to the cards view, as
        // it does in studyChanged().
        sessions = new SessionsPage(SessionsPageArgs{
            .controller = study,
            .openDisciplineCards = [this](const QString &id) { openDisciplineCards(id); },
            .siteBlocker = args.siteBlocker,
            .openPlanning = [this] { openPlanning(); },
            .view = sessionViewNamed(preferences.sessionView).value_or(SessionView::cards),
            .changeView =
                [this](SessionView view) {
                    if (study)
                        study->setSessionView(sessionViewName(view));
                },
            .enterCompact = [this](const QString &blockId) { (void)compact->enter(blockId); },
            .clock = &clock,
            .textScale = args.textScale,
            .messenger = args.messenger,
        });
        return sessions;
    }
    case 1:
        // Opens on the remembered tab, so a tab chosen by openPlanning() before the page existed
        // is the one that shows.
        progress = new ProgressPage(
            *study, progressTab, [this](ProgressTab tab) { setProgressTab(tab); }, clock, args.textScale,
            args.messenger, args.account);
        return progress;
    case 2:
        return new NotesPage(NotesPageArgs{.study = study,
                                           .clock = &clock,
                                           .textScale = args.textScale,
                                           .messenger = args.messenger,
                                           .saveFile = args.saveFile,
                                           .openFile = args.openFile,
                                           .noteWindows = args.noteWindows});
    case 3:
        return new FlashcardsPage(flashcardsPageArgs(*study, &clock, args.messenger, args.textScale));
    case 4:
        return new NetworkPage(NetworkPageArgs{.account = args.account, .chat = args.chat, .clock = &clock});
    case kShellSettingsPage:
        settings = new SettingsPage(settingsPageArgs());
        return settings;
    default:
        // Every entry of the page table has a case above.
        Q_UNREACHABLE();
        return nullptr;
    }
}

// Pickers given in the arguments win over the system's own dialogs, which open over the shell. The
// lambdas hold copies of the pickers, so they do not depend on this function's locals.
SettingsPageArgs AppShell::State::settingsPageArgs()
{
    const FileTypeGroup backupTypes{.label = u"Backup Tirven"_s,
                                    .mediaTypes = {u"application/json"_s},
                                    .extensions = {u"json"_s},
                                    .uniformTypeIdentifiers = {u"public.json"_s}};
    FileSavePicker save = args.saveFile ? args.saveFile : systemFileSavePicker(q);
    FileOpenPicker open = args.openFile ? args.openFile : systemFileOpenPicker(q);
    auto files = std::make_shared<const FileSelectorBackupFiles>(
        [save, backupTypes](QString name) { return save(std::move(name), backupTypes); },
        [open, backupTypes] { return open(backupTypes); }, [clock = &clock] { return clock->now(); });
    // In the wide layout the page gets the one section chosen in the sidebar. In the narrow layout
    // it gets none, which means that it lists them all.
    return SettingsPageArgs{
        .controller = study,
        .section = wide.value_or(true) ? std::optional(section) : std::nullopt,
        .withAccount = args.account != nullptr,
        .backupFiles = std::move(files),
        .profileEditRequest = &profileEditRequest,
        .pickWallpaper = [open] { return tirven::pickWallpaper(open); },
        .pickProfilePhoto = [open] { return tirven::pickProfilePhoto(open); },
        .update = args.update,
        .displaySize = {},
        .accountPanel = args.account
            ? std::function<QWidget *()>([account = args.account] { return new AccountSection(*account); })
            : std::function<QWidget *()>(),
    };
}

// Registers for everything that can change what the shell shows. Without a controller it returns
// before the chat and the account as well. Call unlisten() before calling it again, or the earlier
// ids are overwritten and can no longer be removed.
void AppShell::State::listen()
{
    StudyController *c = study;
    if (!c)
        return;
    studyListener = c->addListener([this] { studyChanged(); });
    completionListener = c->completion().addListener([this] { refreshCompact(); });
    removedListener = c->removedDisciplines().addListener([this] { refreshRemoved(); });
    saveListener = c->saveStatus().addListener([this] { refreshBanner(); });
    cards = c->flashcards();
    if (cards)
        cardsListener = cards->addListener([this] { cardsChanged(); });
    if (args.chat)
        chatListener = args.chat->addListener([this] { chatChanged(); });
    // setStudy() calls listen() again while the account listener is still in place; the test on
    // the id keeps it from being registered twice.
    if (args.account && !accountListener)
        accountListener = args.account->addListener([this] { refreshNav(); });
}

// Removes what listen() added, except the account listener, which does not depend on the study
// controller. Controllers that are already gone read as null and are skipped.
void AppShell::State::unlisten()
{
    if (StudyController *c = study) {
        c->removeListener(studyListener);
        c->completion().removeListener(completionListener);
        c->removedDisciplines().removeListener(removedListener);
        c->saveStatus().removeListener(saveListener);
    }
    if (cards)
        cards->removeListener(cardsListener);
    if (args.chat)
        args.chat->removeListener(chatListener);
    studyListener = completionListener = removedListener = saveListener = cardsListener = chatListener = 0;
    cards = nullptr;
}

// Brings everything that depends on the study state up to date, whichever part of it changed. It
// runs on each notification, so the costly steps below it compare with what is already shown
// before they build, read or paint.
void AppShell::State::studyChanged()
{
    if (!study)
        return;
    if (sessions)
        sessions->setView(
            sessionViewNamed(study->state()->preferences().sessionView).value_or(SessionView::cards));
    if (profile)
        profile->setProfile(study->state()->profile());
    // Both counts are renewed before refreshNav() puts them on the badges.
    waitingCards = computeWaitingCards();
    unread = args.chat ? args.chat->unread() : 0;
    refreshBanner();
    refreshRemoved();
    refreshNav();
    refreshArt();
    refreshCompact();
    refreshWallpaper();
    refreshEmbers();
    refreshButterflies();
    syncTitleBar();
}

// The effect is made the first time it is wanted and then kept; another character or a cleared
// preference only switches it off. The caller must have checked `study`.
void AppShell::State::refreshEmbers()
{
    const StudyPreferences &preferences = study->state()->preferences();
    const bool on = preferences.character == CharacterTheme::tir && preferences.embers;
    if (!embers && !on)
        return;
    if (!embers)
        embers = std::make_unique<TirEmbers>(TirEmbers::Args{.host = root, .pages = modeDeck});
    embers->setEnabled(on);
}

void AppShell::State::refreshButterflies()
{
    const StudyPreferences &preferences = study->state()->preferences();
    const bool on = preferences.character == CharacterTheme::mage && preferences.butterflies;
    if (!butterflies && !on)
        return;
    if (!butterflies) {
        butterflies =
            std::make_unique<MoonButterflies>(MoonButterflies::Args{.host = root, .pages = modeDeck});
        // navigate() tells only an existing effect about page changes, so a new one has to learn
        // the current page here.
        butterflies->setPage(pageIndex);
    }
    // The second value tells the effect whether the mage wallpaper is the one on show; the
    // character alone does not settle that.
    butterflies->setEnabled(on, preferences.wallpaper == Wallpaper::mage);
}

// Cards count as waiting only for the discipline of the running block. There is no scope when no
// block is running, when there is no card controller, or when its cards failed to load.
std::optional<CardScope> AppShell::State::waitingScope() const
{
    if (!study || !cards || cards->loadError())
        return std::nullopt;
    const StudyBlockRef running = study->activeBlock();
    if (!running)
        return std::nullopt;
    return CardScope{.disciplineId = running->disciplineId, .topicId = std::nullopt};
}

int AppShell::State::computeWaitingCards() const
{
    const std::optional<CardScope> scope = waitingScope();
    if (!scope)
        return 0;
    const CardCounts counts = cards->overview().of(*scope);
    // New, learning and due cards are added up: 3, 2 and 10 give a badge of 15.
    return int(counts.fresh + counts.learning + counts.review);
}

// A review asked for anywhere, such as from a discipline on the sessions page, brings the
// flashcards page forward. When that page is already open, navigate() returns at once.
void AppShell::State::cardsChanged()
{
    if (cards && cards->reviewRequest())
        navigate(3);
    const int waiting = computeWaitingCards();
    if (waiting != waitingCards) {
        waitingCards = waiting;
        refreshNav();
    }
}

void AppShell::State::chatChanged()
{
    const int count = args.chat ? args.chat->unread() : 0;
    if (count != unread) {
        unread = count;
        refreshNav();
    }
}

// The text is also set as the accessible name, so assistive tools read the same message. A save
// that succeeds leaves no error, and the banner hides.
void AppShell::State::refreshBanner()
{
    if (!saveBanner || !study)
        return;
    const std::optional<QString> &error = study->saveError();
    saveBanner->setText(error.value_or(QString()));
    saveBanner->setAccessibleName(error.value_or(QString()));
    saveBanner->setVisible(error.has_value());
}

void AppShell::State::refreshRemoved()
{
    if (!removed || !study)
        return;
    const QStringList names = study->removedDisciplines().value();
    // The names are replaced only by a list that has some; an empty list hides the notice with its
    // last text still in place.
    if (!names.isEmpty())
        removed->setNames(names);
    removed->setVisible(!names.isEmpty());
    removed->arrange(q->size(), args.textScale);
}

// Sets the whole selection and badge state of both layouts, including the hidden one, so switching
// between them needs no further refresh.
void AppShell::State::refreshNav()
{
    if (!sidebar)
        return;
    const bool settingsOpen = pageIndex == kShellSettingsPage;
    // On the settings page the index is 5, so none of the five is selected and the gear takes the
    // mark instead.
    for (int i = 0; i < 5; ++i)
        sideButtons[size_t(i)]->setSelected(i == pageIndex);
    for (int i = 0; i < 6; ++i)
        bottomButtons[size_t(i)]->setSelected(i == pageIndex);
    sideButtons[3]->setBadge(waitingCards, false);
    bottomButtons[3]->setBadge(waitingCards, false);
    sideButtons[4]->setBadge(unread, true);
    bottomButtons[4]->setBadge(unread, true);
    for (const auto &[section, button] : sectionButtons)
        button->setSelected(section == this->section);
    pagesList->setVisible(!settingsOpen);
    settingsList->setVisible(settingsOpen);
    gear->setSelected(settingsOpen);
    if (signIn && args.account) {
        const AccountStatus status = args.account->status();
        signIn->setVisible(status == AccountStatus::signedOut || status == AccountStatus::signingIn);
        // Visibility is asked relative to the app bar. In the wide layout the bar itself is
        // hidden, and a plain isVisible() would be false there even for a button that should
        // appear when the bar returns.
        signInPortrait->setVisible(signIn->isVisibleTo(appBar));
    }
}

// Updates the existing art when only the brand theme changed and builds it again for another
// character or text size. Without a controller the slot stays empty.
void AppShell::State::refreshArt()
{
    if (!artSlot || !study)
        return;
    const StudyPreferences &preferences = study->state()->preferences();
    if (art && artCharacter == preferences.character) {
        // Only one of the two classes can be there; the cast finds out which, and the selection
        // moves in place without a rebuild.
        if (auto *book = dynamic_cast<BrandThemeShortcuts *>(art))
            book->setCurrent(preferences.brandTheme);
        else if (auto *scene = dynamic_cast<CharacterScene *>(art))
            scene->setCurrent(preferences.brandTheme);
        return;
    }
    // On the first call there is no art, and deleting null does nothing. The pointer gets its new
    // value in one of the two branches below.
    delete art;
    artCharacter = preferences.character;
    // The sidebar is built with large text when the text is scaled past the dense controls' limit:
    // then both pickers are a small menu.
    const bool largeText = args.textScale > 1.3;
    // Captures the controller as it is now, guarded. setStudy() alone does not rebuild the art
    // when the character stays the same.
    auto choose = [study = QPointer(study)](BrandTheme theme) {
        if (study)
            study->setBrandTheme(theme);
    };
    auto *layout = static_cast<QVBoxLayout *>(artSlot->layout());
    if (preferences.character == CharacterTheme::book) {
        auto *book = new BrandThemeShortcuts(preferences.brandTheme, choose, largeText);
        if (!largeText) {
            // Slightly smaller and slanted, in a slot of its own height.
            book->setTurn(0.96, -0.17453292519943295);
            book->setFixedHeight(108);
        }
        art = book;
    } else {
        art = new CharacterScene(preferences.character, preferences.brandTheme, choose, largeText);
    }
    if (largeText)
        layout->setContentsMargins(4, 24, 4, 16);
    else if (preferences.character == CharacterTheme::book)
        layout->setContentsMargins(0, 0, 0, 0);
    else
        layout->setContentsMargins(8, 8, 8, 4);
    art->setParent(artSlot);
    if (preferences.character == CharacterTheme::book && !largeText) {
        art->setObjectName(u"sidebar-book-turn"_s);
        layout->addWidget(art, 0, Qt::AlignCenter);
    } else {
        // An empty alignment lets the scene fill the slot's width; the menu for large text is
        // centred at its own size.
        layout->addWidget(art, 0, largeText ? Qt::AlignCenter : Qt::Alignment());
    }
}

// Decides between the frame and the compact host, and within the host between the session panel
// and a plain way back. It runs on study changes, on completions and on the compact mode's own
// changes, so each step has to bear being repeated.
void AppShell::State::refreshCompact()
{
    if (!compact)
        return;
    const std::optional<QString> &blockId = compact->blockId();
    if (!blockId) {
        modeDeck->setIndex(0);
        return;
    }
    // Must come before compactHost is used: the deck builds the host the first time index 1 is
    // shown.
    modeDeck->setIndex(1);
    StudyBlockRef block;
    if (study) {
        for (const StudyBlockRef &b : study->state()->blocks()) {
            if (b->id == *blockId)
                block = b;
        }
    }
    auto *layout = static_cast<QVBoxLayout *>(compactHost->layout());
    // The window is compact for a block that no longer exists. Only a button that leads back to
    // the app is offered then.
    if (!block) {
        // Possibly inside the panel's own handler (it removed its block): it goes once that returns.
        if (compactPanel) {
            compactPanel->hide();
            compactPanel->deleteLater();
        }
        compactPanel = nullptr;
        // Looked up by name, so a repeated refresh does not add a second button.
        if (!compactHost->findChild<TirButton *>(u"compact-back"_s)) {
            auto *back = new TirButton(u"Voltar ao app"_s, TirButtonKind::text);
            back->setObjectName(u"compact-back"_s);
            back->setAccessibleName(u"Voltar ao app"_s);
            QObject::connect(back, &QAbstractButton::clicked, q, [this] { (void)compact->leave(); });
            layout->addWidget(back, 0, Qt::AlignCenter);
        }
        return;
    }
    if (auto *back = compactHost->findChild<TirButton *>(u"compact-back"_s)) {
        // deleteLater() leaves the button alive until the event loop runs. Without its name, a
        // refresh in the meantime will not take it for a usable button.
        back->setObjectName(QString());
        back->hide();
        back->deleteLater();
    }
    SessionCompactPanelArgs panelArgs{.block = *block,
                                      .onExit = [this] { (void)compact->leave(); },
                                      .busy = compact->isSwitching(),
                                      .current = compact->isCurrent(),
                                      .error = compact->error()};
    // An existing panel is given new arguments instead of being replaced, so it stays the same
    // widget while the block is running.
    if (!compactPanel) {
        compactPanel = new SessionCompactPanel(*study, std::move(panelArgs));
        compactPanel->setObjectName(u"compact-panel"_s);
        layout->addWidget(compactPanel);
    } else {
        compactPanel->setArgs(std::move(panelArgs));
    }
}

// Runs on every resize. The work that depends on the width or height class is done only when that
// class changes; sizes that follow the window continuously are set each time.
void AppShell::State::arrange()
{
    const QSize size = q->size();
    const bool isWide = AppShell::isWide(size.width());
    const bool isTall = AppShell::isTall(size.height());
    // Comes before the frame check, because the background is needed behind the compact host too.
    background->setGeometry(root->rect());
    if (!frame)
        return;
    const bool largeText = args.textScale > 1.3;
    // An empty `wide` differs from either value, so this block runs on the first pass whatever the
    // width is.
    if (wide != isWide) {
        wide = isWide;
        switchBars(isWide);
        for (auto &[index, body] : bodies)
            body->setLook(isWide ? 24 : 16, args.textScale);
        // Wide, the settings page shows the section chosen in the sidebar; narrow, all of them.
        if (settings) {
            settings->setSection(isWide ? std::optional(section) : std::nullopt);
            // The section in view stays in view when every section is listed.
            if (!isWide && pageIndex == kShellSettingsPage)
                settings->revealSection(section);
        }
        for (const QPointer<SessionControlDensity> &density : densities) {
            if (density)
                density->setCompact(isWide && !largeText);
        }
    }
    applyNoticeTheme();
    sidebar->setFixedWidth(AppShell::sidebarWidth(size.width()));
    // As with the width, the empty value makes the first pass apply its placement.
    if (tall != isTall) {
        tall = isTall;
        // Tall: only the upper part scrolls; otherwise the whole sidebar scrolls as one.
        auto *content = sidebarScroll->widget();
        auto *contentLayout = static_cast<QVBoxLayout *>(content->layout());
        if (isTall) {
            contentLayout->removeWidget(sidebarBottom);
            sidebarOuter->addWidget(sidebarBottom);
        } else {
            sidebarOuter->removeWidget(sidebarBottom);
            contentLayout->addWidget(sidebarBottom);
        }
    }
    removed->arrange(size, args.textScale);
}

// The order is show, move the focus, hide. A hidden widget cannot take the focus, so the new bars
// appear first; the old ones go only when the focus has left them.
void AppShell::State::switchBars(bool toWide)
{
    // Left alone, a focused control that is hidden hands the focus to the next one of the window,
    // which may be a weapon of the sidebar that then lights up beside the chosen one: the focus
    // goes to the same page's button of the other layout instead, or away.
    QWidget *focused = QApplication::focusWidget();
    const auto inside = [focused](const QWidget *part) {
        return focused && part && (focused == part || part->isAncestorOf(focused));
    };
    // True only when the focus stands in a part that is about to be hidden. Without any focus, or
    // with the focus on a page, nothing is moved.
    const bool leaves = toWide ? inside(appBar) || inside(bottomBar) : inside(sidebar);
    QWidget *heir = nullptr;
    if (leaves) {
        for (size_t i = 0; i < bottomButtons.size(); ++i) {
            // Index 5 has no row in the sidebar, so the gear is its partner. Going narrow with the
            // focus on side button 2 gives it to bottom button 2, and a focused gear hands it to
            // bottom button 5.
            QWidget *side = i < sideButtons.size() ? static_cast<QWidget *>(sideButtons[i]) : gear;
            if (toWide && focused == bottomButtons[i])
                heir = side;
            else if (!toWide && focused == side)
                heir = bottomButtons[i];
        }
    }
    if (toWide) {
        sidebar->setVisible(true);
    } else {
        appBar->setVisible(true);
        bottomBar->setVisible(true);
    }
    if (leaves) {
        // The page list is hidden while the settings are open: its buttons take no focus then.
        if (heir && heir->isVisibleTo(q))
            heir->setFocus(Qt::OtherFocusReason);
        else
            focused->clearFocus();
    }
    if (toWide) {
        appBar->setVisible(false);
        bottomBar->setVisible(false);
    } else {
        sidebar->setVisible(false);
    }
}

void AppShell::State::applyNoticeTheme()
{
    const TirThemeRef theme = tirThemeOf(q);
    // Before the first arrange() the window counts as narrow here, and the theme goes down
    // unchanged, even when it is null. The corner position depends on the shell's width, so every
    // resize comes through here.
    setTirTheme(root, theme && wide.value_or(false) ? tirNoticeInCorner(*theme, q->width()) : theme);
    applyBarTones();
}

void AppShell::State::applyBarTones()
{
    if (!frame)
        return;
    const AppSurfaces tones = surfaces(q);
    // Only colours that differ are set, because each new palette sends change events through the
    // bar's children and this method runs on every resize.
    for (const auto &[bar, color] : {std::pair{appBar, tones.inset()}, std::pair{bottomBar, tones.panel()}}) {
        QPalette palette = bar->palette();
        if (palette.color(QPalette::Window) == color)
            continue;
        palette.setColor(QPalette::Window, color);
        bar->setPalette(palette);
    }
    // The cast holds because buildSidebar() is the only source of `sidebar` and returns this
    // class.
    static_cast<ShellSidebarBox *>(sidebar)->setBorder(tones.border());
}

// Navigation -------------------------------------------------------------------------------------

void AppShell::State::dropFocus() const
{
    // Leaves the focus alone when it stands outside the shell, for instance in a separate window.
    if (QWidget *focused = QApplication::focusWidget(); focused && q->isAncestorOf(focused))
        focused->clearFocus();
}

// The common path for changing pages. Asking for the current page is a no-op, so callers need not
// check and a notification that leads back here ends at once.
void AppShell::State::navigate(int target)
{
    if (target == pageIndex)
        return;
    // The focus is dropped before the flush, so whatever a field hands over on losing its focus
    // can be part of what is saved.
    dropFocus();
    if (study)
        (void)study->flush();
    // The early return above has ruled out going from the settings to the settings, so the stored
    // page is always one of the other five.
    if (target == kShellSettingsPage)
        returnPage = pageIndex;
    pageIndex = target;
    pageDeck->setIndex(target);
    if (butterflies)
        butterflies->setPage(pageIndex);
    refreshNav();
    // The chat is active only while the network page, index 4, is open.
    if (args.chat)
        args.chat->setActive(target == 4);
}

// What a click on a page button does. Flashcards and notes have a step of their own first; the
// other pages go straight to navigate().
void AppShell::State::openPage(int target)
{
    if (target == 3) {
        openFlashcards();
        return;
    }
    // Notes open on the discipline of the running block. Pressing the button again while on the
    // page changes nothing, so a discipline picked there by hand stays.
    if (target == 2 && target != pageIndex && study) {
        if (const StudyBlockRef running = study->activeBlock())
            study->selectDiscipline(running->disciplineId);
    }
    navigate(target);
}

void AppShell::State::openFlashcards()
{
    // With a block running and cards waiting for it, the page opens straight into their review;
    // otherwise it simply opens.
    if (const std::optional<CardScope> scope = waitingScope(); scope && computeWaitingCards() > 0)
        cards->requestReview(*scope);
    // The request may already have led here through cardsChanged(); the second call then returns
    // at once.
    navigate(3);
}

// Unlike openFlashcards(), this asks for the given discipline without looking at how many cards
// wait or whether a block is running. After a load error only the page is opened.
void AppShell::State::openDisciplineCards(const QString &disciplineId)
{
    if (cards && !cards->loadError())
        cards->requestReview(CardScope{.disciplineId = disciplineId, .topicId = std::nullopt});
    navigate(3);
}

void AppShell::State::openPlanning()
{
    // Asked for from the keyboard, the keyboard goes on from the planning tab's button rather than
    // from nowhere. Its buttons take no focus from the mouse: the focus stands on the sessions page
    // only when a key pressed one of its controls.
    const QWidget *focused = QApplication::focusWidget();
    // Has to be read before dropFocus(), which would leave nothing to find out.
    const bool fromKeyboard = focused && sessions && sessions->isAncestorOf(focused);
    dropFocus();
    if (study)
        (void)study->flush();
    // Set before the deck moves: an existing page switches its tab now, and a new one is built
    // with the remembered tab.
    setProgressTab(ProgressTab::planning);
    pageIndex = 1;
    pageDeck->setIndex(1);
    if (butterflies)
        butterflies->setPage(pageIndex);
    refreshNav();
    if (args.chat)
        args.chat->setActive(false);
    if (fromKeyboard && progress) {
        // Looked up only after the deck has moved, because the progress page may have been built
        // by that very step.
        if (auto *tab = progress->findChild<QWidget *>(u"tab-planning"_s))
            tab->setFocus(Qt::TabFocusReason);
    }
}

void AppShell::State::setProgressTab(ProgressTab tab)
{
    progressTab = tab;
    if (progress)
        progress->setTab(tab);
}

void AppShell::State::openSettings(std::optional<ShellSettingsSection> section)
{
    // The section is chosen before the page opens, so a page built by navigate() already starts on
    // it.
    if (section)
        showSettingsSection(*section);
    navigate(kShellSettingsPage);
    // Narrow, the page lists every section: the one asked for is brought into view.
    if (section && settings && !wide.value_or(true))
        settings->revealSection(*section);
}

// In the narrow layout the choice is only remembered and marked; the page goes on listing every
// section. A later change to the wide layout then shows this one.
void AppShell::State::showSettingsSection(ShellSettingsSection next)
{
    if (next == section)
        return;
    dropFocus();
    section = next;
    if (settings && wide.value_or(true))
        settings->setSection(section);
    refreshNav();
}

void AppShell::State::leaveSettings()
{
    navigate(returnPage);
}

// Title bar and wallpaper --------------------------------------------------------------------------

void AppShell::State::syncTitleBar()
{
    if (!study || !args.titleBar)
        return;
    const StudyPreferences &preferences = study->state()->preferences();
    // The mask removes the alpha byte: 0xFF336699 becomes 0x336699.
    const quint32 name = accentOf(preferences.brandTheme) & 0xFFFFFF;
    if (nameColor != name) {
        nameColor = name;
        (void)paintTitleName(args.titleBar, name);
    }
    ShellTitleSource source;
    if (preferences.wallpaper == Wallpaper::custom) {
        // The picture is still being read, so the bar keeps its tone instead of flashing another
        // one first. readWallpaper() calls this method again when it is done.
        if (loadedWallpaperRevision != study->wallpaperRevision())
            return;
        // The read has finished. When it brought no usable picture the window shows the library
        // wallpaper, and the bar takes its tone from the same one.
        if (custom)
            source.bytes = custom->bytes;
        else
            source.wallpaper = Wallpaper::library;
    } else {
        source.wallpaper = preferences.wallpaper;
    }
    if (titleSource && titleSource->same(source))
        return;
    // Stored before the paint starts, because paintTitleBar() compares its source with this value
    // and may reach that point without waiting.
    titleSource = source;
    (void)paintTitleBar(q, source);
}

// Holds its own share of the bar, so the bar stays alive through the wait even if the shell is
// closed meanwhile.
QCoro::Task<> AppShell::State::paintTitleName(std::shared_ptr<const TitleBarColor> bar, quint32 color)
{
    try {
        co_await bar->setNameColor(color);
    } catch (...) {
        // The bar keeps its colour.
    }
}

// Works out the tone first and touches the bar last. Any failure in measuring ends in the plain
// tone, as does the plain wallpaper.
QCoro::Task<> AppShell::State::paintTitleBar(QPointer<AppShell> shell, ShellTitleSource source)
{
    quint32 tone = kPlainTitleBarTone;
    if (source.wallpaper != Wallpaper::plain) {
        try {
            if (source.bytes)
                tone = co_await titleBarToneOfImage(*source.bytes);
            else if (source.wallpaper && shell) {
                // The built-in picture the window shows, already decoded: no second decode. The
                // start-up measured its tone with the decode: then the first frame has it.
                const QImage picture = shell->_state->assetPicture(*source.wallpaper);
                // A tone measured ahead avoids a wait, so the colour can be set in the same pass.
                if (const std::optional<quint32> ahead = prefetchedShellTitleTone(picture))
                    tone = *ahead;
                else
                    tone = co_await titleBarToneOfPicture(picture);
            }
        } catch (...) {
            tone = kPlainTitleBarTone;
        }
    }
    if (!shell)
        co_return;
    State &s = *shell->_state;
    // A newer paint has started: only the latest source reaches the bar.
    if (!s.titleSource || !s.titleSource->same(source))
        co_return;
    // Copied out of the state, since the shell and its arguments may go during the wait below.
    const std::shared_ptr<const TitleBarColor> bar = s.args.titleBar;
    try {
        co_await bar->set(tone);
    } catch (...) {
        // The bar keeps its colour.
    }
}

// Picks the picture for the background and passes the glass preferences on to the backdrop. The
// picture stays null for the plain wallpaper.
void AppShell::State::refreshWallpaper()
{
    if (!study)
        return;
    const Wallpaper wallpaper = study->state()->preferences().wallpaper;
    QImage picture;
    switch (wallpaper) {
    case Wallpaper::plain:
        break;
    case Wallpaper::custom: {
        const qint64 revision = study->wallpaperRevision();
        if (requestedWallpaperRevision != revision) {
            // Recorded before the read starts: the coroutine runs at once and may finish without
            // waiting, in which case it calls this method again and must not start a second read.
            // A failed read is not repeated for the same revision.
            requestedWallpaperRevision = revision;
            (void)readWallpaper(q, study, revision, args.readWallpaper);
        }
        // The library wallpaper fills in both while the student's picture is loading and when it
        // could not be read.
        picture = custom ? custom->background : assetPicture(Wallpaper::library);
        break;
    }
    default:
        picture = assetPicture(wallpaper);
        break;
    }
    background->setPicture(picture);
    // The glass follows the blur and transparency preferences.
    const StudyPreferences &preferences = study->state()->preferences();
    backdrop.setSigma(LiveBackdrop::kMaxSigma * preferences.glassBlur);
    // The limit lies a hair above 0.05, so a preference of 0.05 counts as sharp in spite of
    // rounding.
    backdrop.setSharp(preferences.glassBlur <= 0.050000001);
    backdrop.setPixelRatio(q->devicePixelRatioF());
    offerStandIn(wallpaper, picture);
    // The repaint is asked for only when the value has changed, since this method runs on every
    // study change.
    if (GlassClarity::of(root) != preferences.glassTransparency) {
        GlassClarity::provide(root, preferences.glassTransparency);
        root->update();
    }
}

void AppShell::State::offerStandIn(Wallpaper wallpaper, const QImage &picture)
{
    // Only the glass of the first frames needs it: the first capture follows them.
    if (!backdrop.published().isNull() || picture.isNull())
        return;
    // A stored blurred copy that did not decode leaves the small copy made here in its place.
    if (wallpaper == Wallpaper::custom && custom && !custom->blurred.isNull()) {
        backdrop.setStandIn(custom->blurred);
        return;
    }
    // Copies of a QImage share their cache key until one is modified, so the cached wallpaper is
    // recognised here and is not blurred again on each study change.
    if (standInOf == picture.cacheKey())
        return;
    standInOf = picture.cacheKey();
    backdrop.setStandIn(shellStandIn(picture, backdrop.sigma()));
}

// Reads and decodes the student's picture and puts it in the state if it is still wanted. All
// arguments are taken by value, so they live in the coroutine through its waits.
QCoro::Task<> AppShell::State::readWallpaper(QPointer<AppShell> shell, QPointer<StudyController> study,
                                             qint64 revision, WallpaperReader reader)
{
    std::optional<WallpaperFiles> files;
    try {
        QCoro::Task<std::optional<WallpaperFiles>> read =
            reader ? reader(study, revision) : loadCustomWallpaper(study, revision);
        files = co_await std::move(read);
    } catch (...) {
        files.reset();
    }
    std::optional<CustomImages> images;
    if (files) {
        // Bytes that are not a PNG give a null image instead of an error; the checks on null
        // further down rely on that.
        const auto decode = [](QByteArray bytes) {
            QImage image;
            image.loadFromData(bytes, "PNG");
            return image;
        };
        QCoro::Task<QImage> decodeBackground = runInWorker(decode, files->image());
        const QImage background = co_await std::move(decodeBackground);
        QCoro::Task<QImage> decodeBlurred = runInWorker(decode, files->blurred());
        const QImage blurred = co_await std::move(decodeBlurred);
        if (!background.isNull())
            images = CustomImages{background, blurred, std::make_shared<const QByteArray>(files->image())};
    }
    // Either object may have been destroyed during the waits, so both are tested before the state
    // is touched.
    if (!shell || !study)
        co_return;
    State &s = *shell->_state;
    // A load that became stale changes nothing: the newer revision's own load takes over.
    if (s.study != study || study->wallpaperRevision() != revision)
        co_return;
    // Set even when no picture came, which tells syncTitleBar() that waiting is over and the
    // library wallpaper's tone may be used.
    s.loadedWallpaperRevision = revision;
    s.custom = std::move(images);
    // By now the requested revision equals this one, so the refresh shows the picture without
    // starting another read.
    s.refreshWallpaper();
    s.syncTitleBar();
}

void AppShell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new theme above the shell reaches it as a palette change.
    if (event->type() == QEvent::PaletteChange && _state->root)
        _state->applyNoticeTheme();
}

// The only caller of State::arrange(): the first resize gives the shell its layout, and nothing in
// it is chosen by width before then.
void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _state->arrange();
}

} // namespace tirven
