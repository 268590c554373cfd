// The distribution by discipline: the ranking, the minimum drawn from the planned time and the
// rows it flags, the shares with a decimal comma, the focus by pointer and click, and the bucket
// chosen in the timeline of the studied-time tab.
#include "ui/pages/insights/study_distribution.h"

#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/study_donut.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/insights/insights_page.h"
#include "ui/pages/insights/study_distribution_list.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/system_zone.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

constexpr qint64 kShareMinute = 60'000;

DisciplineTimes shareTimes(const QList<std::pair<QString, int>> &minutes)
{
    DisciplineTimes times;
    for (const auto &[id, m] : minutes)
        times.add(id, m * kShareMinute);
    return times;
}

QList<DisciplineRef> shareSubjects()
{
    return {test::discipline(u"a"_s, u"Química"_s, 0xFF73D2EA),
            test::discipline(u"b"_s, u"Física"_s, 0xFFB597EE),
            test::discipline(u"c"_s, u"História"_s, 0xFFE77F4D)};
}

StudyReportRef shareReport(const DisciplineTimes &times)
{
    auto report = std::make_shared<StudyReport>();
    report->byDiscipline = times;
    return report;
}

QStringList rowIds(const QList<DistributionRow> &rows)
{
    QStringList ids;
    for (const DistributionRow &row : rows)
        ids.append(row.discipline->id);
    return ids;
}

TEST(StudyDistributionRules, rankingSharesAndMinimum)
{
    EXPECT_EQ(distributionPercent(0, 0), u"0,0%"_s);
    EXPECT_EQ(distributionPercent(13, 30), u"43,3%"_s);

    // Equal totals keep the list's order.
    const QList<DisciplineRef> ranked =
        rankedStudiedSubjects(shareSubjects(), shareTimes({{u"c"_s, 20}, {u"b"_s, 20}, {u"a"_s, 5}}));
    ASSERT_EQ(ranked.size(), 3);
    EXPECT_EQ(ranked[0]->id, u"b"_s);
    EXPECT_EQ(ranked[1]->id, u"c"_s);
    EXPECT_EQ(ranked[2]->id, u"a"_s);

    // Planned 60 and 40 minutes, studied 90 and 10: Física's minimum share is 0.16, its share 0.1.
    DistributionInputs inputs{.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}})),
                              .disciplines = shareSubjects(),
                              .periodLabel = u"Últimos 7 dias"_s,
                              .plannedTime = shareTimes({{u"a"_s, 60}, {u"b"_s, 40}}),
                              .bucket = {},
                              .clearSelection = {}};
    QList<DistributionRow> rows = distributionRows(inputs);
    ASSERT_EQ(rowIds(rows), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_FALSE(rows[0].behind());
    EXPECT_TRUE(rows[1].behind());
    EXPECT_NEAR(*rows[1].minimum, 0.16, 1e-12);
    EXPECT_EQ(rows[1].tooltip, u"Física: 10min (10,00% do período) · mínimo 16min"_s);

    // A planned discipline without study in the period comes last, with nothing, and behind.
    inputs.plannedTime = shareTimes({{u"a"_s, 60}, {u"b"_s, 40}, {u"c"_s, 100}});
    rows = distributionRows(inputs);
    ASSERT_EQ(rowIds(rows), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(rows[2].ms, 0);
    EXPECT_TRUE(rows[2].behind());
    EXPECT_EQ(rows[2].tooltip, u"História: 0min (0,00% do período) · mínimo 20min"_s);

    // A bucket: its own times, no minimum, no unstudied disciplines.
    inputs.bucket =
        DistributionBucket{.label = u"seg"_s, .disciplineId = {}, .byDiscipline = shareTimes({{u"b"_s, 30}})};
    rows = distributionRows(inputs);
    ASSERT_EQ(rowIds(rows), (QStringList{u"b"_s}));
    EXPECT_FALSE(rows[0].minimum);
    EXPECT_EQ(rows[0].tooltip, u"Física: 30min (100,00% do dia)"_s);

    // Without study or planned time: no rows, no flags.
    inputs.bucket.reset();
    inputs.report = shareReport({});
    EXPECT_TRUE(distributionRows(inputs).isEmpty());
    inputs.report = shareReport(shareTimes({{u"a"_s, 30}}));
    inputs.plannedTime = {};
    rows = distributionRows(inputs);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].minimum);
}

