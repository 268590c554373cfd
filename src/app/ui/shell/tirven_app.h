// The app root: the user's theme choice made into the visual theme (one built theme per choice,
// kept for the run), the Portuguese (Brazil) locale, the title, and the main shell inside the
// undo scope and the end-of-block notice. It makes sure the study controller has a flashcard
// controller, an empty in-memory one when it was given none.
#pragma once

#include "base/clock.h"
#include "domain/settings/study_preferences.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

class QTranslator;

namespace tirven {

class AccountController;
class AppShell;
class BinaryMessenger;
class ChatController;
class CompactWindow;
class FlashcardController;
class NoteWindowsController;
class PlayFrameLog;
class SessionAlarmSound;
class SessionAttention;
class SessionCompletionHost;
class SiteBlockerController;
class StudyController;
class TitleBarColor;
class UpdateController;
struct TirThemeData;

struct TirvenAppArgs {
    StudyController *study = nullptr;
    SiteBlockerController *siteBlocker = nullptr;
    /** None in verify mode. */
    UpdateController *update = nullptr;
    std::shared_ptr<const SessionAlarmSound> alarm;
    std::shared_ptr<const CompactWindow> compactWindow;
    std::shared_ptr<const SessionAttention> attention;
    std::shared_ptr<const TitleBarColor> titleBar;
    Clock *clock = &systemClock();
    /** The host's channels, for the pages that reach them (the materials panel). */
    BinaryMessenger *messenger = nullptr;
    /** The online account and its chat; none in verify mode. */
    AccountController *account = nullptr;
    ChatController *chat = nullptr;
    /** Opens pages in floating windows; none: the notes page opens none. */
    NoteWindowsController *noteWindows = nullptr;
    /** The system's text scale (the scaled size of a font size of 1). */
    qreal textScale = 1;
};

/** Qt's own texts (standard dialogs, context menus, pickers) in Portuguese (Brazil), from the
    "qtbase" catalogue in `folder`; none when the folder has no such catalogue. */
[[nodiscard]] std::unique_ptr<QTranslator> loadQtTranslations(const QString &folder);

class TirvenApp final : public QWidget {
public:
    using ThemeChoice = std::pair<BrandTheme, AppTheme>;

    explicit TirvenApp(TirvenAppArgs args, QWidget *parent = nullptr);
    ~TirvenApp() override;

    /** The theme choice in the controller's current preferences. */
    [[nodiscard]] static ThemeChoice selection(const StudyController &study);

    /** Follows another study controller: the in-memory flashcards made for the old one go. */
    void setStudy(StudyController &study);
    /** The system's text scale changed; the shell follows it. */
    void setTextScale(qreal scale);

    [[nodiscard]] ThemeChoice selected() const { return _selected; }
    [[nodiscard]] std::shared_ptr<const TirThemeData> theme() const;
    /** How many themes were built so far (each choice at most once). */
    [[nodiscard]] int builtThemes() const { return int(_themes.size()); }
    /** The flashcard controller this root made itself, or null. */
    [[nodiscard]] FlashcardController *ownedCards() const { return _ownedCards.get(); }
    [[nodiscard]] AppShell *shell() const { return _shell; }
    [[nodiscard]] SessionCompletionHost *completionHost() const { return _completion; }

private:
    void ensureCards();
    void releaseCards(StudyController &study);
    void listen();
    void themeChanged();
    void applyTheme();

    TirvenAppArgs _args;
    ThemeChoice _selected;
    QMap<ThemeChoice, std::shared_ptr<const TirThemeData>> _themes;
    std::unique_ptr<FlashcardController> _ownedCards;
    quint64 _listener = 0;
    std::unique_ptr<PlayFrameLog> _frameLog;
    AppShell *_shell = nullptr;
    SessionCompletionHost *_completion = nullptr;
};

} // namespace tirven
