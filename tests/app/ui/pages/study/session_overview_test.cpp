// The overview cards of the selected discipline: the time card's lines for a cycle with one
// block of three finished, the grey zero share, no cards without a flashcard controller, and
// no space at all without a selected discipline.
#include "ui/pages/study/session_overview.h"

#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"
#include "support/render.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

StudyStateRef overviewCycle()
{
    StudyState::Fields fields = test::sampleState()->fields();
    // "u" (Cálculo Avançado) has three blocks of no planned share… and A, B, C of the others.
    fields.blocks = {test::block(u"X"_s, u"u"_s, 60'000, 60'000), test::block(u"Y"_s, u"u"_s, 60'000),
                     test::block(u"Z"_s, u"u"_s, 60'000), test::block(u"A"_s, u"a"_s, 60'000)};
    return makeRef<StudyState>(std::move(fields));
}

class SessionOverviewTest : public test::ControllerTest {
protected:
    SessionOverviewTest()
        : ControllerTest(overviewCycle())
    {
    }
    QString accessible(const QString &key)
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *label = window.findChild<QLabel *>(key);
        return label ? label->accessibleName() : u"<none>"_s;
    }
    void open(int width)
    {
        auto *layout = new QVBoxLayout(&window);
        overview = new SessionOverview(controller(), [this](const QString &id) { opened = id; });
        layout->addWidget(overview);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(width, 300);
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
    SessionOverview *overview = nullptr;
    QString opened;
};

TEST_F(SessionOverviewTest, theTimeCardCountsBlocksLeftAndFinished)
{
    controller().selectDiscipline(u"u"_s);
    open(1000);
    EXPECT_EQ(accessible(u"overview-time-sessions-left"_s), u"2 faltam · 1 finalizada"_s);
    EXPECT_EQ(accessible(u"overview-time-total"_s), u"0min no total"_s);
    EXPECT_EQ(accessible(u"overview-time-today"_s), u"0min"_s);
    test::saveWidgetPng(window, u"session-overview-cards"_s);

    // A discipline without blocks: "0 sessões", no line of blocks left, and a grey "0%".
    controller().selectDiscipline(u"b"_s);
    EXPECT_EQ(accessible(u"overview-time-sessions-left"_s), u"<none>"_s);
    QLabel *share = nullptr;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->accessibleName() == u"0% do ciclo"_s)
            share = label;
    }
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(share->text().contains(u"font-weight:600; color:#a9b1c0\">0%"_s))
        << share->text().toStdString();
}

// The cards are built for the width the overview is about to take, once: not at a guess in the
// constructor, and not again when it is shown at that width; shown at another, they follow it.
TEST_F(SessionOverviewTest, cardsBuiltAheadForTheirWidthAreKeptWhenShownAtIt)
{
    controller().selectDiscipline(u"u"_s);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    overview = new SessionOverview(controller(), [](const QString &) {});
    EXPECT_EQ(overview->findChild<QWidget *>(u"sessions-overview"_s), nullptr);
    overview->prepareWidth(700);
    const QPointer<QWidget> built = overview->findChild<QWidget *>(u"sessions-overview"_s);
    ASSERT_NE(built, nullptr);
    layout->addWidget(overview);
    window.resize(700, 300);
    window.show();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(overview->width(), 700);
    EXPECT_EQ(overview->findChild<QWidget *>(u"sessions-overview"_s), built.data());

    window.resize(520, 300);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(built, nullptr);
    EXPECT_NE(overview->findChild<QWidget *>(u"sessions-overview"_s), nullptr);
}

TEST_F(SessionOverviewTest, theLinesOfTheCards)
{
    // One block of three finished, a zero share drawn grey.
    DisciplineOverview o{.blockCount = 3, .finishedCount = 1, .planShare = 0.0};
    EXPECT_EQ(overviewTimeDetails(o),
              (QList<OverviewDetail>{
                  {u"3"_s, u"sessões"_s}, {u"2"_s, u"faltam · 1 finalizada"_s}, {u"0%"_s, u"do ciclo"_s}}));
    EXPECT_TRUE(overviewDetailIsZero(u"0%"_s));
    EXPECT_TRUE(overviewDetailIsZero(u"0"_s));
    EXPECT_FALSE(overviewDetailIsZero(u"10%"_s));
    // All three finished, and a share that rounds half away from zero.
    o.finishedCount = 3;
    o.planShare = 0.125;
    EXPECT_EQ(overviewTimeDetails(o)[1], (OverviewDetail{u"0"_s, u"faltam · 3 finalizadas"_s}));
    EXPECT_EQ(overviewTimeDetails(o)[2].value, u"13%"_s);
    // Without blocks: no line of blocks left.
    EXPECT_EQ(overviewTimeDetails({}),
              (QList<OverviewDetail>{{u"0"_s, u"sessões"_s}, {u"0%"_s, u"do ciclo"_s}}));
    // Materials: lessons, summaries and mocks always, others only when there are some.
    DisciplineOverview m{.materialCounts = {{MaterialCategory::lesson, 1}, {MaterialCategory::general, 2}}};
    EXPECT_EQ(
        overviewMaterialDetails(m),
        (QList<OverviewDetail>{
            {u"1"_s, u"aula"_s}, {u"0"_s, u"resumos"_s}, {u"0"_s, u"simulados"_s}, {u"2"_s, u"outros"_s}}));
    EXPECT_EQ(overviewMaterialDetails({}).size(), 3);
    // Flashcards.
    EXPECT_EQ(overviewCardDetails(0, 0, 0),
              (QList<OverviewDetail>{{QString(), u"Nenhum card nesta disciplina"_s}}));
    EXPECT_EQ(
        overviewCardDetails(1, 2, 1),
        (QList<OverviewDetail>{{u"1"_s, u"revisão"_s}, {u"2"_s, u"novos"_s}, {u"1"_s, u"card no total"_s}}));
    // Digit runs and the rest.
    EXPECT_EQ(overviewValueRuns(u"1h 05min"_s), (QStringList{u"1"_s, u"h "_s, u"05"_s, u"min"_s}));
    EXPECT_EQ(overviewValueRuns(u"< 1min"_s), (QStringList{u"< "_s, u"1"_s, u"min"_s}));
}

