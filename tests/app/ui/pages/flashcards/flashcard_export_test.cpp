// The text export flow: nothing to export, the confirmation and its count, the save through the
// chooser with the replace question, a wrong extension, and a page that goes away meanwhile.
#include "ui/pages/flashcards/flashcard_export.h"

#include "support/builders/flashcard_builders.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Each test starts the export on a page inside one window, finds the dialogs by object name below
// that window, answers them, and only then waits on the task.
class FlashcardExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The motion setting outlives the test, so its old value is kept here for TearDown to put
        // back.
        wasReduced = reducedMotion();
        setReducedMotion(true);
        auto *layout = new QVBoxLayout(&window);
        page = new QWidget(&window);
        layout->addWidget(page);
        host = new TirNoticeHost(page, clock);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(900, 700);
        window.show();
    }
    void TearDown() override { setReducedMotion(wasReduced); }

    /** Two plain cards of "bio", the second in Genética, and one of a discipline without name. */
    FlashcardExportArgs args(QString path)
    {
        // Cards a and b qualify. Card c belongs to "gone", which disciplineNames lacks, so it is
        // the 1 counted as outside the text format while the title says 2.
        return FlashcardExportArgs{
            .library = makeRef<FlashcardLibrary>(
                test::library({test::topic(u"gen"_s, u"bio"_s, u"Genética"_s)},
                              {test::card(u"a"_s, u"bio"_s), test::card(u"b"_s, u"bio"_s, u"gen"_s),
                               test::card(u"c"_s, u"gone"_s)})),
            .disciplineNames = {{u"bio"_s, u"Biologia"_s}},
            .chooseFile = [this, path](QString suggested) -> QCoro::Task<std::optional<QString>> {
                // Each call records the suggested name, so an empty list proves that the chooser
                // was never opened. An empty path makes it return no choice.
                suggestions.append(suggested);
                co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
            },
        };
    }

    TirButton *button(const QString &key) const { return window.findChild<TirButton *>(key); }
    QString textOf(const QString &key) const
    {
        // A missing label gives a marker text instead of a null access, so the comparison fails
        // with something readable.
        const QLabel *label = window.findChild<QLabel *>(key);
        return label ? label->text() : u"<none>"_s;
    }
    /** Waits for the worker, then for the confirmation named by its title. */
    bool asked(const QString &title) const
    {
        // The count question and the replace question share their object names; only the title
        // tells which one is open.
        return test::waitFor([&] { return button(u"confirm-ok"_s) && textOf(u"dialog-title"_s) == title; });
    }
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a void
    // function.
    void answer(const QString &key)
    {
        // The next question may open at once: wait for this very button to go.
        const QPointer<TirButton> clicked = button(key);
        QTest::mouseClick(clicked, Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([&] { return clicked.isNull(); }));
    }
    QString notice() const { return host->current() ? host->current()->message() : u"<none>"_s; }

    // The whole expected file, compared byte for byte. Card a has no topic and so no #ASSUNTO
    // line, the discipline line is repeated for each card, and a blank line closes each block, the
    // last one too.
    static constexpr auto kBlocks = "#DISCIPLINA: Biologia\nP: Frente a\nR: Verso a\n\n"
                                    "#DISCIPLINA: Biologia\n#ASSUNTO: Genética\nP: Frente b\nR: Verso b\n\n";

    bool wasReduced = false;
    test::FakeClock clock;
    test::TempDir dir;
    QStringList suggestions;
    // Declared after the clock, so the window and its child widgets are destroyed while the clock
    // still exists.
    QWidget window;
    // Owned by the window, but one test deletes it early; Qt then takes it off the window's child
    // list, so it is not deleted twice.
    QWidget *page = nullptr;
    TirNoticeHost *host = nullptr;
};

} // namespace

