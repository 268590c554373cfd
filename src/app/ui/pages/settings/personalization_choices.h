// The look of the app chosen in three small windows (character, interface theme with the glass,
// wallpaper) and the rows, switches and cards that the settings page and those windows share.
// Every choice is stored the moment it is made; the windows follow the controller's notices.
#pragma once

#include "domain/settings/app_theme.h"
#include "domain/settings/character_theme.h"
#include "domain/settings/wallpaper.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QImage>
#include <QPointer>

#include <functional>

class QLabel;
class QSlider;

namespace tirven {

class StudyController;
template<class T>
class ValueNotifier;

/** "35%" for 0.35. */
[[nodiscard]] QString personalizationPercent(double value);

/** The glass look's sharp warning applies at or below this blur. */
inline constexpr double kSharpGlassBlur = 0.050000001;

/** A settings row: the title, an optional value text below it and a trailing preview; a press opens. */
class PersonalizationRow final : public QAbstractButton {
    Q_OBJECT

public:
    /** Takes ownership of `preview` (may be null). */
    PersonalizationRow(const QString &title, const QString &value, QWidget *preview,
                       QWidget *parent = nullptr);

    [[nodiscard]] QLabel *valueLabel() const { return _value; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QLabel *_value = nullptr;
};

/** A row with a title, a subtitle and an on/off switch; the whole row toggles. */
class SettingsSwitchRow final : public QAbstractButton {
    Q_OBJECT

public:
    SettingsSwitchRow(const QString &title, const QString &subtitle, bool on, QWidget *parent = nullptr);

    [[nodiscard]] QString subtitle() const { return _subtitle; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString _subtitle;
};

/** A choice of a window: a preview in a 94 px box, the label, and a check when selected. */
class ChoiceCard final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 168;
    static constexpr int kPreviewHeight = 94;

    /** Takes ownership of `preview`; without an action the card is disabled. */
    ChoiceCard(const QString &label, QWidget *preview, bool selected, bool enabled,
               QWidget *parent = nullptr);

    [[nodiscard]] bool selected() const { return _selected; }
    [[nodiscard]] QWidget *preview() const { return _preview; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_preview;
    bool _selected;
};

/** The 160 × 90 miniature of the interface in an app theme's tones, covering its box. */
class ThemeSwatch final : public QWidget {
public:
    explicit ThemeSwatch(AppTheme theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppTheme _theme;
};

/** The 22 × 22 square of an app theme's panel tone in the settings row. */
class ThemeSquare final : public QWidget {
public:
    explicit ThemeSquare(AppTheme theme, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppTheme _theme;
};

/** A wallpaper's picture covering the card's box; the canvas tone (with an image icon for a custom
 *  wallpaper that has no picture yet) otherwise. */
class WallpaperPreview final : public QWidget {
public:
    WallpaperPreview(Wallpaper wallpaper, QImage picture, QWidget *parent = nullptr);
    /** The old picture stays until a new one arrives. */
    void setPicture(const QImage &picture);
    [[nodiscard]] const QImage &picture() const { return _picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Wallpaper _wallpaper;
    QImage _picture;
};

/** The built-in wallpaper's picture decoded 336 px wide; null for `plain` and `custom`. */
[[nodiscard]] QImage wallpaperThumb(Wallpaper wallpaper);

/** A character's emblem, `side` px square, for the settings row and the character tiles. */
class CharacterSymbol final : public QWidget {
public:
    CharacterSymbol(CharacterTheme character, int side, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {_side, _side}; }
    static void paint(QPainter &painter, const QRectF &box, CharacterTheme character);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CharacterTheme _character;
    int _side;
};

/** The character window's tile: the emblem over a halo when selected; Enter or Space chooses it. */
class CharacterPick final : public QAbstractButton {
    Q_OBJECT

public:
    CharacterPick(CharacterTheme character, bool selected, QWidget *parent = nullptr);

    [[nodiscard]] bool selected() const { return _selected; }
    /** The symbol's opacity now: 1 when selected, hovered or focused, else 0.4. */
    [[nodiscard]] qreal symbolOpacity() const;
    [[nodiscard]] QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    CharacterTheme _character;
    bool _selected;
    bool _hovered = false;
};

/** A labelled 0..1 slider in steps of 0.05 with the value as a percentage. */
class GlassSlider final : public QWidget {
    Q_OBJECT

public:
    GlassSlider(const QString &label, double value, std::function<void(double)> changed,
                QWidget *parent = nullptr);
    [[nodiscard]] QSlider *slider() const { return _slider; }
    /** Shows a value stored elsewhere, without reporting it back. */
    void setValue(double value);
    [[nodiscard]] QLabel *valueLabel() const { return _value; }

private:
    QSlider *_slider;
    QLabel *_value;
};

/** Opens the character window over `context`; completes when it closes. Keys "character-<name>",
 *  "character-close". */
QCoro::Task<> showCharacterChoice(QWidget *context, QPointer<StudyController> controller);

/** Opens the theme window: the four themes ("appearance-<name>"), the glass sliders ("glass-blur",
 *  "glass-transparency"), "glass-sharp-warning", "glass-reset" and "theme-close". */
QCoro::Task<> showThemeChoice(QWidget *context, QPointer<StudyController> controller);

struct WallpaperChoiceArgs {
    /** True while a picture is being prepared: the cards and the pick button wait. */
    ValueNotifier<bool> *preparing = nullptr;
    /** Chooses a new picture. */
    std::function<void()> pick;
    /** The "Imagem própria" card: the stored picture, or a new one when there is none. */
    std::function<void()> useCustom;
    QString sizeHint;
};

/** Opens the wallpaper window: cards "wallpaper-<name>", "wallpaper-pick", "wallpaper-hint",
 *  "wallpaper-size-hint" and "wallpaper-close". */
QCoro::Task<> showWallpaperChoice(QWidget *context, QPointer<StudyController> controller,
                                  WallpaperChoiceArgs args);

} // namespace tirven
