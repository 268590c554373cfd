// The tile's interaction scopes driven with QTest events: the double click of the edit gesture,
// the keys and clicks that open the context menu, the hover reveal and the focus dim.
#include "ui/effects/play_look_rehearsal.h"
#include "ui/kit/motion.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sessions/session_edit_gesture.h"
#include "ui/pages/sessions/session_focus_dim.h"
#include "ui/pages/sessions/session_hover_reveal.h"
#include "ui/pages/sessions/session_hover_scope.h"

#include "support/failures.h"
#include "support/fakes/fake_clock.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// A tile: a body and a start button kept out of the edit gesture.
struct EditFixture {
    QWidget window;
    // The children are plain pointers because layouts reparent them. Adding them to a layout ties
    // them to the widget tree, so the fixture deletes nothing itself.
    QWidget *body = new QWidget;
    QPushButton *start = new QPushButton(u"Iniciar"_s);
    // Both counters are bumped by lambdas that capture this, so they are valid only while the
    // fixture stays where it was built.
    int edits = 0;
    int starts = 0;
    SessionEditGesture *gesture;

    EditFixture()
    {
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        // The body must be large enough to hold the farthest test click. That click is at (111,
        // 10), from the start point (10, 10) plus 101 px.
        body->setMinimumSize(300, 200);
        column->addWidget(body);
        // The start button sits inside the gesture's subtree but in an exclusion wrapper. Its own
        // clicked signal still has to fire, and the starts counter shows that it does.
        column->addWidget(new ExcludeSessionEdit(start));
        QObject::connect(start, &QPushButton::clicked, [this] { ++starts; });
        gesture = new SessionEditGesture(inner, [this] { ++edits; });
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(gesture);
        window.resize(400, 320);
        window.show();
    }

    // A press and release whose release carries the time stamp `upMs`.
    static void click(QWidget *w, QPoint pos, int upMs, Qt::MouseButton button = Qt::LeftButton)
    {
        // QTest adds each event's delay to this stamp before sending it. For upMs 10'000 it starts
        // at 9'998, the press gets 9'999 and the release 10'000. Changing the delays below shifts
        // the release time.
        QTest::lastMouseTimestamp = upMs - 2;
        QTest::mousePress(w, button, {}, pos, 1);
        QTest::mouseRelease(w, button, {}, pos, 1);
    }
    // The edit callback is queued rather than called inside the release, so the count is final
    // only after the event loop has run. Read edits directly to check that nothing fired early.
    int editsAfterEvents()
    {
        QCoreApplication::processEvents();
        return edits;
    }
};