class StudyDistributionTest : public ::testing::Test {
protected:
    void SetUp() override { setReducedMotion(true); }
    void TearDown() override
    {
        window.reset();
        setReducedMotion(false);
    }
    StudyDistribution &open(DistributionInputs inputs)
    {
        window = std::make_unique<QWidget>();
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *layout = new QVBoxLayout(window.get());
        distribution = new StudyDistribution;
        layout->addWidget(distribution);
        distribution->setInputs(std::move(inputs));
        window->resize(620, 460);
        window->show();
        QApplication::processEvents();
        return *distribution;
    }
    [[nodiscard]] DistributionList *list() const { return distribution->list(); }
    [[nodiscard]] QPointF rowCentre(const QString &id) const
    {
        return QRectF(list()->rowRect(list()->rowOf(id))).center();
    }
    /** The pointer moves onto a row of the list, or leaves the list. */
    void point(const std::optional<QString> &id)
    {
        if (id) {
            const QPointF at = rowCentre(*id);
            QMouseEvent move(QEvent::MouseMove, at, list()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(list(), &move);
        } else {
            QEvent event(QEvent::Leave);
            QApplication::sendEvent(list(), &event);
        }
    }
    /** The accessible part of the list under `key`, or null. */
    [[nodiscard]] QAccessibleInterface *part(const QString &key) const
    {
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(list());
        QList<QAccessibleInterface *> open{root};
        while (!open.isEmpty()) {
            QAccessibleInterface *node = open.takeFirst();
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                if (!child)
                    continue;
                if (auto *found = dynamic_cast<ChartPartNode *>(child); found && found->key() == key)
                    return child;
                open.append(child);
            }
        }
        return nullptr;
    }
    void click(QWidget *w, QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }

    std::unique_ptr<QWidget> window;
    StudyDistribution *distribution = nullptr;
};

