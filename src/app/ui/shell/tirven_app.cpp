/*
 * Ties one study controller to the window's shell, completion host and theme. The constructor
 * makes sure the controller has flashcards, reads its theme choice and listens to it before
 * building the widgets. Later changes arrive through the listener, which applies a theme only when
 * the choice differs. setStudy repeats the same steps for another controller, after detaching from
 * the old one.
 */
#include "ui/shell/tirven_app.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/shell/app_services.h"
#include "application/study/study_controller.h"
#include "ui/effects/play_frame_log.h"
#include "ui/effects/play_warm_up.h"
#include "ui/kit/tir_theme.h"
#include "ui/kit/tir_undo_scope.h"
#include "ui/pages/sessions/session_completion_host.h"
#include "ui/shell/app_shell.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Once per process: every window and standard dialog of the program shares the texts.
void tirvenAppInstallTranslations()
{
    static bool installed = false;
    if (installed)
        return;
    std::unique_ptr<QTranslator> translator =
        loadQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The flag stays false on failure, so the next window tries again.
    if (!translator)
        return;
    installed = true;
    // Installing does not take ownership; the application, as the translator's parent, deletes it.
    QCoreApplication::installTranslator(translator.release());
}

} // namespace

std::unique_ptr<QTranslator> loadQtTranslations(const QString &folder)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), u"qtbase"_s, u"_"_s, folder))
        return nullptr;
    return translator;
}

TirvenApp::TirvenApp(TirvenAppArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
{
    setObjectName(u"tirven-app"_s);
    setWindowTitle(u"Tirven"_s);
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    tirvenAppInstallTranslations();

    // Comes before the shell is built, so that the shell receives a controller that already has
    // flashcards.
    ensureCards();
    _selected = selection(*_args.study);
    warmPlayEffect(_args.study->state()->preferences());
    listen();

    _shell = new AppShell(AppShellArgs{
        .study = _args.study,
        .siteBlocker = _args.siteBlocker,
        .update = _args.update,
        .compactWindow = _args.compactWindow,
        .titleBar = _args.titleBar,
        .clock = _args.clock,
        .messenger = _args.messenger,
        .account = _args.account,
        .chat = _args.chat,
        .textScale = _args.textScale,
        .noteWindows = _args.noteWindows,
    });
    _completion = new SessionCompletionHost(*_args.study, _args.alarm, _args.attention, _shell, *_args.clock);
    auto *scope = new TirUndoScope(_completion);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scope);
    applyTheme();
    // Only with TIRVEN_PLAY_FRAMES=1; the study listener tells it when a block starts.
    _frameLog = PlayFrameLog::start([this] { return _args.study->activeBlockId().has_value(); }, this);
}

TirvenApp::~TirvenApp()
{
    // The listener captures this window, so it must be gone before the window is. Child widgets
    // still exist at this point and are destroyed after this body.
    _args.study->removeListener(_listener);
    releaseCards(*_args.study);
}

TirvenApp::ThemeChoice TirvenApp::selection(const StudyController &study)
{
    const StudyPreferences &preferences = study.state()->preferences();
    return {preferences.brandTheme, preferences.appTheme};
}

std::shared_ptr<const TirThemeData> TirvenApp::theme() const
{
    return _themes.value(_selected);
}

void TirvenApp::setStudy(StudyController &study)
{
    if (&study == _args.study)
        return;
    StudyController &old = *_args.study;
    // Has to precede listen(), which overwrites _listener with the new registration.
    old.removeListener(_listener);
    // Runs before ensureCards, which may store a new set in _ownedCards.
    releaseCards(old);
    _args.study = &study;
    ensureCards();
    listen();
    _shell->setStudy(study);
    _completion->setController(study);
    const ThemeChoice next = selection(study);
    if (next != _selected) {
        _selected = next;
        applyTheme();
    }
}

void TirvenApp::setTextScale(qreal scale)
{
    _args.textScale = scale;
    _shell->setTextScale(scale);
}

void TirvenApp::ensureCards()
{
    StudyController &study = *_args.study;
    // A controller that brings its own flashcards keeps them, and _ownedCards stays empty.
    if (study.flashcards())
        return;
    StudyController *source = &study;
    // The cards take the time from the controller through a raw pointer, so they depend on that
    // controller staying alive while they use it.
    _ownedCards = memoryFlashcards(*_args.clock, [source] { return source->now(); });
    study.setFlashcards(_ownedCards.get());
}

void TirvenApp::releaseCards(StudyController &study)
{
    if (!_ownedCards)
        return;
    // Shared ownership lets the queued call below hold the cards after _ownedCards has been
    // emptied.
    std::shared_ptr<FlashcardController> cards(_ownedCards.release());
    // Detaches only the set made here; if the controller has been given another one since, that
    // one stays.
    if (study.flashcards() == cards.get())
        study.setFlashcards(nullptr);
    // Widgets of the frame being drawn may still read it: it goes after that frame.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [cards] { cards->dispose(); }, Qt::QueuedConnection);
}

void TirvenApp::listen()
{
    _listener = _args.study->addListener([this] {
        warmPlayEffect(_args.study->state()->preferences());
        themeChanged();
        // The listener is registered before the constructor sets _frameLog, and there may be no
        // log at all.
        if (_frameLog)
            _frameLog->changed();
    });
}

void TirvenApp::themeChanged()
{
    const ThemeChoice next = selection(*_args.study);
    if (next == _selected)
        return;
    _selected = next;
    applyTheme();
}

void TirvenApp::applyTheme()
{
    // Each pair of brand and app theme is built once and kept, so switching back to an earlier
    // pair reuses its data. theme() reads the same cache and finds the current pair once this has
    // run.
    auto found = _themes.find(_selected);
    if (found == _themes.end())
        found = _themes.insert(_selected, tirThemeData(_selected.first, _selected.second));
    setTirTheme(this, found.value());
}

} // namespace tirven
