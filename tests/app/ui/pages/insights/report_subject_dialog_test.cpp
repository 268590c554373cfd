// The subject filter dialog: its starting choice, the shortcuts, the ticks one by one, the
// search, the list's height and the refusal of a choice made against a changed list.
#include "ui/pages/insights/report_subject_dialog.h"

#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Drives a ReportSubjectPicker over a controller holding three disciplines, with ids m, f and h,
// and checks what it returns as well as what its labels and boxes show. The fixture opens a
// picker, finds its children by object name and clicks them, and apply() then gives the result. A
// choice is a DisciplineFilter: nullopt is the unfiltered state, while a set names exactly the
// chosen ids, even when it is empty. Reduced motion is turned on before a test and off after it,
// so the setting does not leak into other tests. The last test builds its own controller because
// it needs a state without disciplines.
StudyStateRef subjects()
{
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {test::discipline(u"m"_s, u"Matemática"_s, 0xFF73D2EA),
                                           test::discipline(u"f"_s, u"Física"_s, 0xFFB597EE),
                                           test::discipline(u"h"_s, u"História"_s, 0xFFE77F4D)}});
}

class ReportSubjectTest : public test::ControllerTest {
public:
    ReportSubjectTest()
        : ControllerTest(subjects())
    {
    }
    void SetUp() override { setReducedMotion(true); }
    void TearDown() override
    {
        // The picker goes while reduced motion is still on and the base fixture, whose controller
        // it was given, is still alive.
        picker.reset();
        setReducedMotion(false);
    }
    // A second call replaces the picker, so a reference kept from the first one must not be used
    // afterwards.
    ReportSubjectPicker &open(const DisciplineFilter &current)
    {
        picker = std::make_unique<ReportSubjectPicker>(controller(), current, 720);
        setTirTheme(picker.get(), tirThemeData(BrandTheme::tirven, AppTheme::navy));
        picker->resize(460, 600);
        picker->show();
        QApplication::processEvents();
        return *picker;
    }
    [[nodiscard]] QString text(const QString &key) const
    {
        const auto *label = picker->findChild<QLabel *>(key);
        return label && label->isVisibleTo(picker.get()) ? label->text() : u"<none>"_s;
    }
    [[nodiscard]] QCheckBox *box(const QString &id) const
    {
        // Null means that the row is missing or filtered out, so tests check a hidden row with
        // EXPECT_FALSE(box(id)).
        auto *b = picker->findChild<QCheckBox *>(u"report-subject-"_s + id);
        return b && b->isVisibleTo(picker.get()) ? b : nullptr;
    }
    void click(const QString &key)
    {
        auto *button = picker->findChild<QAbstractButton *>(key);
        // ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test goes
        // on.
        ASSERT_TRUE(button) << key.toStdString();
        button->click();
        QApplication::processEvents();
    }

    std::unique_ptr<ReportSubjectPicker> picker;
};

TEST_F(ReportSubjectTest, startsFromTheExistingPartOfTheFilter)
{
    ReportSubjectPicker &p = open(QSet<QString>{u"f"_s, u"gone"_s});
    EXPECT_EQ(p.selection(), DisciplineFilter(QSet<QString>{u"f"_s}));
    EXPECT_EQ(text(u"report-subject-count"_s), u"1 de 3 selecionadas"_s);
    EXPECT_TRUE(box(u"f"_s)->isChecked());
    EXPECT_FALSE(box(u"m"_s)->isChecked());

    open(std::nullopt);
    EXPECT_EQ(text(u"report-subject-count"_s), u"3 de 3 selecionadas"_s);
    EXPECT_TRUE(box(u"m"_s)->isChecked() && box(u"f"_s)->isChecked() && box(u"h"_s)->isChecked());
}