TEST_F(StudyDistributionTest, pointerFocusesAndClicksChoose)
{
    int cleared = 0;
    StudyDistribution &d = open({.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}})),
                                 .disciplines = shareSubjects(),
                                 .periodLabel = u"Últimos 7 dias"_s,
                                 .plannedTime = shareTimes({{u"a"_s, 60}, {u"b"_s, 40}, {u"c"_s, 10}}),
                                 .bucket = {},
                                 .clearSelection = [&cleared] { ++cleared; }});
    EXPECT_EQ(d.donut()->value(), u"1h 40min"_s);
    EXPECT_EQ(d.donut()->caption(), u"NO PERÍODO"_s);
    EXPECT_FALSE(window->findChild<QWidget *>(u"report-distribution-clear-day"_s)->isVisible());
    // Física and the unstudied História fall behind: the arrow and the marker; Química does not.
    for (const QString &id : {u"b"_s, u"c"_s}) {
        EXPECT_TRUE(part(u"report-behind-"_s + id)) << id.toStdString();
        EXPECT_TRUE(part(u"report-minimum-"_s + id)) << id.toStdString();
        EXPECT_TRUE(list()->markerRect(list()->rowOf(id)).isValid()) << id.toStdString();
    }
    EXPECT_FALSE(part(u"report-behind-a"_s));
    EXPECT_FALSE(part(u"report-minimum-a"_s));
    EXPECT_TRUE(part(u"report-subject-progress-a"_s));
    EXPECT_EQ(part(u"report-behind-b"_s)->text(QAccessible::Name), u"Abaixo do mínimo planejado"_s);
    EXPECT_EQ(DistributionList::shareText(d.rows()[1]), u"10,0%"_s);

    // A click on the donut's first part chooses Química; the centre shows its share.
    QWidget *donutBox = window->findChild<QWidget *>(u"report-distribution-donut"_s);
    const double s = donutBox->width() / double(StudyDonut::kSize);
    const QPointF onA = QPointF(130 + 100, 130) * s; // the right of the ring: early in the sweep
    ASSERT_EQ(d.subjectAt(onA / s), u"a"_s);
    click(donutBox, onA);
    EXPECT_EQ(d.chosen(), u"a"_s);
    EXPECT_EQ(d.donut()->selected(), 0);
    EXPECT_EQ(d.donut()->value(), u"1h 30min"_s);
    EXPECT_EQ(d.donut()->caption(), u"90,0% DO PERÍODO"_s);
    // Outside the ring nothing changes; on the chosen part again the choice goes.
    click(donutBox, QPointF(130, 130) * s);
    EXPECT_EQ(d.chosen(), u"a"_s);
    click(donutBox, onA);
    EXPECT_EQ(d.chosen(), std::nullopt);

    // Hovering a row while another is chosen shows the hovered one; leaving restores the chosen.
    click(list(), rowCentre(u"a"_s));
    EXPECT_EQ(d.chosen(), u"a"_s);
    EXPECT_TRUE(part(u"report-distribution-subject-a"_s)->state().selected);
    point(u"b"_s);
    EXPECT_EQ(d.donut()->value(), u"10min"_s);
    EXPECT_EQ(d.donut()->selected(), 1);
    point(std::nullopt);
    EXPECT_EQ(d.donut()->value(), u"1h 30min"_s);
    // From one row straight onto another: the second is focused, and leaving it lets go.
    point(u"b"_s);
    point(u"a"_s);
    EXPECT_EQ(d.hovered(), u"a"_s);
    point(std::nullopt);
    EXPECT_EQ(d.hovered(), std::nullopt);
    // The planned row without study does not answer.
    point(u"c"_s);
    click(list(), rowCentre(u"c"_s));
    EXPECT_EQ(d.hovered(), std::nullopt);
    EXPECT_EQ(d.chosen(), u"a"_s);
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, theme));
        EXPECT_FALSE(
            test::saveWidgetPng(*window, u"study-distribution-"_s + QString::number(int(theme))).isEmpty());
    }

    // A bucket chosen in the timeline with a discipline chooses it here; "Ver período" asks to clear.
    d.setInputs({.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}})),
                 .disciplines = shareSubjects(),
                 .periodLabel = u"Últimos 7 dias"_s,
                 .plannedTime = shareTimes({{u"a"_s, 60}, {u"b"_s, 40}}),
                 .bucket = DistributionBucket{.label = u"09/03"_s,
                                              .disciplineId = u"b"_s,
                                              .byDiscipline = shareTimes({{u"b"_s, 10}, {u"a"_s, 5}})},
                 .clearSelection = [&cleared] { ++cleared; }});
    EXPECT_EQ(d.chosen(), u"b"_s);
    EXPECT_EQ(window->findChild<QLabel *>(u"report-distribution-label"_s)->text(), u"09/03 · 15min"_s);
    EXPECT_EQ(d.donut()->caption(), u"66,7% DO DIA"_s);
    EXPECT_FALSE(part(u"report-behind-b"_s));
    auto *clear = window->findChild<QAbstractButton *>(u"report-distribution-clear-day"_s);
    ASSERT_TRUE(clear->isVisible());
    clear->click();
    EXPECT_EQ(cleared, 1);

    // A day without study.
    d.setInputs({.report = shareReport(shareTimes({{u"a"_s, 90}})),
                 .disciplines = shareSubjects(),
                 .periodLabel = u"Últimos 7 dias"_s,
                 .plannedTime = {},
                 .bucket = DistributionBucket{.label = u"08/03"_s, .disciplineId = {}, .byDiscipline = {}},
                 .clearSelection = {}});
    EXPECT_EQ(window->findChild<QLabel *>(u"report-distribution-empty"_s)->text(),
              u"Nenhum estudo registrado neste dia."_s);
    EXPECT_EQ(d.donut()->value(), u"0min"_s);
    EXPECT_EQ(d.donut()->caption(), u"NO DIA"_s);
}

