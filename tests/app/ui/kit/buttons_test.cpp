/*
 * Checks the kit's buttons, their icons and the spinner through style objects, widget state and
 * rendered pixels. Where a theme matters, a test sets it on a parent widget, builds the control
 * beneath it and compares the colours it ends up with. Tests that depend on motion first set the
 * application-wide reduced-motion switch through a scope guard, then put an animation at a chosen
 * time instead of waiting for it. The focus test needs a shown and active window, since it moves
 * real keyboard focus and compares grabs taken before and after.
 */
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_flash_icon_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_icon_motion.h"
#include "ui/kit/tir_painted_icon.h"
#include "ui/kit/tir_reset_icon.h"
#include "ui/kit/tir_spinner.h"
#include "ui/kit/tir_theme.h"

#include "support/render.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <numbers>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Writes an expected colour as white at an opacity: white(0.06) is white at 6 %. QColor's equality
// includes the alpha, so a fill with the right hue but the wrong strength still fails.
QColor white(qreal a)
{
    return TirColors::withAlpha(Qt::white, a);
}
// fromRgba keeps the alpha byte, which QColor's plain QRgb constructor would drop.
const QColor ink = QColor::fromRgba(TirColors::lightInk);
const QColor grey = QColor::fromRgba(TirColors::muted);
// State sets for the style resolvers. The cases below join them with `|` to pin which state wins
// when several hold at once.
constexpr TirStates none{};
constexpr TirStates disabled{TirState::disabled};
constexpr TirStates pressed{TirState::pressed};
constexpr TirStates hovered{TirState::hovered};
constexpr TirStates focused{TirState::focused};

// Sets the global switch for one scope and puts the former value back in the destructor, so a
// failed ASSERT, which returns early, cannot leak the setting into later tests.
struct ReducedMotion {
    explicit ReducedMotion(bool on)
        : _was(reducedMotion())
    {
        // _was already holds the former value here, because member initialisers run before the
        // body. Reading it after this call would save the new value and restore nothing.
        setReducedMotion(on);
    }
    ~ReducedMotion() { setReducedMotion(_was); }
    bool _was;
};

