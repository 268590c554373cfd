// The card editor: its places and layout, the checks of a save and their messages, saving for
// another card with pinned sides, saveIfChanged, closing with and without unsaved text, the keys
// of a side, paste (images, refusals, a side that changed meanwhile), a save over a card changed
// elsewhere, and the sidebar's review request while the editor is open on the flashcards page.
#include "ui/editor/flashcard_editor.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "data/flashcards/flashcard_store.h"
#include "data/notes/note_image_store.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "support/builders/controller_fixture.h"
#include "support/builders/flashcard_builders.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/editor/note_text_field.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/flashcards/card_panel.h"
#include "ui/pages/flashcards/flashcards_page.h"
#include "ui/shell/flashcards_page_args.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using test::card;
using test::FakeClock;
using test::TempDir;
using test::topic;

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

StudyStateRef twoDisciplines()
{
    return makeRef<StudyState>(
        StudyState::Fields{.disciplines = {test::discipline(u"bio"_s, u"Biologia"_s),
                                           test::discipline(u"his"_s, u"História"_s)}});
}

FlashcardRef clozeCard(const QString &id, const QString &group, int n)
{
    Flashcard c = *card(id, u"bio"_s);
    c.front = NoteDocument::make({NoteRun(u"A "_s), NoteRun(u"mitose"_s, NoteStyle{.cloze = 1}),
                                  NoteRun(u" e a "_s), NoteRun(u"meiose"_s, NoteStyle{.cloze = 2})});
    c.cloze = n;
    c.group = group;
    return makeRef<Flashcard>(std::move(c));
}

class FlashcardEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wasReduced = reducedMotion();
        setReducedMotion(true);
        start();
    }
    void TearDown() override
    {
        delete window;
        window = nullptr;
        settleUi();
        if (study)
            study->setFlashcards(nullptr);
        setReducedMotion(wasReduced);
    }

    // Biologia with topic Células > Mitose and cards a1 (Biologia), m1 (Mitose); História: h1.
    void start(StudyStateRef state = twoDisciplines(), std::optional<FlashcardLibrary> library = std::nullopt)
    {
        if (study)
            study->setFlashcards(nullptr);
        study = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository, .images = &images}, std::move(state), clock);
        cards = std::make_unique<FlashcardController>(
            std::make_shared<MemoryFlashcardStore>(makeRef<FlashcardLibrary>(library.value_or(test::library(
                {topic(u"cel"_s, u"bio"_s, u"Células"_s), topic(u"mit"_s, u"bio"_s, u"Mitose"_s, u"cel"_s)},
                {card(u"a1"_s, u"bio"_s), card(u"m1"_s, u"bio"_s, u"mit"_s), card(u"h1"_s, u"his"_s)})))),
            clock, [this] { return clock.now(); });
        test::syncWait(cards->load());
        study->setFlashcards(cards.get());
    }

    void makeWindow(int width)
    {
        window = new QWidget;
        setTirTheme(window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        new QVBoxLayout(window);
        window->layout()->setContentsMargins(0, 0, 0, 0);
        host = new TirNoticeHost(window, clock);
        window->resize(width, 900);
    }

    void open(FlashcardRef edited = {}, CardScope scope = {u"bio"_s, std::nullopt}, int width = 1000,
              bool embedded = false)
    {
        makeWindow(width);
        editor = new FlashcardEditor(FlashcardEditorArgs{
            .study = study.get(),
            .cards = cards.get(),
            .scope = std::move(scope),
            .card = std::move(edited),
            .onClose = [this] { ++closes; },
            .glass = false,
            .readClipboard = [this] { return readClipboard(this); },
            .embedded = embedded,
        });
        window->layout()->addWidget(editor);
        window->show();
        QApplication::setActiveWindow(window);
        settleUi();
    }

    static QCoro::Task<NoteClipboardContent> readClipboard(FlashcardEditorTest *test)
    {
        ++test->clipboardReads;
        if (test->clipboardDelay > 0)
            co_await delay(test->clock, test->clipboardDelay);
        if (test->clipboardError)
            throw FormatError(*test->clipboardError);
        if (test->clipboardFails)
            throw FileSystemError(u"Falha."_s, QString());
        co_return test->clipboard;
    }

    void settleUi()
    {
        for (int i = 0; i < 4; ++i) {
            clock.advance(0);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }
    bool shown(const QString &key) const
    {
        QWidget *w = find(key);
        return w && w->isVisible();
    }
    QString text(const QString &key) const
    {
        if (auto *label = find<QLabel>(key))
            return label->text();
        if (auto *button = find<QAbstractButton>(key))
            return button->text();
        return u"<none>"_s;
    }
    QString errorText() const
    {
        return shown(u"card-editor-error"_s) ? text(u"card-editor-error"_s) : u"<none>"_s;
    }
    /** The notice on screen, then sent away so that the next one can show. */
    QString takeNotice()
    {
        const QString message = host->current() ? host->current()->message() : u"<none>"_s;
        if (host->current()) {
            host->hideCurrent();
            clock.advance(TirNoticeHost::kFadeMs + 10);
            settleUi();
        }
        return message;
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settleUi();
    }
    NoteTextField *field(const QString &key) const { return find<NoteTextField>(key); }
    void type(const QString &key, const QString &typed)
    {
        NoteTextField *f = field(key);
        ASSERT_NE(f, nullptr) << key.toStdString();
        f->setFocus();
        QTest::keyClicks(f, typed);
        settleUi();
    }
    void key(const QString &fieldKey, int k, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        NoteTextField *f = field(fieldKey);
        ASSERT_NE(f, nullptr) << fieldKey.toStdString();
        f->setFocus();
        QTest::keyClick(f, Qt::Key(k), mods);
        settleUi();
    }
    static void write(NoteEditingController &side, const QString &text)
    {
        side.setValue(NoteTextValue{.text = text, .selection = {text.size(), text.size()}, .composing = {}});
    }
    [[nodiscard]] qsizetype cardCount() const { return cards->library()->cards.size(); }
    [[nodiscard]] FlashcardRef lastCard() const { return cards->library()->cards.last(); }
    /** The confirmation dialog's button, answered. */
    void answer(bool discard)
    {
        auto *button = find<QAbstractButton>(discard ? u"confirm-ok"_s : u"confirm-cancel"_s);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settleUi();
    }

    bool wasReduced = false;
    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FakeClock clock;
    test::MemoryRepository repository{clock};
    std::unique_ptr<StudyController> study;
    std::unique_ptr<FlashcardController> cards;
    QWidget *window = nullptr;
    TirNoticeHost *host = nullptr;
    FlashcardEditor *editor = nullptr;
    int closes = 0;
    NoteClipboardContent clipboard;
    qint64 clipboardDelay = 0;
    std::optional<QString> clipboardError;
    bool clipboardFails = false;
    int clipboardReads = 0;
};

// --- places and layout

TEST_F(FlashcardEditorTest, thePlaceChooserListsDisciplinesAndNestedTopicsOnlyWhenThereIsAChoice)
{
    start(makeRef<StudyState>(StudyState::Fields{.disciplines = {test::discipline(u"bio"_s, u"Biologia"_s)}}),
          test::library({}, {}));
    open();
    EXPECT_FALSE(shown(u"card-editor-topic"_s));
    delete window;
    window = nullptr;

    start();
    open(nullptr, CardScope{u"bio"_s, u"mit"_s});
    ASSERT_TRUE(shown(u"card-editor-topic"_s));
    const QStringList expected{u"Biologia"_s, u"Biologia > Células"_s, u"Biologia > Células > Mitose"_s,
                               u"História"_s};
    QStringList labels;
    for (const auto &entry : editor->places())
        labels.append(entry.second);
    EXPECT_EQ(labels, expected);
    auto *chooser = find<QComboBox>(u"card-editor-topic"_s);
    EXPECT_EQ(chooser->currentText(), u"Biologia > Células > Mitose"_s);
    EXPECT_FALSE(editor->isDirty());
    // Choosing a place marks the editor changed and is where the card goes.
    chooser->activated(3);
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(editor->place(), (CardScope{u"his"_s, std::nullopt}));
}

TEST_F(FlashcardEditorTest, anExistingClozeCardShowsItsModeFixedAndNoNewCardTools)
{
    start(twoDisciplines(),
          test::library({}, {clozeCard(u"c1"_s, u"g"_s, 1), clozeCard(u"c2"_s, u"g"_s, 2)}));
    open(cards->cardById(u"c1"_s));
    EXPECT_EQ(editor->mode(), CardMode::cloze);
    auto *mode = find<TirButton>(u"card-editor-mode"_s);
    EXPECT_EQ(mode->text(), u"Palavras"_s);
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_EQ(mode->toolTip(), u"O modo não muda depois de criado"_s);
    EXPECT_TRUE(shown(u"card-editor-cloze"_s));
    EXPECT_FALSE(shown(u"card-editor-pin-front"_s));
    EXPECT_EQ(find(u"card-editor-save-next"_s), nullptr);
    EXPECT_EQ(find<QLabel>(u"card-editor-title"_s)->text(), u"Editar card"_s);
    QStringList labels;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->isVisible() && (label->text() == u"TEXTO"_s || label->text() == u"EXTRA"_s))
            labels.append(label->text());
    }
    labels.sort();
    EXPECT_EQ(labels, (QStringList{u"EXTRA"_s, u"TEXTO"_s}));
}

