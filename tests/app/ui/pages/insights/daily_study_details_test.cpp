// Today's details: the comparison line and its rounding, the study column, the block card in its
// three states, the distribution, the narrow arrangement, and the dialog that today's chart on the
// notice board opens and closes.
#include "ui/pages/insights/daily_study_details.h"

#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/insights/daily_study_chart.h"
#include "ui/pages/planning/planning_notice_board.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/system_zone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks the text that compares today with the usual study time, first as a plain function over a
// table, then inside widgets built on a real controller. The fixture fixes the time zone and the
// clock, fills a study state, and puts either the details widget or the whole notice board in a
// themed window. Tests then change the clock or the controller, let events settle, and read labels
// back by object name. settle() must come between a change and its check, since layout, dialogs
// and deletions finish in the event loop.
constexpr qint64 kDetailsMinute = 60'000;

// The sign picks "acima" or "abaixo", and zero has a text of its own. Rounding to whole
// milliseconds comes before the one-minute limit: -59'999.5 becomes -60'000 and reads 1min, while
// 59'999.4 becomes 59'999 and stays below a minute.
TEST(DailyDetailsRules, comparisonLine)
{
    const struct {
        // Fractional, because a mean over seven days seldom falls on a whole millisecond.
        double difference;
        const char16_t *text;
    } cases[] = {
        {0, u"Na média dos 7 dias anteriores"},
        {30'000, u"< 1min acima da sua média"},
        {-30'000, u"< 1min abaixo da sua média"},
        {-59'999.5, u"1min abaixo da sua média"}, // halves away from zero
        {59'999.4, u"< 1min acima da sua média"},
        {90 * kDetailsMinute, u"1h 30min acima da sua média"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dailyComparisonText({.differenceMs = c.difference}), QString::fromUtf16(c.text))
            << c.difference;
}

// 10 March 2027, 15:00 in São Paulo.
class DailyDetailsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReducedMotion(true);
        clock.setNow(DateTime::local(2027, 3, 10, 15, 0));
    }
    void TearDown() override
    {
        // The window goes first: its widgets were built on the controller.
        window.reset();
        controller.reset();
        setReducedMotion(false);
    }
    // A second call in the same test replaces controller and window, and the old window deletes
    // its child widgets. References from an earlier open() are dead after that.
    void make(QList<StudyEntryRef> entries, QList<StudyBlockRef> blocks)
    {
        StudyState::Fields fields;
        fields.disciplines = {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA),
                              test::discipline(u"b"_s, u"Física"_s, 0xFFB597EE)};
        fields.entries = std::move(entries);
        fields.blocks = std::move(blocks);
        controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                       makeRef<StudyState>(std::move(fields)), clock);
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        // Given the window as parent, the layout installs itself there, so later code reaches it
        // through window->layout().
        new QVBoxLayout(window.get());
    }
    DailyStudyDetails &open(QList<StudyEntryRef> entries, QList<StudyBlockRef> blocks, int width = 560)
    {
        make(std::move(entries), std::move(blocks));
        details = new DailyStudyDetails(*controller, clock);
        // Adding the widget to the layout makes the window its parent and owner; details only
        // points at it.
        window->layout()->addWidget(details);
        window->resize(width, 520);
        window->show();
        settle();
        return *details;
    }
    // Handling one event can post another, hence several rounds. processEvents() alone leaves
    // deleteLater() objects alive here, so their deletion is forced; otherwise has() would still
    // find a closed panel.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    [[nodiscard]] QString text(const QString &key) const
    {
        const auto *label = window->findChild<QLabel *>(key);
        return label ? label->text() : u"<none>"_s;
    }
    // Tells whether the widget exists in the window's tree, not whether it is visible: a hidden
    // one counts too.
    [[nodiscard]] bool has(const QString &key) const { return window->findChild<QWidget *>(key) != nullptr; }

    // Declared first, so the zone is set before SetUp() turns local times into instants. The clock
    // likewise precedes the repository that is built with it.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    std::unique_ptr<QWidget> window;
    // Stays null in a test that calls only make().
    DailyStudyDetails *details = nullptr;
};

TEST_F(DailyDetailsTest, noStudyTodayAndAnEmptyQueue)
{
    open({}, {});
    EXPECT_EQ(text(u"daily-details-date"_s), u"10/03/2027"_s);
    EXPECT_EQ(text(u"daily-details-total"_s), u"0min"_s);
    EXPECT_EQ(text(u"daily-details-subjects"_s), u"Seu ritmo, seu tempo · 0 disciplinas"_s);
    EXPECT_FALSE(has(u"daily-comparison"_s)); // no history of a week
    EXPECT_FALSE(has(u"daily-active-session"_s));
    EXPECT_FALSE(has(u"daily-details-distribution"_s));
}

TEST_F(DailyDetailsTest, oneDisciplineAgainstTheWeekBefore)
{
    // Seventy minutes seven days ago: a mean of ten minutes a day. Today ten and a half.
    open({test::entry(u"a"_s, DateTime::local(2027, 3, 3, 9, 0), 70 * kDetailsMinute),
          test::entry(u"a"_s, DateTime::local(2027, 3, 10, 9, 0), 10 * kDetailsMinute + 30'000)},
         {test::block(u"B"_s, u"b"_s, 60 * kDetailsMinute, 20 * kDetailsMinute)});
    // Ten and a half minutes show as 10min: the total drops the started minute. The comparison
    // still uses the full value, 630'000 - 600'000 = 30'000 ms, hence "< 1min".
    EXPECT_EQ(text(u"daily-details-total"_s), u"10min"_s);
    EXPECT_EQ(text(u"daily-details-subjects"_s), u"Seu ritmo, seu tempo · 1 disciplina"_s);
    EXPECT_EQ(text(u"daily-comparison"_s), u"< 1min acima da sua média"_s);
    EXPECT_EQ(window->findChild<QLabel *>(u"daily-comparison"_s)->toolTip(),
              u"Comparação com a média dos sete dias anteriores completos, incluindo dias sem estudo. Hoje "
              "ainda está em andamento."_s);
    // Only studied disciplines get a row.
    EXPECT_EQ(text(u"daily-details-distribution"_s), u"Distribuição do tempo"_s);
    EXPECT_TRUE(has(u"daily-details-row-a"_s));
    EXPECT_FALSE(has(u"daily-details-row-b"_s));
    EXPECT_EQ(text(u"daily-details-time-a"_s), u"10min"_s);
    // A block with time left that does not run.
    EXPECT_EQ(text(u"daily-session-state"_s), u"SESSÃO PAUSADA"_s);
    // 60 minutes planned less 20 done.
    EXPECT_EQ(text(u"daily-session-remaining"_s), u"00:40:00"_s);
    EXPECT_EQ(text(u"daily-session-note"_s), u"restantes"_s);
    // Layouts are QObjects too, so findChild() reaches them by object name.
    auto *main = window->findChild<QBoxLayout *>(u"daily-details-main"_s);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->direction(), QBoxLayout::LeftToRight);
    EXPECT_FALSE(test::saveWidgetPng(*window, u"daily-details"_s).isEmpty());
}

TEST_F(DailyDetailsTest, runningAndFinishedBlocks)
{
    open({}, {test::block(u"B"_s, u"b"_s, 60 * kDetailsMinute, 60 * kDetailsMinute)}, 340);
    EXPECT_EQ(text(u"daily-session-state"_s), u"SESSÃO CONCLUÍDA"_s);
    EXPECT_EQ(text(u"daily-session-remaining"_s), u"00:00:00"_s);
    EXPECT_EQ(text(u"daily-session-note"_s), u"concluída"_s);
    // Narrower than 370: the card goes under the study column.
    EXPECT_EQ(window->findChild<QBoxLayout *>(u"daily-details-main"_s)->direction(), QBoxLayout::TopToBottom);

    // Opens again at the default width with an untouched block.
    open({}, {test::block(u"B"_s, u"b"_s, 60 * kDetailsMinute)});
    controller->start(u"B"_s);
    clock.advance(5 * kDetailsMinute);
    // Makes the details read the advanced clock now, so the test waits for no timer.
    details->refresh();
    settle();
    EXPECT_EQ(text(u"daily-session-state"_s), u"SESSÃO ATUAL"_s);
    EXPECT_EQ(text(u"daily-details-subjects"_s), u"Em andamento · 1 disciplina"_s);
    // No entry was passed to open(): the five minutes of the running block count towards today,
    // and its discipline is counted as well. The block keeps 60 - 5 = 55 minutes.
    EXPECT_EQ(text(u"daily-details-total"_s), u"5min"_s);
    EXPECT_EQ(text(u"daily-session-remaining"_s), u"00:55:00"_s);
    controller->pause();
}

TEST_F(DailyDetailsTest, theBoardsChartOpensAndClosesTheDetails)
{
    // Only make() here, because the details must come from the board's dialog.
    make({test::entry(u"a"_s, DateTime::local(2027, 3, 10, 9, 0), 40 * kDetailsMinute)},
         {test::block(u"B"_s, u"b"_s, 60 * kDetailsMinute)});
    auto *board = new PlanningNoticeBoard({.controller = controller.get(), .clock = &clock});
    window->layout()->addWidget(board);
    window->resize(720, 720);
    window->show();
    settle();
    auto *chart = window->findChild<DailyStudyChart *>();
    ASSERT_TRUE(chart);
    EXPECT_FALSE(has(u"daily-details-panel"_s));

    // A point inside the chart; mapping it to global coordinates needs the window shown and laid
    // out first.
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The buttons still held are none, as in a real release, while the button that caused the
    // event is the left one.
    QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(chart, &press);
    QApplication::sendEvent(chart, &release);
    settle();
    ASSERT_TRUE(has(u"daily-details-panel"_s));
    EXPECT_EQ(text(u"daily-details-total"_s), u"40min"_s);
    EXPECT_FALSE(test::saveWidgetPng(*window, u"daily-details-dialog"_s).isEmpty());

    // The details follow the controller while the dialog is open.
    controller->addManualStudy(u"b"_s, controller->dataRevision(), 20, DateTime::local(2027, 3, 10, 11, 0));
    settle();
    // 40 + 20 minutes make a full hour, written with two-digit minutes.
    EXPECT_EQ(text(u"daily-details-total"_s), u"1h 00min"_s);
    EXPECT_EQ(text(u"daily-details-subjects"_s), u"Seu ritmo, seu tempo · 2 disciplinas"_s);

    auto *close = window->findChild<QAbstractButton *>(u"daily-details-close"_s);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), u"Fechar detalhes do dia"_s);
    close->click();
    settle();
    EXPECT_FALSE(has(u"daily-details-panel"_s));

    // The keyboard opens it too.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the chart, so the test does not depend on keyboard focus.
    QApplication::sendEvent(chart, &enter);
    settle();
    EXPECT_TRUE(has(u"daily-details-panel"_s));
    // Closes the dialog again before TearDown() frees the window.
    window->findChild<QAbstractButton *>(u"daily-details-close"_s)->click();
    settle();
}

} // namespace
} // namespace tirven