// A row's node held by assistive technology across new rows stays readable: once another
// discipline stands at its place it is invalid and stands nowhere, and the place gets a node of
// its own.
TEST_F(StudyDistributionTest, aRowNodeHeldAcrossNewRowsStaysReadable)
{
    DistributionInputs inputs{.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}})),
                              .disciplines = shareSubjects(),
                              .periodLabel = u"Últimos 7 dias"_s,
                              .plannedTime = {},
                              .bucket = {},
                              .clearSelection = {}};
    StudyDistribution &d = open(inputs);
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(list());
    QAccessibleInterface *held = part(u"report-distribution-subject-b"_s);
    ASSERT_TRUE(held);
    EXPECT_EQ(root->indexOfChild(held), 1);
    // Física now leads: Química takes the second place.
    inputs.report = shareReport(shareTimes({{u"a"_s, 10}, {u"b"_s, 90}}));
    d.setInputs(inputs);
    EXPECT_EQ(root->indexOfChild(held), -1);
    EXPECT_FALSE(held->isValid());
    EXPECT_TRUE(held->state().invalid);
    EXPECT_TRUE(held->text(QAccessible::Name).isEmpty());
    QAccessibleInterface *second = root->child(1);
    ASSERT_TRUE(second);
    EXPECT_NE(second, held);
    EXPECT_EQ(second->text(QAccessible::Name), d.rows()[1].tooltip);
    EXPECT_EQ(root->child(0), part(u"report-distribution-subject-b"_s));
}

// A page refresh gives the list new rows while the pointer rests on one: leaving afterwards still
// lets go of the hovered discipline, and a discipline whose row went is let go at once.
TEST_F(StudyDistributionTest, theHoveredDisciplineIsLetGoAfterTheRowsAreRebuilt)
{
    DistributionInputs inputs{.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}})),
                              .disciplines = shareSubjects(),
                              .periodLabel = u"Últimos 7 dias"_s,
                              .plannedTime = {},
                              .bucket = {},
                              .clearSelection = {}};
    StudyDistribution &d = open(inputs);
    point(u"b"_s);
    ASSERT_EQ(d.hovered(), u"b"_s);
    d.setInputs(inputs); // the same figures again
    EXPECT_EQ(d.hovered(), u"b"_s);
    point(std::nullopt);
    EXPECT_EQ(d.hovered(), std::nullopt);
    EXPECT_EQ(d.donut()->value(), u"1h 40min"_s);

    point(u"b"_s);
    ASSERT_EQ(d.hovered(), u"b"_s);
    inputs.report = shareReport(shareTimes({{u"a"_s, 90}}));
    d.setInputs(inputs);
    EXPECT_EQ(d.hovered(), std::nullopt);
    EXPECT_EQ(list()->cursor().shape(), Qt::ArrowCursor);
    // Its study back later does not bring the hover back with it.
    inputs.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}}));
    d.setInputs(inputs);
    EXPECT_EQ(d.hovered(), std::nullopt);
    EXPECT_EQ(d.donut()->value(), u"1h 40min"_s);
}