TEST_F(FlashcardEditorTest, theWidthDecidesTheDenseToolsAndTheImageWidth)
{
    struct Case {
        int width;
        bool embedded;
        bool wide;
        qreal imageWidth;
    };
    for (const Case &c :
         {Case{759, false, false, 695}, Case{760, false, true, 696}, Case{419, true, false, 355},
          Case{420, true, true, 356}, Case{2000, false, true, 1000}}) {
        open(nullptr, {u"bio"_s, std::nullopt}, c.width, c.embedded);
        editor->resize(c.width, 800);
        settleUi();
        EXPECT_EQ(editor->isWide(), c.wide) << c.width;
        EXPECT_DOUBLE_EQ(editor->imageWidth(), c.imageWidth) << c.width;
        delete window;
        window = nullptr;
    }
}

// --- checks of a save

TEST_F(FlashcardEditorTest, aSaveIsRefusedWithTheFirstFailedChecksMessageAndChangesNothing)
{
    struct Case {
        const char *name;
        CardMode mode;
        QString front;
        qsizetype backLength;
        QString message;
    };
    const QList<Case> cases{
        {"blank front", CardMode::normal, u"  \n \n "_s, 0, u"Escreva algo na frente do card."_s},
        {"blank cloze text", CardMode::cloze, u" "_s, 0, u"Escreva o texto do card."_s},
        {"cloze without marks", CardMode::cloze, u"Texto sem lacuna"_s, 0,
         u"Marque ao menos uma lacuna: selecione as palavras e use Lacuna."_s},
        {"back too long", CardMode::normal, u"Pergunta"_s, 20'001, u"Este card é longo demais."_s},
        {"same front in another discipline's topic", CardMode::normal, u"  frente   M1 "_s, 0,
         u"Já existe um card com esta frente, em Células > Mitose."_s},
        {"same front outside any topic", CardMode::normal, u"FRENTE H1"_s, 0,
         u"Já existe um card com esta frente."_s},
    };
    for (const Case &c : cases) {
        open(nullptr, {u"his"_s, std::nullopt});
        editor->setMode(c.mode);
        write(editor->front(), c.front);
        write(editor->back(), QString(c.backLength, u'x'));
        const FlashcardLibraryRef before = cards->library();
        click(u"card-editor-save"_s);
        EXPECT_EQ(errorText(), c.message) << c.name;
        EXPECT_EQ(cards->library(), before) << c.name;
        EXPECT_EQ(closes, 0) << c.name;
        EXPECT_EQ(editor->front().text(), c.front) << c.name;
        // The message goes with the next edit.
        write(editor->hint(), u"d"_s);
        EXPECT_EQ(errorText(), u"<none>"_s) << c.name;
        delete window;
        window = nullptr;
    }
}

TEST_F(FlashcardEditorTest, aBackOf20000UnitsAndAFrontOfOnlyAnImageSave)
{
    open();
    write(editor->front(), u"Pergunta"_s);
    write(editor->back(), QString(20'000, u'x'));
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lastCard()->back->text().size(), 20'000);

    closes = 0;
    delete window;
    window = nullptr;
    clipboard = NoteClipboardContent{
        .image = ImportedNoteImage{.bytes = png(8, 6), .width = 8, .height = 6, .name = u"a.png"_s}};
    open();
    key(u"card-editor-front"_s, Qt::Key_V);
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); }));
    click(u"card-editor-save"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lastCard()->front->imageIds().size(), 1);
    EXPECT_EQ(lastCard()->images.size(), 1);
}