// Both limits are inclusive, and time is measured from release to release. The distance is a
// straight line: 60 across and 80 down is exactly 100 px and still counts, while 101 px along one
// axis does not.
TEST(SessionEditGesture, doubleClickWithinThreeHundredMsAndAHundredPx)
{
    // gapMs separates the two releases, dx and dy shift the second click from (10, 10), and edits
    // is the expected count once the events have run.
    struct Case {
        const char *name;
        int gapMs;
        int dx;
        int dy;
        int edits;
    };
    const Case cases[] = {
        {"same spot", 10, 0, 0, 1},
        {"300 ms and 100 px apart", 300, 60, 80, 1},
        {"301 ms apart", 301, 0, 0, 0},
        {"101 px apart", 10, 101, 0, 0},
        {"second release earlier", -5, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // A fresh fixture for each case keeps a click remembered from the previous case from
        // pairing with the first one here.
        EditFixture f;
        f.click(f.body, {10, 10}, 10'000);
        f.click(f.body, {10 + c.dx, 10 + c.dy}, 10'000 + c.gapMs);
        EXPECT_EQ(f.edits, 0) << c.name << ": the edit waits for the event to end";
        EXPECT_EQ(f.editsAfterEvents(), c.edits) << c.name;
    }
}

// A completed pair uses up both clicks. The releases at 1000 and 1100 make the first edit, the one
// at 1200 starts a new pair, and 1300 completes it. If the click at 1100 were kept, the third
// click would already give a second edit.
TEST(SessionEditGesture, aTripleClickEditsOnceAndNeedsTwoFreshClicksAfter)
{
    EditFixture f;
    f.click(f.body, {10, 10}, 1000);
    f.click(f.body, {10, 10}, 1100);
    f.click(f.body, {10, 10}, 1200);
    EXPECT_EQ(f.editsAfterEvents(), 1);
    f.click(f.body, {10, 10}, 1300);
    EXPECT_EQ(f.editsAfterEvents(), 2);
}

// A press may travel 18 px and still be a click; at 19 px it is not. The release returns to the
// starting point, so the rejection must come from the movement in between and not from where the
// button came up.
TEST(SessionEditGesture, aPressThatWandersIsNoClick)
{
    for (const int distance : {18, 19}) {
        EditFixture f;
        f.click(f.body, {10, 10}, 1000);
        // The second press follows the click at 1000 by about 50 ms, well inside the 300 ms limit,
        // so travel is the one thing that can stop the edit.
        QTest::lastMouseTimestamp = 1050;
        QTest::mousePress(f.body, Qt::LeftButton, {}, {10, 10}, 1);
        QTest::mouseMove(f.body, {10 + distance, 10}, 1);
        QTest::mouseRelease(f.body, Qt::LeftButton, {}, {10, 10}, 1);
        EXPECT_EQ(f.editsAfterEvents(), distance == 18 ? 1 : 0) << distance;
    }
}

// Two things are checked: a double click on the button gives two starts and no edit, and a button
// click cannot serve as the first half of a pair finished on the body.
TEST(SessionEditGesture, excludedButtonNeverCountsTowardsADoubleClick)
{
    EditFixture f;
    // An empty point is null, and QTest then clicks the centre of the widget.
    f.click(f.start, {}, 1000);
    f.click(f.start, {}, 1100);
    EXPECT_EQ(f.starts, 2);
    EXPECT_EQ(f.editsAfterEvents(), 0);

    // Close enough to the button to count if the button's click were remembered.
    const QPoint onBody(f.start->width() / 2, f.body->height() - 5);
    // The jump from 1100 to 2000 puts the earlier clicks outside the 300 ms limit, so this part
    // depends on the button click at 2000 alone.
    f.click(f.start, {}, 2000);
    f.click(f.body, onBody, 2100);
    EXPECT_EQ(f.editsAfterEvents(), 0);
}

// The left clicks at 1000 and 1100 share a spot and would pair by themselves. The right click
// between them clears the first, so the click at 1100 merely starts a new pair.
TEST(SessionEditGesture, secondaryButtonResetsTheMemory)
{
    EditFixture f;
    f.click(f.body, {10, 10}, 1000);
    f.click(f.body, {10, 10}, 1050, Qt::RightButton);
    f.click(f.body, {10, 10}, 1100);
    EXPECT_EQ(f.editsAfterEvents(), 0);
    EXPECT_EQ(f.gesture->accessibleDescription(), u"Dois cliques ou F2 para editar o bloco."_s);
}

// A tile with a focusable button inside a context menu scope.
struct MenuFixture {
    // The window is a member and the menu scope becomes its child through the layout, so the scope
    // goes when the fixture does.
    QWidget window;
    QPushButton *inside = new QPushButton(u"Bloco"_s);
    SessionContextMenu *menu;
    QStringList chosen;

    MenuFixture()
    {
        menu = new SessionContextMenu(
            inside,
            {.entries =
                 [] {
                     return QList<SessionMenuEntry>{{u"edit"_s, u"Editar"_s}, {u"remove"_s, u"Remover"_s}};
                 },
             .onSelected = [this](const QString &v) { chosen.append(v); },
             .label = u"Ações do bloco"_s});
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(menu);
        window.resize(300, 200);
        window.show();
        // Qt gives keyboard focus to a widget only in the active window, so the window is
        // activated before setFocus.
        QApplication::setActiveWindow(&window);
        inside->setFocus();
    }
    ~MenuFixture()
    {
        // A case may end with the menu still open. It is hidden here, before the window under it
        // is destroyed, and the check covers cases where no menu exists.
        if (menu->menu())
            menu->menu()->hide();
    }
};

// Shift is accepted with the Menu key but required with F10, and adding Ctrl or Alt blocks the
// opening. Both modifiers matter, so testing for Shift alone would wrongly let Ctrl+Shift+F10
// through.
TEST(SessionContextMenu, menuKeyAndShiftF10OpenItOthersDoNot)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    const Case cases[] = {
        {"Menu", Qt::Key_Menu, Qt::NoModifier, true},
        {"Shift+Menu", Qt::Key_Menu, Qt::ShiftModifier, true},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
        {"F10", Qt::Key_F10, Qt::NoModifier, false},
        {"Ctrl+Shift+F10", Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Alt+Menu", Qt::Key_Menu, Qt::AltModifier, false},
        {"Enter", Qt::Key_Return, Qt::NoModifier, false},
    };
    for (const Case &c : cases) {
        MenuFixture f;
        QTest::keyClick(f.inside, c.key, c.modifiers);
        EXPECT_EQ(f.menu->isOpen(), c.opens) << c.name;
        if (c.opens) {
            // A key press has no pointer position, so the menu is anchored at the centre of the
            // scope, in global coordinates.
            EXPECT_EQ(f.menu->anchor(), f.menu->mapToGlobal(f.menu->rect().center())) << c.name;
            EXPECT_EQ(f.menu->menu()->objectName(), u"session-context-menu"_s);
        }
    }
}

// The same entries are built under each theme, then checked for geometry and for sampled colours.
// The divider is an action too, which is why three actions are expected from two choices.
TEST(SessionContextMenu, isTheKitMenuInEveryTheme)
{
    for (const AppTheme theme : {AppTheme::black, AppTheme::navy, AppTheme::green, AppTheme::white}) {
        const AppSurfaces tones(theme);
        QWidget window;
        // The theme is set on the window before the scope is built and opened, so the menu's
        // colours have to come from its surroundings.
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        auto *scope = new SessionContextMenu(new QPushButton(u"Bloco"_s),
                                             {.entries =
                                                  [] {
                                                      return QList<SessionMenuEntry>{
                                                          {u"edit"_s, u"Editar bloco"_s},
                                                          {.divider = true},
                                                          {u"remove"_s, u"Excluir sessão"_s, false}};
                                                  },
                                              .onSelected = [](const QString &) {},
                                              .label = u"Opções do bloco"_s});
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(scope);
        window.resize(300, 200);
        window.show();
        scope->open();
        QMenu *menu = scope->menu();
        ASSERT_NE(menu, nullptr);
        // Pending events are run first so that the popup is laid out before its geometry is read.
        QApplication::processEvents();
        const QList<QAction *> actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(menu->actionGeometry(actions[0]).height(), 48);
        EXPECT_EQ(menu->actionGeometry(actions[1]).height(), 16);
        EXPECT_EQ(menu->actionGeometry(actions[2]).height(), 48);
        // The first entry starts 8 px down, which leaves a strip of panel above it.
        EXPECT_EQ(menu->actionGeometry(actions[0]).top(), 8);

        // The theme's menu panel and outline, light ink, not the platform's light menu.
        const QImage picture = menu->grab().toImage();
        const QRect entry = menu->actionGeometry(actions[0]);
        // The sample is taken near the entry's top right corner, 2 px in from the edges, where the
        // label's glyphs do not reach and the plain panel colour shows.
        EXPECT_EQ(QColor(picture.pixel(entry.right() - 2, entry.top() + 2)), tones.highest())
            << nameOf(theme).toStdString();
        // Row 0 at half the width is the middle of the top edge, away from the corners, so it
        // shows the outline.
        EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, 0)), tones.border())
            << nameOf(theme).toStdString();
        int light = 0;
        // The scan follows the entry's middle row, where the label is drawn. One pixel with a grey
        // value above 180 is enough, so the check does not depend on exact glyph shapes.
        for (int x = entry.left(); x < entry.right(); ++x)
            light += qGray(picture.pixel(x, entry.center().y())) > 180 ? 1 : 0;
        EXPECT_GT(light, 0) << nameOf(theme).toStdString();
        menu->hide();
    }
}