// The rows with two states fix the precedence: disabled beats hovered, and pressed beats hovered
// on the neutral and accent fills. The quiet overlay answers to focus alone in these rows: focused
// with pressed gives white at 10 %, hovered with pressed stays transparent.
TEST(ButtonStyles, resolveTheirColoursByState)
{
    const QColor accent = QColor::fromRgba(0xFF8DCC59);
    const TirButtonStyle neutral = tirNeutralButtonStyle();
    const TirButtonStyle filled = tirAccentButtonStyle(accent);
    const TirButtonStyle text = tirTextButtonStyle(accent);
    const struct {
        const char *name;
        QColor actual, expected;
    } cases[] = {
        {"neutral fill", neutral.backgroundAt(none), white(0.06)},
        {"neutral fill hovered", neutral.backgroundAt(hovered), white(0.09)},
        {"neutral fill pressed", neutral.backgroundAt(pressed | hovered), white(0.04)},
        {"neutral fill disabled", neutral.backgroundAt(disabled | hovered), white(0.03)},
        {"neutral ink", neutral.foregroundAt(none), ink},
        {"neutral ink pressed", neutral.foregroundAt(pressed), TirColors::withAlpha(ink, 0.78)},
        {"neutral ink disabled", neutral.foregroundAt(disabled), white(0.36)},
        {"neutral border", neutral.sideAt(none)->color, white(0.1)},
        {"neutral border disabled", neutral.sideAt(disabled)->color, white(0.05)},
        {"accent fill", filled.backgroundAt(none), accent},
        {"accent fill hovered", filled.backgroundAt(hovered), TirColors::blend(accent, Qt::white, 0.1)},
        {"accent fill pressed", filled.backgroundAt(pressed | hovered),
         TirColors::blend(accent, Qt::black, 0.12)},
        {"accent fill disabled", filled.backgroundAt(disabled), white(0.06)},
        {"accent ink", filled.foregroundAt(hovered), QColor::fromRgba(0xFF10151E)},
        {"accent ink disabled", filled.foregroundAt(disabled), white(0.36)},
        {"accent border", filled.sideAt(pressed)->color, white(0.12)},
        {"text ink", text.foregroundAt(none), accent},
        {"text ink focused", text.foregroundAt(focused), TirColors::blend(accent, Qt::white, 0.35)},
        {"text ink disabled", text.foregroundAt(disabled | hovered), white(0.36)},
        {"quiet overlay", tirQuietOverlay()(focused | pressed), white(0.1)},
        {"quiet overlay hovered", tirQuietOverlay()(hovered | pressed), QColor(Qt::transparent)},
        {"bare icon", tirBareIconStyle().foregroundAt(none), grey},
        {"bare icon hovered", tirBareIconStyle().foregroundAt(hovered), ink},
        {"bare icon disabled", tirBareIconStyle().foregroundAt(disabled | hovered),
         TirColors::withAlpha(grey, 0.4)},
    };
    // EXPECT rather than ASSERT, so one wrong colour does not hide the rows after it; the name
    // tells which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // A text button has no border and sideAt comes back empty, which is why the table reads
    // `->color` only from the neutral and accent styles.
    EXPECT_FALSE(text.sideAt(none));
    EXPECT_EQ(neutral.minimumSize, QSizeF(0, 36));
    EXPECT_EQ(neutral.padding, QMarginsF(16, 0, 16, 0));
    EXPECT_EQ(neutral.font.pixelSize(), 14);
    EXPECT_EQ(neutral.font.weight(), QFont::DemiBold);
    EXPECT_EQ(tirBareIconStyle().fixedSize, QSizeF(36, 36));
    EXPECT_TRUE(tirBareIconStyle().circle);
    const QPen pen = thinStroke(accent);
    EXPECT_EQ(pen.widthF(), 1.5);
    EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(pen.joinStyle(), Qt::RoundJoin);
}

// The fill must be the kronos accent, so a button that ignored the theme set on its parent would
// fail here.
TEST(ButtonStyles, aButtonPaintsItsStyleFromTheTheme)
{
    QWidget scope;
    setTirTheme(&scope, tirThemeData(BrandTheme::kronos, AppTheme::black));
    auto *button = new TirButton(u"Salvar"_s, TirButtonKind::filled, &scope);
    button->setObjectName(u"save"_s);
    const QImage image = test::renderWidget(*button, QSize(120, 36));
    // The comparison is exact, so the sampled pixel must be bare fill: it lies at mid-height, 20
    // px in from the left, clear of the rim and of the centred label. A longer label or a narrower
    // button could put text there.
    EXPECT_EQ(QColor(image.pixel(20, 18)), QColor::fromRgba(0xFFF4BE43));
    button->setEnabled(false);
    const QImage off = test::renderWidget(*button, QSize(120, 36));
    // Only a change is asked for: the accent style's disabled fill is translucent, so its final
    // pixel depends on what is painted behind it.
    EXPECT_NE(QColor(off.pixel(20, 18)), QColor::fromRgba(0xFFF4BE43));
    EXPECT_EQ(button->sizeHint().height(), 36);
}