TEST_F(FlashcardEditorTest, editingACardNeverReportsItselfOrItsClozeSistersAsDuplicates)
{
    start(twoDisciplines(),
          test::library(
              {}, {card(u"n1"_s, u"bio"_s), clozeCard(u"c1"_s, u"g"_s, 1), clozeCard(u"c2"_s, u"g"_s, 2)}));
    open(cards->cardById(u"n1"_s));
    write(editor->back(), u"Outro verso"_s);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(cards->cardById(u"n1"_s)->back->text(), u"Outro verso"_s);
    delete window;
    window = nullptr;

    closes = 0;
    open(cards->cardById(u"c1"_s));
    write(editor->hint(), u"Dica"_s);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cards->cardById(u"c2"_s)->hint->text(), u"Dica"_s);
}

TEST_F(FlashcardEditorTest, aClozeTextWithoutMarksSavesAsANormalCardAfterSwitchingModes)
{
    open();
    editor->setMode(CardMode::cloze);
    write(editor->front(), u"A mitose"_s);
    editor->front().setSelection({2, 8});
    editor->markCloze();
    EXPECT_EQ(clozeNumbers(*editor->front().document()), QList<int>{1});
    // Back to normal mode: the marks go in one undo step.
    editor->setMode(CardMode::normal);
    EXPECT_TRUE(clozeNumbers(*editor->front().document()).isEmpty());
    editor->front().undo();
    EXPECT_EQ(clozeNumbers(*editor->front().document()), QList<int>{1});
    editor->front().redo();
    const qsizetype before = cardCount();
    click(u"card-editor-save"_s);
    EXPECT_EQ(cardCount(), before + 1);
    EXPECT_FALSE(lastCard()->cloze);
}

// --- another card, pins, the footer

TEST_F(FlashcardEditorTest, saveAndNextKeepsPinnedSidesCountsTheCardsAndTurnsCancelIntoClose)
{
    open();
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Cancelar"_s);
    editor->setMode(CardMode::cloze);
    write(editor->front(), u"um dois tres"_s);
    for (const auto &[from, to] : {std::pair{0, 2}, std::pair{3, 7}, std::pair{8, 12}}) {
        editor->front().setSelection({from, to});
        editor->markCloze();
    }
    write(editor->back(), u"verso"_s);
    click(u"card-editor-save-next"_s);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->created(), 3);
    EXPECT_EQ(text(u"card-editor-added"_s), u"3 cards criados"_s);
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Fechar"_s);
    EXPECT_EQ(editor->front().text(), QString());
    EXPECT_EQ(editor->back().text(), QString());
    EXPECT_EQ(editor->active(), &editor->front());

    // Pinned front: it stays, back and hint empty, the caret goes to the back.
    editor->setMode(CardMode::normal);
    click(u"card-editor-pin-front"_s);
    EXPECT_TRUE(editor->isPinned(editor->front()));
    write(editor->front(), u"Fixa"_s);
    write(editor->back(), u"Um"_s);
    write(editor->hint(), u"Dica"_s);
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Cancelar"_s);
    click(u"card-editor-save-next"_s);
    EXPECT_EQ(editor->created(), 4);
    EXPECT_EQ(editor->front().text(), u"Fixa"_s);
    EXPECT_EQ(editor->back().text(), QString());
    EXPECT_EQ(editor->hint().text(), QString());
    EXPECT_EQ(editor->active(), &editor->back());
    EXPECT_TRUE(field(u"card-editor-back"_s)->hasFocus());
    // The same front again is a duplicate of the card just made.
    write(editor->back(), u"Dois"_s);
    click(u"card-editor-save-next"_s);
    EXPECT_EQ(errorText(), u"Já existe um card com esta frente."_s);
}

// --- saveIfChanged and closing

TEST_F(FlashcardEditorTest, saveIfChangedSavesOnlyWhatChangedAndReportsARefusal)
{
    open(cards->cardById(u"a1"_s), {}, 600, true);
    const FlashcardLibraryRef before = cards->library();
    EXPECT_TRUE(editor->saveIfChanged());
    EXPECT_EQ(cards->library(), before);
    EXPECT_EQ(closes, 0);

    write(editor->front(), QString());
    EXPECT_FALSE(editor->saveIfChanged());
    EXPECT_EQ(errorText(), u"Escreva algo na frente do card."_s);
    EXPECT_EQ(cards->library(), before);

    write(editor->front(), u"Nova frente"_s);
    EXPECT_TRUE(editor->saveIfChanged());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cards->cardById(u"a1"_s)->front->text(), u"Nova frente"_s);
    EXPECT_EQ(text(u"card-editor-cancel"_s), u"Descartar"_s);
}