// A card narrower than 360 times the text scale puts its details under its value; a change of
// the scale lays the cards out again at once. Three cards in a row of 1433 px are 467 px wide.
TEST_F(SessionOverviewTest, narrowCardsFollowTheTextScale)
{
    controller().selectDiscipline(u"u"_s);
    open(1433);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    QApplication::processEvents();
    ASSERT_EQ(overview->width(), 1433);
    const auto detailsBelow = [this] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *value = window.findChild<QWidget *>(u"overview-materials-count"_s);
        auto *details = window.findChild<QWidget *>(u"overview-materials-count-details"_s);
        EXPECT_NE(value, nullptr);
        EXPECT_NE(details, nullptr);
        if (!value || !details)
            return false;
        return details->mapTo(&window, QPoint()).y() >= value->mapTo(&window, QPoint(0, value->height())).y();
    };
    const struct {
        qreal textScale;
        bool narrow;
    } cases[] = {{1, false}, {1.3, true}, {1.29, false}, {2, true}, {1, false}};
    for (const auto &c : cases) {
        overview->setTextScale(c.textScale);
        EXPECT_EQ(SessionOverview::isNarrowCard(467, c.textScale), c.narrow) << c.textScale;
        EXPECT_EQ(detailsBelow(), c.narrow) << c.textScale;
    }
}

TEST_F(SessionOverviewTest, theRowGivesEachCardAThirdOfTheWidth)
{
    controller().selectDiscipline(u"u"_s);
    open(520);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    for (const int width : {520, 1100, 505, 760}) {
        window.resize(width, 300);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        auto *row = window.findChild<QWidget *>(u"sessions-overview"_s);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->layout()->count(), 3) << width;
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(row->layout()->itemAt(i)->geometry().width() - (width - 32) / 3), 1)
                << width << " card " << i;
    }
}

TEST_F(SessionOverviewTest, withoutFlashcardsTheCardShowsZeroAndOpensTheDiscipline)
{
    controller().selectDiscipline(u"a"_s);
    open(1000);
    EXPECT_EQ(accessible(u"overview-flashcards-today"_s), u"0"_s);
    auto *labels = window.findChild<QWidget *>(u"overview-flashcards-today-details"_s);
    ASSERT_NE(labels, nullptr);
    auto *line = labels->findChild<QLabel *>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->accessibleName(), u"Nenhum card nesta disciplina"_s);
    auto *open = window.findChild<QWidget *>(u"overview-flashcards-open"_s);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(opened, u"a"_s);
}

// A third of the sessions column at 1280 px is about 160 px: a long detail line breaks there
// rather than being cut at the card's edge.
TEST_F(SessionOverviewTest, aLongDetailLineBreaksInANarrowCardRatherThanBeingCut)
{
    controller().selectDiscipline(u"a"_s);
    open(505);
    QApplication::processEvents();
    auto *labels = window.findChild<QWidget *>(u"overview-flashcards-today-details"_s);
    ASSERT_NE(labels, nullptr);
    auto *line = labels->findChild<QLabel *>();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->accessibleName(), u"Nenhum card nesta disciplina"_s);
    EXPECT_LE(line->minimumSizeHint().width(), line->width());
    EXPECT_LE(line->heightForWidth(line->width()), line->height());
    const QWidget *card = labels->parentWidget();
    EXPECT_LE(line->mapTo(card, QPoint(line->width(), line->height())).x(), card->width());
}

TEST_F(SessionOverviewTest, aLiveRunOfTheSelectedDisciplineGrowsTheTimeCard)
{
    controller().selectDiscipline(u"a"_s);
    open(1000);
    EXPECT_EQ(accessible(u"overview-time-today"_s), u"0min"_s);
    controller().start(u"A"_s);
    clock.advance(30'000);
    QApplication::processEvents();
    // The run not yet written counts.
    EXPECT_EQ(accessible(u"overview-time-today"_s), u"< 1min"_s);
}

} // namespace
} // namespace tirven
