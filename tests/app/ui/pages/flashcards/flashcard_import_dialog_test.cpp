/*
 * Drives the card import dialog through its widgets: text goes into the field, a fake clock runs
 * the preview delay, and the summary labels and the import button show what was understood. The
 * fixture puts a controller over an in-memory store, so a finished import can be read back from
 * the controller's library. Tests open the dialog, act on widgets found by object name, and wait
 * on the returned task last, because it ends only once the dialog is applied or cancelled. An
 * applied import yields a result, a cancelled one yields none.
 */
#include "ui/pages/flashcards/flashcard_import_dialog.h"

#include "base/errors.h"
#include "support/builders/flashcard_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/render.h"
#include "support/style_sheets.h"
#include "support/sync_wait.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Load and save never suspend, so controller calls do not have to wait for any real storage.
class ImportDialogStore final : public FlashcardStore {
public:
    FlashcardLibraryRef stored = makeRef<FlashcardLibrary>();
    QCoro::Task<FlashcardLibraryRef> load() override { co_return stored; }
    QCoro::Task<> save(FlashcardLibraryRef library) override
    {
        stored = std::move(library);
        co_return;
    }
};

class FlashcardImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasReduced = reducedMotion();
        setReducedMotion(true);
        // The library must be in the store before load() reads it. Its topic and its one card are
        // what the tests match names and repeated questions against.
        store->stored = makeRef<FlashcardLibrary>(test::library(
            {test::topic(u"gen"_s, u"bio"_s, u"Genética"_s)}, {test::card(u"old"_s, u"bio"_s)}));
        test::syncWait(flashcards.load());
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 900);
        window.show();
    }
    void TearDown() override { setReducedMotion(wasReduced); }

    FlashcardImportArgs args(std::optional<CardScope> destination = std::nullopt)
    {
        // The key lowers case and collapses spaces, so "biologia" in a text meets "Biologia" here.
        // Accents are kept and still count.
        return FlashcardImportArgs{
            .flashcards = &flashcards,
            .disciplines = {{u"bio"_s, u"Biologia"_s}, {u"port"_s, u"Português"_s}},
            .disciplineKey = [](QStringView name) { return name.toString().toLower().simplified(); },
            .createDiscipline = [this](const QString &name) -> QString {
                // Records each created name and returns an id that can be foretold, such as
                // "id-Física", for checks on the stored cards.
                created.append(name);
                return u"id-"_s + name;
            },
            .destination = std::move(destination),
            .pickFile = {},
            .clock = &clock,
        };
    }

    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    QString textOf(const QString &key) const
    {
        const QLabel *label = find<QLabel>(key);
        // A hidden label counts as absent. isVisibleTo asks only about the widgets up to the
        // window, so the answer does not depend on the window itself being on screen.
        return label && label->isVisibleTo(&window) ? label->text() : u"<none>"_s;
    }
    // Replaces the whole text and emits textChanged, as an edit by hand would, so the preview
    // delay starts; the tests then advance the clock.
    void type(const QString &text) { find<QPlainTextEdit>(u"cards-import-text"_s)->setPlainText(text); }

    bool wasReduced = false;
    test::FakeClock clock;
    std::shared_ptr<ImportDialogStore> store = std::make_shared<ImportDialogStore>();
    // Built from the store and the clock, so both must be declared above it. The window comes last
    // and is destroyed first, while the controller its dialog points to still exists.
    FlashcardController flashcards{store, clock};
    QStringList created;
    QWidget window;
};

} // namespace

