/*
 * Runs the goal dialog in a real window against a StudyController with an in-memory repository and
 * a fake clock. Each pass starts the dialog's task, fills the field, clicks save and only then
 * waits for the task, which could not finish before the click. The first pass changes the goal,
 * the second adds a milestone, and at the end the clock and the event loop are run so the saved
 * state can be read from the repository.
 */
#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/planning/planning_goal_dialog.h"

#include "support/builders/controller_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class PlanningGoalDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting is shared by the whole process, so TearDown puts it back for the tests that
        // follow.
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 700);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override { setReducedMotion(false); }

    TirButton *button(const QString &key) const { return window.findChild<TirButton *>(key); }

    // Members are built in this order: the repository and the controller are made from the clock,
    // so it has to come first.
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    StudyController controller{{.repository = repository}, makeRef<StudyState>(), clock};
    QWidget window;
};

TEST_F(PlanningGoalDialogTest, theDialogSavesTheGoalAndAMilestoneThroughTheController)
{
    clock.setNow(DateTime::local(2026, 5, 4, 15, 30));
    auto goalTask = goalDialog(&window, planningGoalDialogArgs(controller), clock);
    auto *field = window.findChild<QLineEdit *>(u"goal-dialog-field"_s);
    ASSERT_NE(field, nullptr);
    field->setText(u"Passar no vestibular"_s);
    QTest::mouseClick(button(u"goal-dialog-save"_s), Qt::LeftButton);
    test::syncWait(std::move(goalTask));
    EXPECT_EQ(controller.state()->goal(), u"Passar no vestibular"_s);
    EXPECT_EQ(planningGoalDialogArgs(controller).goal, u"Passar no vestibular"_s);

    // The closed dialog goes away with the next round of deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both dialogs name their field alike; an old one still in the window could be found in place
    // of the new one.
    ASSERT_EQ(window.findChild<QLineEdit *>(u"goal-dialog-field"_s), nullptr);

    auto milestoneTask = goalDialog(&window, planningGoalDialogArgs(controller, true), clock);
    field = window.findChild<QLineEdit *>(u"goal-dialog-field"_s);
    ASSERT_NE(field, nullptr);
    field->setText(u"Simulado"_s);
    QTest::mouseClick(button(u"goal-dialog-save"_s), Qt::LeftButton);
    test::syncWait(std::move(milestoneTask));
    ASSERT_EQ(controller.state()->milestones().size(), 1);
    EXPECT_EQ(controller.state()->milestones().first()->title, u"Simulado"_s);
    // The milestone takes its day from the fake clock's 4 May; only the day is compared, not the
    // 15:30.
    EXPECT_EQ(controller.state()->milestones().first()->date.date(), QDate(2026, 5, 4));

    // The writer starts its saves on the clock: let them run.
    for (int round = 0; round < 3; ++round) {
        clock.advance(0);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(repository.saves.empty());
    EXPECT_EQ(repository.lastSaved()->goal(), u"Passar no vestibular"_s);
}

} // namespace