// Keyboard focus on a kit button reads at a glance in every theme and accent, on the light accent
// fills too: the focused button shows a line just inside its edge that contrasts 3:1 with the button
// on both sides of it and with what the same pixels show without the focus.
TEST(ButtonFocus, theKeyboardFocusStandsOutOnEveryKindInEveryThemeAndAccent)
{
    // Held for the whole test, because the grabs follow right after processEvents and nothing
    // waits for a transition to finish.
    const ReducedMotion still(true);
    for (const AppTheme app : kAppThemes) {
        for (const BrandTheme brand : kBrandThemes) {
            const TirThemeRef theme = tirThemeData(brand, app);
            // A new window for each pair of theme and brand. It is the buttons' parent, so it
            // deletes them at the end of the pass and the raw pointers in `kinds` must not outlive
            // it.
            QWidget window;
            setTirTheme(&window, theme);
            // The dialogs' panel, where the filled buttons stand.
            window.setAutoFillBackground(true);
            // The contrast is measured on the pixels as seen, so wherever a button lets its
            // background through, the panel's colour has to be there.
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, theme->colorScheme.surfaceContainerHigh);
            window.setPalette(palette);
            window.setFocusPolicy(Qt::StrongFocus);
            const struct {
                const char *name;
                TirButtonBase *button;
            } kinds[] = {
                {"filled", new TirButton(u"Salvar"_s, TirButtonKind::filled, &window)},
                {"outlined", new TirButton(u"Escolher data"_s, TirButtonKind::outlined, &window)},
                {"text", new TirButton(u"Cancelar"_s, TirButtonKind::text, &window)},
                {"icon", new TirIconButton(new TirFormIcon(TirFormGlyph::close), &window)},
            };
            // Lays the buttons in a row with 10 px around each. A first button 80 px wide moves x
            // from 10 to 100; after the last one x is also the width that holds the whole row.
            int x = 10;
            for (const auto &kind : kinds) {
                kind.button->move(x, 10);
                kind.button->resize(kind.button->sizeHint());
                x += kind.button->width() + 10;
            }
            window.resize(x, 70);
            window.show();
            // hasFocus() is true only inside the active window, so activation has to succeed
            // before any focus check means something.
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            for (const auto &kind : kinds) {
                SCOPED_TRACE(nameOf(app).toStdString() + " " + nameOf(brand).toStdString() + " " + kind.name);
                TirButtonBase *button = kind.button;
                // Parks the focus on the window, taking it off the button tested before, so that
                // `plain` really shows this one unfocused.
                window.setFocus();
                QApplication::processEvents();
                ASSERT_FALSE(button->hasFocus());
                // Grabbed from the window rather than the button, so the panel behind is included.
                // Both grabs cover the same rectangle, which lets their pixels be compared one to
                // one.
                const QImage plain = window.grab(button->geometry()).toImage();
                // The reason a Tab press would give, so the button sees keyboard focus and not a
                // click.
                button->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                ASSERT_TRUE(button->hasFocus());
                const QImage focused = window.grab(button->geometry()).toImage();

                // Along the left edge at mid-height: the edge, the line (2 px from it), the inside.
                const int y = focused.height() / 2;
                // Coordinates are image pixels: the columns 1, 3 and 5 fit the line's place at a
                // device pixel ratio of 1.
                const QColor line = focused.pixelColor(3, y);
                // Both neighbours count: a line that stood out from the inside but merged with the
                // rim would only look like a thicker edge.
                for (const int beside : {1, 5}) {
                    EXPECT_GE(test::contrast(line, focused.pixelColor(beside, y)), 3)
                        << qPrintable(line.name()) << " by "
                        << qPrintable(focused.pixelColor(beside, y).name());
                }
                // Without this check a border that is there all the time would pass as a focus
                // mark.
                EXPECT_GE(test::contrast(line, plain.pixelColor(3, y)), 3)
                    << qPrintable(line.name()) << " unfocused " << qPrintable(plain.pixelColor(3, y).name());
            }
        }
    }
}

