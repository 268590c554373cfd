/*
 * Runs the application root against a study controller from the fixture and reads back what the
 * root does: which theme it shows and how many it has built, the flashcard controller it supplies
 * when the study has none, and the language of Qt's own texts. Each test builds the root through
 * makeApp and then changes the study or swaps it for another. A flashcard controller the root lets
 * go of is gone only once events have been processed, so those checks come after processEvents.
 */
#include "ui/shell/tirven_app.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "support/builders/controller_fixture.h"
#include "support/temp_dir.h"
#include "ui/kit/tir_theme.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::test;

namespace {

class TirvenAppTest : public ControllerTest {
protected:
    std::unique_ptr<TirvenApp> makeApp(StudyController &study)
    {
        // The root gets pointers, not copies, which is how a later change to the study reaches it.
        return std::make_unique<TirvenApp>(TirvenAppArgs{.study = &study, .clock = &clock});
    }
};

} // namespace

TEST_F(TirvenAppTest, eachThemeChoiceIsBuiltOnceAndOnlyThePairRedraws)
{
    StudyController &study = controller();
    // Set before the root exists, so the one theme counted below is this one and the later return
    // to it can find it already built.
    study.setBrandTheme(BrandTheme::tirven);
    auto app = makeApp(study);
    EXPECT_EQ(app->windowTitle(), u"Tirven"_s);
    EXPECT_EQ(app->locale(), QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(app->builtThemes(), 1);
    const auto first = app->theme();
    EXPECT_EQ(tirThemeOf(app.get()), first);

    study.setBrandTheme(BrandTheme::moss);
    EXPECT_EQ(app->builtThemes(), 2);
    // A choice is the pair of brand and app theme. The second half is read from the study's
    // preferences, so the test does not depend on its default.
    EXPECT_EQ(app->selected(),
              TirvenApp::ThemeChoice(BrandTheme::moss, study.state()->preferences().appTheme));
    const auto second = app->theme();
    EXPECT_NE(second, first);

    study.setBrandTheme(BrandTheme::tirven);
    // Going back to a pair already built leaves the count at 2 and gives the first theme again.
    EXPECT_EQ(app->builtThemes(), 2);
    EXPECT_EQ(app->theme(), first);
    EXPECT_EQ(tirThemeOf(app.get()), first);

    study.setCharacter(CharacterTheme::mage); // another preference: the same theme stays
    EXPECT_EQ(app->theme(), first);
    EXPECT_EQ(app->builtThemes(), 2);
}

TEST_F(TirvenAppTest, aControllerWithoutCardsGetsAnInMemoryLibraryThatGoesWithIt)
{
    StudyController &study = controller();
    ASSERT_EQ(study.flashcards(), nullptr);
    auto app = makeApp(study);
    ASSERT_NE(study.flashcards(), nullptr);
    EXPECT_EQ(study.flashcards(), app->ownedCards());
    EXPECT_TRUE(study.flashcards()->library()->cards.isEmpty());

    StudyController other(StudyController::Stores{.repository = repository}, sampleState(), clock);
    // QPointer turns null when its object is destroyed, so it can still be asked after the
    // deletion.
    QPointer<FlashcardController> owned = app->ownedCards();
    app->setStudy(other);
    // The old study loses the supplied controller at once, although the object itself lives until
    // events run.
    EXPECT_EQ(study.flashcards(), nullptr);
    ASSERT_NE(other.flashcards(), nullptr);
    EXPECT_NE(other.flashcards(), owned.data());
    EXPECT_FALSE(owned.isNull()); // disposed after the current frame
    QCoreApplication::processEvents();
    EXPECT_TRUE(owned.isNull());
    app.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(other.flashcards(), nullptr);
}

// Qt's own dialogs and menus (the file dialogs, a field's context menu) speak Portuguese once the
// app root is up. A folder without Qt's catalogue gives none, and the root still comes up.
TEST_F(TirvenAppTest, qtsOwnTextsArePortugueseAndAMissingCatalogueIsNoFailure)
{
    const TempDir empty;
    EXPECT_EQ(loadQtTranslations(empty.path()), nullptr);

    auto app = makeApp(controller());
    struct Case {
        const char *context;
        const char *source;
        const char *portuguese;
    };
    // translate returns the source text when it finds no translation. Each Portuguese text differs
    // from its source, so a catalogue that did not load fails these rows.
    const Case cases[] = {
        {"QFileDialog", "Look in:", "Procurar em:"}, {"QFileDialog", "File &name:", "&Nome do arquivo:"},
        {"QFileDialog", "&Open", "&Abrir"},          {"QLineEdit", "&Copy", "&Copiar"},
        {"QPlatformTheme", "Cancel", "Cancelar"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.portuguese))
            << c.source;
}