// This follows one menu from opening to choice: it is anchored at the pointer, a second open keeps
// the same menu, and the chosen value arrives later through the event loop.
TEST(SessionContextMenu, secondaryClickOpensOnceAndTheChoiceComesBack)
{
    MenuFixture f;
    QTest::mouseClick(f.inside, Qt::RightButton, {}, {20, 10});
    ASSERT_TRUE(f.menu->isOpen());
    EXPECT_EQ(f.menu->anchor(), f.inside->mapToGlobal(QPoint(20, 10)));
    QMenu *first = f.menu->menu();
    // Opening while already open must change nothing; a second menu would leave the first without
    // its scope.
    f.menu->open();
    EXPECT_EQ(f.menu->menu(), first);

    const auto actions = first->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1]->text(), u"Remover"_s);
    actions[1]->trigger();
    // Triggering an action from code does not close a popup as a real click would, so the test
    // hides it.
    first->hide();
    EXPECT_TRUE(f.chosen.isEmpty()); // delivered after the menu's own event
    QCoreApplication::processEvents();
    EXPECT_EQ(f.chosen, QStringList{u"remove"_s});
    EXPECT_FALSE(f.menu->isOpen());

    // With the menu disabled, the key that opened it in the earlier test must do nothing.
    f.menu->setEnabledMenu(false);
    QTest::keyClick(f.inside, Qt::Key_Menu);
    EXPECT_FALSE(f.menu->isOpen());
}

