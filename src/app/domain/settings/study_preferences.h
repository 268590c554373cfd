// The user's settings, stored inside the study state: session view, daily goal, rest weekdays,
// themes, wallpaper, character, effects and the glass look. A plain value with equality.
#pragma once

#include "domain/settings/app_theme.h"
#include "domain/settings/brand_theme.h"
#include "domain/settings/character_theme.h"
#include "domain/settings/wallpaper.h"

#include <QList>
#include <QString>

#include <optional>

namespace tirven {

/** Rules of the rest weekdays: 1 (Monday) to 7 (Sunday), distinct, at most 6. */
struct RestDays {
    [[nodiscard]] static bool valid(const QList<int> &days);
    /** The distinct numbers in ascending order. */
    [[nodiscard]] static QList<int> normalize(const QList<int> &numbers);
};

/** Rule of the two glass settings: a finite number from 0 to 1. */
struct GlassLook {
    [[nodiscard]] static bool valid(double value);
};

struct StudyPreferences {
    /** "list" or "cards": the layout of the sessions page. */
    QString sessionView = QStringLiteral("list");
    bool hideGoalCountdown = false;
    BrandTheme brandTheme = BrandTheme::tirven;
    AppTheme appTheme = AppTheme::black;
    /** 30 to 1440. */
    int dailyGoalMinutes = 30;
    bool sessionSmoke = true;
    /** Sorted ascending; see RestDays. */
    QList<int> restWeekdays;
    bool reportLines = false;
    Wallpaper wallpaper = Wallpaper::library;
    bool cardsGlass = true;
    CharacterTheme character = CharacterTheme::book;
    bool butterflies = true;
    bool embers = true;
    double glassBlur = 0.5;
    double glassTransparency = 1.0;

    /** Named, optional changes for copyWith; absent fields are kept. */
    struct Changes {
        std::optional<QString> sessionView;
        std::optional<bool> hideGoalCountdown;
        std::optional<BrandTheme> brandTheme;
        std::optional<AppTheme> appTheme;
        std::optional<int> dailyGoalMinutes;
        std::optional<bool> sessionSmoke;
        std::optional<QList<int>> restWeekdays;
        std::optional<bool> reportLines;
        std::optional<Wallpaper> wallpaper;
        std::optional<bool> cardsGlass;
        std::optional<CharacterTheme> character;
        std::optional<bool> butterflies;
        std::optional<bool> embers;
        std::optional<double> glassBlur;
        std::optional<double> glassTransparency;
    };
    [[nodiscard]] StudyPreferences copyWith(const Changes &changes) const;

    friend bool operator==(const StudyPreferences &, const StudyPreferences &) = default;
};

} // namespace tirven