TEST_F(StudyDistributionTest, rowsTakeTheirInsetFromTheListsWidthAsItChanges)
{
    // The rows are made before the panel has its width; the inset follows the list as it resizes.
    open({.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}})),
          .disciplines = shareSubjects(),
          .periodLabel = u"Últimos 7 dias"_s,
          .plannedTime = {},
          .bucket = {},
          .clearSelection = {}});
    auto *area = window->findChild<QWidget *>(u"report-distribution-list"_s);
    const struct {
        int width;
        int inset;
    } cases[] = {{620, 8}, {300, 0}, {620, 8}};
    for (const auto &c : cases) {
        window->resize(c.width, 460);
        QApplication::processEvents();
        ASSERT_EQ(area->width() >= 260, c.inset == 8) << c.width;
        EXPECT_EQ(list()->inset(), c.inset) << c.width;
        for (const QString &id : {u"a"_s, u"b"_s}) {
            const int r = list()->rowOf(id);
            EXPECT_EQ(list()->dotRect(r).left(), c.inset) << c.width << " " << id.toStdString();
            EXPECT_EQ(list()->width() - 1 - list()->shareRect(r).right(), c.inset)
                << c.width << " " << id.toStdString();
            EXPECT_EQ(list()->barRect(r).left(), c.inset) << c.width << " " << id.toStdString();
        }
    }
}

TEST_F(StudyDistributionTest, longNamesGiveWayWithAnEllipsisAndNothingOnTheirLineOverlaps)
{
    // Long names, one of them behind its planned minimum (the arrow after its name).
    const QList<DisciplineRef> subjects{
        test::discipline(u"a"_s, u"Língua Portuguesa e Literatura Brasileira"_s, 0xFF73D2EA),
        test::discipline(u"b"_s, u"Biologia Celular e Molecular"_s, 0xFFB597EE),
        test::discipline(u"c"_s, u"Física"_s, 0xFFE77F4D)};
    open({.report = shareReport(shareTimes({{u"a"_s, 600}, {u"b"_s, 15}, {u"c"_s, 95}})),
          .disciplines = subjects,
          .periodLabel = u"Últimos 7 dias"_s,
          .plannedTime = shareTimes({{u"a"_s, 60}, {u"b"_s, 60}, {u"c"_s, 10}}),
          .bucket = {},
          .clearSelection = {}});
    const QFontMetricsF nameMetrics(TirFonts::text(12));
    // 1100 holds every name; 460 is the panel's share of the page in a 1280 × 720 window; 330
    // and back to 1100 (the rows are not rebuilt on a resize).
    for (const int width : {1100, 460, 330, 1100}) {
        window->resize(width, 460);
        QApplication::processEvents();
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s}) {
            const std::string at = std::to_string(width) + " " + id.toStdString();
            const int r = list()->rowOf(id);
            ASSERT_GE(r, 0) << at;
            const QString whole = list()->rows()[r].discipline->name;
            const QRect nameAt = list()->nameRect(r);
            const QRect time = list()->timeRect(r);
            const QRect share = list()->shareRect(r);
            const QRect rowAt = list()->rowRect(r);
            // The name is cut only when the line has no more room for it, and then ends in "…".
            const int natural = int(std::ceil(nameMetrics.horizontalAdvance(whole)));
            const QString shown = list()->shownName(r);
            if (nameAt.width() < natural) {
                EXPECT_LT(width, 1100) << at;
                EXPECT_LT(shown.size(), whole.size()) << at;
                if (!shown.isEmpty()) {
                    EXPECT_TRUE(shown.endsWith(u'…')) << at << " " << shown.toStdString();
                }
            } else {
                EXPECT_EQ(shown, whole) << at;
            }
            EXPECT_LE(nameMetrics.horizontalAdvance(shown), nameAt.width()) << at;
            EXPECT_GT(nameAt.left(), list()->dotRect(r).right()) << at;
            QRect before = nameAt;
            if (id == u"b"_s) {
                const QRect arrow = list()->arrowRect(r);
                ASSERT_TRUE(arrow.isValid()) << at;
                EXPECT_EQ(arrow.left() - nameAt.right() - 1, 4) << at << ": the arrow follows the name";
                before = arrow;
            }
            EXPECT_LT(before.right(), time.left()) << at;
            EXPECT_LT(time.right(), share.left()) << at;
            EXPECT_LE(share.right(), rowAt.right()) << at;
            // Room for a word at the page's widths (the narrowest leaves the donut and the times
            // nearly all of the row).
            if (width >= 460) {
                EXPECT_GE(nameAt.width(), std::min(natural, 40)) << at;
            }
        }
    }
    // At the widest the names stand whole.
    for (const QString &id : {u"a"_s, u"b"_s, u"c"_s}) {
        const int r = list()->rowOf(id);
        EXPECT_EQ(list()->shownName(r), list()->rows()[r].discipline->name) << id.toStdString();
    }
}