TEST_F(FlashcardEditorTest, closingWithUnsavedTextAsksAndCancelKeepsEverything)
{
    open();
    // Nothing written: Escape closes at once.
    key(u"card-editor-front"_s, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(find(u"confirm-ok"_s), nullptr);

    closes = 0;
    type(u"card-editor-front"_s, u"abc"_s);
    EXPECT_TRUE(editor->isDirty());
    key(u"card-editor-front"_s, Qt::Key_Escape, Qt::NoModifier);
    ASSERT_NE(find(u"confirm-ok"_s), nullptr);
    EXPECT_EQ(text(u"dialog-title"_s), u"Descartar o card?"_s);
    EXPECT_EQ(text(u"confirm-ok"_s), u"Descartar"_s);
    answer(false);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->front().text(), u"abc"_s);
    EXPECT_TRUE(editor->isDirty());

    click(u"card-editor-cancel"_s);
    answer(true);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cardCount(), 3);
}

TEST_F(FlashcardEditorTest, anExistingCardAsksAboutItsChangesAndAClosedAfterSaveNextDoesNotAsk)
{
    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"x"_s);
    click(u"card-editor-close"_s);
    EXPECT_EQ(text(u"dialog-title"_s), u"Descartar as mudanças?"_s);
    answer(true);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Verso a1"_s);
    delete window;
    window = nullptr;

    closes = 0;
    open();
    write(editor->front(), u"Nova"_s);
    click(u"card-editor-save-next"_s);
    click(u"card-editor-cancel"_s);
    EXPECT_EQ(find(u"confirm-ok"_s), nullptr);
    EXPECT_EQ(closes, 1);
}

// --- keys

TEST_F(FlashcardEditorTest, ctrlEnterSavesForAnotherOrClosesAndCtrlSIsNotAKeyOfTheEditor)
{
    open();
    type(u"card-editor-front"_s, u"Pergunta"_s);
    key(u"card-editor-front"_s, Qt::Key_S);
    EXPECT_EQ(cardCount(), 3);
    EXPECT_EQ(editor->front().text(), u"Pergunta"_s);
    key(u"card-editor-front"_s, Qt::Key_Return);
    EXPECT_EQ(cardCount(), 4);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor->created(), 1);
    delete window;
    window = nullptr;

    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"Novo verso"_s);
    key(u"card-editor-back"_s, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier | Qt::ShiftModifier);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Novo verso"_s);
}