// The press opens the menu at exactly 500 ms: still closed at 499, open one step later. Movement
// of 18 px is tolerated and 19 px cancels, the same limits as for a click in the edit gesture.
TEST(SessionContextMenu, longPressOpensAtThePressUnlessItWandersOrEnds)
{
    struct Case {
        const char *name;
        int moveBy;
        bool release;
        bool opens;
    };
    const Case cases[] = {
        {"held still", 0, false, true},
        {"held, moved 18 px", 18, false, true},
        {"moved 19 px", 19, false, false},
        {"released first", 0, true, false},
    };
    for (const Case &c : cases) {
        // The clock is declared before the window, so it is destroyed after it. The menu holds a
        // pointer to the clock and must not outlive it.
        test::FakeClock clock;
        QWidget window;
        auto *inside = new QWidget;
        inside->setMinimumSize(200, 100);
        auto *menu = new SessionContextMenu(inside,
                                            {.entries =
                                                 [] {
                                                     return QList<SessionMenuEntry>{{u"edit"_s, u"Editar"_s}};
                                                 },
                                             .clock = &clock});
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(menu);
        window.show();
        QTest::mousePress(inside, Qt::LeftButton, {}, {20, 20});
        if (c.moveBy > 0)
            QTest::mouseMove(inside, {20 + c.moveBy, 20});
        // Releasing before the clock moves makes this a plain click, so the later 500 ms must
        // bring no menu.
        if (c.release)
            QTest::mouseRelease(inside, Qt::LeftButton, {}, {20, 20});
        clock.advance(499);
        EXPECT_FALSE(menu->isOpen()) << c.name;
        clock.advance(1);
        EXPECT_EQ(menu->isOpen(), c.opens) << c.name;
        if (c.opens) {
            // The anchor is where the press began, even in the case where the pointer has since
            // moved 18 px.
            EXPECT_EQ(menu->anchor(), inside->mapToGlobal(QPoint(20, 20))) << c.name;
            menu->menu()->hide();
        }
        // Every pass sends one release for its press, so the next one does not start with the
        // button still held.
        if (!c.release)
            QTest::mouseRelease(inside, Qt::LeftButton, {}, {20, 20});
    }
}

// The reveal is driven through three states: at rest, hovered, and focused by keyboard. isShown
// flips at once, while opacity needs 120 ms of clock time to catch up, so the two are checked at
// different moments.
TEST(SessionHover, revealFollowsHoverAndFocusOfItsScope)
{
    test::FakeClock clock;
    QWidget window;
    auto *tile = new QWidget;
    auto *column = new QVBoxLayout(tile);
    auto *other = new QPushButton(u"Iniciar"_s);
    auto *hidden = new QPushButton(u"Remover"_s);
    column->addWidget(other);
    auto *reveal = new SessionHoverReveal(hidden);
    column->addWidget(reveal);
    auto *scope = new SessionHoverScope(tile, clock);
    // This reveal has no hover scope around it, and without one its content stays shown at full
    // opacity.
    auto *outsideReveal = new SessionHoverReveal(new QPushButton(u"Sempre"_s));
    auto *outsideButton = new QPushButton(u"Fora"_s);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(scope);
    layout->addWidget(outsideReveal);
    layout->addWidget(outsideButton);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus is parked outside the tile, since focus inside it would reveal the controls before the
    // test begins.
    outsideButton->setFocus(Qt::TabFocusReason);
    clock.advance(120);

    EXPECT_TRUE(outsideReveal->isShown());
    EXPECT_EQ(outsideReveal->opacity(), 1);
    EXPECT_FALSE(reveal->isShown());
    EXPECT_EQ(reveal->opacity(), 0);
    // While hidden, the reveal lets mouse events through, so an invisible button cannot be clicked
    // by accident. The attribute is cleared again once it is shown.
    EXPECT_TRUE(reveal->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Enter and leave events are sent straight to the scope, so the result does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(scope, &enter);
    EXPECT_TRUE(reveal->isShown());
    clock.advance(60);
    // At 60 of 120 ms the fade is half way in time. The wide bounds prove that it is under way
    // without fixing the easing curve.
    EXPECT_GT(reveal->opacity(), 0.2);
    EXPECT_LT(reveal->opacity(), 0.8);
    clock.advance(60);
    EXPECT_EQ(reveal->opacity(), 1);
    EXPECT_FALSE(reveal->testAttribute(Qt::WA_TransparentForMouseEvents));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(scope, &leave);
    clock.advance(120);
    EXPECT_EQ(reveal->opacity(), 0);

    // Tabbing onto another button of the tile shows the revealed controls, as hovering does.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(reveal->isShown());
    outsideButton->setFocus(Qt::TabFocusReason);
    // Moving focus out of the tile hides the controls again, and the target state changes without
    // the clock advancing.
    EXPECT_FALSE(reveal->isShown());
}

// A Qt message handler is a plain function and cannot capture anything, so the list it fills is
// reached through this pointer.
QStringList *hoverPaintMessages = nullptr;

void keepHoverPaintMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (hoverPaintMessages)
        hoverPaintMessages->append(message);
}