TEST_F(FlashcardImportDialogTest, previewsAQuarterSecondAfterTypingAndImports)
{
    // The dialog is already open when this call returns, which is why its button can be looked up
    // without waiting.
    auto task = showFlashcardImport(&window, args());
    auto *apply = find<TirButton>(u"cards-import-apply"_s);
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->text(), u"Importar"_s);
    EXPECT_FALSE(apply->isEnabled());

    type(
        u"#DISCIPLINA biologia\n#ASSUNTO genética > DNA\nP: a\nR: b\nP: Frente old\nR: x\nP: c\nR: d\n\nP: sem"_s);
    // The delay is 250 ms: at 249 nothing is shown yet, and one more millisecond brings the
    // preview.
    clock.advance(249);
    EXPECT_EQ(textOf(u"cards-import-count"_s), u"<none>"_s);
    clock.advance(1);
    EXPECT_EQ(textOf(u"cards-import-count"_s), u"2 cards novos."_s);
    EXPECT_EQ(textOf(u"cards-import-duplicates"_s), u"1 card repetido fica de fora."_s);
    EXPECT_EQ(textOf(u"cards-import-topics"_s), u"1 assunto novo."_s);
    EXPECT_EQ(textOf(u"cards-import-new-disciplines"_s), u"<none>"_s);
    EXPECT_EQ(textOf(u"cards-import-issue-0"_s), u"Linha 10: pergunta sem resposta. sem"_s);
    EXPECT_EQ(apply->text(), u"Importar 2 cards"_s);
    ASSERT_TRUE(apply->isEnabled());

    QTest::mouseClick(apply, Qt::LeftButton);
    const std::optional<FlashcardImportResult> result = test::syncWait(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->count, 2);
    // The result keeps the library from before the import with its 1 card, while the controller
    // now holds 1 + 2 = 3.
    EXPECT_EQ(result->before->cards.size(), 1);
    EXPECT_EQ(flashcards.library()->cards.size(), 3);
    // The new topic hangs below the stored Genética and shows that spelling, not the lower case of
    // the text.
    EXPECT_EQ(flashcards.topicPath(flashcards.library()->cards.back()->topicId), u"Genética > DNA"_s);
    EXPECT_TRUE(created.isEmpty());
}

TEST_F(FlashcardImportDialogTest, cardsWithoutDisciplineWaitForADestination)
{
    auto task = showFlashcardImport(&window, args());
    auto *apply = find<TirButton>(u"cards-import-apply"_s);
    // A name that cleans to nothing is no discipline: nothing may be created for it.
    type(u"#DISCIPLINA: **\nP: a\nR: b\n#DISCIPLINA Física\nP: c\nR: d"_s);
    // Card a is left without a discipline and card c names an unknown one, so the preview asks for
    // a destination and announces Física at the same time.
    clock.advance(250);
    EXPECT_EQ(textOf(u"cards-import-missing"_s), u"Há cards sem #DISCIPLINA. Escolha para onde eles vão."_s);
    EXPECT_EQ(textOf(u"cards-import-new-disciplines"_s),
              u"Disciplinas novas: Física. Elas aparecem nas Sessões, sem tempo planejado."_s);
    EXPECT_FALSE(apply->isEnabled());
    // A click on the disabled button must do nothing; above all, Física may not be created before
    // a real import.
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(created.isEmpty());

    auto *destinations = find<QComboBox>(u"cards-import-destination"_s);
    // Entry 0 leaves the choice to the text; after it each discipline is followed by its topics,
    // so index 2 is Genética within Biologia.
    EXPECT_EQ(destinations->itemText(0), u"Escolher pelo texto"_s);
    EXPECT_EQ(destinations->itemText(1), u"Biologia"_s);
    EXPECT_EQ(destinations->itemText(2), u"Biologia > Genética"_s);
    EXPECT_EQ(destinations->itemText(3), u"Português"_s);
    destinations->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // test emits it itself. The summary then changes without any clock step.
    Q_EMIT destinations->activated(2);
    EXPECT_EQ(textOf(u"cards-import-missing"_s), u"<none>"_s);
    ASSERT_TRUE(apply->isEnabled());

    QTest::mouseClick(apply, Qt::LeftButton);
    const std::optional<FlashcardImportResult> result = test::syncWait(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(created, QStringList{u"Física"_s});
    const QList<FlashcardRef> &cards = flashcards.library()->cards;
    ASSERT_EQ(cards.size(), 3);
    // Index 0 is the stored card. Card a went to the chosen destination, while card c kept the
    // discipline named in its text, under the id returned by createDiscipline.
    EXPECT_EQ(cards[1]->disciplineId, u"bio"_s);
    EXPECT_EQ(cards[1]->topicId, u"gen"_s);
    EXPECT_EQ(cards[2]->disciplineId, u"id-Física"_s);
}

TEST_F(FlashcardImportDialogTest, copiesTheInstructionsAndRendersInEveryTheme)
{
    auto task = showFlashcardImport(&window, args(CardScope{u"bio"_s, std::nullopt}));
    auto *copy = find<TirButton>(u"cards-import-instructions"_s);
    QTest::mouseClick(copy, Qt::LeftButton);
    const QString instructions = QGuiApplication::clipboard()->text();
    // 24 line breaks split into 25 parts; the last is empty because the text ends with a break.
    EXPECT_EQ(instructions.split(u'\n').size(), 25);
    EXPECT_TRUE(instructions.endsWith(u"Agora crie os cards sobre:\n"_s));
    EXPECT_EQ(copy->text(), u"✓ Instruções copiadas"_s);
    // A destination with a discipline and no topic preselects Biologia itself, not the topic entry
    // after it.
    EXPECT_EQ(find<QComboBox>(u"cards-import-destination"_s)->currentIndex(), 1);
    EXPECT_EQ(test::widgetsWithStyleSheets(window), QStringList{});

    type(u"P: a\nR: b\n#DISCIPLINA Química Orgânica\nP: c\nR: d\nR: solta\n\nR: outra"_s);
    clock.advance(250);
    // The 900 px window has room for the whole form with its summary: nothing scrolls.
    QCoreApplication::sendPostedEvents();
    // Layout changes are posted as events, so sizes read before they are delivered would still be
    // the old ones.
    QCoreApplication::processEvents();
    const auto *scroll = find<QScrollArea>(u"dialog-scroll"_s);
    ASSERT_NE(scroll, nullptr);
    const QWidget *form = scroll->widget();
    // Without height-for-width Qt returns -1, and the comparison below would pass without proving
    // anything.
    ASSERT_TRUE(form->hasHeightForWidth());
    EXPECT_GE(scroll->viewport()->height(), form->heightForWidth(form->width()));
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // A short window still bounds the dialog, and the form scrolls inside it.
    window.resize(900, 500);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QWidget *frame = scroll->parentWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_LE(frame->geometry().bottom(), window.height());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Back to the full height, so that the pictures show the form unscrolled.
    window.resize(900, 900);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const AppTheme theme : kAppThemes) {
        // The theme changes while the dialog is open, so widgets that already exist must take it
        // on too.
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        const QString path =
            test::saveWidgetPng(window, u"flashcard-import-"_s + QString::number(int(theme)));
        EXPECT_FALSE(path.isEmpty());
    }
    QTest::mouseClick(find<TirButton>(u"cards-import-cancel"_s), Qt::LeftButton);
    EXPECT_FALSE(test::syncWait(std::move(task)).has_value());
    EXPECT_EQ(flashcards.library()->cards.size(), 1);
}