TEST_F(StudyDistributionTest, studiedRowsHaveAKeyboardTapTargetAndTheDonutGrowsInOnANewBucket)
{
    DistributionInputs inputs{.report = shareReport(shareTimes({{u"a"_s, 90}, {u"b"_s, 10}})),
                              .disciplines = shareSubjects(),
                              .periodLabel = u"Últimos 7 dias"_s,
                              .plannedTime = shareTimes({{u"a"_s, 60}, {u"b"_s, 40}, {u"c"_s, 10}})};
    StudyDistribution &d = open(inputs);
    // Only studied rows answer: História, planned but not studied, has no target.
    QAccessibleInterface *target = part(u"report-distribution-select-b"_s);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->text(QAccessible::Name), d.rows()[1].tooltip);
    EXPECT_EQ(target->rect(), part(u"report-distribution-subject-b"_s)->rect());
    EXPECT_FALSE(part(u"report-distribution-select-c"_s));
    ASSERT_TRUE(part(u"report-distribution-subject-c"_s));
    // The keyboard: Tab enters on the first studied row and walks the studied rows only.
    auto *after = new QLineEdit(window.get()); // the next stop of Tab after the list
    after->show();
    QApplication::setActiveWindow(window.get());
    list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list()->hasFocus());
    EXPECT_EQ(list()->current(), 0);
    const auto key = [this](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(list(), &press);
    };
    key(Qt::Key_Tab);
    EXPECT_EQ(list()->current(), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(d.chosen(), u"b"_s);
    EXPECT_TRUE(target->state().selected);
    EXPECT_FALSE(part(u"report-distribution-select-a"_s)->state().selected);
    key(Qt::Key_Up);
    EXPECT_EQ(list()->current(), 0);
    key(Qt::Key_Space);
    EXPECT_EQ(d.chosen(), u"a"_s);
    // Past the last studied row (História is not one) Tab leaves the list.
    key(Qt::Key_Down);
    key(Qt::Key_Tab);
    EXPECT_FALSE(list()->hasFocus());
    EXPECT_TRUE(after->hasFocus());
    // Assistive technology presses the target as a click does.
    target->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(d.chosen(), u"b"_s);

    // The first build shows the donut whole; each new bucket label restarts its growth.
    EXPECT_EQ(d.motion(), 0);
    EXPECT_EQ(d.donut()->progress(), 1);
    setReducedMotion(false);
    inputs.bucket = DistributionBucket{.label = u"09/03"_s, .byDiscipline = shareTimes({{u"a"_s, 5}})};
    d.setInputs(inputs);
    EXPECT_EQ(d.motion(), 1);
    EXPECT_EQ(d.donut()->progress(), 0);
    // The same bucket again does not restart it; with animations off it shows whole at once.
    setReducedMotion(true);
    d.setInputs(inputs);
    EXPECT_EQ(d.motion(), 1);
    inputs.bucket.reset();
    d.setInputs(inputs);
    EXPECT_EQ(d.motion(), 2);
    EXPECT_EQ(d.donut()->progress(), 1);
}