// A page that leaves fades under an effect of its own. Inside it, a tile's hidden controls paint
// nothing, painting the page logs nothing, and the keyboard still reaches them; the focus reveals
// them and they paint again. This guards the way the controls are hidden, whatever it is: the
// offscreen platform the tests run on logs no warning for a control kept under an effect of its
// own either, so this cannot tell the two ways apart.
TEST(SessionHover, hiddenControlsInsideAFadingPagePaintNothingAndStayReachable)
{
    test::FakeClock clock;
    QWidget window;
    window.resize(240, 160);
    auto *page = new QWidget(&window);
    page->setGeometry(0, 0, 240, 160);
    auto *pageFade = new QGraphicsOpacityEffect(page);
    // A partial opacity makes the page render through its effect, which is the situation under
    // test.
    pageFade->setOpacity(0.5);
    page->setGraphicsEffect(pageFade);
    auto *tile = new QWidget;
    auto *column = new QVBoxLayout(tile);
    auto *hidden = new QPushButton(u"Remover"_s);
    auto *reveal = new SessionHoverReveal(hidden);
    column->addWidget(reveal);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->addWidget(new SessionHoverScope(tile, clock));
    auto *outside = new QPushButton(u"Fora"_s);
    pageColumn->addWidget(outside);
    window.show();
    QApplication::setActiveWindow(&window);
    outside->setFocus(Qt::TabFocusReason);
    clock.advance(120);
    ASSERT_EQ(reveal->opacity(), 0);

    QStringList messages;
    hoverPaintMessages = &messages;
    // The pointer is set before the handler is installed and cleared after the old one is back, so
    // no message meets a half-finished setup and none reaches the local list after the test.
    const QtMessageHandler previous = qInstallMessageHandler(keepHoverPaintMessage);
    window.repaint();
    const QImage picture = window.grab().toImage();
    qInstallMessageHandler(previous);
    hoverPaintMessages = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    const QRect area(reveal->mapTo(&window, QPoint()), reveal->size());
    // The top left pixel of the reveal's area stands for the bare background. Any other pixel in
    // the area that differs from it counts as something painted.
    const QRgb ground = picture.pixel(area.topLeft());
    int painted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            painted += picture.pixel(x, y) != ground ? 1 : 0;
    }
    EXPECT_EQ(painted, 0) << "the hidden button shows through";

    // A widget hidden with hide() could not take focus. This step therefore requires the controls
    // to stay in the focus chain while they paint nothing.
    hidden->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(hidden->hasFocus());
    EXPECT_TRUE(reveal->isShown());
    clock.advance(120);
    ASSERT_EQ(reveal->opacity(), 1);
    const QImage shown = window.grab().toImage();
    int differs = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            differs += shown.pixel(x, y) != picture.pixel(x, y) ? 1 : 0;
    }
    EXPECT_GT(differs, 0) << "the focused button stays hidden";
}