TEST_F(FlashcardEditorTest, theClozeKeyAnswersOutsideClozeModeAndOnTheOtherSides)
{
    open();
    key(u"card-editor-front"_s, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(takeNotice(), u"Escolha o modo Omissão de palavras para marcar lacunas."_s);
    editor->setMode(CardMode::cloze);
    key(u"card-editor-hint"_s, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(takeNotice(), u"As lacunas ficam no texto do card."_s);
    EXPECT_TRUE(field(u"card-editor-front"_s)->hasFocus());
    type(u"card-editor-front"_s, u"Uma "_s);
    editor->front().setSelection({0, 3});
    key(u"card-editor-front"_s, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clozeNumbers(*editor->front().document()), QList<int>{1});
    // Bold and undo on this side only.
    editor->front().setSelection({0, 3});
    key(u"card-editor-front"_s, Qt::Key_B);
    EXPECT_TRUE(editor->front().document()->styleAt(1).bold);
    key(u"card-editor-front"_s, Qt::Key_Z);
    EXPECT_FALSE(editor->front().document()->styleAt(1).bold);
}

// --- tools

TEST_F(FlashcardEditorTest, aToolAppliesToTheTextItOpenedOnAndRefusesOnceThatTextChanged)
{
    open();
    write(editor->back(), u"um dois"_s);
    editor->setActive(&editor->back());
    editor->back().setSelection({0, 2});
    editor->captureTool();
    // The caret moves meanwhile: the tool still acts on what it was opened on.
    editor->back().setSelection({7, 7});
    editor->applyTool([this] { editor->active()->toggle(u"bold"); });
    EXPECT_TRUE(editor->back().document()->styleAt(1).bold);
    EXPECT_FALSE(editor->back().document()->styleAt(5).bold);

    editor->captureTool();
    write(editor->back(), u"um dois tres"_s);
    const NoteDocumentRef before = editor->back().document();
    editor->applyTool([this] { editor->active()->toggle(u"italic"); });
    EXPECT_EQ(takeNotice(), u"O card mudou. Abra a ferramenta novamente."_s);
    EXPECT_EQ(editor->back().document(), before);
}

TEST_F(FlashcardEditorTest, theFormulaToolsWaitForAnInputMethodAndTheEraserClearsTheSelectionInOneStep)
{
    open();
    editor->front().setValue(NoteTextValue{.text = u"ab"_s, .selection = {2, 2}, .composing = {1, 2}});
    editor->captureTool();
    (void)editor->insertMath(NoteMathKind::fraction);
    EXPECT_EQ(takeNotice(), u"Conclua a digitação antes de inserir uma expressão."_s);
    EXPECT_EQ(find(u"math-dialog"_s), nullptr);
    editor->captureTool();
    (void)editor->insertFormula();
    EXPECT_EQ(takeNotice(), u"Conclua a digitação antes de inserir uma fórmula."_s);

    write(editor->front(), u"negrito"_s);
    editor->front().setSelection({0, 7});
    editor->front().toggle(u"bold");
    ASSERT_TRUE(editor->front().document()->styleAt(3).bold);
    editor->toggleEraser();
    EXPECT_TRUE(editor->isErasing());
    EXPECT_FALSE(editor->front().document()->styleAt(3).bold);
    editor->front().undo();
    EXPECT_TRUE(editor->front().document()->styleAt(3).bold);
}

// --- paste

TEST_F(FlashcardEditorTest, anImagePastedIntoASideIsStoredAndShown)
{
    clipboard = NoteClipboardContent{
        .image = ImportedNoteImage{.bytes = png(10, 4), .width = 10, .height = 4, .name = u"foto.png"_s}};
    open();
    type(u"card-editor-back"_s, u"ab"_s);
    key(u"card-editor-back"_s, Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); }));
    const QStringList ids = editor->back().document()->imageIds();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(editor->back().text(), u"ab\uFFFC"_s);
    EXPECT_FALSE(test::syncWait(images.read(ids.first())).isEmpty());
    write(editor->front(), u"Pergunta"_s);
    click(u"card-editor-save"_s);
    ASSERT_EQ(lastCard()->images.size(), 1);
    EXPECT_EQ(lastCard()->images.first()->id, ids.first());
    EXPECT_EQ(lastCard()->images.first()->name, u"foto.png"_s);
}

TEST_F(FlashcardEditorTest, aBadOrStalePasteShowsItsMessageAndInsertsNothing)
{
    struct Case {
        const char *name;
        NoteClipboardContent content;
        std::optional<QString> formatError;
        bool fails;
        bool typeMeanwhile;
        QString notice;
    };
    const QList<Case> cases{
        {"image without pixels", {}, u"Imagem sem pixels."_s, false, false, u"Imagem sem pixels."_s},
        {"other failure", {}, std::nullopt, true, false, u"Não foi possível colar."_s},
        {"document with images",
         {.image = {},
          .document = NoteDocument::make({NoteRun::ofImage(u"x1"_s)}),
          .imageFragment = {},
          .text = {}},
         std::nullopt,
         false,
         false,
         u"Transferência de texto com imagens ainda não disponível."_s},
        {"only object marks",
         {.image = {}, .document = {}, .imageFragment = {}, .text = u"\uFFFC\uFFFC"_s},
         std::nullopt,
         false,
         false,
         u"<none>"_s},
        {"typed into meanwhile",
         {.image = {}, .document = {}, .imageFragment = {}, .text = u"colado"_s},
         std::nullopt,
         false,
         true,
         u"O card mudou. Cole novamente."_s},
    };
    for (const Case &c : cases) {
        clipboard = c.content;
        clipboardError = c.formatError;
        clipboardFails = c.fails;
        clipboardDelay = c.typeMeanwhile ? 50 : 0;
        open();
        type(u"card-editor-front"_s, u"ab"_s);
        const NoteDocumentRef before = editor->front().document();
        key(u"card-editor-front"_s, Qt::Key_V);
        if (c.typeMeanwhile) {
            type(u"card-editor-front"_s, u"c"_s);
            clock.advance(50);
            settleUi();
        }
        ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); })) << c.name;
        EXPECT_EQ(takeNotice(), c.notice) << c.name;
        EXPECT_EQ(editor->front().text(), c.typeMeanwhile ? u"abc"_s : u"ab"_s) << c.name;
        if (!c.typeMeanwhile) {
            EXPECT_EQ(editor->front().document(), before) << c.name;
        }
        delete window;
        window = nullptr;
    }
}