TEST(StudyDistributionPage, timelineBucketReachesTheDistribution)
{
    const test::SystemZone zone("America/Sao_Paulo");
    setReducedMotion(true);
    test::FakeClock clock;
    clock.setNow(DateTime::local(2027, 3, 10, 15, 0));
    test::MemoryRepository repository{clock};
    StudyState::Fields fields;
    fields.disciplines = shareSubjects();
    fields.entries = {test::entry(u"a"_s, DateTime::local(2027, 3, 10, 8, 0), 40 * kShareMinute),
                      test::entry(u"b"_s, DateTime::local(2027, 3, 9, 8, 0), 20 * kShareMinute)};
    auto controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                        makeRef<StudyState>(std::move(fields)), clock);
    auto window = std::make_unique<QWidget>();
    setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *layout = new QVBoxLayout(window.get());
    auto *page = new InsightsPage(*controller, clock, 1);
    layout->addWidget(page);
    window->resize(1280, 2400);
    window->show();
    QApplication::processEvents();

    StudyDistribution *d = page->distribution();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->height(), 430); // beside the timeline on a wide page
    EXPECT_EQ(d->donut()->value(), u"1h 00min"_s);
    // Yesterday's bucket, Física's segment.
    const int yesterday = int(page->report()->buckets.size()) - 2;
    page->timeline()->select(yesterday, u"b"_s);
    QApplication::processEvents();
    EXPECT_EQ(d->chosen(), u"b"_s);
    EXPECT_EQ(window->findChild<QLabel *>(u"report-distribution-label"_s)->text(),
              page->timeline()->label(yesterday) + u" · 20min"_s);
    window->findChild<QAbstractButton *>(u"report-distribution-clear-day"_s)->click();
    QApplication::processEvents();
    EXPECT_EQ(page->timeline()->selected(), std::nullopt);
    EXPECT_EQ(window->findChild<QLabel *>(u"report-distribution-label"_s)->text(), u"Últimos 7 dias"_s);
    window.reset();
    controller.reset();
    setReducedMotion(false);
}

TEST(StudyDistributionPage, theDonutFollowsThePanelsWidthFromTheFirstLayoutAndAcrossResizes)
{
    const test::SystemZone zone("America/Sao_Paulo");
    setReducedMotion(true);
    test::FakeClock clock;
    clock.setNow(DateTime::local(2027, 3, 10, 15, 0));
    test::MemoryRepository repository{clock};
    StudyState::Fields fields;
    fields.disciplines = shareSubjects();
    fields.entries = {test::entry(u"a"_s, DateTime::local(2027, 3, 10, 8, 0), 40 * kShareMinute),
                      test::entry(u"b"_s, DateTime::local(2027, 3, 9, 8, 0), 20 * kShareMinute)};
    auto controller = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                        makeRef<StudyState>(std::move(fields)), clock);
    auto window = std::make_unique<QWidget>();
    setTirTheme(window.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new InsightsPage(*controller, clock, 1);
    layout->addWidget(page);
    // The page's width in windows of 1280 and 1366, narrow (one column), and back.
    bool first = true;
    for (const int width : {960, 1046, 700, 960}) {
        window->resize(width, 2400);
        if (first)
            window->show();
        first = false;
        QApplication::processEvents();
        auto *donut = window->findChild<QWidget *>(u"report-distribution-donut"_s);
        ASSERT_TRUE(donut);
        const int body = donut->parentWidget()->width();
        const bool beside = width >= 840;
        const int side = beside ? std::clamp(int(0.36 * body), 110, 210) : 210;
        EXPECT_EQ(donut->width(), side) << width << ": body " << body;
        // The names keep a share of the row: never squeezed to nothing by the donut.
        DistributionList *rows = page->distribution()->list();
        ASSERT_GE(rows->rowOf(u"a"_s), 0);
        EXPECT_GE(rows->nameRect(rows->rowOf(u"a"_s)).width(), 40) << width;
    }
    window.reset();
    controller.reset();
    setReducedMotion(false);
}

} // namespace
} // namespace tirven