// The film and the scale ease together over 450 ms: dimming takes them to 0.4 and 0.985, hovering
// eases them back to 0.14 and 0.99, and undimming returns them to 0 and 1. With reduced motion
// each change applies at once.
TEST(SessionFocusDim, dimmedTileLiftsItsFilmWhenHovered)
{
    for (const bool reduced : {false, true}) {
        setReducedMotion(reduced);
        test::FakeClock clock;
        SessionFocusDim dim(new QWidget, clock);
        dim.resize(200, 100);
        EXPECT_EQ(dim.filmAlpha(), 0);
        EXPECT_EQ(dim.scale(), 1);

        dim.setDimmed(true);
        if (!reduced) {
            EXPECT_EQ(dim.filmAlpha(), 0) << "eases from where it was";
            clock.advance(225);
            // Half of the 450 ms gives about half of 0.4, with a small tolerance for the easing.
            EXPECT_NEAR(dim.filmAlpha(), 0.2, 0.02);
            clock.advance(225);
        }
        EXPECT_DOUBLE_EQ(dim.filmAlpha(), 0.4) << reduced;
        EXPECT_DOUBLE_EQ(dim.scale(), 0.985) << reduced;
        // The scale reaches the real geometry: 200 px wide times 0.985 is 197.
        EXPECT_EQ(dim.findChild<QWidget *>(u"session-focus-scale"_s)->width(), 197);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&dim, &enter);
        clock.advance(reduced ? 0 : 450);
        EXPECT_DOUBLE_EQ(dim.filmAlpha(), 0.14) << reduced;
        EXPECT_DOUBLE_EQ(dim.scale(), 0.99) << reduced;
        auto *film = dim.findChild<QWidget *>(u"session-focus-film"_s);
        ASSERT_NE(film, nullptr);
        // The film lies over the tile, so it has to let clicks through to the controls below.
        EXPECT_TRUE(film->testAttribute(Qt::WA_TransparentForMouseEvents));

        dim.setDimmed(false);
        clock.advance(reduced ? 0 : 450);
        EXPECT_EQ(dim.filmAlpha(), 0);
        EXPECT_EQ(dim.scale(), 1);
    }
    // The setting is global, so it is put back for the tests that run later.
    setReducedMotion(false);
}

TEST(SessionFocusDim, theRowsRehearsalDrawsTheCardsLooksAroundTheButterflies)
{
    // The rehearsal keeps state for the whole process. It is reset here so that an earlier test
    // cannot have used it up, and again at the end for later ones.
    PlayLookRehearsal::resetProcess();
    test::FakeClock clock;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *dim = new SessionFocusDim(new QWidget, clock);
    column->addWidget(dim);
    window.resize(800, 200);
    window.show();
    // The rehearsal has no meta-object of its own: found by name, then cast for real.
    auto *rehearsal = dynamic_cast<PlayLookRehearsal *>(dim->findChild<QWidget *>(u"play-look-rehearsal"_s));
    ASSERT_NE(rehearsal, nullptr);

    // The one frame the row draws the rehearsal in, then the frame after it.
    QImage drawn;
    for (int i = 0; i < 8 && drawn.isNull(); ++i) {
        // Posted events are delivered before each grab, so work the row has queued can take effect
        // in that frame.
        QCoreApplication::sendPostedEvents();
        const QImage frame = window.grab().toImage();
        // The loop stops at the first frame whose count is 1. Eight tries bound the wait, and the
        // assertion after it reports a rehearsal that did not draw.
        if (rehearsal->butterflyFrames() == 1)
            drawn = frame;
    }
    ASSERT_FALSE(drawn.isNull()) << "the row drew the butterflies";
    QCoreApplication::sendPostedEvents();
    const QImage after = window.grab().toImage();
    // The second frame is a valid baseline only once the rehearsal has ended; otherwise both
    // pictures would contain its drawing.
    ASSERT_FALSE(rehearsal->showing());
    ASSERT_EQ(drawn.size(), after.size());

    // The butterflies alone touch a few spots; the card's faint looks lie over the whole row.
    int differs = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x)
            differs += drawn.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    }
    // At 800 by 200 there are 160,000 pixels, so more than 80,000 must differ. A few small shapes
    // could not reach that, but a look spread over the row can.
    EXPECT_GT(differs, after.width() * after.height() / 2) << differs << " pixels changed";
    PlayLookRehearsal::resetProcess();
}

} // namespace
} // namespace tirven