TEST_F(FlashcardEditorTest, anImageStoredAfterTheSideChangedIsNotInserted)
{
    clipboard = NoteClipboardContent{
        .image = ImportedNoteImage{.bytes = png(6, 6), .width = 6, .height = 6, .name = u"a.png"_s}};
    open();
    type(u"card-editor-front"_s, u"ab"_s);
    key(u"card-editor-front"_s, Qt::Key_V);
    // The image store runs in a worker: type before it answers.
    type(u"card-editor-front"_s, u"c"_s);
    ASSERT_TRUE(test::waitFor([&] { return !editor->isBusy(); }));
    EXPECT_EQ(editor->front().text(), u"abc"_s);
    EXPECT_TRUE(editor->front().document()->imageIds().isEmpty());
    EXPECT_EQ(takeNotice(), u"O card mudou. Cole novamente."_s);
}

// --- a card changed elsewhere

TEST_F(FlashcardEditorTest, aSaveOverACardChangedElsewhereIsRefusedButAReviewInBetweenIsNot)
{
    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"Meu verso"_s);
    // A review keeps the sides: the save goes through and keeps the schedule.
    cards->answer(cards->cardById(u"a1"_s), CardRating::good);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"<none>"_s);
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Meu verso"_s);
    EXPECT_TRUE(cards->cardById(u"a1"_s)->memory.has_value());
    delete window;
    window = nullptr;

    closes = 0;
    open(cards->cardById(u"a1"_s));
    write(editor->back(), u"Outro verso"_s);
    const FlashcardRef now = cards->cardById(u"a1"_s);
    ASSERT_TRUE(cards->editCard(u"a1"_s, now->front, NoteDocument::plain(u"Do painel"_s), now->hint, {},
                                u"bio"_s, std::nullopt));
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(),
              u"Este card mudou em outro lugar. Feche e abra de novo para não apagar essa mudança."_s);
    EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), u"Do painel"_s);
    EXPECT_EQ(closes, 0);

    (void)cards->deleteCard(u"a1"_s);
    click(u"card-editor-save"_s);
    EXPECT_EQ(errorText(), u"Este card foi excluído em outro lugar. Nada foi salvo."_s);
    EXPECT_EQ(cards->cardById(u"a1"_s), FlashcardRef{});
}

// --- on the flashcards page

class EditorOnPageTest : public FlashcardEditorTest {
protected:
    /** The flashcards page with the card manager open and card a1 in its side editor. */
    FlashcardsPage *manageA1()
    {
        start();
        makeWindow(1600);
        auto *page = new FlashcardsPage(flashcardsPageArgs(*study, &clock));
        window->layout()->addWidget(page);
        window->show();
        settleUi();
        // Disciplines without a study session are hidden until the ghost shows them.
        if (QWidget *ghost = find(u"cards-session-ghost"_s))
            QTest::mouseClick(ghost, Qt::LeftButton);
        settleUi();
        click(u"cards-panel"_s);
        if (auto *panel = find<CardPanel>(u"card-panel"_s))
            panel->choose(cards->cardById(u"a1"_s));
        settleUi();
        return page;
    }
};