// Follows one button through gaining an icon, changing state, growing, swapping the icon and
// losing it.
TEST(ButtonLeadingIcon, standsBeforeTheLabelInItsColourAndIsReplacedWhole)
{
    QWidget scope;
    setTirTheme(&scope, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *button = new TirButton(u"Abrir pasta"_s, TirButtonKind::outlined, &scope);
    scope.resize(400, 100);
    scope.show();
    // The hint without an icon, the reference for the widening and for the way back at the end.
    const QSize bare = button->sizeHint();
    // A QPointer turns null when its widget is destroyed, which is how the replacement below is
    // shown to delete the old icon.
    QPointer<TirPaintedIcon> spinner = new TirSpinner;
    button->setLeadingIcon(spinner);
    EXPECT_EQ(spinner->parentWidget(), button);
    // The icon and its gap widen the button; the label keeps its room.
    EXPECT_EQ(button->sizeHint().width(),
              bare.width() + int(TirButton::kLeadingIconSize + TirButton::kLeadingIconGap));
    // At exactly the hinted width there is no spare room, so the icon should begin right at the
    // left padding.
    button->resize(button->sizeHint());
    const TirButtonStyle style = button->buttonStyle();
    const QRect place = spinner->geometry();
    EXPECT_EQ(place.size(), QSize(18, 18));
    EXPECT_NEAR(place.left(), style.padding.left(), 1);
    EXPECT_NEAR(place.center().y(), button->height() / 2, 1);
    EXPECT_EQ(spinner->color(), style.foregroundAt(button->states()));
    button->setEnabled(false);
    EXPECT_EQ(spinner->color(), style.foregroundAt(button->states()));
    // Proves the check before it: if the disabled and resting colours were equal, an icon that
    // never followed the state would pass too.
    EXPECT_NE(spinner->color(), style.foregroundAt({}));

    // A wider button centres icon and label together.
    button->resize(button->sizeHint().width() + 100, button->height());
    // Half of the 100 extra px goes to each side, so the icon moves right by 50.
    EXPECT_NEAR(spinner->geometry().left(), place.left() + 50, 1);

    auto *other = new TirSpinner;
    button->setLeadingIcon(other);
    // Null already, with no event processed since the call: the old icon is deleted at once, so
    // callers must not keep using a plain pointer to it.
    EXPECT_TRUE(spinner.isNull());
    button->setLeadingIcon(nullptr);
    EXPECT_EQ(button->leadingIcon(), nullptr);
    // Removing the icon gives back its gap as well as its size.
    EXPECT_EQ(button->sizeHint(), bare);
}

TEST(Spinner, turnsWhileShownUnlessMotionIsReducedAndPaintsItsColour)
{
    QWidget window;
    window.resize(60, 60);
    auto *spinner = new TirSpinner(&window);
    spinner->setColor(QColor(Qt::red));
    spinner->setGeometry(0, 0, 24, 24);
    {
        // Set before the window is shown, since showing is what starts the turning.
        const ReducedMotion motion(false);
        window.show();
        EXPECT_EQ(spinner->turning()->state(), QAbstractAnimation::Running);
        // Jumps to a quarter of the turn; 90 degrees there means the angle grows evenly with time.
        spinner->turning()->setCurrentTime(TirSpinner::kTurnMs / 4);
        EXPECT_EQ(spinner->motion(), QTransform().rotate(90));
        spinner->hide();
        EXPECT_EQ(spinner->turning()->state(), QAbstractAnimation::Stopped);
        // Hiding also puts the angle back to zero, so no half-turned ring is left behind.
        EXPECT_TRUE(spinner->motion().isIdentity());
    }
    {
        const ReducedMotion motion(true);
        spinner->show();
        EXPECT_EQ(spinner->turning()->state(), QAbstractAnimation::Stopped);
    }
    // The ring is drawn in the colour, its top (where the arc starts) strongest; the middle is
    // left as the background.
    const QImage image = test::renderWidget(*spinner, QSize(24, 24));
    // Limits instead of an exact red, because antialiasing may mix some background into the
    // stroke.
    const QColor top = image.pixelColor(12, 4);
    EXPECT_GT(top.red(), 230);
    EXPECT_LT(top.green(), 90);
    // Centre and corner are compared with each other, so the test need not know the background's
    // colour. The next check makes sure the ring itself differs from it.
    EXPECT_EQ(image.pixel(12, 12), image.pixel(0, 0));
    EXPECT_NE(image.pixel(12, 4), image.pixel(0, 0));
}

TEST(IconMotion, restsAtTheEndsAndMovesBetween)
{
    for (const auto motion : {TirIconMotion::spin, TirIconMotion::roll}) {
        EXPECT_TRUE(tirIconMotionAt(motion, 0).isIdentity());
        EXPECT_TRUE(tirIconMotionAt(motion, 1).isIdentity());
        // Progress below the range counts as rest and is not extrapolated.
        EXPECT_TRUE(tirIconMotionAt(motion, -0.5).isIdentity());
    }
    // Mid-time: the centre is lifted 4 px and the icon rocked about it.
    const QTransform roll = tirIconMotionAt(TirIconMotion::roll, 0.5);
    // The origin stands for the icon's centre: the rocking turns about it and leaves it in place,
    // so its y shows the lift alone.
    EXPECT_NEAR(roll.map(QPointF(0, 0)).y(), -4, 1e-9);
    // At 0.5 the sine is sin(2.5π) = 1, so the rock is 0.3 rad and the point 10 px to the right
    // lands at y = -4 + 10 · sin(0.3), about -1.04.
    const double rock = 0.5 * 0.6 * std::sin(5 * std::numbers::pi * 0.5);
    EXPECT_NEAR(roll.map(QPointF(10, 0)).y(), -4 + 10 * std::sin(rock), 1e-9);
    // The spin turns clockwise on screen, most of a turn done by mid-time.
    const QPointF spun = tirIconMotionAt(TirIconMotion::spin, 0.5).map(QPointF(10, 0));
    // With y pointing down, a positive angle is clockwise on screen.
    const double turned = std::atan2(spun.y(), spun.x());
    const double expected = 2 * std::numbers::pi * TirCurves::easeOutCubic().valueForProgress(0.5);
    // atan2 answers between -π and π, so a turn of 300° reads as -60°. The remainder takes out
    // whole turns before the two are compared.
    EXPECT_NEAR(std::remainder(turned - expected, 2 * std::numbers::pi), 0, 1e-9);
}

TEST(FlashIconButton, flashesInTheAccentAndCallsItsAction)
{
    ReducedMotion motion(false);
    QWidget scope;
    setTirTheme(&scope, tirThemeData(BrandTheme::crimson, AppTheme::navy));
    int presses = 0;
    auto *button = new TirFlashIconButton(
        u"sessions-reset"_s, u"Zerar"_s, [&] { ++presses; }, new TirResetIcon, TirIconMotion::spin, &scope);
    EXPECT_EQ(button->size(), QSize(36, 36));
    EXPECT_EQ(button->icon()->color(), grey);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button->flashAnimation()->state(), QAbstractAnimation::Running);

    // At 120 ms the tint is full and the icon mid-turn; at rest it is plain again.
    button->flashAnimation()->setCurrentTime(120);
    EXPECT_EQ(button->icon()->color(), QColor::fromRgba(0xFFFF6B75));
    EXPECT_FALSE(button->icon()->motion().isIdentity());
    // Qt clamps a time beyond the end, so this reaches the rest state as long as the flash lasts
    // no more than 600 ms.
    button->flashAnimation()->setCurrentTime(600);
    EXPECT_EQ(button->icon()->color(), grey);
    EXPECT_TRUE(button->icon()->motion().isIdentity());
    // strength takes the progress from 0 to 1, not milliseconds.
    EXPECT_DOUBLE_EQ(TirFlashIconButton::strength(1), 0);
    EXPECT_DOUBLE_EQ(TirFlashIconButton::strength(0.2), 1);

    // A second press during a flash restarts it from the beginning.
    QTest::mouseClick(button, Qt::LeftButton);
    // Moves well into the flash first; otherwise an ignored press and a restart would both show a
    // time near zero.
    button->flashAnimation()->setCurrentTime(300);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 3);
    EXPECT_LT(button->flashAnimation()->currentTime(), 300);
}