TEST_F(FlashcardExportTest, confirmsTheCountAndSavesTheTextAtomically)
{
    // The upper-case ending shows that the extension check ignores case and that the chosen name
    // is kept as it is.
    const QString path = dir.file(u"cards.TXT"_s);
    // The task is held, not awaited: it pauses at the question, so waiting on it before the answer
    // would never end.
    QCoro::Task<> task = exportFlashcards(page, args(path));
    ASSERT_TRUE(asked(u"Exportar 2 cards em texto?"_s));
    EXPECT_EQ(textOf(u"confirm-message"_s),
              u"O arquivo .txt leva perguntas, respostas, dicas e assuntos dos cards de texto compatíveis. "
              u"Para guardar imagens, lacunas, formatação, marcadores e histórico, use o backup em "
              u"Configurações.\n\nCards fora do formato de texto: 1."_s);
    EXPECT_EQ(button(u"confirm-ok"_s)->text(), u"Continuar"_s);
    answer(u"confirm-ok"_s);
    test::syncWait(std::move(task));
    EXPECT_EQ(suggestions, QStringList{u"Tirven-flashcards.txt"_s});
    EXPECT_EQ(dir.read(u"cards.TXT"_s), QByteArray(kBlocks));
    EXPECT_EQ(notice(), u"Arquivo de flashcards salvo."_s);
    // Only the file itself is left in the folder: the write's temporary is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"cards.TXT"_s});
}

TEST_F(FlashcardExportTest, anExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString path = dir.write(u"old.txt"_s, "antigo");
    // The order matters: the refused round must still find "antigo" and no notice, and the
    // accepted round changes both.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        QCoro::Task<> task = exportFlashcards(page, args(path));
        ASSERT_TRUE(asked(u"Exportar 2 cards em texto?"_s));
        answer(u"confirm-ok"_s);
        ASSERT_TRUE(asked(u"Substituir arquivo?"_s));
        EXPECT_EQ(textOf(u"confirm-message"_s), u"O arquivo escolhido já existe."_s);
        EXPECT_EQ(button(u"confirm-ok"_s)->text(), u"Substituir"_s);
        // Cancelling here ends the export quietly, with the old bytes in place and no notice.
        answer(replace ? u"confirm-ok"_s : u"confirm-cancel"_s);
        test::syncWait(std::move(task));
        EXPECT_EQ(dir.read(u"old.txt"_s), replace ? QByteArray(kBlocks) : QByteArray("antigo"));
        EXPECT_EQ(notice(), replace ? u"Arquivo de flashcards salvo."_s : u"<none>"_s);
    }
}

TEST_F(FlashcardExportTest, refusalsEndInTheirNoticeAndWriteNothing)
{
    // Nothing qualifies: only the notice, no question and no file dialog.
    FlashcardExportArgs none = args(dir.file(u"x.txt"_s));
    // Without names none of the three cards qualifies, so the task ends with no question and can
    // be awaited directly.
    none.disciplineNames.clear();
    test::syncWait(exportFlashcards(page, std::move(none)));
    EXPECT_EQ(notice(), u"Nenhum card pode ser exportado neste formato de texto."_s);
    EXPECT_EQ(button(u"confirm-ok"_s), nullptr);
    EXPECT_TRUE(suggestions.isEmpty());
    host->hideCurrent();
    ASSERT_TRUE(test::waitFor([&] { return host->current() == nullptr; }));

    // A name without the ".txt" ending.
    QCoro::Task<> wrong = exportFlashcards(page, args(dir.file(u"cards.md"_s)));
    ASSERT_TRUE(asked(u"Exportar 2 cards em texto?"_s));
    answer(u"confirm-ok"_s);
    // The ending is checked on the path the chooser returns, so the chooser did run here and left
    // an entry in suggestions that the next round has to clear.
    test::syncWait(std::move(wrong));
    EXPECT_EQ(notice(), u"Salve com a extensão .txt."_s);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Declined: the file dialog never opens.
    suggestions.clear();
    QCoro::Task<> declined = exportFlashcards(page, args(dir.file(u"y.txt"_s)));
    ASSERT_TRUE(asked(u"Exportar 2 cards em texto?"_s));
    answer(u"confirm-cancel"_s);
    test::syncWait(std::move(declined));
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(FlashcardExportTest, aPageGoneWhileTheFileIsChosenWritesNothing)
{
    FlashcardExportArgs closing = args(dir.file(u"late.txt"_s));
    // Deletes the page after the confirmation but still returns a valid .txt path, so only the
    // missing page can stop the write. Nothing below may use the page pointer again.
    closing.chooseFile = [this](QString) -> QCoro::Task<std::optional<QString>> {
        delete page;
        co_return dir.file(u"late.txt"_s);
    };
    QCoro::Task<> task = exportFlashcards(page, std::move(closing));
    ASSERT_TRUE(asked(u"Exportar 2 cards em texto?"_s));
    answer(u"confirm-ok"_s);
    // The task must still run to its end although its page is gone.
    test::syncWait(std::move(task));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