TEST_F(EditorOnPageTest, aReviewRequestRunsTheEditorsCloseFirstAndWaitsWhileItIsRefused)
{
    start();
    makeWindow(1280);
    auto *page = new FlashcardsPage(flashcardsPageArgs(*study, &clock));
    window->layout()->addWidget(page);
    window->show();
    settleUi();
    page->edit(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    auto *opened = find<FlashcardEditor>(u"card-editor"_s);
    ASSERT_NE(opened, nullptr);
    write(opened->front(), u"Rascunho"_s);

    cards->requestReview(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    ASSERT_NE(find(u"confirm-cancel"_s), nullptr);
    answer(false);
    EXPECT_TRUE(page->editing().has_value());
    EXPECT_FALSE(page->studying().has_value());
    EXPECT_EQ(opened->front().text(), u"Rascunho"_s);
    EXPECT_TRUE(cards->reviewRequest().has_value());
    // Later changes of the library do not ask again for the same request.
    cards->requestReview(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    answer(false);
    (void)cards->setNewPerDay(5);
    settleUi();
    EXPECT_EQ(find(u"confirm-cancel"_s), nullptr);

    // The student closes the editor: the waiting review opens.
    click(u"card-editor-cancel"_s);
    answer(true);
    EXPECT_FALSE(page->editing().has_value());
    ASSERT_TRUE(page->studying().has_value());
    EXPECT_EQ(*page->studying(), (CardScope{u"bio"_s, std::nullopt}));
    EXPECT_FALSE(cards->reviewRequest().has_value());
}

TEST_F(EditorOnPageTest, aReviewRequestLetsTheCardManagersSideEditorSaveOrKeepsItsRefusal)
{
    struct Case {
        const char *name;
        bool emptyFront;
        QString back;
        QString error;
    };
    const QList<Case> cases{
        {"saved", false, u"Meu verso"_s, u"<none>"_s},
        {"refused", true, QString(), u"Escreva algo na frente do card."_s},
    };
    for (const Case &c : cases) {
        FlashcardsPage *page = manageA1();
        const QPointer<FlashcardEditor> side = find<FlashcardEditor>(u"card-panel-editor"_s);
        ASSERT_NE(side, nullptr) << c.name;
        const QString backBefore = cards->cardById(u"a1"_s)->back->text();
        write(side->back(), u"Meu verso"_s);
        if (c.emptyFront)
            write(side->front(), QString());

        cards->requestReview(CardScope{u"bio"_s, std::nullopt});
        settleUi();
        EXPECT_EQ(cards->cardById(u"a1"_s)->back->text(), c.emptyFront ? backBefore : c.back) << c.name;
        EXPECT_EQ(page->managing(), c.emptyFront) << c.name;
        EXPECT_EQ(page->studying().has_value(), !c.emptyFront) << c.name;
        EXPECT_EQ(cards->reviewRequest().has_value(), c.emptyFront) << c.name;
        EXPECT_EQ(errorText(), c.error) << c.name;
        if (c.emptyFront) {
            ASSERT_FALSE(side.isNull()) << c.name;
            EXPECT_EQ(side->back().text(), u"Meu verso"_s) << c.name;
        }
        delete window;
        window = nullptr;
    }
}

TEST_F(EditorOnPageTest, discardingTheSideEditorsChangesSavesNothingAndShowsTheCardAgain)
{
    for (const bool emptyFront : {false, true}) {
        manageA1();
        const QPointer<FlashcardEditor> side = find<FlashcardEditor>(u"card-panel-editor"_s);
        ASSERT_NE(side, nullptr) << emptyFront;
        const FlashcardRef before = cards->cardById(u"a1"_s);
        write(side->back(), u"Meu verso"_s);
        if (emptyFront)
            write(side->front(), QString());
        click(u"card-editor-cancel"_s);
        answer(true);
        EXPECT_TRUE(cards->cardById(u"a1"_s) == before) << "the card was saved; empty front " << emptyFront;
        EXPECT_EQ(errorText(), u"<none>"_s) << emptyFront;
        auto *shown = find<FlashcardEditor>(u"card-panel-editor"_s);
        ASSERT_NE(shown, nullptr) << emptyFront;
        EXPECT_EQ(shown->back().text(), before->back->text()) << emptyFront;
        EXPECT_EQ(shown->front().text(), before->front->text()) << emptyFront;
        delete window;
        window = nullptr;
    }
}

TEST_F(EditorOnPageTest, anUnchangedEditorGivesWayToAReviewAtOnce)
{
    start();
    makeWindow(1280);
    auto *page = new FlashcardsPage(flashcardsPageArgs(*study, &clock));
    window->layout()->addWidget(page);
    window->show();
    settleUi();
    page->edit(CardScope{u"his"_s, std::nullopt});
    settleUi();
    ASSERT_NE(find<FlashcardEditor>(u"card-editor"_s), nullptr);
    cards->requestReview(CardScope{u"bio"_s, std::nullopt});
    settleUi();
    EXPECT_EQ(find(u"confirm-cancel"_s), nullptr);
    EXPECT_FALSE(page->editing().has_value());
    EXPECT_TRUE(page->studying().has_value());
}

} // namespace