TEST_F(FlashcardImportDialogTest, anOpenedFileIsPreviewedAtOnceAndAnUnreadableOneKeepsThePreview)
{
    int opened = 0;
    FlashcardImportArgs withFile = args();
    withFile.pickFile = [&opened]() -> QCoro::Task<std::optional<QString>> {
        // The first press returns a text, the second throws from inside the picker's task, and the
        // dialog has to turn that into its own message.
        if (++opened == 2)
            throw FormatError(u"Arquivo grande demais."_s);
        co_return u"#DISCIPLINA Biologia\nP: q\nR: r"_s;
    };
    auto task = showFlashcardImport(&window, std::move(withFile));
    auto *apply = find<TirButton>(u"cards-import-apply"_s);
    QTest::mouseClick(find<TirButton>(u"cards-import-file"_s), Qt::LeftButton);
    EXPECT_EQ(find<QPlainTextEdit>(u"cards-import-text"_s)->toPlainText(),
              u"#DISCIPLINA Biologia\nP: q\nR: r"_s);
    // No clock step came before this: text from a file skips the typing delay.
    EXPECT_EQ(textOf(u"cards-import-count"_s), u"1 card novo."_s);

    // The reason is not shown; the preview underneath still imports.
    QTest::mouseClick(find<TirButton>(u"cards-import-file"_s), Qt::LeftButton);
    EXPECT_EQ(textOf(u"cards-import-error"_s), u"Não foi possível ler esse arquivo."_s);
    // The error hides the count, but the text read earlier stays valid and so does the button.
    EXPECT_EQ(textOf(u"cards-import-count"_s), u"<none>"_s);
    EXPECT_TRUE(apply->isEnabled());

    // Lines of a thousand characters: one line of eight million would make the field crawl.
    type(QString(QString(1'000, u'b') + u'\n').repeated(FlashcardImportDialog::kMaxText / 1'001 + 1));
    // Each line has 1,001 characters with its break. The division rounds down and one line is
    // added, so the text always passes the limit: a limit of 2,002 would give 3 lines, or 3,003
    // characters.
    clock.advance(250);
    EXPECT_EQ(textOf(u"cards-import-error"_s), u"Texto grande demais para uma importação."_s);
    // Unlike the failed file, a text over the limit leaves nothing to import, so the button is
    // disabled and loses its count.
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(apply->text(), u"Importar"_s);

    QTest::mouseClick(find<TirButton>(u"cards-import-cancel"_s), Qt::LeftButton);
    EXPECT_FALSE(test::syncWait(std::move(task)).has_value());
    // Cancelling after a valid preview and two errors leaves just the card stored by SetUp.
    EXPECT_EQ(flashcards.library()->cards.size(), 1);
}