// Choosing everything has two results: the shortcut gives nullopt, while ticking the three boxes
// by hand gives the set of three ids.
TEST_F(ReportSubjectTest, shortcutsAndTicks)
{
    const struct {
        const char *name;
        DisciplineFilter start;
        std::function<void(ReportSubjectTest &)> act;
        DisciplineFilter applied;
    } cases[] = {
        {"none then apply gives an empty set", std::nullopt,
         [](ReportSubjectTest &t) { t.click(u"report-subject-none"_s); }, QSet<QString>()},
        {"all then apply gives none", QSet<QString>{u"m"_s},
         [](ReportSubjectTest &t) { t.click(u"report-subject-all"_s); }, std::nullopt},
        {"every box ticked stays a set", QSet<QString>(),
         [](ReportSubjectTest &t) {
             // No events are processed between these clicks and apply(), so each tick has to
             // register at once.
             for (const QString &id : {u"m"_s, u"f"_s, u"h"_s})
                 t.box(id)->click();
         },
         QSet<QString>{u"m"_s, u"f"_s, u"h"_s}},
        {"clearing one of all", std::nullopt, [](ReportSubjectTest &t) { t.box(u"h"_s)->click(); },
         QSet<QString>{u"m"_s, u"f"_s}},
    };
    for (const auto &c : cases) {
        open(c.start);
        c.act(*this);
        // Two optionals are nested here: the outer one is empty when the choice is refused, the
        // inner ids is nullopt when there is no filter. The assertion looks at the outer one only.
        const std::optional<ReportSubjectSelection> applied = picker->apply();
        ASSERT_TRUE(applied) << c.name;
        EXPECT_EQ(applied->ids, c.applied) << c.name;
        EXPECT_EQ(text(u"report-subject-error"_s), u"<none>"_s) << c.name;
    }
}

TEST_F(ReportSubjectTest, searchFoldsAccentsAndKeepsHiddenChoices)
{
    ReportSubjectPicker &p = open(std::nullopt);
    // setText() emits textChanged but not textEdited, so the search must not depend on the latter.
    p.searchField()->setText(u"matematica"_s);
    QApplication::processEvents();
    EXPECT_TRUE(box(u"m"_s));
    EXPECT_FALSE(box(u"f"_s));
    // Clearing the only shown box keeps the hidden ones chosen.
    box(u"m"_s)->click();
    EXPECT_EQ(p.selection(), DisciplineFilter(QSet<QString>{u"f"_s, u"h"_s}));
    p.searchField()->setText(u"química"_s);
    QApplication::processEvents();
    EXPECT_EQ(text(u"report-subject-empty"_s), u"Nenhuma disciplina encontrada."_s);
    // The count covers the whole choice, not the rows in view: f and h stay chosen while the
    // search shows no row.
    EXPECT_EQ(text(u"report-subject-count"_s), u"2 de 3 selecionadas"_s);
    p.searchField()->clear();
    QApplication::processEvents();
    EXPECT_FALSE(box(u"m"_s)->isChecked());
    EXPECT_TRUE(box(u"h"_s)->isChecked());

    // The height is not a fixed share: 100 of 250 is 40%, 230 of 720 about 32%, 320 of 1200 about
    // 27%.
    EXPECT_EQ(ReportSubjectPicker::listHeight(250), 100);
    EXPECT_EQ(ReportSubjectPicker::listHeight(720), 230);
    EXPECT_EQ(ReportSubjectPicker::listHeight(1200), 320);
}

TEST_F(ReportSubjectTest, refusesAChangedList)
{
    ReportSubjectPicker &p = open(std::nullopt);
    controller().createDiscipline(u"Biologia"_s, 0xFF6FD08C);
    // This nullopt is the outer optional, a refusal, and not an unfiltered choice.
    EXPECT_EQ(p.apply(), std::nullopt);
    EXPECT_EQ(text(u"report-subject-error"_s),
              u"A lista de disciplinas mudou. Feche e abra o filtro novamente."_s);
    // The disciplines shown are those of the opening.
    EXPECT_EQ(text(u"report-subject-count"_s), u"3 de 3 selecionadas"_s);
}

TEST(ReportSubjectEmpty, withoutDisciplines)
{
    setReducedMotion(true);
    // Each object takes the one before it, so the order of these declarations matters, and
    // destruction runs the other way, picker first.
    test::FakeClock clock;
    test::MemoryRepository repository{clock};
    StudyController controller(StudyController::Stores{.repository = repository}, makeRef<StudyState>(),
                               clock);
    ReportSubjectPicker picker(controller, std::nullopt, 720);
    picker.show();
    QApplication::processEvents();
    EXPECT_EQ(picker.findChild<QLabel *>(u"report-subject-empty"_s)->text(),
              u"Adicione disciplinas nas Sessões para filtrar."_s);
    const std::optional<ReportSubjectSelection> applied = picker.apply();
    ASSERT_TRUE(applied);
    // With nothing to tick, the starting nullopt comes back as it was and does not turn into an
    // empty set.
    EXPECT_EQ(applied->ids, std::nullopt);
    setReducedMotion(false);
}

} // namespace
} // namespace tirven
