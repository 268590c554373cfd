// The clock region rebuilds at each second of the running block only while live and shown.
#include "ui/pages/sessions/session_clock_region.h"

#include "support/builders/controller_fixture.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Counts how often a region calls its content builder, and checks what a rebuild does to the
// content it replaces. region() makes a builder that raises the test's counter and shows the
// running block's whole seconds left, or a dash when none runs. The base fixture brings the
// controller and its clock; a second passing on that clock makes a live, visible region build
// again, while others wait for rebuild(). The counters are locals of the test but the regions live
// on in _window, so no block may be left running when the test body ends.
class SessionClockRegionTest : public test::ControllerTest {
protected:
    SessionClockRegion *region(bool live, int &builds)
    {
        return new SessionClockRegion(
            controller(),
            [this, &builds] {
                ++builds;
                const auto running = controller().activeBlock();
                return new QLabel(running ? QString::number(controller().remainingMs(*running) / 1000)
                                          : u"-"_s);
            },
            live, &_window);
    }
    QWidget _window;
};

TEST_F(SessionClockRegionTest, liveRegionRebuildsEachSecondOthersOnlyWhenAsked)
{
    auto *column = new QVBoxLayout(&_window);
    int liveBuilds = 0;
    int stillBuilds = 0;
    int hiddenBuilds = 0;
    auto *live = region(true, liveBuilds);
    auto *still = region(false, stillBuilds);
    auto *hidden = region(true, hiddenBuilds);
    column->addWidget(live);
    column->addWidget(still);
    column->addWidget(hidden);
    _window.show();
    hidden->hide();
    EXPECT_EQ(liveBuilds, 1);

    controller().start(u"A"_s);
    clock.advance(3'000);
    // One build at first and one for each of the three seconds; start() adds none of its own. The
    // label then reads 60 - 3 = 57.
    EXPECT_EQ(liveBuilds, 4);
    EXPECT_EQ(qobject_cast<QLabel *>(live->content())->text(), u"57"_s);
    EXPECT_EQ(stillBuilds, 1);
    EXPECT_EQ(hiddenBuilds, 1);

    still->rebuild();
    EXPECT_EQ(stillBuilds, 2);
    EXPECT_EQ(qobject_cast<QLabel *>(still->content())->text(), u"57"_s);

    live->setLive(false);
    clock.advance(1'000);
    EXPECT_EQ(liveBuilds, 4);
    // Showing the region and the next second make one build between them, and the seconds missed
    // while hidden are not made up.
    hidden->show();
    clock.advance(1'000);
    EXPECT_EQ(hiddenBuilds, 2);
    // Stops the seconds before the counters the builders refer to go out of scope.
    controller().pause();
    settle();
}

TEST_F(SessionClockRegionTest, aButtonOfTheContentMayAskForTheRebuildItself)
{
    auto *column = new QVBoxLayout(&_window);
    int builds = 0;
    SessionClockRegion *region = nullptr;
    region = new SessionClockRegion(
        controller(),
        [&] {
            ++builds;
            auto *button = new QPushButton(u"Atualizar"_s);
            // The builder captures the variable, not its value, so the click finds the pointer
            // assigned after construction. The rebuild runs inside the clicked signal of the very
            // button it replaces, so that button has to outlive the call.
            QObject::connect(button, &QPushButton::clicked, button, [&region] { region->rebuild(); });
            return button;
        },
        false, &_window);
    column->addWidget(region);
    _window.show();
    auto *first = qobject_cast<QPushButton *>(region->content());
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(builds, 2);
    EXPECT_NE(region->content(), first);
    // Deferred deletions are carried out by hand here; the old button going must leave the new
    // content in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(region->content(), nullptr);
}

// Content made anew keeps its keyboard stops where the region stands, in their own order, however
// it was made again: at a second of the running block or at the owner's asking.
TEST_F(SessionClockRegionTest, theContentsKeyboardStopsStayWhereTheRegionStands)
{
    auto *column = new QVBoxLayout(&_window);
    const auto button = [](const QString &key) {
        auto *b = new QPushButton(key);
        b->setObjectName(key);
        return b;
    };
    column->addWidget(button(u"before"_s));
    int builds = 0;
    auto *live = new SessionClockRegion(
        controller(),
        [&] {
            ++builds;
            auto *content = new QWidget;
            auto *row = new QHBoxLayout(content);
            row->addWidget(new QLabel(QString::number(builds)));
            row->addWidget(button(u"pause"_s));
            row->addWidget(button(u"done"_s));
            return content;
        },
        true, &_window);
    column->addWidget(live);
    column->addWidget(button(u"after"_s));
    _window.show();
    const auto path = [this] {
        QStringList keys;
        // The focus chain is a ring that comes back to the window. It also holds labels and plain
        // containers, hence the filter on focus policy.
        for (QWidget *w = _window.nextInFocusChain(); w != &_window; w = w->nextInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus && w->isVisible())
                keys.append(w->objectName());
        }
        return keys;
    };
    // The content made now is shown and the old one gone.
    const auto shown = [this] {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Qt puts new widgets at the end of the focus chain, so without reordering the rebuilt buttons
    // would come after `after`.
    const QStringList expected{u"before"_s, u"pause"_s, u"done"_s, u"after"_s};
    shown();
    EXPECT_EQ(path(), expected);

    controller().start(u"A"_s);
    clock.advance(2'000);
    shown();
    ASSERT_EQ(builds, 3);
    EXPECT_EQ(path(), expected);
    live->rebuild();
    shown();
    ASSERT_EQ(builds, 4);
    EXPECT_EQ(path(), expected);
    controller().pause();
    settle();
}

} // namespace
} // namespace tirven