// Two separate reasons for no flash: with reduced motion the action still runs, while an empty
// action disables the button altogether.
TEST(FlashIconButton, reducedMotionOrNoActionMeansNoFlash)
{
    {
        ReducedMotion motion(true);
        int presses = 0;
        TirFlashIconButton button(
            u"k"_s, u"t"_s, [&] { ++presses; }, new TirResetIcon, TirIconMotion::roll);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(presses, 1);
        EXPECT_NE(button.flashAnimation()->state(), QAbstractAnimation::Running);
        EXPECT_EQ(button.icon()->color(), grey);
        EXPECT_TRUE(button.icon()->motion().isIdentity());
    }
    // Motion is allowed again, so a missing flash can only come from the missing action.
    ReducedMotion motion(false);
    TirFlashIconButton idle(u"k"_s, u"t"_s, {}, new TirResetIcon, TirIconMotion::roll);
    EXPECT_FALSE(idle.isEnabled());
    QTest::mouseClick(&idle, Qt::LeftButton);
    EXPECT_NE(idle.flashAnimation()->state(), QAbstractAnimation::Running);
    // The same faded grey that the bare icon style gives for its disabled state.
    EXPECT_EQ(idle.icon()->color(), TirColors::withAlpha(grey, 0.4));
}

TEST(GhostToggle, showsItsValueInTheAccentOrGrey)
{
    QWidget scope;
    setTirTheme(&scope, tirThemeData(BrandTheme::violet, AppTheme::black));
    int presses = 0;
    auto *ghost = new TirGhostToggle(
        false, u"Modo fantasma"_s, [&] { ++presses; }, &scope);
    EXPECT_EQ(ghost->size(), QSize(30, 26));
    EXPECT_EQ(ghost->icon()->color(), grey);
    ghost->setValue(true);
    EXPECT_TRUE(ghost->isSelected());
    EXPECT_EQ(ghost->icon()->color(), QColor::fromRgba(0xFFC58AFF));
    QTest::mouseClick(ghost, Qt::LeftButton);
    // One press for one click: setValue above changed the state without calling the action.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(ghost->toolTip(), u"Modo fantasma"_s);

    // A new theme above recolours the ghost at its next paint.
    setTirTheme(&scope, tirThemeData(BrandTheme::moss, AppTheme::black));
    test::renderWidget(scope, QSize(60, 40));
    // Still an accent and not grey after the click: the toggle does not flip its own value, which
    // is left to setValue.
    EXPECT_EQ(ghost->icon()->color(), QColor::fromRgba(0xFF8DCC59));
}

TEST(ButtonTooltips, showOnHoverOnlyWithHints)
{
    // The hints flag is the theme's third argument; the button is built the same way in both
    // passes.
    for (const bool hints : {false, true}) {
        QWidget scope;
        setTirTheme(&scope, tirThemeData(BrandTheme::tirven, AppTheme::navy, hints));
        auto *button = new TirFlashIconButton(
            u"k"_s, u"Embaralhar"_s, [] {}, new TirResetIcon, TirIconMotion::roll, &scope);
        test::renderWidget(scope, QSize(60, 40));
        // The tooltip is shared by the whole application, so one left by earlier code could be
        // taken for this button's.
        QToolTip::hideText();
        // Sent straight to the button, which spares the test the hover delay. The event carries
        // the same point in the button's and in screen coordinates.
        QHelpEvent hover(QEvent::ToolTip, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(button, &hover);
        EXPECT_EQ(QToolTip::isVisible(), hints) << hints;
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), hints ? u"Embaralhar"_s : QString());
        QToolTip::hideText();
    }
}

} // namespace
} // namespace tirven
